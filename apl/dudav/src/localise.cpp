// Localisation: a call's header names, labels and localised system variables
// hide their outer values in a class-4 frame; the frame's pop puts them back.
#include <cstring>
#include "arrutil.h"
#include "error.h"
#include "trap.h"
#include "fnbody.h"
#include "evaluator.h"
#include "fncall.h"
#include "heap.h"
#include "names.h"
#include "si.h"
#include "sysvars.h"
#include "tokens.h"
#include "defop.h"

namespace {

constexpr int LOCALS_ENTRY_WORDS = 3;
constexpr uint64_t SAVED_CLASS_MASK = LOCAL_STATE_CLASS_MASK;
constexpr uint64_t SAVED_LOCALISED = LOCAL_STATE_LOCALISED;
constexpr uint64_t SAVED_ATTR30 = LOCAL_STATE_ATTR30;

inline word* entry_of(pocket* frame, uint64_t k) { return pw(frame) + 5 + LOCALS_ENTRY_WORDS * k; }

pocket* name_node(pocket* function, unsigned index) {
    pocket* list = record_name_list(function);
    if (index >= name_list_count(list)) system_error(11);
    pocket* n = as_pocket(pocket_item(list, index));
    if (pocket_kind_of(n) != KIND_TREE_NODE) system_error(11);
    return n;
}

// The node a header name stands for in the current namespace: a function
// fixed in one namespace and called in another localises the caller's names
// (made when absent), as its code reads them there. May allocate.
pocket* local_node(unsigned index) { return relookup_symbol(name_node(as_pocket(PFUNCTION), index)); }

}  // namespace

pocket* system_name_node(unsigned id) {
    word list = root_slot(RS_SYSVAR_NAMES);
    if (!is_pocket_word(list) || id >= name_list_count(as_pocket(list))) system_error(11);
    return as_pocket(pocket_item(as_pocket(list), id));
}

unsigned value_name_class(word v) {
    if (v == 0) return NC_UNDEFINED;
    if (!is_pocket_word(v)) return NC_FUNCTION;
    pocket* p = as_pocket(v);
    switch (pocket_kind_of(p)) {
    case KIND_NESTED_ARRAY:
    case KIND_PLACEHOLDER:
    case KIND_NOREF_11:
    case KIND_SIMPLE_ARRAY: return NC_VARIABLE;
    case KIND_VARIANT:
    case KIND_TOKEN_POCKET: return NC_FUNCTION;
    case KIND_EIGHT_REF: return (p->flags & 0x800) ? NC_VARIABLE : NC_FUNCTION;
    case KIND_INTERP_RECORD: {
        uint64_t tag = p->flags & 0xFFFF;
        if (tag == NS_REF_FLAGS) return NC_NAMESPACE;
        if (tag == NS_RECORD_FLAGS) {
            uint64_t f = ns_flags(p);
            if (f & (NSF_UNATTACHED | NSF_NULL)) return NC_VARIABLE;
            return (f & 0x10) ? NC_SPACE_LIKE : NC_NAMESPACE;
        }
        return tag == TAG_DFN ? NC_FUNCTION : NC_UNDEFINED;
    }
    default: return NC_UNDEFINED;
    }
}

unsigned argument_name_class(word v) {
    if (!is_pocket_word(v)) return NC_UNDEFINED;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) == KIND_INTERP_RECORD) {
        uint64_t tag = p->flags & 0xFFFF;
        if (tag == NS_REF_FLAGS) return NC_NAMESPACE;
        if (tag == NS_RECORD_FLAGS && !(ns_flags(p) & (NSF_UNATTACHED | NSF_NULL)))
            return (ns_flags(p) & 0x10) ? NC_SPACE_LIKE : NC_NAMESPACE;
    }
    return NC_VARIABLE;
}

void rebind_local_name(uint64_t k, pocket* node, word value, unsigned cls) {
    pocket* frame = si_top();
    word* cell = local_value_cell(node);
    word* e = entry_of(frame, k);
    e[1] = *cell;       // the frame takes the outer value
    *cell = value;      // the name takes the new one
    e[2] = local_state_of(node);
    if (sn_class(node) != NC_SYSTEM) sn_set_class(node, cls);
    node->flags |= SN_LOCALISED;
    // the node word last: an entry with a node is a complete entry
    e[0] = as_word(add_ref(node));
}

