// Objects to and from the editor's lines: functions through their
// representation and ⎕FX, character vectors cut at their line ends,
// matrices by rows, vectors of lines item by item, anything else as its
// display (read-only). Each step runs under a trap of its own.
#include "editobj.h"
#include "nspath.h"
#include <csetjmp>
#include <cstring>
#include <string>
#include "display.h"
#include "error.h"
#include "oo.h"
#include "op.h"
#include "file_links.h"
#include "evaluator.h"
#include "fnbody.h"
#include "heap.h"
#include "nspath.h"
#include "host.h"
#include "linemarks.h"
#include "linerender.h"
#include "names.h"
#include "pocket.h"
#include "root.h"
#include "si.h"
#include "text.h"
#include "util.h"
#include "wrapcall.h"
#include "match.h"
#include "arrutil.h"
#include "bytecode.h"
#include "dfn.h"
#include "source_ref.h"
#include "elemread.h"
#include "script_store.h"
#include "editobj_parts.h"

namespace {

struct trap_point {
    jmp_buf point;
    error_hook_fn saved_hook;
    int saved_heap;
    temps_node* saved_temps;
    uint64_t saved_depth;  // frames on the stack (their addresses move with the heap)
    trap_point* outer;
    uint32_t error;
};
trap_point* active_trap = nullptr;

uint64_t si_depth() {
    uint64_t n = 0;
    for (pocket* f = si_top(); f; f = frame_link(f)) n++;
    return n;
}

void trap_hook(uint32_t n) {
    if (current_heap_number() != WORKSPACE_HEAP) heap_switch(WORKSPACE_HEAP);
    active_trap->error = n ? n : ERR_DOMAIN;
    temps_release_above(active_trap->saved_temps);
    longjmp(active_trap->point, 1);
}

// Runs the step with the argument and result registers of the caller set
// aside; the error number of a failure, else 0.
uint32_t run_trapped(void (*step)(void*), void* ctx) {
    temps_node hold_left, hold_right, hold_result;
    temps_push(&hold_left, nullptr);
    temps_push(&hold_right, nullptr);
    temps_push(&hold_result, nullptr);
    hold_left.pocket = Larg.pocket;
    hold_right.pocket = Rarg.pocket;
    hold_result.pocket = Rslt.pocket;
    Larg.pocket = Rarg.pocket = Rslt.pocket = 0;
    Larg.cursor = Larg.accessor = Rarg.cursor = Rarg.accessor = Rslt.cursor = Rslt.accessor = 0;
    trap_point t;
    t.saved_hook = one_shot_error_hook;
    t.saved_heap = current_heap_number();
    t.saved_temps = g_temps_head;
    t.saved_depth = si_depth();
    t.outer = active_trap;
    t.error = 0;
    active_trap = &t;
    one_shot_error_hook = trap_hook;
    if (!setjmp(t.point)) step(ctx);
    one_shot_error_hook = t.saved_hook;
    active_trap = t.outer;
    if (current_heap_number() != t.saved_heap) heap_switch(t.saved_heap);
    // frames a failed step left behind go (a namespace frame puts its space back)
    for (uint64_t depth = t.error ? si_depth() : 0; depth > t.saved_depth; depth--) {
        if (frame_tag(si_top()) == frame_tag_of(FC_MISC, MK_SPACE)) pop_space_frame();
        else pop_frame();
    }
    release_register(Larg);
    release_register(Rarg);
    release_register(Rslt);
    // a step that failed may have left a register bound to an accessor of
    // its own, now dead stack
    Larg.cursor = Larg.accessor = Rarg.cursor = Rarg.accessor = Rslt.cursor = Rslt.accessor = 0;
    Larg.pocket = hold_left.pocket;
    Rarg.pocket = hold_right.pocket;
    Rslt.pocket = hold_result.pocket;
    temps_pop(&hold_result);
    temps_pop(&hold_right);
    temps_pop(&hold_left);
    return t.error;
}

bool chars(pocket* p) { return p && pocket_kind_of(p) == KIND_SIMPLE_ARRAY && is_simple_char_array(p); }
word* items(pocket* p) { return static_cast<word*>(pocket_data(p)); }

constexpr size_t LINE_CHUNK = 1024;  // characters handed over at a time

// Hands the characters of a simple character array, from..from+n, to the sink.
void put_chars(edit_object_lines* out, pocket* a, uint64_t from, uint64_t n) {
    static char32_t buf[LINE_CHUNK];
    if (n <= LINE_CHUNK) {
        for (uint64_t i = 0; i < n; i++) buf[i] = char32_t(char_array_item_code(a, from + i));
        out->put(out->ctx, buf, n);
        return;
    }
    // a long line: the sink receives it whole, so it is gathered first
    char32_t* big = new char32_t[n];
    for (uint64_t i = 0; i < n; i++) big[i] = char32_t(char_array_item_code(a, from + i));
    out->put(out->ctx, big, n);
    delete[] big;
}

pocket* name_vector(const char32_t* s, size_t n) {
    pocket* v = pocket_alloc(ET_WCHAR32, 1, n);
    memcpy(pocket_data(v), s, n * sizeof(char32_t));
    return v;
}

bool starts_with_brace(word line) {
    pocket* l = is_pocket_word(line) ? as_pocket(line) : nullptr;
    if (!chars(l)) return false;
    uint64_t n = pocket_element_count(l), i = 0;
    while (i < n && char_array_item_code(l, i) == ' ') i++;
    return i < n && char_array_item_code(l, i) == U'{';
}

// The line after "name←", handed to the sink whole.
void put_named_line(edit_object_lines* out, const char32_t* name, size_t k, pocket* line) {
    uint64_t n = pocket_element_count(line);
    char32_t* whole = new char32_t[k + 1 + n];
    memcpy(whole, name, k * sizeof(char32_t));
    whole[k] = U'←';
    for (uint64_t i = 0; i < n; i++) whole[k + 1 + i] = char32_t(char_array_item_code(line, i));
    out->put(out->ctx, whole, k + 1 + n);
    delete[] whole;
}

// The node of the name in the current namespace; created when insert is set.
pocket* name_node(const char32_t* s, size_t n, bool insert) {
    temps_node hold;
    temps_push(&hold, name_vector(s, n));
    pocket* name = as_pocket(hold.pocket);
    pocket* node = symbol_lookup(pocket_data(name), n, ET_WCHAR32, insert ? new_symbol_node : lookup_no_insert,
                                 hold.pocket);
    temps_release_above(hold.link);
    return node;
}

// The display of the value in Rarg, row by row.
void put_picture(edit_object_lines* out) {
    format_monadic_handler();
    pocket* r = as_pocket(Rslt.pocket);
    if (pocket_rank(r) == 2) {
        uint64_t rows = pocket_shape(r)[0], cols = pocket_shape(r)[1];
        for (uint64_t i = 0; i < rows; i++) put_chars(out, as_pocket(Rslt.pocket), i * cols, cols);
    } else {
        put_chars(out, r, 0, pocket_element_count(r));
    }
}

// A dotted name's namespace becomes current for the step: the part before
// the last dot names it. The length of the last part's start, 0 when the
// name has no dot; −1 when the part before names no namespace.
long enter_name_space(const char32_t* s, size_t n) {
    size_t dot = n;
    while (dot > 0 && s[dot - 1] != U'.') dot--;
    if (dot == 0) return 0;
    // a full path (from # or ⎕SE), or one of more than one space, is walked
    // as ⎕CS walks it
    bool deep = false;
    for (size_t i = 0; i + 1 < dot; i++) deep = deep || s[i] == U'.';
    if (s[0] == U'#' || s[0] == U'\u2395' || deep) {
        push_space_frame();
        if (walk_path_text(s, dot - 1, 1, 0, nullptr, nullptr) < 0) {
            pop_space_frame();
            return -1;
        }
        return long(dot);
    }
    static char16_t path[1024];
    if (dot - 1 >= 1024) return -1;
    for (size_t i = 0; i + 1 < dot; i++) {
        if (s[i] > 0xFFFF) return -1;
        path[i] = char16_t(s[i]);
    }
    // "#." names the root, which is no name of any space
    if (dot == 2 && path[0] == u'#') {
        push_space_frame();
        set_current_space(as_word(root_namespace()));
        return 2;
    }
    pocket* node = lookup_trimmed_name(path, dot - 1);
    if (!node) return -1;
    node = follow_links(node);
    unsigned cls = sn_class(node);
    if (cls != NC_NAMESPACE && cls != NC_SPACE_LIKE && cls != NC_SPACE_LIKE2) return -1;
    temps_node hold;
    temps_push(&hold, add_ref(node));
    push_space_frame();
    set_current_space(sn_value(as_pocket(hold.pocket)));
    temps_release_above(hold.link);
    return long(dot);
}

struct read_job {
    const char32_t* name;
    size_t n;
    uint32_t kind_wanted;
    edit_object_lines* out;
    edit_object_info* info;
};

void read_in_space(read_job* j);

void read_step(void* p) {
    read_job* j = static_cast<read_job*>(p);
    long at = enter_name_space(j->name, j->n);
    if (at < 0) signal_error(ERR_VALUE, 0, 0, "editobj", __LINE__);
    read_job inner = *j;
    inner.name += at;
    inner.n -= size_t(at);
    read_in_space(&inner);
    if (at > 0) pop_space_frame();
}

// Who fixed the function last and when (for the status line), and whether
// it lives apart from the script of its namespace. Read before anything
// allocates: the node's value is not held.
void read_save_info(pocket* node, edit_object_info* info) {
    word v = sn_value(node);
    pocket* d = is_pocket_word(v) ? as_pocket(v) : nullptr;
    if (!d) return;
    word by = 0;
    if (is_function_record(d)) {
        if (d->flags & FR_HAS_STAMP) {
            info->saved = 1;
            info->saved_at = int64_t(pword(d, FR_FIX_TIME));
            by = pword(d, FR_FIXED_BY);
        }
        pocket* ns = current_space();
        info->unscripted = source_slot_value(d) == 0 && ns && is_namespace_pocket(ns) &&
                           is_pocket_word(class_info_item(ns, CI_SOURCE));
    } else if (is_dfn_record(d)) {
        info->saved = 1;
        info->saved_at = int64_t(pword(d, DW_FIX_TIME));
        by = pword(d, DW_FIX_USER);
    }
    pocket* u = is_pocket_word(by) ? as_pocket(by) : nullptr;
    if (!u || !chars(u)) return;
    uint64_t n = pocket_element_count(u);
    if (n > 64) n = 64;
    for (uint64_t i = 0; i < n; i++) info->saved_by[i] = char32_t(char_array_item_code(u, i));
    info->saved_by_length = size_t(n);
}

void read_in_space(read_job* j) {
    edit_object_info* info = j->info;
    pocket* node = name_node(j->name, j->n, false);
    unsigned cls = node ? sn_class(node) : NC_UNDEFINED;
    info->name_class = int(cls);
    info->read_only = 0;
    info->separator = 1;
    if (cls == NC_UNDEFINED) {
        info->kind = j->kind_wanted ? j->kind_wanted : 1;
        // a new function starts as its header line: the name
        if (info->kind == 1) j->out->put(j->out->ctx, j->name, j->n);
        return;
    }
    if (cls == NC_FUNCTION || cls == NC_OPERATOR) {
        info->kind = 1;
        read_save_info(node, info);
        // read before anything allocates: the node may move
        word v = sn_value(node);
        // a named dfn operator is kept as an operator without operands
        if (is_token_pocket(v) && !tp_word(v, TP_LEFT) && !tp_word(v, TP_RIGHT) && is_dfn_pocket(tp_word(v, TP_CODE)))
            v = tp_word(v, TP_CODE);
        bool dfn = is_pocket_word(v) && is_dfn_record(as_pocket(v));
        if (is_token_pocket(v) && !is_idiom_function_value(v)) {
            // a derived or primitive function has no text of its own: it is
            // shown as the session shows it, and not edited
            info->read_only = 1;
            // a ∇ function bound to a namespace (g←ns.f) shows its lines,
            // unless they are locked: then only its display, as the session's
            word held = tp_word(v, TP_CODE) == TK_NSREF ? tp_word(v, TP_LEFT) : 0;
            if (is_pocket_word(held) && is_function_record(as_pocket(held)) && !record_source_hidden(as_pocket(held))) {
                Rarg.pocket = counted_word(held);
                nr_build();
                pocket* r = as_pocket(Rslt.pocket);
                for (uint64_t i = 0, n = pocket_element_count(r); i < n; i++) {
                    pocket* l = as_pocket(items(as_pocket(Rslt.pocket))[i]);
                    put_chars(j->out, l, 0, pocket_element_count(l));
                }
                return;
            }
            Rarg.pocket = as_word(add_ref(as_pocket(v)));
            display_object(&Rarg.pocket);
            // a function bound to a namespace (g←ns.f) leaves the function it
            // holds, shown in turn by its own form
            if (is_token_pocket(Rarg.pocket)) display_object(&Rarg.pocket);
            else if (is_pocket_word(Rarg.pocket) && is_dfn_record(as_pocket(Rarg.pocket))) display_form_convert(&Rarg.pocket);
            put_picture(j->out);
            return;
        }
        Rarg.pocket = as_word(name_vector(j->name, j->n));
        quad_nr();
        pocket* r = as_pocket(Rslt.pocket);
        uint64_t n = pocket_element_count(r);
        bool no_text = pocket_kind_of(r) != KIND_NESTED_ARRAY || n == 0;
        if (no_text) {
            info->read_only = 1;  // no text to show: locked or made by the system
            return;
        }
        // a dfn assigned under a dotted name (ns.f←{...}) has no name in its
        // text: it is shown under the name it is edited by, and fixed so
        bool unnamed_dfn = dfn && starts_with_brace(items(r)[0]);
        for (uint64_t i = 0; i < n; i++) {
            pocket* l = as_pocket(items(as_pocket(Rslt.pocket))[i]);
            if (i == 0 && unnamed_dfn) put_named_line(j->out, j->name, j->n, l);
            else put_chars(j->out, l, 0, pocket_element_count(l));
        }
        return;
    }
    if (cls == NC_NAMESPACE || cls == NC_SPACE_LIKE || cls == NC_SPACE_LIKE2) {
        // a scripted namespace, class or interface shows its script, edited
        // and fixed as ⎕FIX fixes it
        word ref = sn_value(node);
        pocket* ns = is_pocket_word(ref) ? space_of_ref(ref) : nullptr;
        if (ns && is_namespace_pocket(ns) && !(ns_flags(ns) & 1) && is_pocket_word(class_info_item(ns, CI_SOURCE))) {
            info->kind = (ns_flags(ns) & NSF_INTERFACE) ? 1024 : (ns_flags(ns) & NSF_CLASS) ? 512 : 256;
            Rarg.pocket = as_word(add_ref(as_pocket(ref)));
            quad_src();
            uint64_t n = pocket_element_count(as_pocket(Rslt.pocket));
            for (uint64_t i = 0; i < n; i++) {
                pocket* l = as_pocket(items(as_pocket(Rslt.pocket))[i]);
                put_chars(j->out, l, 0, pocket_element_count(l));
            }
            return;
        }
    }
    word v = cls == NC_VARIABLE ? sn_value(node) : 0;
    pocket* value = is_pocket_word(v) ? as_pocket(v) : nullptr;
    if (value && (pocket_kind_of(value) == KIND_SIMPLE_ARRAY || pocket_kind_of(value) == KIND_NESTED_ARRAY)) {
        // for the status line: shape and depth
        info->rank = int(pocket_rank(value));
        for (int i = 0; i < info->rank && i < 15; i++) info->shape[i] = pocket_shape(value)[i];
        Rarg.pocket = as_word(add_ref(value));
        info->depth = depth_compute();
        release_register(Rarg);
        value = as_pocket(sn_value(node));
    }
    if (value && chars(value) && pocket_rank(value) == 1) {
        info->kind = 128;
        uint64_t n = pocket_element_count(value), start = 0;
        int mode = -1;
        for (uint64_t i = 0; i < n; i++) {
            uint32_t c = char_array_item_code(value, i);
            if (mode < 0 && (c == 10 || c == 13)) mode = c == 10 ? 1 : 0;
            if (mode >= 0 && c == (mode ? 10u : 13u)) {
                put_chars(j->out, value, start, i - start);
                start = i + 1;
            }
        }
        put_chars(j->out, value, start, n - start);
        info->separator = mode < 0 ? 1 : mode;
        return;
    }
    if (value && chars(value) && pocket_rank(value) == 2) {
        info->kind = 2;
        uint64_t rows = pocket_shape(value)[0], cols = pocket_shape(value)[1];
        for (uint64_t i = 0; i < rows; i++) put_chars(j->out, value, i * cols, cols);
        return;
    }
    if (value && pocket_kind_of(value) == KIND_NESTED_ARRAY && pocket_rank(value) == 1 &&
        pocket_element_count(value) > 0) {
        uint64_t n = pocket_element_count(value);
        bool lines = true, scalars = true;
        for (uint64_t i = 0; i < n; i++) {
            word w = items(value)[i];
            pocket* item = is_pocket_word(w) ? as_pocket(w) : nullptr;
            lines = lines && chars(item) && pocket_rank(item) == 1;
            scalars = scalars && item && pocket_kind_of(item) == KIND_SIMPLE_ARRAY && pocket_rank(item) == 0;
        }
        if (lines) {
            info->kind = 16;
            for (uint64_t i = 0; i < n; i++) {
                pocket* item = as_pocket(items(value)[i]);
                put_chars(j->out, item, 0, pocket_element_count(item));
            }
            return;
        }
        info->kind = scalars ? 8 : 16;
    } else if (value && pocket_kind_of(value) == KIND_NESTED_ARRAY) {
        info->kind = 16;
    } else if (value && chars(value)) {
        info->kind = 2;
    } else if (cls == NC_NAMESPACE || cls == NC_SPACE_LIKE || cls == NC_SPACE_LIKE2) {
        info->kind = 256;
    } else {
        info->kind = 4;
    }
    // shown, not edited
    info->read_only = 1;
    if (!value) {
        if (cls == NC_NAMESPACE || cls == NC_SPACE_LIKE || cls == NC_SPACE_LIKE2) value = as_pocket(sn_value(node));
        else return;
    }
    Rarg.pocket = as_word(add_ref(value));
    put_picture(j->out);
}

struct fix_job {
    const char32_t* name;
    size_t n;
    const edit_object_info* info;
    edit_object_lines* in;
    edit_fix_result* result;
};

pocket* line_vector(edit_object_lines* in, size_t i) {
    size_t n;
    const char32_t* s = in->get(in->ctx, i, &n);
    return name_vector(s, n);
}

void set_result_name(edit_fix_result* r, const char32_t* s, size_t n) {
    if (n > sizeof r->name / sizeof r->name[0]) n = sizeof r->name / sizeof r->name[0];
    memcpy(r->name, s, n * sizeof(char32_t));
    r->name_length = n;
}

void store_in_script(fix_job* j, uint32_t first, uint32_t count, const char32_t* fixed, uint64_t k) {
    temps_node htext, hnode, hold;
    temps_push(&htext, pocket_alloc(ET_NESTED, 1, j->in->count));
    for (size_t i = 0; i < j->in->count; i++) items(as_pocket(htext.pocket))[i] = 0;
    for (size_t i = 0; i < j->in->count; i++) {
        pocket* l = line_vector(j->in, i);
        items(as_pocket(htext.pocket))[i] = as_word(l);
    }
    pocket* node = name_node(fixed, size_t(k), false);
    temps_push(&hnode, node ? add_ref(node) : nullptr);
    node = name_node(j->name, j->n, false);
    temps_push(&hold, node ? add_ref(node) : nullptr);
    script_store_function(current_space(), first, count, &htext.pocket, &hnode.pocket, &hold.pocket);
    temps_release_above(htext.link);
}

// The first line after the header that opens with ∇, or −1: a script (or a
// file of functions) would end the function there.
long inner_del_line(edit_object_lines* in) {
    for (size_t i = 1; i < in->count; i++) {
        size_t n = 0, b = 0;
        const char32_t* t = in->get(in->ctx, i, &n);
        while (b < n && t[b] == U' ') b++;
        if (b < n && t[b] == U'∇') return long(i);
    }
    return -1;
}

// The header names another function the script defines (left in the result).
bool header_takes_member(fix_job* j) {
    if (!j->in->count) return false;
    size_t n = 0;
    const char32_t* t = j->in->get(j->in->ctx, 0, &n);
    uint64_t at = 0, k = 0;
    if (!header_line_name(t, n, &at, &k)) return false;
    if (k == j->n && std::char_traits<char32_t>::compare(t + at, j->name, k) == 0) return false;
    uint32_t first = 0, count = 0;
    if (!script_function_range(name_node(t + at, size_t(k), false), &first, &count)) return false;
    set_result_name(j->result, t + at, size_t(k));
    return true;
}

void fix_function(fix_job* j) {
    size_t count = j->in->count;
    // a function of a script: where its lines lie there, before the fix
    uint32_t script_first = 0, script_count = 0;
    pocket* old = name_node(j->name, j->n, false);
    bool scripted = script_function_range(old, &script_first, &script_count);
    int64_t link_first = 0, link_count = 0;
    bool in_file = old && edit_link_entry_of(old, &link_first, &link_count) && link_count > 0;
    bool tradfn = old && is_pocket_word(sn_value(old)) && is_function_record(as_pocket(sn_value(old)));
    if (tradfn && (scripted || in_file) && inner_del_line(j->in) > 0) {
        j->result->bad_line = inner_del_line(j->in);
        return;
    }
    // a script keeps one definition of a name: it is not taken by another
    if (scripted && header_takes_member(j)) {
        j->result->taken = 1;
        return;
    }
    Rarg.pocket = as_word(pocket_alloc(ET_NESTED, 1, count));
    for (size_t i = 0; i < count; i++) {
        pocket* l = line_vector(j->in, i);
        items(as_pocket(Rarg.pocket))[i] = as_word(l);
    }
    // the fixed name is the result: it must be asked for
    result_expected = 1;
    fx_fix_and_bind(nullptr, DEFN_STATE_QUAD_FX);
    pocket* r = is_pocket_word(Rslt.pocket) ? as_pocket(Rslt.pocket) : nullptr;
    if (!r) {
        j->result->bad_line = 0;
        return;
    }
    if (!chars(r)) {
        // a line index: that line is at fault
        long at = 0;
        if (pocket_type(r) == ET_INT32) at = static_cast<int32_t*>(pocket_data(r))[0];
        else if (pocket_type(r) == ET_INT8) at = static_cast<int8_t*>(pocket_data(r))[0];
        else if (pocket_type(r) == ET_INT16) at = static_cast<int16_t*>(pocket_data(r))[0];
        else if (pocket_type(r) == ET_BOOLEAN) at = (static_cast<uint8_t*>(pocket_data(r))[0] >> 7) & 1;
        j->result->bad_line = at - index_origin();
        if (j->result->bad_line < 0) j->result->bad_line = 0;
        return;
    }
    uint64_t n = pocket_element_count(r);
    static char32_t name[256];
    if (n > 256) n = 256;
    for (uint64_t i = 0; i < n; i++) name[i] = char32_t(char_array_item_code(r, i));
    set_result_name(j->result, name, n);
    // the script takes the new text, also under a name of its own
    if (scripted) store_in_script(j, script_first, script_count, name, n);
}

void fix_value(fix_job* j) {
    size_t count = j->in->count;
    uint32_t kind = j->info->kind;
    temps_node hold;
    temps_push(&hold, nullptr);
    if (kind == 128) {
        size_t total = 0;
        for (size_t i = 0; i < count; i++) {
            size_t n;
            j->in->get(j->in->ctx, i, &n);
            total += n + (i ? 1 : 0);
        }
        hold.pocket = as_word(pocket_alloc(ET_WCHAR32, 1, total));
        char32_t* d = static_cast<char32_t*>(pocket_data(as_pocket(hold.pocket)));
        for (size_t i = 0; i < count; i++) {
            size_t n;
            const char32_t* s = j->in->get(j->in->ctx, i, &n);
            if (i) *d++ = j->info->separator ? U'\n' : U'\r';
            memcpy(d, s, n * sizeof(char32_t));
            d += n;
        }
    } else if (kind == 2) {
        size_t width = 0;
        for (size_t i = 0; i < count; i++) {
            size_t n;
            j->in->get(j->in->ctx, i, &n);
            if (n > width) width = n;
        }
        // ragged rows are padded with blanks
        hold.pocket = as_word(pocket_alloc_matrix(ET_WCHAR32, count, width));
        char32_t* d = static_cast<char32_t*>(pocket_data(as_pocket(hold.pocket)));
        for (size_t i = 0; i < count; i++) {
            size_t n;
            const char32_t* s = j->in->get(j->in->ctx, i, &n);
            for (size_t c = 0; c < width; c++) d[i * width + c] = c < n ? s[c] : U' ';
        }
    } else {
        hold.pocket = as_word(pocket_alloc(ET_NESTED, 1, count));
        for (size_t i = 0; i < count; i++) {
            pocket* l = line_vector(j->in, i);
            items(as_pocket(hold.pocket))[i] = as_word(l);
        }
    }
    pocket* node = name_node(j->name, j->n, true);
    if (sn_class(node) != NC_UNDEFINED && sn_class(node) != NC_VARIABLE) {
        j->result->class_changed = 1;
        temps_release_above(hold.link);
        return;
    }
    word old = sn_value(node);
    sn_value(node) = hold.pocket;
    sn_set_class(node, NC_VARIABLE);
    hold.pocket = 0;
    temps_pop(&hold);
    release_word(old);
    set_result_name(j->result, j->name, j->n);
}

void fix_in_space(fix_job* j);

void fix_step(void* p) {
    fix_job* j = static_cast<fix_job*>(p);
    long at = enter_name_space(j->name, j->n);
    if (at < 0) signal_error(ERR_VALUE, 0, 0, "editobj", __LINE__);
    fix_job inner = *j;
    inner.name += at;
    inner.n -= size_t(at);
    fix_in_space(&inner);
    if (at > 0) pop_space_frame();
}

void fix_in_space(fix_job* j) {
    pocket* node = name_node(j->name, j->n, false);
    unsigned cls = node ? sn_class(node) : NC_UNDEFINED;
    if (j->info->kind == 1) {
        // a function's text fixes under the name of its header; the name of
        // the window must not have become a variable meanwhile
        if (cls != NC_UNDEFINED && cls != NC_FUNCTION && cls != NC_OPERATOR) {
            j->result->class_changed = 1;
            return;
        }
        fix_function(j);
    } else {
        fix_value(j);
    }
}

}  // namespace

