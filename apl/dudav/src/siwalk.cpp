// The state indicator seen as execution levels: the level walker and its
// callbacks, and what is built on it: ⎕LC, ⎕SI, ⎕XSI, ⎕NSI, ⎕RSI, ⎕STACK,
// ⎕STATE, the suspended function and the monitor time shift.
//
// Every result is built in two walks (count, then fill) so it is allocated
// once. The fill walks allocate nothing: they store counted references (name
// nodes, namespaces) or small label numbers in the result, and these become
// texts only after the walk, so no frame pointer is held across an allocation.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include "dfn.h"
#include "error.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "names.h"
#include "nspath.h"
#include "oo_generated.h"
#include "si.h"
#include "structural.h"
#include "sysvars.h"
#include "text.h"
#include "tokens.h"
#include "display.h"
#include "util.h"

pocket* si_walk_cursor = nullptr;

namespace {

// Dfn frame bits the walk reads (beside DFN_SUSPENDED): a folded dfn is no
// level of its own; a tail frame hides the frames below it until one whose
// flags carry the visible-again bit.
constexpr uint64_t DFN_FOLDED = 1ull << 23;
constexpr uint64_t DFN_TAIL = 1ull << 27;
constexpr uint64_t FRAME_VISIBLE_AGAIN = 1ull << 16;

bool is_code_body(word code) { return is_pocket_word(code) && pocket_kind_of(as_pocket(code)) == KIND_CODE_BODY; }

// The caller's position as a context frame saved it.
void level_from_context(si_level* l, pocket* f) {
    word* w = pw(f);
    l->code = w[CF_CODE];
    l->cursor = w[CF_CURSOR];
    l->names = w[CF_NAME_TABLE];
    l->space = w[CF_SPACE];
    l->next_token = w[CF_NEXT_TOKEN];
    memcpy(l->line_state, &w[CF_LINE_STATE], sizeof l->line_state);
}

// The callback runs with the frame held where the compactor sees it, since a
// callback may allocate; the frame is read back afterwards.
int call_level(si_level_fn fn, si_level* l, pocket** f, void* user) {
    temps_node hold;
    temps_push(&hold, add_ref(*f));
    l->frame = *f;
    si_walk_cursor = *f;
    int go_on = fn(l, user);
    *f = as_pocket(hold.pocket);
    temps_pop(&hold);
    (*f)->ref_count--;  // the SI's own link keeps it
    si_walk_cursor = *f;
    return go_on;
}

}  // namespace

int si_walk(si_level_fn function_level, si_level_fn dfn_level, si_level_fn thread_level, void* user) {
    si_level l;
    l.code = code_register.pocket;
    l.cursor = cursor_offset(code_register.pocket, code_register.cursor);
    l.names = name_table_register;
    l.space = root_slot(RS_CURRENT_SPACE);
    l.next_token = next_token_register;
    memcpy(l.line_state, line_state, sizeof l.line_state);
    l.suspended = 0;
    l.frame = nullptr;
    bool visible = true;
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (f->flags & FRAME_VISIBLE_AGAIN && !is_level_frame(f)) visible = true;
        unsigned cls = frame_class_of(f), kind = frame_kind(f);
        if (cls == FC_CONTEXT) {
            if (kind == CK_SUSPENDED || kind == CK_PENDENT) {
                l.suspended = kind == CK_SUSPENDED;
                if (l.suspended) {
                    // a suspended function stands at the start of its line
                    word fn = pword(f, CF_FUNCTION);
                    l.code = l.names = 0;
                    l.cursor = NO_CURSOR;
                    if (is_pocket_word(fn) && is_function_record(as_pocket(fn))) {
                        pocket* body = record_body(as_pocket(fn));
                        uint64_t line = pword(f, CF_LINE);
                        l.code = as_word(body);
                        l.names = as_word(record_name_list(as_pocket(fn)));
                        if (line < body_line_count(body)) l.cursor = body_line_start(body, unsigned(line));
                    }
                }
                if (visible && function_level && !frame_is_generated_level(f) &&
                    !call_level(function_level, &l, &f, user))
                    return 1;
            }
            level_from_context(&l, f);
            continue;
        }
        if (is_dfn_frame(f)) {
            uint64_t flags = dfn_flags(f);
            if (!(flags & DFN_FOLDED)) {
                l.suspended = (flags & DFN_SUSPENDED) != 0;
                if (l.suspended) {
                    l.code = pword(f, DW_CODE);
                    l.names = pword(f, DW_NAMES);
                    l.cursor = pword(f, DW_SEGMENT);
                }
                if (visible && !(flags & DFN_TAIL) && dfn_level && !frame_is_generated_level(f) &&
                    !call_level(dfn_level, &l, &f, user))
                    return 1;
            }
            l.code = pword(f, DW_CALLER_CODE);
            l.names = pword(f, DW_CALLER_NAMES);
            l.cursor = pword(f, DW_CALLER_CURSOR);
            l.next_token = pword(f, DW_NEXT);
            if (flags & DFN_TAIL) visible = false;
            continue;
        }
        if (cls != FC_MISC) continue;
        if (kind == MK_THREAD && thread_level) {
            l.suspended = 0;
            if (!call_level(thread_level, &l, &f, user)) return 1;
        } else if (kind == MK_SPACE) {
            l.space = frame_payload(f)[0];
        } else if (kind == MK_BYTECODE_CALL) {
            l.suspended = 0;
            if (visible && dfn_level && !call_level(dfn_level, &l, &f, user)) return 1;
        }
    }
    si_walk_cursor = nullptr;
    return 0;
}

