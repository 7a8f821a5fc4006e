// Selection by one index array per axis (X[I;J], I⌷X), the conversion of
// index values, the Boolean cell selection, and the bracket handler that
// sends X[...] to axis selection or to choose and reach indexing.
#include "isolate.h"
#include "elemread.h"
#include <cstring>
#include "aplmon.h"
#include "accessor.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "heap.h"
#include "index.h"
#include "oo.h"
#include "indexassign.h"
#include "si.h"
#include "structural.h"
#include "util.h"
#include "xvar.h"

int32_t selection_origin = 0;

static const char* const SOURCE = "index";
constexpr unsigned MAX_RANK = 15;

// ---- index values ----
static inline bool is_array_word(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }

// Element i of an index array as a whole number, before the origin is taken
// off: the integer-index rules (negative is INDEX ERROR, near-whole floats
// and complex numbers count, characters are DOMAIN ERROR).
uint64_t index_element_value(pocket* a, uint64_t i) {
    if (!pocket_is_array(a)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 1720);
    const void* d = pocket_data(a);
    int64_t v;
    switch (pocket_type(a)) {
        case ET_BOOLEAN:
        case ET_INT8:
        case ET_INT16:
        case ET_INT32:
        case ET_INT64: v = element_int(d, pocket_type(a), i); break;
        case ET_FLOAT64: return float_to_index(static_cast<const double*>(d)[i], nullptr);
        case ET_CMPX: {
            acc_complex c = static_cast<const acc_complex*>(d)[i];
            double y = c.im < 0 ? -c.im : c.im, x = c.re < 0 ? -c.re : c.re;
            if (!(y <= ACC_TOLERANCE || y <= x * ACC_TOLERANCE)) acc_signal_error(ERR_DOMAIN, nullptr);
            return float_to_index(c.re, nullptr);
        }
        case ET_DECF_DPD: return dec_to_index(static_cast<const decQuad*>(d)[i], nullptr);
        case ET_NESTED: {
            word w = static_cast<const word*>(d)[i];
            if (!is_array_word(w) || pocket_kind_of(as_pocket(w)) != KIND_SIMPLE_ARRAY || pocket_rank(as_pocket(w)))
                signal_error(ERR_DOMAIN, 0, 0, SOURCE, 1720);
            return index_element_value(as_pocket(w), 0);
        }
        case ET_RATS: signal_error(ERR_NONCE, 0, 0, SOURCE, 1720);
        default: signal_error(ERR_DOMAIN, 0, 0, SOURCE, 1720);
    }
    if (v < 0) acc_signal_error(ERR_INDEX, nullptr);
    return uint64_t(v);
}

static uint64_t count_of(pocket* p) {
    if (!pocket_is_array(p)) return 1;
    uint64_t n = 1;
    for (unsigned k = 0; k < pocket_rank(p); k++) n *= p->w[k];
    return n;
}

// ---- the plan ----
struct sel_node {
    temps_node hold;     // the index list, or nothing for an elided run
    unsigned row;        // kernel row: 0 elided, 1-4 int8 .. int64 list
    uint64_t count;      // values in the list, or the run's length
    uint64_t stride;     // factor applied to the running offset at this node
    const void* list;    // the list's data, set after the result is allocated
};

static unsigned row_of_type(unsigned t) {
    switch (t) {
        case ET_INT8: return 1;
        case ET_INT16: return 2;
        case ET_INT32: return 3;
        default: return 4;
    }
}

template <class T>
static void min_max(const T* v, uint64_t n, int64_t& lo, int64_t& hi) {
    T a = v[0], b = v[0];
    for (uint64_t i = 1; i < n; i++) {
        T x = v[i];
        a = x < a ? x : a;
        b = x > b ? x : b;
    }
    lo = int64_t(a), hi = int64_t(b);
}