void release_localisation_frame() {
    pocket* frame = si_top();
    if (frame_kind(frame) != 0) {
        word s = as_word(si_unlink_top());
        _relpref(&s);
        return;
    }
    // Last to first: a name localised twice in one frame ends with the
    // value its first entry saved, the outer one.
    for (uint64_t k = frame_count(frame); k-- > 0;) {
        word* e = entry_of(frame, k);
        if (!e[0]) continue;
        pocket* node = as_pocket(e[0]);
        word* cell = local_value_cell(node);
        word old = *cell;
        *cell = e[1];
        e[1] = 0;
        local_state_restore(node, e[2]);
        word n = e[0];
        e[0] = 0;
        // releases may run finalisers that allocate: the frame is re-read
        release_word(old);
        release_word(n);
        frame = si_top();
    }
    heap_free_block(pw(si_unlink_top()));
}

word* local_entry(pocket* frame, uint64_t k) { return entry_of(frame, k); }

pocket* locals_frame_new(uint64_t n) {
    word* b = getspace(5 + LOCALS_ENTRY_WORDS * n);
    b[2] = (b[2] & ~word(0xFFFF)) | frame_tag_of(FC_LOCALS, 0);
    b[1] = 1;
    b[3] = 0;
    b[4] = n;
    memset(b + 5, 0, sizeof(word) * LOCALS_ENTRY_WORDS * n);
    return as_pocket(word(b));
}

word* local_value_cell(pocket* node) {
    if (sn_class(node) == NC_SYSTEM) return sysvar_slot(int(sn_sysvar_id(node)));
    return &sn_value(node);
}

uint64_t local_state_of(pocket* node) {
    uint64_t state = sn_class(node);
    if (node->flags & SN_LOCALISED) state |= SAVED_LOCALISED;
    if (node->flags & SN_ATTR30) state |= SAVED_ATTR30;
    return state;
}

void local_state_restore(pocket* node, uint64_t state) {
    if (sn_class(node) != NC_SYSTEM) sn_set_class(node, unsigned(state & SAVED_CLASS_MASK));
    node->flags &= ~(SN_LOCALISED | SN_ATTR30);
    if (state & SAVED_LOCALISED) node->flags |= SN_LOCALISED;
    if (state & SAVED_ATTR30) node->flags |= SN_ATTR30;
}

// ⎕CS inside a function: the entry's name moves to target, a node of the
// new namespace. The local value and state go with it; target's own value
// and state become what the entry restores when the function ends; the old
// node gets back what the entry had saved. Counts only change hands and
// nothing is allocated. Returns the old node's word, whose count the caller
// now owns (target's count was the caller's and is the entry's now).
word move_local_entry(pocket* frame, uint64_t k, pocket* target) {
    word* e = entry_of(frame, k);
    pocket* node = as_pocket(e[0]);
    uint64_t state = e[2];
    word saved = e[1];
    uint64_t own = sn_class(target);
    if (target->flags & SN_LOCALISED) own |= SAVED_LOCALISED;
    if (target->flags & SN_ATTR30) own |= SAVED_ATTR30;
    e[1] = sn_value(target);
    e[2] = (state & ~(SAVED_CLASS_MASK | SAVED_LOCALISED | SAVED_ATTR30)) | own;
    sn_value(target) = sn_value(node);
    sn_set_class(target, sn_class(node));
    target->flags = (target->flags & ~SN_LOCALISED) | (node->flags & SN_LOCALISED);
    sn_value(node) = saved;
    sn_set_class(node, unsigned(state & SAVED_CLASS_MASK));
    node->flags &= ~(SN_LOCALISED | SN_ATTR30);
    if (state & SAVED_LOCALISED) node->flags |= SN_LOCALISED;
    if (state & SAVED_ATTR30) node->flags |= SN_ATTR30;
    word old = e[0];
    e[0] = as_word(target);
    return old;
}

// The same for a localised system variable of the namespace block: the
// slots of the old and the new namespace's blocks stand for the nodes.
void move_local_slot(pocket* frame, uint64_t k, word* old_slot, word* new_slot) {
    word* e = entry_of(frame, k);
    word saved = e[1];
    e[1] = *new_slot;
    *new_slot = *old_slot;
    *old_slot = saved;
}