int64_t level_line_number(const si_level* l) {
    if (is_code_body(l->code) && l->cursor != NO_CURSOR) {
        pocket* body = as_pocket(l->code);
        if (l->cursor >= body_tokens_start(body)) return table_binary_search(body, l->cursor);
    }
    if (l->frame && frame_class_of(l->frame) == FC_CONTEXT) return int64_t(pword(l->frame, CF_LINE));
    return 0;
}

// ---- counting and the level callbacks ----
namespace {

struct level_count {
    int64_t n, limit;
};

int count_level(si_level*, void* user) {
    level_count* c = static_cast<level_count*>(user);
    c->n++;
    return c->limit <= 0 || c->n < c->limit;
}

int64_t count_levels(int64_t limit) {
    level_count c{0, limit};
    si_walk(count_level, count_level, nullptr, &c);
    return c.n;
}

struct fill_state {
    void* data;
    int64_t i, n;
};

int fill_line(si_level* l, void* user) {
    fill_state* s = static_cast<fill_state*>(user);
    if (s->i >= s->n) return 0;
    static_cast<int32_t*>(s->data)[s->i++] = int32_t(level_line_number(l));
    return s->i < s->n;
}

// The name node of a defined function, or nullptr.
pocket* record_name_node(pocket* function) {
    pocket* body = record_body(function);
    int64_t index = label_index_of_code(body_label_code(body, 0));
    pocket* names = record_name_list(function);
    if (index < 0 || uint64_t(index) >= name_list_count(names)) return nullptr;
    word e = pocket_item(names, uint64_t(index));
    return is_pocket_word(e) && pocket_kind_of(as_pocket(e)) == KIND_TREE_NODE ? as_pocket(e) : nullptr;
}

// The name node that names a level: its function's, or for a dfn the
// function that owns the dfn's scope.
pocket* level_name_node(pocket* f) {
    if (frame_class_of(f) == FC_CONTEXT) {
        word fn = pword(f, CF_FUNCTION);
        return is_pocket_word(fn) && is_function_record(as_pocket(fn)) ? record_name_node(as_pocket(fn)) : nullptr;
    }
    if (!is_dfn_frame(f)) return nullptr;
    pocket* owner = find_scope_frame(f, 1);
    if (owner && frame_class_of(owner) == FC_CONTEXT) return level_name_node(owner);
    word n = owner ? pword(owner, DW_NAME_NODE) : 0;
    return is_pocket_word(n) && pocket_kind_of(as_pocket(n)) == KIND_TREE_NODE ? as_pocket(n) : nullptr;
}

int fill_node(si_level* l, void* user) {
    fill_state* s = static_cast<fill_state*>(user);
    if (s->i >= s->n) return 0;
    pocket* node = level_name_node(l->frame);
    static_cast<word*>(s->data)[s->i++] = node ? as_word(add_ref(node)) : 0;
    return s->i < s->n;
}

void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

// Items start empty; an empty result gets the empty name as its prototype,
// since mix, first and the walkers read that one item.
pocket* nested_vector(int64_t n) {
    pocket* v = pocket_alloc(ET_NESTED, 1, uint64_t(n));
    memset(pocket_data(v), 0, uint64_t(n ? n : 1) * sizeof(word));
    if (!n) static_cast<word*>(pocket_data(v))[0] = as_word(add_ref(shared_empty_char()));
    return v;
}

word* result_items() { return static_cast<word*>(pocket_data(as_pocket(Rslt.pocket))); }

// Text built outside the heap before it becomes a vector.
char16_t* name_text = nullptr;
uint64_t name_text_cap = 0;

// Item i of the result holds a counted name node (or 0): it becomes the
// name, or the path and the name, as a character vector.
void node_item_to_name(int64_t i, bool qualified) {
    word w = result_items()[i];
    if (!is_pocket_word(w)) {
        result_items()[i] = as_word(add_ref(shared_empty_char()));
        return;
    }
    pocket* v;
    if (!qualified) {
        v = symbol_name_vector(as_pocket(w));
    } else {
        uint64_t need = write_qualified_name(as_pocket(w), nullptr, 0);
        if (need > name_text_cap) {
            void* p = realloc(name_text, need * sizeof(char16_t));
            if (!p) signal_error(ERR_WS_FULL, 0, 0, "siwalk", __LINE__);
            name_text = static_cast<char16_t*>(p);
            name_text_cap = need;
        }
        write_qualified_name(as_pocket(w), name_text, name_text_cap);
        v = pocket_alloc(ET_WCHAR16, 1, need - 1);
        memcpy(pocket_data(v), name_text, (need - 1) * sizeof(char16_t));
        squeeze_array(v);
    }
    word* items = result_items();
    word old = items[i];
    items[i] = as_word(v);
    release_slot(&old);
}

void names_result(bool qualified) {
    int64_t n = count_levels(0);
    set_result(nested_vector(n));
    fill_state s{result_items(), 0, n};
    si_walk(fill_node, fill_node, nullptr, &s);
    for (int64_t i = 0; i < n; i++) node_item_to_name(i, qualified);
}

}  // namespace