// Checks an integer list in place, or replaces any other list (held in the
// node) by an int64 list of its values; returns the kernel row.
static unsigned index_list_convert(temps_node* hold, uint64_t n) {
    pocket* I = as_pocket(hold->pocket);
    uint64_t m = count_of(I);
    unsigned t = pocket_type(I);
    int64_t org = selection_origin;
    if (m == 0) return t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64 ? row_of_type(t) : 0xFF;
    if (t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64) {
        int64_t lo, hi;
        const void* d = pocket_data(I);
        switch (t) {
            case ET_INT8: min_max(static_cast<const int8_t*>(d), m, lo, hi); break;
            case ET_INT16: min_max(static_cast<const int16_t*>(d), m, lo, hi); break;
            case ET_INT32: min_max(static_cast<const int32_t*>(d), m, lo, hi); break;
            default: min_max(static_cast<const int64_t*>(d), m, lo, hi); break;
        }
        if (lo < org || uint64_t(hi - org) >= n) signal_error(ERR_INDEX, 0, 0, "index_template", 466);
        return row_of_type(t);
    }
    int line;
    switch (t) {
        case ET_BOOLEAN: line = 646; break;
        case ET_FLOAT64: line = 660; break;
        case ET_DECF_DPD: line = 669; break;
        case ET_CMPX: line = 678; break;
        default: signal_error(ERR_DOMAIN, 0, 0, SOURCE, 683);
    }
    // the new list is held where an error releases it
    temps_node list;
    temps_push(&list, pocket_alloc(ET_INT64, 1, m));
    pocket* L = as_pocket(list.pocket);
    L->flags |= FLAG_NO_SQUEEZE;
    I = as_pocket(hold->pocket);  // the allocation may have moved it
    int64_t* out = static_cast<int64_t*>(pocket_data(L));
    bool bool_unchecked = t == ET_BOOLEAN && org == 0 && n >= 2;
    for (uint64_t i = 0; i < m; i++) {
        uint64_t k = index_element_value(I, i);
        if (!bool_unchecked && k - uint64_t(org) >= n) signal_error(ERR_INDEX, 0, 0, SOURCE, line);
        out[i] = int64_t(k);
    }
    temps_pop(&list);
    release_slot(&hold->pocket);
    hold->pocket = list.pocket;
    return 4;
}

static inline uint64_t list_value(const sel_node& nd, uint64_t i) {
    switch (nd.row) {
        case 1: return uint64_t(int64_t(static_cast<const int8_t*>(nd.list)[i]));
        case 2: return uint64_t(int64_t(static_cast<const int16_t*>(nd.list)[i]));
        case 3: return uint64_t(int64_t(static_cast<const int32_t*>(nd.list)[i]));
        default: return static_cast<const uint64_t*>(nd.list)[i];
    }
}

struct walk_plan {
    sel_node* nodes;
    int m;
    uint64_t d, e, org;
    index_kernel kernel;
};

// Recursion over the outer nodes; one kernel call per innermost run.
static void selection_walk(const walk_plan& w, int k, uint64_t a) {
    const sel_node& nd = w.nodes[k];
    a *= nd.stride;
    if (k == w.m - 1) {
        uint64_t base = w.d + w.e * a - (nd.row ? w.e * w.org : 0);
        w.kernel(base, w.e, nd.row ? nd.list : nullptr, nd.count);
        return;
    }
    if (nd.row == 0)
        for (uint64_t i = 0; i < nd.count; i++) selection_walk(w, k + 1, a + i);
    else
        for (uint64_t i = 0; i < nd.count; i++) selection_walk(w, k + 1, a + list_value(nd, i) - w.org);
}

static void take_index_frame() {
    pocket* f = si_unlink_top();
    word v = pword(f, 4);
    heap_free_block(pw(f));
    release_register(Rarg);
    Rarg.pocket = v;
}

static bool top_is_index_frame() {
    pocket* f = si_top();
    return f && frame_class_of(f) == FC_INDEX_ITEM;
}

static void drop_index_frames() {
    while (top_is_index_frame()) {
        pocket* f = si_unlink_top();
        word v = pword(f, 4);
        heap_free_block(pw(f));
        release_slot(&v);
    }
}