// ---- the header ----
namespace {

constexpr unsigned HT_NAME = 1000, HT_SYSVAR = 1001;
struct header_token {
    uint16_t code;   // a token byte, HT_NAME or HT_SYSVAR
    uint16_t index;  // name-list index or system-variable id
};
constexpr int HEADER_TOKENS_MAX = 4096;
constexpr int HEADER_NAMES_MAX = 4096;

struct header_names {
    int result_count;
    uint16_t result[HEADER_NAMES_MAX];
    int has_left;
    uint16_t left;
    int right_count;
    uint16_t right[HEADER_NAMES_MAX];
    int local_count;
    header_token locals[HEADER_NAMES_MAX];
    int operand_count;  // an operator's operand names: left, then right
    uint16_t operand[2];
};

int header_tokens(pocket* body, header_token* out) {
    const uint8_t* s = body_bytes(body);
    int64_t start = int64_t(body_line_start(body, 0));
    int64_t q = int64_t(body_line_last(body, 0));
    int m = 0;
    while (q > start && m < HEADER_TOKENS_MAX) {
        unsigned t = s[q];
        header_token h{uint16_t(t), 0};
        if (t >= TK_FIRST_NAME) h = {HT_NAME, uint16_t(t - TK_FIRST_NAME)};
        else if (t == TK_LONG && s[q - 3] == TK_FIRST_NAME) h = {HT_NAME, uint16_t(s[q - 2] << 8 | s[q - 1])};
        else if (t == TK_SYSVAR || t == TK_SYSNILADIC) h = {HT_SYSVAR, s[q - 1]};
        if (t != TK_WHITE && t != TK_COMMENT) out[m++] = h;
        q = token_step_back(s, q, body_indent_bytes(body));
    }
    // read backwards: put them in source order
    for (int i = 0, j = m - 1; i < j; i++, j--) {
        header_token x = out[i];
        out[i] = out[j];
        out[j] = x;
    }
    return m;
}

// One unit of the signature: a name, {name}, (names) or {(names)}.
int read_unit(const header_token* t, int i, int end, uint16_t* names, int* count) {
    *count = 0;
    while (i < end && (t[i].code == TK_LEFT_BRACE || t[i].code == TK_RIGHT_BRACE)) i++;
    if (i >= end) return i;
    if (t[i].code == TK_LEFT_PAREN) {
        for (i++; i < end && t[i].code != TK_RIGHT_PAREN; i++)
            if (t[i].code == HT_NAME && *count < HEADER_NAMES_MAX) names[(*count)++] = t[i].index;
        i++;
    } else if (t[i].code == HT_NAME) {
        names[(*count)++] = t[i++].index;
    } else {
        i++;
    }
    while (i < end && t[i].code == TK_RIGHT_BRACE) i++;
    return i;
}

void parse_header(pocket* body, header_names* h) {
    static header_token t[HEADER_TOKENS_MAX];
    int m = header_tokens(body, t);
    h->result_count = h->right_count = h->local_count = h->has_left = h->operand_count = 0;
    int semi = 0;
    while (semi < m && t[semi].code != TK_SEMICOLON) semi++;
    int arrow = -1;
    for (int i = 0; i < semi; i++)
        if (t[i].code == TK_LEFT_ARROW) { arrow = i; break; }
    if (arrow >= 0) read_unit(t, 0, arrow, h->result, &h->result_count);
    // the units of the function part: [left] name [right]
    static uint16_t unit[3][HEADER_NAMES_MAX];
    int counts[3] = {0, 0, 0};
    int units = 0;
    for (int i = arrow + 1; i < semi && units < 3;) {
        int c = 0;
        i = read_unit(t, i, semi, unit[units], &c);
        counts[units++] = c;
    }
    if (units == 3) {
        h->has_left = counts[0] > 0;
        h->left = counts[0] ? unit[0][0] : 0;
    }
    if (units >= 2) {
        h->right_count = counts[units - 1];
        memcpy(h->right, unit[units - 1], sizeof(uint16_t) * size_t(counts[units - 1]));
    }
    // (f op) or (f op g) in the function's place
    int fu = units == 3 ? 1 : 0;
    if (units >= 2 && counts[fu] >= 2) {
        h->operand[h->operand_count++] = unit[fu][0];
        if (counts[fu] == 3) h->operand[h->operand_count++] = unit[fu][2];
    }
    for (int i = semi; i < m; i++)
        if (t[i].code == HT_NAME || t[i].code == HT_SYSVAR) h->locals[h->local_count++] = t[i];
}

header_names parsed;   // one call at a time: the machine never nests here

// Entries of a call's localisation frame: locals, labels, result names, the
// left argument and the right argument (one per name of a name list).
uint64_t localised_entry_count(pocket* function, const header_names& h, bool list) {
    pocket* body = record_body(function);
    unsigned lines = body_line_count(body);
    uint64_t labels = 0;
    for (unsigned i = 1; i < lines; i++)
        if (body_label_code(body, i)) labels++;
    uint64_t right_entries = h.right_count ? uint64_t(list ? h.right_count : 1) : 0;
    return uint64_t(h.local_count) + labels + uint64_t(h.result_count) + (h.has_left ? 1 : 0) + right_entries +
           uint64_t(h.operand_count);
}

}  // namespace