void collect_si_entries(int64_t limit) {
    int64_t n = count_levels(limit);
    pocket* v = pocket_alloc(ET_INT32, 1, uint64_t(n));
    if (n) memset(pocket_data(v), 0, uint64_t(n) * sizeof(int32_t));
    set_result(v);
    fill_state s{pocket_data(as_pocket(Rslt.pocket)), 0, n};
    if (n) si_walk(fill_line, fill_line, nullptr, &s);
    squeeze_array(as_pocket(Rslt.pocket));
}

void si_names() { names_result(false); }
void si_levels_vector() { names_result(true); }

// ---- ⎕NSI and ⎕RSI ----
namespace {

bool is_listed_level(pocket* f) {
    if (frame_class_of(f) == FC_CONTEXT)
        return (frame_kind(f) == CK_SUSPENDED || frame_kind(f) == CK_PENDENT) && !frame_is_generated_level(f);
    if (is_dfn_frame(f)) return !(dfn_flags(f) & DFN_FOLDED) && !frame_is_generated_level(f);
    return frame_class_of(f) == FC_MISC && frame_kind(f) == MK_BYTECODE_CALL;
}

}  // namespace

// The number of levels the state indicator lists.
int si_listed_count() {
    int n = 0;
    bool hidden = false;
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (f->flags & FRAME_VISIBLE_AGAIN && !is_level_frame(f)) hidden = false;
        if (!hidden && is_listed_level(f)) n++;
        if (is_dfn_frame(f) && (dfn_flags(f) & DFN_TAIL)) hidden = true;
    }
    return n;
}