void index_select() {
    word xw = Larg.pocket;
    if (!is_array_word(xw) || pocket_rank(as_pocket(xw)) == 0) {
        drop_index_frames();
        signal_error(ERR_RANK, 0, 0, SOURCE, 1712);
    }
    unsigned xrank = pocket_rank(as_pocket(xw));
    uint64_t xshape[MAX_RANK];
    memcpy(xshape, as_pocket(xw)->w, xrank * sizeof(uint64_t));
    unsigned xtype = pocket_type(as_pocket(xw));

    // Boolean first-axis cells: every further axis elided
    if (selection_origin == 0 && is_array_word(Rarg.pocket) && pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_SIMPLE_ARRAY &&
        pocket_type(as_pocket(Rarg.pocket)) == ET_BOOLEAN && xtype != ET_NESTED && xshape[0] >= 2) {
        uint64_t c = 1;
        for (unsigned k = 1; k < xrank; k++) c *= xshape[k];
        unsigned frames = 0;
        bool all_elided = true;
        for (pocket* f = si_top(); f && frame_class_of(f) == FC_INDEX_ITEM; f = frame_link(f)) {
            frames++;
            all_elided &= pword(f, 4) == 0;
        }
        if (c && (xtype != ET_BOOLEAN || c % 8 == 0) && all_elided) {
            if (frames + 1 != xrank) {
                drop_index_frames();
                signal_error(ERR_RANK, 0, 0, SOURCE, 1683);
            }
            bool_cell_select(c);
            drop_index_frames();
            release_register(Rarg);
            return;
        }
    }

    temps_node* mark = g_temps_head;  // what the caller holds stays held
    sel_node nodes[MAX_RANK];
    int m = 0;
    uint64_t rshape[MAX_RANK];
    unsigned rrank = 0;
    uint64_t d = 0, e = 1;
    uint64_t org = uint64_t(int64_t(selection_origin));
    for (unsigned j = 0;;) {
        uint64_t n = xshape[j];
        word iw = Rarg.pocket;
        if (is_pocket_word(iw)) {
            pocket* I = as_pocket(iw);
            if (!pocket_is_array(I) || pocket_kind_of(I) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 1720);
            unsigned ir = pocket_rank(I);
            if (rrank + ir > MAX_RANK) signal_error(ERR_LIMIT, 46, 0, SOURCE, 1724);
            memcpy(rshape + rrank, I->w, ir * sizeof(uint64_t));
            rrank += ir;
            d *= n;
            e *= n;
            if (count_of(I) == 1) {
                uint64_t k = index_element_value(I, 0) - org;
                if (k >= n) signal_error(ERR_INDEX, 0, 0, SOURCE, 1744);
                d += k;
                release_register(Rarg);
            } else {
                sel_node& nd = nodes[m++];
                temps_push(&nd.hold, I);
                Rarg.pocket = 0;
                Rarg.accessor = 0;
                nd.row = index_list_convert(&nd.hold, n);
                nd.count = count_of(as_pocket(nd.hold.pocket));
                nd.stride = e;
                e = 1;
            }
        } else {
            if (rrank == MAX_RANK) signal_error(ERR_LIMIT, 46, 0, SOURCE, 1767);
            rshape[rrank++] = n;
            d *= n;
            if (n != 1) {
                if (e == 1 && m && nodes[m - 1].row == 0) {
                    nodes[m - 1].count *= n;
                    nodes[m - 1].stride *= n;
                } else {
                    sel_node& nd = nodes[m++];
                    temps_push(&nd.hold, nullptr);
                    nd.row = 0;
                    nd.count = n;
                    nd.stride = e * n;
                    e = 1;
                }
            }
        }
        if (top_is_index_frame()) {
            take_index_frame();
            if (++j == xrank) signal_error(ERR_RANK, 0, 0, SOURCE, 1712);
        } else {
            if (j + 1 != xrank) signal_error(ERR_RANK, 0, 0, SOURCE, 1798);
            break;
        }
    }

    uint64_t count = shape_product_checked(rrank, rshape);
    pocket* r = pocket_alloc_shaped(xtype, rrank, rshape);
    temps_node rhold;
    temps_push(&rhold, r);
    if (xtype == ET_NESTED) memset(pocket_data(r), 0, (count ? count : 1) * sizeof(word));
    else if (xtype == ET_BOOLEAN && count) memset(pocket_data(r), 0, (count + 7) / 8);
    bool empty_rows = false;
    for (int k = 0; k < m; k++) {
        if (nodes[k].count == 0) empty_rows = true;
        nodes[k].list = nodes[k].hold.pocket ? pocket_data(as_pocket(nodes[k].hold.pocket)) : nullptr;
    }
    if (count && !empty_rows) {
        index_ctx.src = static_cast<const uint8_t*>(pocket_data(as_pocket(Larg.pocket)));
        index_ctx.dst = static_cast<uint8_t*>(pocket_data(as_pocket(rhold.pocket)));
        index_ctx.dst_pos = 0;
        if (m == 0) {
            index_kernel_table[INDEX_GATHER][0][xtype](d, e, nullptr, 1);
        } else {
            walk_plan w{nodes, m, d, e, org, index_kernel_table[INDEX_GATHER][nodes[m - 1].row][xtype]};
            selection_walk(w, 0, 0);
        }
    }
    if (count == 0 && xtype == ET_NESTED) {
        // an empty nested result keeps X's prototype
        release_register(Rarg);
        Rarg.pocket = Larg.pocket;
        Larg.pocket = 0;
        Larg.accessor = 0;
        array_prototype();
        static_cast<word*>(pocket_data(as_pocket(rhold.pocket)))[0] = Rslt.pocket;
        Rslt.pocket = 0;
        release_register(Rarg);
    }
    temps_pop(&rhold);
    temps_release_above(mark);  // the node lists; releasing never moves a pocket
    release_register(Rslt);
    Rslt.pocket = rhold.pocket;
    if (rrank == 0 && xtype == ET_NESTED) nested_content_kind(&Rslt.pocket);
}