namespace {
// Every return reads the result names from the header: the last few
// readings are kept, by body place, while the heap's code epoch stands still.
constexpr int RESULT_NAMES_KEPT = 8;  // tuned: longer result lists are read afresh
constexpr unsigned RESULT_READINGS = 16;  // tuned
struct result_reading {
    word body;
    uint64_t epoch;
    int count;
    uint16_t names[RESULT_NAMES_KEPT];
};
result_reading result_readings[RESULT_READINGS];
}  // namespace

// Result names of a function's header (name-list indexes); returns the count.
int header_result_names(pocket* function, uint16_t* out, int max) {
    pocket* body = record_body(function);
    word b = as_word(body);
    result_reading& kept = result_readings[((b >> 4) ^ (b >> 11)) % RESULT_READINGS];
    if (kept.body == b && kept.epoch == g_code_epoch && kept.count <= max) {
        memcpy(out, kept.names, sizeof(uint16_t) * size_t(kept.count));
        return kept.count;
    }
    parse_header(body, &parsed);
    int n = parsed.result_count < max ? parsed.result_count : max;
    memcpy(out, parsed.result, sizeof(uint16_t) * size_t(n));
    if (parsed.result_count <= RESULT_NAMES_KEPT) {
        kept.body = b;
        kept.epoch = g_code_epoch;
        kept.count = parsed.result_count;
        memcpy(kept.names, parsed.result, sizeof(uint16_t) * size_t(parsed.result_count));
    }
    return n;
}

// The function is in PFUNCTION (it moves when the heap compacts: re-read).
// A call's localised ⎕TRAP starts with no traps; ⎕SHADOW '⎕TRAP' keeps the
// traps in force until the code assigns it.
void shadow_system_variable(uint64_t k, int id, int per_call) {
    word v;
    if (id == SV_TRAP && per_call) {
        trap_clear();
        v = trap_init();
    } else if (id == SV_TRAP) {
        // the pair that trap_clear puts in the slot allocates: the value waits on the temps
        temps_node current;
        word* slot = trap_slot();
        temps_push(&current, slot && is_pocket_word(*slot) ? add_ref(as_pocket(*slot)) : nullptr);
        trap_clear();
        temps_pop(&current);
        v = current.pocket;
    } else {
        v = *sysvar_slot(id);
        if (is_pocket_word(v)) add_ref(as_pocket(v));
    }
    rebind_local_name(k, system_name_node(unsigned(id)), v, NC_SYSTEM);
}

void shadow_system_variable(uint64_t k, int id) { shadow_system_variable(k, id, 0); }

