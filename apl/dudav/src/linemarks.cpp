// Setting and reading the stop, trace and monitor marks of function lines by
// line number (⎕STOP and ⎕TRACE, and the common step ⎕MONITOR shares).
//
// The marks live in the low bits of each line-table entry of the code body,
// so the line loop reads them with the line's position at no extra cost.
// They are changed in place: every frame running the function sees them.
#include "linemarks.h"
#include "accessor.h"
#include "dfn.h"
#include "editobj.h"
#include "error.h"
#include "evaluator.h"
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "op.h"
#include "text.h"

namespace {

constexpr uint32_t ALL_MARKS = BL_STOP | BL_TRACE | BL_MONITOR;

// The dfn record a name's value stands for (a dfn operator is wrapped).
pocket* named_dfn(word v) {
    if (!is_pocket_word(v)) return nullptr;
    pocket* p = as_pocket(v);
    if (is_dfn_record(p)) return p;
    if (is_token_pocket(v) && !tp_word(v, TP_LEFT) && !tp_word(v, TP_RIGHT) && is_pocket_word(tp_word(v, TP_CODE)) &&
        is_dfn_record(as_pocket(tp_word(v, TP_CODE))))
        return as_pocket(tp_word(v, TP_CODE));
    return nullptr;
}

void give_empty_vector() {
    release_register(Rslt);
    Rslt.pocket = as_word(add_ref(shared_empty_numeric()));
}

// Rslt: the ascending line numbers whose mark is set. The node is held by
// the caller; the body is found again after the allocation.
void marked_lines_result(temps_node* node, int mark) {
    uint32_t bit = 1u << mark;
    pocket* body = marks_body(marks_target(as_pocket(node->pocket), mark));
    unsigned n = body_line_count(body);
    uint64_t m = 0;
    for (unsigned i = 0; i < n; i++)
        if (body_line_marks(body, i) & bit) m++;
    pocket* r = pocket_alloc(ET_INT32, 1, m);
    body = marks_body(marks_target(as_pocket(node->pocket), mark));
    int32_t* out = static_cast<int32_t*>(pocket_data(r));
    for (unsigned i = 0; i < n; i++)
        if (body_line_marks(body, i) & bit) *out++ = int32_t(i);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}

}  // namespace

pocket* marks_body(pocket* t) { return is_function_record(t) ? record_body(t) : as_pocket(pword(t, DW_CODE)); }

// A dfn notes whether any of its lines has a mark: the quick roads stay off.
void line_marks_note_dfn(pocket* t) {
    if (is_function_record(t)) return;
    pocket* body = marks_body(t);
    uint32_t any = 0;
    for (unsigned i = 0, n = body_line_count(body); i < n; i++) any |= body_line_marks(body, i);
    if (any & ALL_MARKS) pword(t, DW_FLAGS) |= DF_STOPS;
    else pword(t, DW_FLAGS) &= ~DF_STOPS;
}

pocket* marks_name_node_or_null() {
    pocket* a = as_pocket(Rarg.pocket);
    static char16_t text[4096];
    uint64_t n = array_element_count(a);
    if (n >= 4096) return nullptr;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = char_array_item_code(a, i);
        if (c > 0xFFFF) return nullptr;
        text[i] = char16_t(c);
    }
    pocket* node = lookup_trimmed_name(text, n);
    if (node) node = follow_links(node);
    if (!node || (sn_class(node) != NC_FUNCTION && sn_class(node) != NC_OPERATOR)) return nullptr;
    return node;
}

pocket* marks_name_node() {
    pocket* a = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!a || !is_simple_char_array(a)) signal_error(ERR_DOMAIN, 0, 0, "qsym", 734);
    if (pocket_rank(a) > 1) signal_error(ERR_RANK, 0, 0, "qsym", 729);
    pocket* node = marks_name_node_or_null();
    if (!node) signal_error(ERR_DOMAIN, 0, 0, "qsym", 734);
    return node;
}