namespace {

constexpr word QUAD_FIX_CODE = 204;  // ⎕FIX as the machine's function code

// The first name ⎕FIX gave (a name, or a vector of names) as the result's name.
void fixed_name_result(edit_fix_result* r) {
    pocket* v = is_pocket_word(Rslt.pocket) ? as_pocket(Rslt.pocket) : nullptr;
    if (v && pocket_kind_of(v) == KIND_NESTED_ARRAY && pocket_element_count(v))
        v = is_pocket_word(items(v)[0]) ? as_pocket(items(v)[0]) : nullptr;
    if (!v || !chars(v)) return;
    uint64_t n = pocket_element_count(v);
    if (n > sizeof r->name / sizeof r->name[0]) n = sizeof r->name / sizeof r->name[0];
    for (uint64_t i = 0; i < n; i++) r->name[i] = char32_t(char_array_item_code(v, i));
    r->name_length = size_t(n);
}

// ⎕FIX of the argument held in `arg` (taken over) with the namespace held in
// `space` current: a script's statements run through the machine, so the
// fix runs as a call from here, under its own recovery point. Its errors are
// reported in the session as ⎕FIX reports them. 0, or the error number.
int fix_through_machine(temps_node* arg, temps_node* space, edit_fix_result* result) {
    temps_node saved;
    temps_push(&saved, add_ref(current_space()));
    set_current_space(space->pocket);
    release_register(Rarg);
    Rarg.pocket = arg->pocket;  // the reference moves in
    arg->pocket = 0;
    release_register(Larg);
    release_register(Rslt);
    release_slot(&PFUNCTION);
    PFUNCTION = QUAD_FIX_CODE;
    auto saved_expected = result_expected;
    result_expected = 1;
    // at the prompt no line is running: the call has no token to stand on
    word saved_offset = function_token_offset, saved_cursor = code_register.cursor;
    bool no_line = !is_pocket_word(code_register.pocket);
    if (no_line) function_token_offset = code_register.cursor = 0;
    // the names fixed are asked for, as by a statement that uses them
    auto saved_end = statement_end_reached;
    statement_end_reached = 0;
    int e = run_now_protected(CALLER_CALL_IN);
    statement_end_reached = saved_end;
    if (no_line) {
        function_token_offset = saved_offset;
        code_register.cursor = saved_cursor;
    }
    result_expected = saved_expected;
    if (!e && result) fixed_name_result(result);
    release_register(Rslt);
    release_register(Rarg);
    set_current_space(saved.pocket);
    temps_pop(&saved);
    release_word(saved.pocket);
    return e;
}

struct script_job {
    const char32_t* name;
    size_t n;
    edit_object_lines* in;
    word* lines;
    word* space;
    int class_changed;
    word* holder;
    bool nested;  // a namespace inside a script, fixed as part of it
    // the current namespace when it lies in the script: its path from the
    // script's parent, to follow once the script is fixed anew
    char32_t follow[256];
    size_t follow_n;
    // fixed alone in its parent, then put back into the outermost script's
    // lines (held with the outermost namespace), where it had first..count
    bool alone;
    word *top, *old_lines, *text;
    uint32_t first, count, level;
    // the class fixed alone in its place, when one holds the namespace:
    // its name node, whose name finds it again after the fix
    word* alone_name;
    int taken, keeps_name;  // the text names it anew: onto a name of the script, or another
    edit_fix_result* result;
};

// The (first count) item of a namespace's source record.
int64_t record_int(pocket* ns, int i) {
    word s = class_info_item(ns, CI_SOURCE);
    if (!is_pocket_word(s) || pocket_kind_of(as_pocket(s)) != KIND_NESTED_ARRAY || pocket_element_count(as_pocket(s)) < 4)
        return -1;
    word w = items(as_pocket(s))[i];
    return is_pocket_word(w) ? oo_first_int(w, -1) : -1;
}

// When the current namespace is the script's outermost one or lies in it,
// its path from the outermost one's parent, which the fix replaces.
void follow_path(script_job* j, pocket* top, pocket* here) {
    j->follow_n = 0;
    pocket* s = here;
    while (s && s != top) s = space_parent(s);
    if (!s) return;
    static char16_t path[PATH_TEXT_MAX];
    uint64_t n = space_path_length(here), base = space_path_length(space_parent(top));
    if (n > PATH_TEXT_MAX || n <= base + 1 || n - base - 1 > sizeof j->follow / sizeof *j->follow) return;
    write_space_path(here, path + n);
    for (uint64_t i = base + 1; i < n; i++) j->follow[j->follow_n++] = path[i];
}

// The name the window's text gives its namespace (the word after the
// keyword on the first line) differs from the namespace's own: refused, a
// namespace of a script keeps its name (taken: the script defines the new
// one already beside it, `level` blocks deep). The name is left in the job's
// result.
bool text_renames(script_job* j, pocket* ns, unsigned level) {
    size_t n = 0, i = 0;
    const char32_t* t = nullptr;
    // the first line that is neither blank nor a comment
    for (size_t l = 0; l < j->in->count; l++) {
        t = j->in->get(j->in->ctx, l, &n);
        for (i = 0; i < n && t[i] == U' '; i++) {
        }
        if (i < n && t[i] != U'⍝') break;
        t = nullptr, n = 0;
    }
    i = 0;
    while (i < n && t[i] == U' ') i++;
    while (i < n && t[i] == U':') i++;
    while (i < n && t[i] != U' ') i++;
    while (i < n && t[i] == U' ') i++;
    size_t at = i;
    while (i < n && t[i] != U' ' && t[i] != U':') i++;
    word w = pword(ns, NS_NAME);
    pocket* own = is_pocket_word(w) && pocket_kind_of(as_pocket(w)) == KIND_TREE_NODE ? as_pocket(w) : nullptr;
    if (!own || i == at) return false;
    bool wide = own->flags & SN_WIDE;
    const char16_t* s16 = sn_name(own);
    const uint8_t* s8 = reinterpret_cast<const uint8_t*>(s16);
    size_t k = 0;
    while ((wide ? s16[k] : s8[k]) && at + k < i && char32_t(wide ? s16[k] : s8[k]) == t[at + k]) k++;
    if (at + k == i && !(wide ? s16[k] : s8[k])) return false;
    set_result_name(j->result, t + at, i - at);
    j->taken = script_defines(space_parent(ns), t + at, i - at, level);
    j->keeps_name = !j->taken;
    return true;
}

// The lines of the class, with the block first..first+count of the
// script's lines (held in old_lines) given way to the window's.
void class_block_lines(script_job* j, uint64_t cf, uint64_t cc, uint64_t first, uint64_t count) {
    uint64_t size = cc - count + j->in->count;
    *j->lines = as_word(pocket_alloc(ET_NESTED, 1, size));
    for (uint64_t i = 0; i < size; i++) items(as_pocket(*j->lines))[i] = 0;
    for (uint64_t i = 0, at = first - cf; i < size; i++) {
        pocket* l;
        word old = *j->old_lines;
        if (i < at) l = add_ref(as_pocket(items(as_pocket(old))[cf + i]));
        else if (i < at + j->in->count) l = line_vector(j->in, size_t(i - at));
        else l = add_ref(as_pocket(items(as_pocket(old))[cf + i - j->in->count + count]));
        items(as_pocket(*j->lines))[i] = as_word(l);
    }
}

// A namespace that a script holds inside another of its namespaces is fixed
// as part of that script. In a namespace it is fixed alone, in its parent,
// and its lines are put in place of its own in the script's lines after the
// fix. In a class (whose fix makes its members) they are put in the
// outermost such class's lines, and that class is fixed alone in the same
// way; when the class is the script itself it is fixed anew from them, in
// its own parent, keeping the script's link. It is found by the namespaces,
// not the window's name: one named from inside its parent has fewer parts.
bool nested_script_lines(script_job* j, pocket* ns, pocket* here) {
    word lines = edit_script_lines_of(ns);
    pocket* top = ns;
    unsigned ups = 0;
    bool in_class = false;
    while (is_pocket_word(lines) && space_parent(top) && is_namespace_pocket(space_parent(top)) &&
           edit_script_lines_of(space_parent(top)) == lines) {
        top = space_parent(top), ups++;
        in_class = in_class || is_class_space(top);
    }
    if (!ups) return false;
    int64_t first = record_int(ns, 1), count = record_int(ns, 2);
    uint64_t total = pocket_element_count(as_pocket(lines));
    if (first < 0 || count <= 0 || uint64_t(first + count) > total) return false;
    j->nested = true;
    if (text_renames(j, ns, ups)) return true;
    follow_path(j, top, here);
    pocket* cls = nullptr;  // the outermost class holding it
    unsigned cls_ups = 0;
    for (pocket* s = space_parent(ns); in_class && s; s = s == top ? nullptr : space_parent(s))
        if (is_class_space(s)) cls = s;
    for (pocket* s = cls; s && s != top; s = space_parent(s)) cls_ups++;
    if (cls && cls != top && is_pocket_word(class_info_item(top, CI_SOURCE))) {
        int64_t cf = record_int(cls, 1), cc = record_int(cls, 2);
        word w = pword(cls, NS_NAME);
        pocket* own = is_pocket_word(w) && pocket_kind_of(as_pocket(w)) == KIND_TREE_NODE ? as_pocket(w) : nullptr;
        if (cf < 0 || cc <= 0 || first < cf || first + count > cf + cc || !own) return false;
        *j->alone_name = as_word(add_ref(own));
        j->alone = true;
        j->first = uint32_t(cf), j->count = uint32_t(cc), j->level = cls_ups;
        *j->top = as_word(add_ref(top));
        *j->old_lines = as_word(add_ref(as_pocket(lines)));
        *j->space = as_word(add_ref(space_parent(cls)));
        class_block_lines(j, uint64_t(cf), uint64_t(cc), uint64_t(first), uint64_t(count));
        *j->text = as_word(add_ref(as_pocket(*j->lines)));
        return true;
    }
    if (!in_class && is_pocket_word(class_info_item(top, CI_SOURCE))) {
        // fixed in its own parent; the rest of the script and the workspace
        // state around it stay as they are
        j->alone = true;
        j->first = uint32_t(first), j->count = uint32_t(count), j->level = ups;
        *j->top = as_word(add_ref(top));
        *j->old_lines = as_word(add_ref(as_pocket(lines)));
        *j->space = as_word(add_ref(space_parent(ns)));
        *j->lines = as_word(pocket_alloc(ET_NESTED, 1, j->in->count));
        for (size_t i = 0; i < j->in->count; i++) items(as_pocket(*j->lines))[i] = 0;
        for (size_t i = 0; i < j->in->count; i++) {
            pocket* l = line_vector(j->in, i);
            items(as_pocket(*j->lines))[i] = as_word(l);
        }
        *j->text = as_word(add_ref(as_pocket(*j->lines)));
        return true;
    }
    // in a class, whose members the class's fix makes, the class is fixed anew
    *j->space = as_word(add_ref(space_parent(top)));
    uint64_t size = total - uint64_t(count) + j->in->count;
    // the namespace moves as the lines are made
    temps_node hns;
    temps_push(&hns, add_ref(ns));
    *j->lines = as_word(pocket_alloc(ET_NESTED, 1, size));
    for (uint64_t i = 0; i < size; i++) items(as_pocket(*j->lines))[i] = 0;
    for (uint64_t i = 0; i < size; i++) {
        pocket* l;
        word old = edit_script_lines_of(as_pocket(hns.pocket));
        if (i < uint64_t(first)) l = add_ref(as_pocket(items(as_pocket(old))[i]));
        else if (i < uint64_t(first) + j->in->count) l = line_vector(j->in, size_t(i - uint64_t(first)));
        else l = add_ref(as_pocket(items(as_pocket(old))[i - j->in->count + uint64_t(count)]));
        items(as_pocket(*j->lines))[i] = as_word(l);
    }
    word table = linked_items_table(), now = edit_script_lines_of(as_pocket(hns.pocket));
    for (uint64_t i = 0, m = is_pocket_word(table) ? pocket_element_count(as_pocket(table)) : 0; i < m; i++) {
        pocket* e = as_pocket(items(as_pocket(table))[i]);
        if (pocket_element_count(e) >= 2 && items(e)[0] == now && link_of_holder(items(e)[1])) {
            *j->holder = as_word(add_ref(as_pocket(items(e)[1])));
            break;
        }
    }
    temps_pop(&hns);
    release_word(hns.pocket);
    return true;
}

// The window's lines as a vector and the namespace the script is fixed in
// (the dotted name's own); a name that now holds no namespace is refused.
void script_prepare_step(void* p) {
    script_job* j = static_cast<script_job*>(p);
    // the caller's namespace, before the name's own is entered
    temps_node here;
    temps_push(&here, add_ref(current_space()));
    long at = enter_name_space(j->name, j->n);
    if (at < 0) signal_error(ERR_VALUE, 0, 0, "editobj", __LINE__);
    pocket* node = name_node(j->name + at, j->n - size_t(at), false);
    unsigned cls = node ? sn_class(node) : NC_UNDEFINED;
    j->class_changed = cls != NC_UNDEFINED && cls != NC_NAMESPACE && cls != NC_SPACE_LIKE && cls != NC_SPACE_LIKE2;
    pocket* ns = cls == NC_NAMESPACE && is_pocket_word(sn_value(node)) ? space_of_ref(sn_value(node)) : nullptr;
    bool nested = ns && is_namespace_pocket(ns) && nested_script_lines(j, ns, as_pocket(here.pocket));
    // a script fixed anew in its own parent, the session in one of its namespaces
    if (!nested && ns && is_namespace_pocket(ns) && space_parent(ns) == current_space())
        follow_path(j, ns, as_pocket(here.pocket));
    temps_pop(&here);
    release_word(here.pocket);
    if (nested) {
        if (at > 0) pop_space_frame();
        return;
    }
    *j->space = as_word(add_ref(current_space()));
    if (at > 0) pop_space_frame();
    *j->lines = as_word(pocket_alloc(ET_NESTED, 1, j->in->count));
    for (size_t i = 0; i < j->in->count; i++) items(as_pocket(*j->lines))[i] = 0;
    for (size_t i = 0; i < j->in->count; i++) {
        pocket* l = line_vector(j->in, i);
        items(as_pocket(*j->lines))[i] = as_word(l);
    }
}

struct class_link_job {
    const char32_t* name;
    size_t n;
    word* holder;
};

// The script fixed anew around the namespace keeps its link.
void nested_link_step(void* p) {
    auto* j = static_cast<class_link_job*>(p);
    long at = enter_name_space(j->name, j->n);
    if (at < 0) return;
    pocket* node = name_node(j->name + at, j->n - size_t(at), false);
    word v = node ? sn_value(node) : 0;
    pocket* ns = is_pocket_word(v) ? space_of_ref(v) : nullptr;
    word lines = ns && is_namespace_pocket(ns) ? edit_script_lines_of(ns) : 0;
    if (is_pocket_word(lines)) linked_item_register(lines, *j->holder, 0, 0);
    if (at > 0) pop_space_frame();
}

// The namespace that was current lay in the script: its namesake in the new
// script becomes current, as the old one is no longer in the workspace.
void follow_step(void* p) {
    script_job* j = static_cast<script_job*>(p);
    temps_node old;
    temps_push(&old, add_ref(current_space()));
    // the path starts from the outermost namespace's parent
    if (j->alone) set_current_space(as_word(space_parent(as_pocket(*j->top))));
    else set_current_space(*j->space);
    long at = enter_name_space(j->follow, j->follow_n);
    pocket* node = at < 0 ? nullptr : name_node(j->follow + at, j->follow_n - size_t(at), false);
    word v = node && sn_class(node) == NC_NAMESPACE ? sn_value(node) : 0;
    temps_node found;
    temps_push(&found, is_pocket_word(v) && space_of_ref(v) ? add_ref(space_of_ref(v)) : nullptr);
    if (at > 0) pop_space_frame();
    set_current_space(found.pocket ? found.pocket : old.pocket);
    temps_pop(&found);
    temps_pop(&old);
    release_word(found.pocket);
    release_word(old.pocket);
}

// The namespace fixed alone in its parent goes back into the script's lines.
void store_alone_step(void* p) {
    script_job* j = static_cast<script_job*>(p);
    size_t last = j->n;
    while (last && j->name[last - 1] != U'.') last--;
    push_space_frame();
    set_current_space(*j->space);
    pocket* node = nullptr;
    if (is_pocket_word(*j->alone_name)) {
        // the class's name, however long, read from its node (nothing moves
        // while it is looked up)
        pocket* own = as_pocket(*j->alone_name);
        bool wide = own->flags & SN_WIDE;
        const char16_t* s16 = sn_name(own);
        const uint8_t* s8 = reinterpret_cast<const uint8_t*>(s16);
        uint64_t len = 0;
        while (wide ? s16[len] : s8[len]) len++;
        node = symbol_lookup(s16, len, wide ? ET_WCHAR16 : ET_WCHAR8, lookup_no_insert, *j->alone_name);
    } else {
        node = name_node(j->name + last, j->n - last, false);
    }
    word v = node && sn_class(node) == NC_NAMESPACE ? sn_value(node) : 0;
    pocket* ns = is_pocket_word(v) ? space_of_ref(v) : nullptr;
    temps_node hfixed;
    temps_push(&hfixed, ns && is_namespace_pocket(ns) && edit_script_lines_of(ns) == *j->text ? add_ref(ns) : nullptr);
    pop_space_frame();
    if (is_pocket_word(hfixed.pocket))
        script_store_namespace(j->top, j->old_lines, &hfixed.pocket, j->first, j->count, j->level);
    temps_pop(&hfixed);
    release_word(hfixed.pocket);
}

void fix_script(const char32_t* name, size_t n, edit_object_lines* in, edit_fix_result* result) {
    temps_node lines, space, holder, top, old_lines, text, alone_name;
    temps_push(&lines, nullptr);
    temps_push(&space, nullptr);
    temps_push(&holder, nullptr);
    temps_push(&top, nullptr);
    temps_push(&old_lines, nullptr);
    temps_push(&text, nullptr);
    temps_push(&alone_name, nullptr);
    script_job j{name, n, in, &lines.pocket, &space.pocket, 0, &holder.pocket, false, {}, 0,
                 false, &top.pocket, &old_lines.pocket, &text.pocket, 0, 0, 0, &alone_name.pocket, 0, 0, result};
    result->error = int(run_trapped(script_prepare_step, &j));
    if (!result->error && j.class_changed) result->class_changed = 1;
    else if (!result->error && j.taken) result->taken = 1;
    else if (!result->error && j.keeps_name) result->keeps_name = 1;
    else if (!result->error) result->error = fix_through_machine(&lines, &space, j.nested ? nullptr : result);
    if (j.taken || j.keeps_name || j.class_changed) {
        temps_release_above(lines.link);
        return;
    }
    if (!result->error && j.alone) run_trapped(store_alone_step, &j);
    if (!result->error && j.follow_n) run_trapped(follow_step, &j);
    if (!result->error && j.nested) {
        // the window keeps its own name; the script its file
        size_t last = n;
        while (last && name[last - 1] != U'.') last--;
        set_result_name(result, name + last, n - last);
        if (!j.alone && is_pocket_word(holder.pocket)) {
            class_link_job k{name, n, &holder.pocket};
            run_trapped(nested_link_step, &k);
        }
    }
    temps_release_above(lines.link);
}

struct class_refix_job {
    const char32_t* name;
    size_t n;
    word *lines, *space, *holder;
};

// The lines of the class that holds the function of the script called
// name, and the namespace the class lies in; nothing for any other.
void class_refix_step(void* p) {
    auto* j = static_cast<class_refix_job*>(p);
    long at = enter_name_space(j->name, j->n);
    if (at < 0) return;
    uint32_t first = 0, count = 0;
    bool member = script_function_range(name_node(j->name + at, j->n - size_t(at), false), &first, &count);
    // read once the lookup has allocated
    pocket* ns = current_space();
    word lines = edit_script_lines_of(ns);
    pocket* parent = ns ? space_parent(ns) : nullptr;
    if (member && is_pocket_word(lines) && parent && (ns_flags(ns) & NSF_CLASS)) {
        *j->lines = as_word(add_ref(as_pocket(lines)));
        *j->space = as_word(add_ref(parent));
        // the file the class's lines are linked to, if any
        word table = linked_items_table();
        for (uint64_t i = 0, m = is_pocket_word(table) ? pocket_element_count(as_pocket(table)) : 0; i < m; i++) {
            pocket* e = as_pocket(items(as_pocket(table))[i]);
            if (pocket_element_count(e) >= 2 && items(e)[0] == lines && link_of_holder(items(e)[1])) {
                *j->holder = as_word(add_ref(as_pocket(items(e)[1])));
                break;
            }
        }
    }
    if (at > 0) pop_space_frame();
}

// The class fixed anew keeps its script's link.
void class_link_step(void* p) {
    auto* j = static_cast<class_link_job*>(p);
    long at = enter_name_space(j->name, j->n);
    if (at < 0) return;
    word lines = edit_script_lines_of(current_space());
    if (is_pocket_word(lines)) linked_item_register(lines, *j->holder, 0, 0);
    if (at > 0) pop_space_frame();
}

}  // namespace