void localise_by_header(pocket* function) {
    uint32_t hf = record_header_flags(function);
    parse_header(record_body(function), &parsed);
    const header_names& h = parsed;
    // A right-argument name list is checked before any name changes.
    bool list = (hf & HF_RIGHT_LIST) && h.right_count > 0;
    if (list) {
        pocket* r = as_pocket(Rarg.pocket);
        if (!is_pocket_word(Rarg.pocket) || !pocket_is_array(r))
            signal_error(ERR_RANK, 0, 0, "fncall", 726);
        if (pocket_rank(r) != 1) signal_error(ERR_RANK, 0, 0, "fncall", 729);
        if (pocket_shape(r)[0] != uint64_t(h.right_count)) signal_error(ERR_LENGTH, 0, 0, "fncall", 740);
    }
    pocket* body = record_body(function);
    unsigned lines = body_line_count(body);
    uint64_t n = localised_entry_count(function, h, list);
    // an operator's operands come from the derived function in the marker
    // frame below; they wait on the temps while the frame is made
    temps_node operands[2];
    for (int i = 0; i < 2; i++) temps_push(&operands[i], nullptr);
    if (h.operand_count) {
        pocket* top = si_top();
        if (!top || frame_class_of(top) != FC_MISC || frame_kind(top) != 5) {
            temps_pop(&operands[1]);
            temps_pop(&operands[0]);
            signal_error(ERR_SYNTAX, 0, 0, "fncall", 252);
        }
        for (int i = 0; i < h.operand_count; i++) operands[i].pocket = defined_operator_operand(i);
    }

    pocket* frame = push_frame_by_class(5 + LOCALS_ENTRY_WORDS * n, FC_LOCALS, 0);
    memset(pw(frame) + 5, 0, sizeof(word) * LOCALS_ENTRY_WORDS * n);
    pword(frame, 4) = n;

    uint64_t k = 0;
    for (int i = 0; i < h.local_count; i++) {
        header_token t = h.locals[i];
        if (t.code == HT_SYSVAR) {
            shadow_system_variable(k++, int(t.index), 1);
        } else {
            rebind_local_name(k++, local_node(t.index), 0, NC_UNDEFINED);
        }
    }
    for (unsigned i = 1; i < lines; i++) {
        body = record_body(as_pocket(PFUNCTION));
        int64_t index = label_index_of_code(body_label_code(body, i));
        if (index < 0) continue;
        temps_node value;
        temps_push(&value, small_int_interned(int64_t(i)));
        pocket* node = local_node(unsigned(index));   // may allocate: the value waits on the temps
        temps_pop(&value);
        rebind_local_name(k++, node, value.pocket, NC_LABEL);
    }
    for (int i = 0; i < h.result_count; i++)
        rebind_local_name(k++, local_node(h.result[i]), 0, NC_UNDEFINED);
    if (h.has_left) {
        pocket* node = local_node(h.left);
        word v = Larg.pocket;
        Larg.pocket = 0;
        Larg.accessor = 0;
        rebind_local_name(k++, node, v, argument_name_class(v));
    }
    if (list) {
        for (int i = 0; i < h.right_count; i++) {
            temps_node item;
            temps_push(&item, nullptr);
            array_item_at(&item.pocket, as_pocket(Rarg.pocket), uint64_t(i));
            pocket* node = local_node(h.right[i]);   // the item waits on the temps
            temps_pop(&item);
            rebind_local_name(k++, node, item.pocket, argument_name_class(item.pocket));
        }
        release_register(Rarg);
    } else if (h.right_count) {
        pocket* node = local_node(h.right[0]);
        word v = Rarg.pocket;
        Rarg.pocket = 0;
        Rarg.accessor = 0;
        rebind_local_name(k++, node, v, argument_name_class(v));
    }
    for (int i = 0; i < h.operand_count; i++) {
        pocket* node = local_node(h.operand[i]);
        word v = operands[i].pocket;
        operands[i].pocket = 0;
        rebind_local_name(k++, node, v, value_name_class(v));
    }
    temps_pop(&operands[1]);
    temps_pop(&operands[0]);
}

// ---- the template ----
// A function's localisation worked out once, when it is fixed: an unlinked
// class-4 frame whose entries hold each name's node (counted), a label's line
// number (counted) and the entry's type in word 2. A call then makes its
// frame in one pass over the entries, with no header scan.
namespace {

enum template_type : uint64_t { LT_LOCAL = 0, LT_LABEL = 1, LT_LEFT = 2, LT_RIGHT = 3, LT_RESULT = 7, LT_SYSTEM = 15 };

struct template_fill {
    temps_node* frame;
    uint64_t k;
};

// Entry k takes a counted node, a counted value and a type. Nothing here
// allocates: the frame stays put while an entry is written.
void template_put(template_fill* t, pocket* node, word value, uint64_t type) {
    word* e = entry_of(as_pocket(t->frame->pocket), t->k++);
    e[0] = as_word(add_ref(node));
    e[1] = value;
    e[2] = type;
}

}  // namespace