pocket* marks_target(pocket* node, int mark) {
    word v = sn_value(node);
    if (!is_pocket_word(v)) return nullptr;
    pocket* p = as_pocket(v);
    if (is_function_record(p)) return record_source_hidden(p) ? nullptr : p;
    if (mark != MARK_STOP) return nullptr;
    pocket* d = named_dfn(v);
    if (!d || !is_pocket_word(pword(d, DW_CODE))) return nullptr;
    return pocket_kind_of(as_pocket(pword(d, DW_CODE))) == KIND_CODE_BODY ? d : nullptr;
}

void line_marks_apply(int mark, pocket* node) {
    bool given = is_pocket_word(Larg.pocket);
    if (!marks_target(node, mark)) {
        if (!given || result_expected || execute_wants_shy_result()) give_empty_vector();
        return;
    }
    temps_node hold;
    temps_push(&hold, add_ref(node));
    if (given) {
        // every number is read before any mark changes: a bad one changes nothing.
        // The register's own accessor: the compactor follows the one bound to
        // Larg, and a local would leave it pointing into a dead frame.
        accessor& a = left_accessor;
        acc_init_target(&a, &Larg.pocket, TARGET_INTEGER);
        for (uint64_t i = 0; i < a.count; i++) a.routine(&a);
        pocket* t = marks_target(as_pocket(hold.pocket), mark);
        pocket* body = marks_body(t);
        uint32_t bit = 1u << mark;
        unsigned n = body_line_count(body);
        uint32_t* table = body_line_table(body);
        for (unsigned i = 0; i < n; i++) table[i] &= ~bit;
        acc_init_target(&a, &Larg.pocket, TARGET_INTEGER);
        for (uint64_t i = 0; i < a.count; i++) {
            a.routine(&a);
            // ⎕IO does not apply: line numbers count from the header
            int64_t d = a.value.i64;
            if (d >= 0 && d < int64_t(n)) table[d] |= bit;
        }
        line_marks_note_dfn(t);
    }
    if (!given || result_expected || execute_wants_shy_result()) marked_lines_result(&hold, mark);
    temps_pop(&hold);
    release_word(hold.pocket);
}

// ---- ⎕STOP and ⎕TRACE ----

void quad_stop_monadic() { line_marks_apply(MARK_STOP, marks_name_node()); }
void quad_stop_dyadic() { line_marks_apply(MARK_STOP, marks_name_node()); }
void quad_trace_monadic() { line_marks_apply(MARK_TRACE, marks_name_node()); }
void quad_trace_dyadic() { line_marks_apply(MARK_TRACE, marks_name_node()); }

// ---- the environment's Stop command ----

namespace {

struct stop_request {
    const char32_t* name;
    size_t n;
    const int32_t* lines;
    size_t count;
};

void stop_request_step(void* p) {
    auto* q = static_cast<stop_request*>(p);
    pocket* name = pocket_alloc(ET_WCHAR32, 1, q->n);
    char32_t* text = static_cast<char32_t*>(pocket_data(name));
    for (size_t i = 0; i < q->n; i++) text[i] = q->name[i];
    Rarg.pocket = as_word(name);
    if (q->count) {
        pocket* lines = pocket_alloc(ET_INT32, 1, q->count);
        int32_t* out = static_cast<int32_t*>(pocket_data(lines));
        for (size_t i = 0; i < q->count; i++) out[i] = q->lines[i];
        Larg.pocket = as_word(lines);
    } else {
        Larg.pocket = as_word(add_ref(shared_one()));
    }
    quad_stop_dyadic();
}

}  // namespace

int stop_request_apply(const char32_t* name, size_t n, const int32_t* lines, size_t count) {
    if (!name || !n) return 0;
    stop_request q{name, n, lines, count};
    // the setting path gives no result: nobody asked for one
    auto saved_expected = result_expected;
    result_expected = 0;
    uint32_t e = edit_run_trapped(stop_request_step, &q);
    result_expected = saved_expected;
    return e ? 0 : 1;
}