void edit_object_refix_class(const char32_t* name, size_t n) {
    temps_node lines, space, holder;
    temps_push(&lines, nullptr);
    temps_push(&space, nullptr);
    temps_push(&holder, nullptr);
    class_refix_job j{name, n, &lines.pocket, &space.pocket, &holder.pocket};
    if (!run_trapped(class_refix_step, &j) && is_pocket_word(lines.pocket) &&
        !fix_through_machine(&lines, &space, nullptr) && is_pocket_word(holder.pocket)) {
        class_link_job k{name, n, &holder.pocket};
        run_trapped(class_link_step, &k);
    }
    temps_release_above(lines.link);
}

uint32_t edit_run_trapped(void (*step)(void*), void* ctx) { return run_trapped(step, ctx); }
pocket* edit_name_node(const char32_t* s, size_t n, bool insert) { return name_node(s, n, insert); }
void edit_put_chars(edit_object_lines* out, pocket* a, uint64_t from, uint64_t n) { put_chars(out, a, from, n); }
int edit_fix_through_machine(temps_node* arg, temps_node* space, edit_fix_result* result) {
    return fix_through_machine(arg, space, result);
}
long edit_enter_name_space(const char32_t* s, size_t n) { return enter_name_space(s, n); }

int edit_object_read(const char32_t* name, size_t n, uint32_t kind_wanted, edit_object_lines* out,
                     edit_object_info* info) {
    *info = edit_object_info{0, 0, 0, 1};
    read_job j{name, n, kind_wanted, out, info};
    return int(run_trapped(read_step, &j));
}