pocket* localisation_frame_new(pocket* function) {
    uint32_t hf = record_header_flags(function);
    // operators take their operands from the derived function: they localise
    // from the header
    if (!(hf & HF_VALID) || (hf & (HF_LEFT_OPERAND | HF_RIGHT_OPERAND))) return nullptr;
    parse_header(record_body(function), &parsed);
    const header_names& h = parsed;
    bool list = (hf & HF_RIGHT_LIST) && h.right_count > 0;
    pocket* body = record_body(function);
    unsigned lines = body_line_count(body);
    uint64_t right_entries = h.right_count ? uint64_t(list ? h.right_count : 1) : 0;
    uint64_t n = localised_entry_count(function, h, list);

    temps_node hold_function, frame;
    temps_push(&hold_function, add_ref(function));
    temps_push(&frame, nullptr);
    frame.pocket = as_word(locals_frame_new(n));
    template_fill t{&frame, 0};
    // the label values are the only allocations: they come first, into the
    // entries the labels take, so the other entries are written without a move
    uint64_t label_k = uint64_t(h.local_count);
    for (unsigned i = 1; i < lines; i++) {
        body = record_body(as_pocket(hold_function.pocket));
        if (!body_label_code(body, i)) continue;
        pocket* v = small_int_interned(int64_t(i));
        entry_of(as_pocket(frame.pocket), label_k++)[1] = as_word(v);
    }
    pocket* fn = as_pocket(hold_function.pocket);
    body = record_body(fn);
    for (int i = 0; i < h.local_count; i++) {
        header_token tk = h.locals[i];
        if (tk.code == HT_SYSVAR) template_put(&t, system_name_node(tk.index), 0, LT_SYSTEM);
        else template_put(&t, name_node(fn, tk.index), 0, LT_LOCAL);
    }
    for (unsigned i = 1; i < lines; i++) {
        int64_t index = label_index_of_code(body_label_code(body, i));
        if (index < 0) continue;
        word* e = entry_of(as_pocket(frame.pocket), t.k);
        template_put(&t, name_node(fn, unsigned(index)), e[1], LT_LABEL);
    }
    for (int i = 0; i < h.result_count; i++) template_put(&t, name_node(fn, h.result[i]), 0, LT_RESULT);
    if (h.has_left) template_put(&t, name_node(fn, h.left), 0, LT_LEFT);
    for (uint64_t i = 0; i < right_entries; i++) template_put(&t, name_node(fn, h.right[i]), 0, LT_RIGHT);
    temps_pop(&frame);
    temps_pop(&hold_function);
    release_word(hold_function.pocket);
    return as_pocket(frame.pocket);
}

bool template_type_known(uint64_t type) {
    switch (type) {
    case LT_LOCAL: case LT_LABEL: case LT_LEFT: case LT_RIGHT: case LT_RESULT: case LT_SYSTEM: return true;
    default: return false;
    }
}

pocket* function_template(pocket* function) {
    word t = pword(function, FR_TEMPLATE);
    return is_pocket_word(t) ? as_pocket(t) : nullptr;
}

int64_t count_class_members(pocket* function, unsigned type) {
    uint32_t hf = record_header_flags(function);
    uint32_t present = type == LT_RIGHT ? HF_RIGHT : type == LT_RESULT ? HF_RESULT : 0;
    uint32_t is_list = type == LT_RIGHT ? HF_RIGHT_LIST : type == LT_RESULT ? HF_RESULT_LIST : 0;
    if (!(hf & present)) return 0;
    if (!(hf & is_list)) return -1;
    if (pocket* t = function_template(function)) {
        int64_t m = 0;
        for (uint64_t k = 0; k < frame_count(t); k++)
            if (entry_of(t, k)[2] == type) m++;
        return m;
    }
    parse_header(record_body(function), &parsed);
    return type == LT_RIGHT ? parsed.right_count : parsed.result_count;
}