// Each level's item is the namespace it was called from: walking down, the
// namespace in force when the next level (or the base) is met.
void si_namespaces(int form) {
    int64_t n = 0;
    bool hidden = false;
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (f->flags & FRAME_VISIBLE_AGAIN && !is_level_frame(f)) hidden = false;
        if (!hidden && is_listed_level(f)) n++;
        if (is_dfn_frame(f) && (dfn_flags(f) & DFN_TAIL)) hidden = true;
    }
    set_result(nested_vector(n));
    word* items = result_items();
    word space = root_slot(RS_CURRENT_SPACE);
    int64_t i = -1;
    hidden = false;
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (f->flags & FRAME_VISIBLE_AGAIN && !is_level_frame(f)) hidden = false;
        bool base = frame_class_of(f) == FC_BASE;
        if ((!hidden && is_listed_level(f)) || base) {
            if (i >= 0 && i < n) {
                pocket* ns = space_of_ref(space);
                items[i] = ns ? as_word(add_ref(ns)) : 0;
            }
            i++;
            if (base) break;
        }
        if (is_dfn_frame(f) && (dfn_flags(f) & DFN_TAIL)) hidden = true;
        if (frame_class_of(f) == FC_MISC && frame_kind(f) == MK_SPACE) space = frame_payload(f)[0];
        else if (frame_class_of(f) == FC_CONTEXT && (frame_kind(f) == CK_SUSPENDED || frame_kind(f) == CK_PENDENT))
            space = pword(f, CF_SPACE);
    }
    for (int64_t k = 0; k < n; k++) {
        word w = result_items()[k];
        if (!is_pocket_word(w)) {
            result_items()[k] = as_word(add_ref(form ? current_space() : shared_empty_char()));
            continue;
        }
        if (form == 1) continue;
        pocket* path = space_path_vector(as_pocket(w));
        word* it = result_items();
        word old = it[k];
        it[k] = as_word(path);
        release_slot(&old);
    }
}

// ---- ⎕STACK ----
namespace {

// Labels are numbered while the rows are filled and made texts afterwards.
const char16_t* const stack_labels[] = {
    nullptr, u"*", u" ", u"⎕", u"⍎", u"¨", u"[", u"←", u"∘", u".", u"⍨", u"/", u"⌿", u"\\", u"⍀", u"⍤", u"⌸",
    u"⎕R", u"⎕S", u"⎕NQ", u"⎕DQ", u"⎕SR", u"⎕FIX", u"[constructor]", u":base", u"[destructor]", u"[trigger]",
    u"&", u"!", u"[OLE]", u"[DNET]", u";NA",
};
enum { L_STAR = 1, L_BLANK = 2, L_QUAD = 3, L_EXECUTE = 4, L_DQ = 20, L_SR = 21, L_BANG = 28, L_OLE = 29 };

struct kind_label {
    uint8_t kind, label;
};
// Class-5 frames by kind: operators by their token code, then the others.
constexpr kind_label misc_labels[] = {
    {71, 5}, {98, 6}, {58, 7}, {56, 8}, {68, 9}, {74, 10}, {64, 11}, {65, 12}, {66, 13}, {67, 14}, {85, 15},
    {89, 16}, {0xF9, 17}, {0xFA, 18}, {0x09, 19}, {0x06, 20}, {0x07, 21}, {0x92, 22}, {0x93, 23}, {0x98, 24},
    {0x99, 25}, {0x9B, 26}, {0x49, 27},
};

unsigned misc_label(pocket* f) {
    unsigned kind = frame_kind(f);
    if (kind == MK_CALL_IN) {
        word w = frame_payload(f)[0];
        return w == 0x13 ? L_OLE : w == 0x39 ? L_OLE + 1 : w == 0x41 ? L_OLE + 2 : 0;
    }
    for (const kind_label& k : misc_labels)
        if (k.kind == kind) {
            if (k.label == L_DQ) {
                pocket* below = frame_link(f);
                if (below && frame_class_of(below) == FC_MISC && frame_kind(below) == 0x07) return L_SR;
            }
            return k.label;
        }
    return 0;
}

// Whether an operator's frame works for a class service's own function: the
// first level below it is one of theirs.
bool inside_generated_level(pocket* f) {
    for (pocket* g = frame_link(f); g; g = frame_link(g)) {
        if (frame_class_of(g) == FC_BASE) return false;
        if (frame_class_of(g) == FC_CONTEXT || is_dfn_frame(g)) return frame_is_generated_level(g);
    }
    return false;
}

// Calls row(first column, label) for every row, newest first; returns the
// row count. A first column of 0 stands for the placeholder.
template <typename Row>
int64_t stack_rows(Row row) {
    int64_t n = 0;
    bool hidden = false;
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (f->flags & FRAME_VISIBLE_AGAIN && !is_level_frame(f)) hidden = false;
        unsigned cls = frame_class_of(f), kind = frame_kind(f);
        if (hidden) continue;
        if (cls == FC_BASE) {
            row(0, L_STAR, n++);
            break;
        }
        if (frame_is_generated_level(f)) continue;
        if (cls == FC_CONTEXT) {
            if (kind == CK_SUSPENDED) row(0, L_STAR, n++);
            if (kind == CK_SUSPENDED || kind == CK_PENDENT) row(pword(f, CF_FUNCTION), L_BLANK, n++);
            else if (kind == CK_IMMEDIATE) row(0, L_QUAD, n++);
            else if (kind == CK_EXECUTE) row(0, L_EXECUTE, n++);
            continue;
        }
        if (is_dfn_frame(f)) {
            if (dfn_flags(f) & DFN_SUSPENDED) row(0, L_STAR, n++);
            row(as_word(f), L_BLANK, n++);
            if (dfn_flags(f) & DFN_TAIL) hidden = true;
            continue;
        }
        if (cls != FC_MISC) continue;
        if (kind == MK_BYTECODE_CALL) {
            row(frame_payload(f)[0], L_BANG, n++);
            continue;
        }
        if (unsigned label = misc_label(f))
            if (!inside_generated_level(f)) row(0, label, n++);
    }
    return n;
}