void edit_object_fix(const char32_t* name, size_t n, const edit_object_info* info, edit_object_lines* in,
                     edit_fix_result* result) {
    result->error = 0;
    result->bad_line = -1;
    result->class_changed = 0;
    result->name_length = 0;
    result->taken = 0;
    result->keeps_name = 0;
    if (info->kind & (256 | 512 | 1024)) {
        fix_script(name, n, in, result);
        return;
    }
    fix_job j{name, n, info, in, result};
    auto saved_expected = result_expected;
    result->error = int(run_trapped(fix_step, &j));
    result_expected = saved_expected;
}

namespace {

struct reformat_job {
    const char32_t* name;
    size_t n;
    edit_object_lines* in;
    edit_object_lines* out;
    int fixed;
};

// The text is read as ⎕FX reads it, into a definition bound to no name, and
// the definition's lines are written as ⎕NR gives them.
// The lines fixed as ⎕FX fixes them, bound to no name, in the namespace the
// name lies in (entered: the answer tells whether a frame was pushed, which
// the caller pops). The definition, or an array or nothing, is in Rslt.
long fix_unbound(const char32_t* name, size_t n, edit_object_lines* in) {
    long at = enter_name_space(name, n);
    if (at < 0) signal_error(ERR_VALUE, 0, 0, "editobj", __LINE__);
    size_t count = in->count;
    Rarg.pocket = as_word(pocket_alloc(ET_NESTED, 1, count));
    for (size_t i = 0; i < count; i++) items(as_pocket(Rarg.pocket))[i] = 0;
    for (size_t i = 0; i < count; i++) {
        pocket* l = line_vector(in, i);
        items(as_pocket(Rarg.pocket))[i] = as_word(l);
    }
    defn_fix(DEFN_STATE_QUAD_FX);
    return at;
}

void reformat_step(void* p) {
    reformat_job* j = static_cast<reformat_job*>(p);
    long at = fix_unbound(j->name, j->n, j->in);
    pocket* d = is_pocket_word(Rslt.pocket) ? as_pocket(Rslt.pocket) : nullptr;
    if (at > 0) pop_space_frame();
    if (!d || pocket_is_array(d)) return;  // a line at fault (or nothing): no text
    release_register(Rarg);
    Rarg.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    // the canonical layout: lines indented by their control structures
    render_auto_format_forced = 1;
    nr_build();
    render_auto_format_forced = 0;
    pocket* r = as_pocket(Rslt.pocket);
    uint64_t n = pocket_element_count(r);
    for (uint64_t i = 0; i < n; i++) {
        pocket* l = as_pocket(items(as_pocket(Rslt.pocket))[i]);
        put_chars(j->out, l, 0, pocket_element_count(l));
    }
    j->fixed = 1;
}

}  // namespace