// ---- Boolean cell selection ----
void bool_cell_select(uint64_t c) {
    pocket* X = as_pocket(Larg.pocket);
    pocket* B = as_pocket(Rarg.pocket);
    unsigned br = pocket_rank(B), xr = pocket_rank(X);
    if (br + xr - 1 > MAX_RANK) signal_error(ERR_LIMIT, 46, 0, SOURCE, 2776);
    uint64_t shape[MAX_RANK];
    memcpy(shape, B->w, br * sizeof(uint64_t));
    memcpy(shape + br, X->w + 1, (xr - 1) * sizeof(uint64_t));
    unsigned t = pocket_type(X);
    uint64_t n = count_of(B);
    shape_product_checked(br + xr - 1, shape);
    pocket* r = pocket_alloc_shaped(t, br + xr - 1, shape);
    X = as_pocket(Larg.pocket);
    B = as_pocket(Rarg.pocket);
    uint64_t bytes = t == ET_BOOLEAN ? c / 8 : c * element_type_table[t].bytes;
    const uint8_t* cells = static_cast<const uint8_t*>(pocket_data(X));
    const uint8_t* bits = static_cast<const uint8_t*>(pocket_data(B));
    uint8_t* out = static_cast<uint8_t*>(pocket_data(r));
    switch (bytes) {
        case 1:
            for (uint64_t i = 0; i < n; i++) out[i] = cells[(bits[i >> 3] >> (7 - (i & 7))) & 1];
            break;
        case 8: {
            const uint64_t* c8 = reinterpret_cast<const uint64_t*>(cells);
            uint64_t* o8 = reinterpret_cast<uint64_t*>(out);
            for (uint64_t i = 0; i < n; i++) o8[i] = c8[(bits[i >> 3] >> (7 - (i & 7))) & 1];
            break;
        }
        default:
            for (uint64_t i = 0; i < n; i++) memcpy(out + i * bytes, cells + bytes * ((bits[i >> 3] >> (7 - (i & 7))) & 1), bytes);
    }
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}

// ---- the bracket ----
// Unpacks the cells an evaluation frame saved (the layout the walk packs).
static void restore_bracket_cells(word w) {
    larg_is_item = w & 1;
    assign_target_pending = (w >> 1) & 1;
    result_expected = (w >> 2) & 1;
    strand_context = (w >> 3) & 1;
    function_token_offset = w >> 8;
}

static pocket* bracket_frame() {
    pocket* f = si_top();
    while (f && frame_class_of(f) == FC_INDEX_ITEM) f = frame_link(f);
    return f && frame_tag(f) == frame_tag_of(FC_EVAL, 2) ? f : nullptr;
}