pocket* label_value(unsigned label) {
    const char16_t* t = stack_labels[label];
    uint64_t n = 0;
    while (t[n]) n++;
    pocket* v = pocket_alloc(ET_WCHAR16, n == 1 ? 0 : 1, n);
    memcpy(pocket_data(v), t, n * sizeof(char16_t));
    squeeze_array(v);
    return v;
}

}  // namespace

void si_stack() {
    int64_t n = stack_rows([](word, unsigned, int64_t) {});
    pocket* m = pocket_alloc(ET_NESTED, 2, uint64_t(n) * 2);
    pocket_shape(m)[0] = uint64_t(n);
    pocket_shape(m)[1] = 2;
    memset(pocket_data(m), 0, uint64_t(n ? 2 * n : 1) * sizeof(word));
    set_result(m);
    // Nothing allocates while the rows are filled: labels wait as numbers.
    word* items = result_items();
    pocket* blank = shared_constant(SC_BLANK);
    stack_rows([&](word first, unsigned label, int64_t i) {
        items[2 * i] = as_word(add_ref(is_pocket_word(first) ? as_pocket(first) : blank));
        items[2 * i + 1] = label;
    });
    for (int64_t i = 0; i < n; i++) {
        unsigned label = unsigned(result_items()[2 * i + 1]);
        result_items()[2 * i + 1] = 0;
        pocket* v = label_value(label);
        result_items()[2 * i + 1] = as_word(v);
    }
}

// ---- ⎕STATE ----
namespace {

struct state_walk {
    pocket* node;
    word value;          // the name's value below the frames passed
    int64_t levels, localised, saved;
    // outputs (null in the counting walk)
    int8_t* marks;
    int8_t* on_si;
    int16_t* classes;
    word* values;
};

word* node_value_cell(pocket* node) {
    if (sn_class(node) == NC_SYSTEM) return sysvar_slot_quiet(int(sn_sysvar_id(node)));
    return &sn_value(node);
}

int value_on_si(word v) {
    if (!is_pocket_word(v)) return 0;
    pocket* p = as_pocket(v);
    if (!is_function_record(p) && !is_dfn_frame(p)) return 0;
    return function_on_si(si_top(), p);
}

// One walk over the frames; the items of a level are written when the walk
// leaves it (at the next level or the base), once its localisations are
// passed.
void state_frames(state_walk* s) {
    int64_t level = -1;
    bool localised = false;
    int16_t cls = 0;
    word saved = 0;
    auto close_level = [&]() {
        if (level < 0) return;
        if (s->on_si) s->on_si[level] = int8_t(value_on_si(s->value));
        if (!localised) return;
        if (s->marks) s->marks[level] = 1;
        if (s->classes) s->classes[s->localised] = cls;
        s->localised++;
        if (cls != 0) {
            if (s->values) s->values[s->saved] = saved;
            s->saved++;
        }
    };
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        unsigned fc = frame_class_of(f);
        if (fc == FC_BASE || is_listed_level(f)) {
            close_level();
            if (fc == FC_BASE) break;
            level++;
            localised = false;
            continue;
        }
        if (fc != FC_LOCALS || frame_kind(f) != 0 || level < 0 || !s->node) continue;
        for (uint64_t k = 0; k < frame_count(f); k++) {
            word* e = pw(f) + 5 + 3 * k;
            if (e[0] != as_word(s->node)) continue;
            localised = true;
            cls = sn_class(s->node) == NC_SYSTEM ? int16_t(-1) : int16_t(e[2] & 0xF);
            saved = e[1];
            s->value = e[1];
        }
    }
    s->levels = level + 1;
}

}  // namespace