namespace {

struct check_job {
    const char32_t* name;
    size_t n;
    edit_object_lines* in;
    void (*problem)(void* ctx, long line, const char32_t* text, size_t n);
    void* ctx;
    int fixed;
};

void check_step(void* p) {
    check_job* j = static_cast<check_job*>(p);
    long at = fix_unbound(j->name, j->n, j->in);
    pocket* d = is_pocket_word(Rslt.pocket) ? as_pocket(Rslt.pocket) : nullptr;
    if (!d || pocket_is_array(d)) {
        if (at > 0) pop_space_frame();
        return;  // the text does not fix
    }
    release_register(Rarg);
    Rarg.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    j->fixed = 1;
    bc_discard(as_pocket(Rarg.pocket));
    bc_compile(as_pocket(Rarg.pocket), 1, 1);
    if (at > 0) pop_space_frame();
    pocket* m = is_pocket_word(Rslt.pocket) ? as_pocket(Rslt.pocket) : nullptr;
    if (!m || pocket_rank(m) != 2) return;
    uint64_t rows = pocket_shape(m)[0];
    for (uint64_t r = 0; r < rows; r++) {
        pocket* line = as_pocket(items(as_pocket(Rslt.pocket))[4 * r + 1]);
        pocket* text = as_pocket(items(as_pocket(Rslt.pocket))[4 * r + 3]);
        char32_t buffer[256];
        uint64_t k = chars(text) ? pocket_element_count(text) : 0;
        if (k > 256) k = 256;
        for (uint64_t i = 0; i < k; i++) buffer[i] = char32_t(char_array_item_code(text, i));
        j->problem(j->ctx, long(first_int(as_word(line))), buffer, size_t(k));
    }
}

}  // namespace