// The selection is done (result in Rslt): the bracket's frame gives back what
// was pending when ] was read, and the result goes on as a value just read.
[[noreturn]] static void bracket_finish() {
    release_register(Larg);
    release_register(Rarg);
    word cells = pword(si_top(), EF_UNSET);
    pword(si_top(), EF_UNSET) = 0;
    word trigger = next_token_register;
    si_discard_frame();
    restore_bracket_cells(cells);
    walk_cursor_restore();
    value_is_item = 1;
    if (trigger == TK_EOL || trigger == TK_DIAMOND || trigger == TK_COLON) {
        // the statement end applied the bracket: the walk reads the end again
        fast_longjmp(executor_resume, EXEC_VALUE);
    }
    if (trigger == 0 || trigger == TK_SEMICOLON) {
        // a left parenthesis or a semicolon applied it: read that token again
        code_register.cursor += 1;
        fast_longjmp(executor_resume, EXEC_VALUE);
    }
    // a function token applied it: the value goes left of that function
    if (is_pocket_word(Larg.pocket)) {
        strand_join(1, larg_is_item, 0);
        larg_is_item = value_is_item;
    } else {
        larg_is_item = 1;
    }
    release_register(Larg);
    Larg.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    fast_longjmp(executor_resume, EXEC_FUNCTION);
}

void bracket_index_handler() {
    selection_origin = index_origin();
    if (!is_pocket_word(Larg.pocket)) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 183);
    pocket* f = bracket_frame();
    if (!f) signal_error(ERR_SYNTAX, 0, 0, "parse", 7575);
    if (pword(f, EF_UNSET) & OO_BRACKET_DONE_CELL) [[unlikely]] {
        // a property's bracket getter selected already: its result stands
        pword(f, EF_UNSET) &= ~OO_BRACKET_DONE_CELL;
        drop_index_frames();
        release_register(Rarg);
        release_register(Rslt);
        Rslt.pocket = Larg.pocket;
        Larg.pocket = 0;
        Larg.accessor = 0;
        bracket_finish();
    }
    // the target of an assignment: a reference to the selected positions
    if ((pword(f, EF_UNSET) >> 1) & 1) {
        // an isolate's name: its value is read as a task first
        if (isolate_names_made) [[unlikely]]
            if (pocket* node = isolate_unread_target(Larg.pocket)) isolate_target_read(node, false);
        if (placeholder_items_flag) [[unlikely]] xvar_settle(&Larg.pocket);
        indexed_target_select();
        bracket_finish();
    }
    if (!pocket_is_array(as_pocket(Larg.pocket))) [[unlikely]]
        if (pocket* v = oo_gui_value_bracket(Larg.pocket, int(index_origin()))) {
            // an outside object's default indexer selected
            drop_index_frames();
            release_register(Rarg);
            release_register(Rslt);
            release_register(Larg);
            Rslt.pocket = as_word(v);
            bracket_finish();
        }
    bracket_select();
    bracket_finish();
}

void bracket_select() {
    selection_origin = index_origin();
    pocket* x = as_pocket(Larg.pocket);
    if (!pocket_is_array(x)) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 190);
    word iw = Rarg.pocket;
    // an external value read one level at a time: a selection of whole items
    // settles only the items it took; one that reaches inside items settles
    // the whole value first
    bool items_read = placeholder_items_flag;
    placeholder_items_flag = 0;
    if (is_pocket_word(iw) && pocket_kind_of(as_pocket(iw)) == KIND_NESTED_ARRAY) {
        if (items_read) [[unlikely]] xvar_settle(&Larg.pocket);
        if (top_is_index_frame()) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 398);
        pocket* I = as_pocket(iw);
        word first = static_cast<word*>(pocket_data(I))[0];
        bool reach = is_pocket_word(first) && pocket_kind_of(as_pocket(first)) == KIND_NESTED_ARRAY;
        uint32_t ticket =
            aplmon_active ? aplmon_enter_primitive(Larg.pocket, 0, reach ? AM_REACH_INDEX : AM_SIMPLE_INDEX, 0, iw) : 0;
        if (reach) reach_index();
        else choose_or_reach();
        if (ticket) aplmon_leave(ticket);
    } else {
        uint32_t ticket = aplmon_active ? aplmon_enter_primitive(Larg.pocket, 0, AM_SIMPLE_INDEX, 0, iw) : 0;
        index_select();
        if (ticket) aplmon_leave(ticket);
        if (items_read) [[unlikely]] xvar_settle(&Rslt.pocket);
    }
    nested_content_kind(&Rslt.pocket);
}