void quad_state() {
    pocket* a = as_pocket(Rarg.pocket);
    if (!pocket_is_array(a) || !is_char_type(pocket_type(a))) signal_error(ERR_DOMAIN, 0, 0, "sistate", 912);
    if (pocket_rank(a) > 1) signal_error(ERR_RANK, 0, 0, "sistate", 914);
    uint64_t len = array_element_count(a);
    char16_t* text = static_cast<char16_t*>(malloc((len ? len : 1) * sizeof(char16_t)));
    if (!text) signal_error(ERR_WS_FULL, 0, 0, "sistate", __LINE__);
    for (uint64_t i = 0; i < len; i++) text[i] = char16_t(char_array_item_code(a, i));
    pocket* node = lookup_trimmed_name(text, len);
    free(text);

    temps_node hold;
    temps_push(&hold, node ? add_ref(node) : nullptr);
    state_walk s{};
    s.node = node;
    if (node) {
        word* cell = node_value_cell(node);
        s.value = cell ? *cell : 0;
    }
    state_frames(&s);
    int64_t levels = s.levels, localised = s.localised, saved = s.saved;

    set_result(nested_vector(4));
    pocket* items[4] = {};
    for (int i = 0; i < 4; i++) {
        pocket* v;
        if (i < 2) v = pocket_alloc(ET_INT8, 1, uint64_t(levels));
        else if (i == 2) v = pocket_alloc(ET_INT16, 1, uint64_t(localised));
        else v = nested_vector(saved);
        if (i < 3) memset(pocket_data(v), 0, uint64_t(i < 2 ? levels : 2 * localised));
        v->flags |= FLAG_SQUEEZED;
        result_items()[i] = as_word(v);
    }
    for (int i = 0; i < 4; i++) items[i] = as_pocket(result_items()[i]);
    node = is_pocket_word(hold.pocket) ? as_pocket(hold.pocket) : nullptr;

    // Nothing allocates from here on.
    state_walk fill{};
    fill.node = node;
    if (node) {
        word* cell = node_value_cell(node);
        fill.value = cell ? *cell : 0;
    }
    fill.marks = static_cast<int8_t*>(pocket_data(items[0]));
    fill.on_si = static_cast<int8_t*>(pocket_data(items[1]));
    fill.classes = static_cast<int16_t*>(pocket_data(items[2]));
    fill.values = static_cast<word*>(pocket_data(items[3]));
    state_frames(&fill);
    word* values = static_cast<word*>(pocket_data(items[3]));
    pocket* empty = shared_empty_numeric();
    for (int64_t i = 0; i < saved; i++)
        values[i] = as_word(add_ref(is_pocket_word(values[i]) ? as_pocket(values[i]) : empty));
    temps_pop(&hold);
    release_slot(&hold.pocket);
    release_register(Rarg);
}

// ---- the suspended function ----

// ---- monitor time bases ----

// ---- the system names ----
namespace {

void quad_lc() { collect_si_entries(0); }
void quad_rsi() { si_namespaces(1); }
void quad_nsi() { si_namespaces(0); }

void install() {
    niladic_services[NL_LC] = quad_lc;
    niladic_services[NL_SI] = si_names;
    niladic_services[NL_XSI] = si_levels_vector;
    niladic_services[NL_NSI] = quad_nsi;
    niladic_services[NL_RSI] = quad_rsi;
    niladic_services[NL_STACK] = si_stack;
}

const int installed = (install(), 0);

}  // namespace