int edit_object_check(const char32_t* name, size_t n, edit_object_lines* in,
                      void (*problem)(void* ctx, long line, const char32_t* text, size_t n), void* ctx) {
    // the first and last lines as typed around a definition: tabs read as
    // blanks, and a ∇ before anything else as a blank
    struct edges {
        edit_object_lines* in;
        std::u32string first, last;
        static const char32_t* get(void* c, size_t i, size_t* k) {
            edges* e = static_cast<edges*>(c);
            if (i == 0 || i + 1 == e->in->count) {
                const std::u32string& t = i == 0 ? e->first : e->last;
                *k = t.size();
                return t.data();
            }
            return e->in->get(e->in->ctx, i, k);
        }
    } e{in, {}, {}};
    for (size_t i : {size_t(0), in->count - 1}) {
        if (!in->count) break;
        size_t k;
        const char32_t* t = in->get(in->ctx, i, &k);
        std::u32string& s = i == 0 ? e.first : e.last;
        s.assign(t, k);
        for (char32_t& c : s) {
            if (c == U'\t') {
                c = U' ';
                continue;
            }
            if (c == U'∇') c = U' ';
            break;
        }
    }
    edit_object_lines lines{nullptr, edges::get, in->count, &e};
    check_job j{name, n, &lines, problem, ctx, 0};
    uint32_t error = run_trapped(check_step, &j);
    if (error) return int(error);
    return j.fixed;
}