// The node of a function's one result name in its template, or nullptr.
// Results come after locals and labels, before the arguments: read from the end.
pocket* template_result_node(pocket* function) {
    pocket* t = function_template(function);
    if (!t) return nullptr;
    for (uint64_t k = frame_count(t); k-- > 0;) {
        word* e = entry_of(t, k);
        if (e[2] == LT_LEFT || e[2] == LT_RIGHT) continue;
        if (e[2] != LT_RESULT || !is_pocket_word(e[0])) return nullptr;
        if (k > 0 && entry_of(t, k - 1)[2] == LT_RESULT) return nullptr;
        return as_pocket(e[0]);
    }
    return nullptr;
}

int template_local_nodes(pocket* function, pocket** out, int max, pocket** result, pocket** args) {
    pocket* t = function_template(function);
    if (!t || frame_count(t) > uint64_t(max)) return -1;
    uint64_t n = frame_count(t);
    *result = args[0] = args[1] = nullptr;
    for (uint64_t k = 0; k < n; k++) {
        word* e = entry_of(t, k);
        if (e[2] == LT_SYSTEM || !is_pocket_word(e[0])) return -1;
        out[k] = as_pocket(e[0]);
        pocket** kept = e[2] == LT_RESULT ? result : e[2] == LT_RIGHT ? &args[0] : e[2] == LT_LEFT ? &args[1] : nullptr;
        if (!kept) continue;
        if (*kept) return -1;
        *kept = out[k];
    }
    return int(n);
}

// The function is in PFUNCTION and its template in word 9. The frame is
// linked with empty entries, each filled as it is reached, so that an error
// part way (a name made in a full workspace) leaves only whole entries for
// the restore.
void localise_from_template() {
    pocket* t = function_template(as_pocket(PFUNCTION));
    if (!t) system_error(11);
    uint64_t n = frame_count(t);
    uint64_t right_names = 0;
    for (uint64_t k = n; k-- > 0 && entry_of(t, k)[2] == LT_RIGHT;) right_names++;
    bool list = (record_header_flags(as_pocket(PFUNCTION)) & HF_RIGHT_LIST) && right_names > 0;
    if (list) {
        pocket* r = as_pocket(Rarg.pocket);
        if (!is_pocket_word(Rarg.pocket) || !pocket_is_array(r)) signal_error(ERR_RANK, 0, 0, "fncall", 726);
        if (pocket_rank(r) != 1) signal_error(ERR_RANK, 0, 0, "fncall", 729);
        if (pocket_shape(r)[0] != right_names) signal_error(ERR_LENGTH, 0, 0, "fncall", 740);
    }
    pocket* frame = push_frame_by_class(5 + LOCALS_ENTRY_WORDS * n, FC_LOCALS, 0);
    memset(pw(frame) + 5, 0, sizeof(word) * LOCALS_ENTRY_WORDS * n);
    pword(frame, 4) = n;
    uint64_t item = 0;
    for (uint64_t k = 0; k < n; k++) {
        // the template moves with every allocation: read afresh for each entry
        word* e = entry_of(function_template(as_pocket(PFUNCTION)), k);
        uint64_t type = e[2];
        pocket* node = as_pocket(e[0]);
        if (type == LT_SYSTEM) {
            shadow_system_variable(k, int(sn_sysvar_id(node)), 1);
            continue;
        }
        if (type == LT_RIGHT && list) {
            temps_node v;
            temps_push(&v, nullptr);
            array_item_at(&v.pocket, as_pocket(Rarg.pocket), item++);
            e = entry_of(function_template(as_pocket(PFUNCTION)), k);
            node = relookup_symbol(as_pocket(e[0]));
            temps_pop(&v);
            rebind_local_name(k, node, v.pocket, argument_name_class(v.pocket));
            continue;
        }
        node = relookup_symbol(node);
        word value = 0;
        unsigned cls = NC_UNDEFINED;
        if (type == LT_LABEL) {
            value = entry_of(function_template(as_pocket(PFUNCTION)), k)[1];
            if (is_pocket_word(value)) add_ref(as_pocket(value));
            cls = NC_LABEL;
        } else if (type == LT_LEFT || type == LT_RIGHT) {
            reg_slot& r = type == LT_LEFT ? Larg : Rarg;
            value = r.pocket;
            r.pocket = 0;
            r.accessor = 0;
            cls = argument_name_class(value);
        }
        rebind_local_name(k, node, value, cls);
    }
    if (list) release_register(Rarg);
}