int edit_object_reformat(const char32_t* name, size_t n, edit_object_lines* in, edit_object_lines* out) {
    reformat_job j{name, n, in, out, 0};
    uint32_t e = run_trapped(reformat_step, &j);
    render_auto_format_forced = 0;
    if (e) return int(e);
    return j.fixed ? 0 : -1;
}

namespace {

struct stops_job {
    const char32_t* name;
    size_t n;
    long* lines;
    const long* given;
    size_t count;
    bool monitor = false;  // writes the monitored lines instead of the stops
    bool trace = false;    // the traced lines instead of the stops
};

// The function's name in its own namespace (entered: at > 0) in Rarg;
// false when it names no function that can carry stops.
bool stops_name(stops_job* j, long* at) {
    *at = enter_name_space(j->name, j->n);
    if (*at < 0) return false;
    Rarg.pocket = as_word(name_vector(j->name + *at, j->n - size_t(*at)));
    return marks_name_node_or_null() != nullptr;
}

void stops_read_step(void* p) {
    stops_job* j = static_cast<stops_job*>(p);
    long at;
    bool named = stops_name(j, &at);
    if (named) j->trace ? quad_trace_monadic() : j->monitor ? quad_monitor_monadic() : quad_stop_monadic();
    if (at > 0) pop_space_frame();
    if (!named) {
        j->count = 0;
        return;
    }
    pocket* r = is_pocket_word(Rslt.pocket) ? as_pocket(Rslt.pocket) : nullptr;
    size_t n = r && pocket_kind_of(r) == KIND_SIMPLE_ARRAY ? size_t(pocket_element_count(r)) : 0;
    // the monitor report is a matrix whose first column holds the lines
    size_t step = 1;
    if (j->monitor && n) {
        step = pocket_rank(r) == 2 ? size_t(pocket_shape(r)[1]) : 0;
        if (!step) n = 0;
    }
    size_t k = 0;
    for (size_t i = 0; i < n && k < j->count; i += step) {
        // a monitor matrix holds times too, so its lines may be stored as floats
        double v = element_double(pocket_data(r), pocket_type(r), i, __builtin_nan(""));
        if (!(v >= -2147483648.0 && v <= 2147483647.0) || v != double(long(v))) continue;
        j->lines[k++] = long(v);
    }
    j->count = k;
}

void stops_write_step(void* p) {
    stops_job* j = static_cast<stops_job*>(p);
    pocket* v = pocket_alloc(ET_INT32, 1, j->count);
    for (size_t i = 0; i < j->count; i++) static_cast<int32_t*>(pocket_data(v))[i] = int32_t(j->given[i]);
    Larg.pocket = as_word(v);
    long at;
    if (stops_name(j, &at)) j->trace ? quad_trace_dyadic() : j->monitor ? quad_monitor_dyadic() : quad_stop_dyadic();
    if (at > 0) pop_space_frame();
}

}  // namespace

long edit_object_stops(const char32_t* name, size_t n, long* lines, size_t cap) {
    stops_job j{name, n, lines, nullptr, cap};
    if (run_trapped(stops_read_step, &j)) return -1;
    return long(j.count);
}

int edit_object_set_stops(const char32_t* name, size_t n, const long* lines, size_t count) {
    stops_job j{name, n, nullptr, lines, count};
    return int(run_trapped(stops_write_step, &j));
}

long edit_object_monitors(const char32_t* name, size_t n, long* lines, size_t cap) {
    stops_job j{name, n, lines, nullptr, cap, true};
    if (run_trapped(stops_read_step, &j)) return -1;
    return long(j.count);
}

int edit_object_set_monitors(const char32_t* name, size_t n, const long* lines, size_t count) {
    stops_job j{name, n, nullptr, lines, count, true};
    return int(run_trapped(stops_write_step, &j));
}

long edit_object_traces(const char32_t* name, size_t n, long* lines, size_t cap) {
    stops_job j{name, n, lines, nullptr, cap, false, true};
    if (run_trapped(stops_read_step, &j)) return -1;
    return long(j.count);
}

int edit_object_set_traces(const char32_t* name, size_t n, const long* lines, size_t count) {
    stops_job j{name, n, nullptr, lines, count, false, true};
    return int(run_trapped(stops_write_step, &j));
}

