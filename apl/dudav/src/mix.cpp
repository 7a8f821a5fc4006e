// Mix: the items of a nested array, padded to a common shape, become the
// trailing axes of one array; its axis forms and its two fast paths.
#include <cmath>
#include <cstring>
#include "accessor.h"
#include "arrutil.h"
#include "enclose.h"
#include "error.h"
#include "interrupt_poll.h"
#include "evaluator.h"
#include "names.h"
#include "structural.h"
#include "util.h"

// Mix works on the interpreter's registers: it takes the argument from Rarg and an optional axis
// from axis_register, leaves the result in Rslt and gives Rarg up. mix_nested tries the two fast
// paths first; each either declines before it has changed a register or finishes the job itself.
// The general route turns every item into an array, makes one pass for the common shape and type,
// and a second that copies and pads into a new array. An axis becomes a permutation applied to the
// finished result. Pockets can move when something allocates, so they are held in temps nodes and
// their addresses fetched again.
static const char* const SOURCE = "mixed";
constexpr unsigned MAX_RANK = 15;
constexpr int MSG_INVALID_AXIS = 43;
// Whole-number test of a mix axis: fixed, independent of ⎕CT.
constexpr double AXIS_TOLERANCE = 1e-14;

constexpr uint32_t bit(unsigned t) { return 1u << t; }

// Tests the word before the pocket behind it is looked at, so it may be asked of any word, zero
// included.
static bool is_array_word(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }

// The reference changes hands without a count being touched: Rarg is zeroed so that the pocket
// keeps a single owner.
static void move_rarg_to_result() {
    release_register(Rslt);
    Rslt.pocket = Rarg.pocket;
    Rarg.pocket = 0;
    Rarg.accessor = 0;
}

// The type an item contributes: the shared 0 and 1 count as Boolean.
static uint32_t item_type_bit(word w) {
    if (!is_array_word(w)) return bit(ET_NESTED);
    // This compares identity, not value: only the two shared pockets count as Boolean, while
    // another scalar holding 0 or 1 contributes the type it is stored in.
    if (w == g_root[RW_ZERO] || w == g_root[RW_ONE]) return bit(ET_BOOLEAN);
    return bit(pocket_type(as_pocket(w)));
}

// ---- the axis ----
int mix_axis_permutation(unsigned b, unsigned r, uint32_t* order) {
    // b is the rank of the outer array, r that of the items. Takes the axis out of its register
    // and returns 1 with order filled when the axes have to move. On 0 the order may be unwritten,
    // so a caller must not use it then.
    temps_node hold;
    temps_push(&hold, nullptr);
    hold.pocket = take_slot(&axis_register);
    accessor a;
    acc_init(&a, &hold.pocket, MSG_INVALID_AXIS);
    if (a.rank > 1) signal_error(ERR_RANK, 0, 0, SOURCE, 2314);
    acc_set_target(&a, &hold.pocket, ET_FLOAT64, MSG_INVALID_AXIS);
    int ml = current_migration_level();
    double io = index_origin();
    uint64_t n = a.count;
    unsigned total = b + r;
    // With one axis value the item axes stay together and start at position p; with several, each
    // value places one item axis.
    if (n == 1) {
        double x = a.value.f64 - io;
        temps_pop(&hold);
        release_slot(&hold.pocket);
        double nearest = acc_round_nearest(x);
        double p;
        if (float_tolerant_equal(x, nearest, AXIS_TOLERANCE)) {
            if (ml < 2) signal_error(ERR_INDEX, MSG_INVALID_AXIS, 0, SOURCE, 2324);
            p = nearest;
        } else {
            // A fractional axis lies between two outer axes and rounds up to the position after
            // the gap. With index origin 1, axis 1.5 gives x = 0.5 and p = 1, so the item axes go
            // in after the first outer axis.
            p = std::ceil(x);
        }
        if (p == double(b)) return 0;
        // Written as a negated range test so that a NaN fails it too. p equal to b has already
        // left as the natural order.
        if (!(p >= 0 && p <= double(b))) signal_error(ERR_INDEX, MSG_INVALID_AXIS, 0, SOURCE, 2336);
        unsigned q = unsigned(p);
        // Outer axes from q on shift right by r to make room. For b = 2, r = 2 and q = 1 the order
        // is 0 3 1 2.
        for (unsigned j = 0; j < b; j++) order[j] = j < q ? j : j + r;
        for (unsigned i = 0; i < r; i++) order[b + i] = q + i;
        return 1;
    }
    if (ml < 2) signal_error(ERR_LENGTH, 0, 0, SOURCE, 2380);
    // From here each item axis needs its own whole-number position among all b + r, with no
    // repeats.
    if (n != r) signal_error(ERR_LENGTH, 0, 0, SOURCE, 2349);
    bool taken[MAX_RANK] = {};
    for (unsigned i = 0; i < r; i++) {
        if (n > 1) a.routine(&a);
        double x = a.value.f64 - io;
        double nearest = acc_round_nearest(x);
        if (!float_tolerant_equal(x, nearest, AXIS_TOLERANCE))
            signal_error(ERR_INDEX, MSG_INVALID_AXIS, 0, SOURCE, 2358);
        if (!(nearest >= 0 && nearest < double(total))) signal_error(ERR_INDEX, MSG_INVALID_AXIS, 0, SOURCE, 2362);
        unsigned v = unsigned(nearest);
        if (taken[v]) signal_error(ERR_INDEX, MSG_INVALID_AXIS, 0, SOURCE, 2366);
        taken[v] = true;
        order[b + i] = v;
    }
    // The outer axes take the positions left over, in ascending order. For b = 1, r = 2 and axis 1
    // 3 in origin 1, the items take 0 and 2 and the outer axis gets 1. Exactly b positions are
    // free, so the search stays below total.
    unsigned next = 0;
    for (unsigned j = 0; j < b; j++) {
        while (taken[next]) next++;
        order[j] = next++;
    }
    temps_pop(&hold);
    release_slot(&hold.pocket);
    for (unsigned j = 0; j < total; j++)
        if (order[j] != j) return 1;
    return 0;
}

// Rslt with its axes moved: axis j goes to position order[j].
static void permute_result(const uint32_t* order) {
    // Walks the result in storage order while off follows the matching source element. For shape 2
    // 3 and order 1 0 the result shape is 3 2, its source steps are 1 and 3, and off runs 0 3 1 4
    // 2 5.
    pocket* p = as_pocket(Rslt.pocket);
    unsigned rank = pocket_rank(p), type = pocket_type(p);
    uint64_t shape[MAX_RANK], out_shape[MAX_RANK], step[MAX_RANK], out_step[MAX_RANK];
    for (unsigned k = 0; k < rank; k++) shape[k] = p->w[k];
    uint64_t s = 1;
    for (unsigned k = rank; k-- > 0;) step[k] = s, s *= shape[k];
    for (unsigned j = 0; j < rank; j++) out_shape[order[j]] = shape[j], out_step[order[j]] = step[j];
    // An empty nested array still stores one item, its prototype, which has to be carried across.
    uint64_t n = s, stored = n == 0 && type == ET_NESTED ? 1 : n;
    temps_node res;
    temps_push(&res, pocket_alloc(type, rank, stored));
    pocket* q = as_pocket(res.pocket);
    for (unsigned k = 0; k < rank; k++) q->w[k] = out_shape[k];
    // The allocation may have moved the source, so it is fetched again from the register.
    p = as_pocket(Rslt.pocket);
    if (n == 0) {
        if (stored) copy_elements(q, 0, p, 0, 1);
    } else {
        // Booleans are packed eight to a byte; clearing first leaves the unused bits of the last
        // byte zero.
        if (type == ET_BOOLEAN) memset(pocket_data(q), 0, (n + 7) / 8);
        uint64_t index[MAX_RANK] = {}, off = 0;
        for (uint64_t i = 0; i < n; i++) {
            copy_elements(q, i, p, off, 1);
            for (unsigned k = rank; k-- > 0;) {
                off += out_step[k];
                if (++index[k] < out_shape[k]) break;
                // An axis that has run out takes back its whole advance before the next axis to
                // the left steps.
                off -= out_step[k] * out_shape[k];
                index[k] = 0;
            }
        }
    }
    temps_pop(&res);
    release_register(Rslt);
    Rslt.pocket = res.pocket;
}

// ---- fast paths ----
// The items are equal simple arrays and the item axes go first: element i
// of item j lands at i × (number of items) + j.
int mix_laminate_items() {
    // Nothing is changed until all the checks have passed, so a return of 0 leaves the axis and
    // the argument for the general route.
    word ax = axis_register;
    if (!is_array_word(ax)) return 0;
    pocket* x = as_pocket(ax);
    if (pocket_kind_of(x) != KIND_SIMPLE_ARRAY || pocket_type(x) != ET_FLOAT64 || pocket_rank(x) != 0) return 0;
    double v = static_cast<double*>(pocket_data(x))[0] - index_origin();
    // Only an axis strictly between the origin less one and the origin puts the item axes first,
    // 0.5 in origin 1 for example. Values within 1e-14 of either end count as whole numbers and
    // are left to mix_axis_permutation.
    if (!(v > -0.99999999999999 && v < -1e-14)) return 0;
    word w = Rarg.pocket;
    if (!is_array_word(w) || pocket_type(as_pocket(w)) != ET_NESTED) return 0;
    pocket* p = as_pocket(w);
    uint64_t m = pocket_element_count(p);
    if (m < 2) return 0;
    word* items = static_cast<word*>(pocket_data(p));
    if (!is_array_word(items[0])) return 0;
    pocket* first = as_pocket(items[0]);
    unsigned type = pocket_type(first), rank = pocket_rank(first);
    // Booleans are packed bits and cannot be moved by the bytewise copy below.
    if (pocket_kind_of(first) != KIND_SIMPLE_ARRAY || type == ET_BOOLEAN) return 0;
    unsigned size = element_type_table[type].bytes;
    if (size != 1 && size != 2 && size != 4 && size != 8) return 0;
    uint64_t cell = pocket_element_count(first);
    // The rank limit must hold before shape, which has MAX_RANK entries, is filled.
    if (cell == 0 || rank + pocket_rank(p) > MAX_RANK) return 0;
    for (uint64_t j = 1; j < m; j++) {
        interrupt_poll_every(j, SOURCE, __LINE__);
        if (!is_array_word(items[j])) return 0;
        pocket* it = as_pocket(items[j]);
        if (pocket_kind_of(it) != KIND_SIMPLE_ARRAY || pocket_type(it) != type || pocket_rank(it) != rank) return 0;
        for (unsigned k = 0; k < rank; k++)
            if (it->w[k] != first->w[k]) return 0;
    }
    uint64_t shape[MAX_RANK];
    for (unsigned k = 0; k < rank; k++) shape[k] = first->w[k];
    for (unsigned k = 0; k < pocket_rank(p); k++) shape[rank + k] = p->w[k];
    // the axis is spent: released before anything is allocated
    release_slot(&axis_register);
    release_register(Rslt);
    pocket* q = pocket_alloc_shaped(type, rank + pocket_rank(p), shape);
    Rslt.pocket = as_word(q);  // simple: it may go half made
    // Allocating the result may have moved the argument, so both pointers are taken afresh.
    p = as_pocket(Rarg.pocket);
    items = static_cast<word*>(pocket_data(p));
    uint8_t* d = static_cast<uint8_t*>(pocket_data(q));
    for (uint64_t j = 0; j < m; j++) {
        interrupt_poll_every(j, SOURCE, __LINE__);
        const uint8_t* s = static_cast<const uint8_t*>(pocket_data(as_pocket(items[j])));
        // With items 1 2 3 and 4 5 6, m is 2 and the data comes out as 1 4 2 5 3 6, in shape 3 2.
        for (uint64_t i = 0; i < cell; i++) memcpy(d + (i * m + j) * size, s + i * size, size);
    }
    release_register(Rarg);
    return 1;
}

// Items of one rank that differ only in their first extent: each is copied
// in and followed by its padding.
int mix_pad_first_axis() {
    // Works because storage is row by row: an item shorter on its first axis is an unbroken prefix
    // of its cell. Items of shape 2 3 and 4 3 give cells of 12, the first holding 6 elements and
    // then 6 of padding.
    if (axis_register) return 0;
    word w = Rarg.pocket;
    if (!is_array_word(w) || pocket_type(as_pocket(w)) != ET_NESTED) return 0;
    pocket* p = as_pocket(w);
    uint64_t m = pocket_element_count(p);
    if (m == 0) return 0;
    word* items = static_cast<word*>(pocket_data(p));
    constexpr uint32_t allowed = bit(ET_BOOLEAN) | bit(ET_INT8) | bit(ET_INT16) | bit(ET_INT32) | bit(ET_FLOAT64) |
                                 bit(ET_WCHAR8) | bit(ET_WCHAR16) | bit(ET_WCHAR32);
    if (!is_array_word(items[0])) return 0;
    pocket* first = as_pocket(items[0]);
    unsigned rank = pocket_rank(first);
    if (rank == 0 || rank + pocket_rank(p) > MAX_RANK) return 0;
    uint32_t types = 0;
    uint64_t longest = 0;
    for (uint64_t j = 0; j < m; j++) {
        interrupt_poll_every(j, SOURCE, __LINE__);
        if (!is_array_word(items[j])) return 0;
        pocket* it = as_pocket(items[j]);
        if (pocket_kind_of(it) != KIND_SIMPLE_ARRAY || pocket_rank(it) != rank) return 0;
        if (!(bit(pocket_type(it)) & allowed)) return 0;
        // Starts at 1 because only the first extent may differ; a difference further right would
        // put padding inside the rows.
        for (unsigned k = 1; k < rank; k++)
            if (it->w[k] != first->w[k]) return 0;
        types |= bit(pocket_type(it));
        if (it->w[0] > longest) longest = it->w[0];
    }
    unsigned type = element_type_of_flags(types);
    // Items with no common simple type need a nested result, which the general route builds.
    if (type == ET_NESTED) return 0;
    uint64_t row = 1;
    for (unsigned k = 1; k < rank; k++) row *= first->w[k];
    uint64_t cell = checked_multiply(longest, row);
    // Empty cells go to the general route; past this point m, longest and row are all above zero.
    if (cell == 0) return 0;
    uint64_t shape[MAX_RANK];
    unsigned b = pocket_rank(p);
    for (unsigned k = 0; k < b; k++) shape[k] = p->w[k];
    shape[b] = longest;
    for (unsigned k = 1; k < rank; k++) shape[b + k] = first->w[k];
    uint64_t total = shape_product_checked(b + rank, shape);
    release_register(Rslt);
    temps_node res;
    temps_push(&res, pocket_alloc_shaped(type, b + rank, shape));
    pocket* q = as_pocket(res.pocket);
    p = as_pocket(Rarg.pocket);
    items = static_cast<word*>(pocket_data(p));
    if (type == ET_BOOLEAN) {
        // padding bits are zero whatever the items' storage holds past their ends
        memset(pocket_data(q), 0, (total + 7) / 8);
        for (uint64_t j = 0; j < m; j++) {
            interrupt_poll_every(j, SOURCE, __LINE__);
            pocket* it = as_pocket(items[j]);
            copy_elements(q, j * cell, it, 0, pocket_element_count(it));
        }
    } else {
        bool chars = element_type_table[type].class_bits & ETC_CHAR;
        acc_value pad{};
        if (chars) pad.u32 = ' ';
        // One writer serves all the items: each copy and fill leaves it where the next begins, so
        // an item must yield exactly cell elements or all later ones shift.
        accessor out{};
        out.source_type = out.target_type = type;
        out.cursor = out.data = static_cast<uint8_t*>(pocket_data(q));
        out.bit_mask = 0x80;
        for (uint64_t j = 0; j < m; j++) {
            interrupt_poll_every(j, SOURCE, __LINE__);
            pocket* it = as_pocket(items[j]);
            uint64_t n = pocket_element_count(it);
            accessor in{};
            in.source_type = in.target_type = pocket_type(it);
            in.cursor = in.data = static_cast<uint8_t*>(pocket_data(it));
            in.bit_mask = 0x80;
            in.count = n;
            // Nothing here allocates: plain records over the data suffice.
            if (n) copy_table[in.source_type][type](&out, &in, n);
            if (cell > n) fill_table[type][type](&out, &pad, cell - n);
        }
    }
    temps_pop(&res);
    Rslt.pocket = res.pocket;
    release_register(Rarg);
    return 1;
}

// ---- the general mix ----
// Items that are placeholders are replaced by their values, and namespaces
// enclosed, so that every item is an array.
static void items_to_arrays() {
    // An empty argument still stores one item, the prototype, and that is converted as well since
    // mix_nested reads its shape and type.
    pocket* p = as_pocket(Rarg.pocket);
    uint64_t n = pocket_element_count(p), stored = n ? n : 1;
    for (uint64_t i = 0; i < stored; i++) {
        word w = static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[i];
        if (is_array_word(w) || !is_pocket_word(w)) continue;
        array_unshare(&Rarg.pocket);
        // the copy may have moved the item: it is read again
        w = static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[i];
        temps_node hold;
        temps_push(&hold, add_ref(as_pocket(w)));
        if (pocket_kind_of(as_pocket(w)) == KIND_PLACEHOLDER) resolve_value_default(&hold.pocket);
        if (!is_array_word(hold.pocket)) {
            pocket* box = pocket_alloc(ET_NESTED, 0, 1);
            // A scalar has no extents, so its single item sits in word 0. The box takes over the
            // reference that hold had.
            box->w[0] = hold.pocket;
            hold.pocket = as_word(box);
        }
        // Resolving or boxing may have moved the argument, so the slot is located only now. The
        // old item is swapped into hold and released there.
        word* cell = static_cast<word*>(pocket_data(as_pocket(Rarg.pocket))) + i;
        word old = *cell;
        *cell = hold.pocket;
        hold.pocket = old;
        temps_pop(&hold);
        release_slot(&hold.pocket);
    }
}

// Set when a fill holds class markers: the result is handed out, so they
// become instances once it is complete.
static int mix_fill_markers;

// The fill of the item in the node, as a value of the result type: for a
// nested result an item word held in fill_node.
static void item_fill(temps_node* item, unsigned type, acc_value* fill, temps_node* fill_node) {
    // Rslt must hold nothing needed when this is called for a nested result, as fill_element
    // delivers there; mix_nested keeps its own result in a node for that reason.
    memset(fill, 0, sizeof *fill);
    pocket* it = as_pocket(item->pocket);
    bool chars = element_type_table[pocket_type(it)].class_bits & ETC_CHAR;
    if (type != ET_NESTED) {
        // Zero bits already serve as the numeric fill; only character items need a blank.
        if (chars) fill->u32 = ' ';
        return;
    }
    release_slot(&fill_node->pocket);
    // the fill an instance's prototype would give is not served here
    if (pocket_kind_of(it) == KIND_PLACEHOLDER) signal_error(ERR_NONCE, 0, 0, "mix", __LINE__);
    if (pocket_type(it) != ET_NESTED) {
        // In a nested result each item is padded by its own kind: blanks after a character item,
        // zeros after a numeric one.
        fill_node->pocket = as_word(add_ref(chars ? shared_constant(SC_BLANK) : shared_zero()));
        return;
    }
    // fill_element works on the registers: Rarg waits in a node meanwhile
    temps_node park;
    temps_push(&park, nullptr);
    park.pocket = take_slot(&Rarg.pocket);
    Rarg.accessor = 0;
    Rarg.pocket = as_word(add_ref(as_pocket(item->pocket)));
    if (fill_element()) mix_fill_markers = 1;
    release_register(Rarg);
    fill_node->pocket = take_slot(&Rslt.pocket);
    Rslt.accessor = 0;
    // the fill comes as a one-element array: its element is the item wanted
    pocket* f = as_pocket(fill_node->pocket);
    if (pocket_is_array(f) && pocket_type(f) == ET_NESTED) {
        word inner = static_cast<word*>(pocket_data(f))[0];
        // The element gets its own reference before the array around it is released, which might
        // have held the last one.
        if (is_pocket_word(inner)) add_ref(as_pocket(inner));
        release_slot(&fill_node->pocket);
        fill_node->pocket = inner;
    }
    Rarg.pocket = park.pocket;
    temps_pop(&park);
}

// For callers that want the mixed value as their right argument: the result's reference moves from
// Rslt to Rarg. Mode 0 is handed on to prototype_finish.
void mix_right_argument() {
    mix_nested(0);
    release_register(Rarg);
    Rarg.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
}

void mix_nested(int mode) {
    word v = Rarg.pocket;
    if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_ASSIGN_REF)
        signal_error(ERR_SYNTAX, 0, 0, SOURCE, 2013);
    if (mix_laminate_items() || mix_pad_first_axis()) return;
    uint32_t order[MAX_RANK];
    if (!is_array_word(v) || pocket_type(as_pocket(v)) != ET_NESTED) {
        unsigned b = is_array_word(v) ? pocket_rank(as_pocket(v)) : 0;
        // A simple argument is its own mix, but the axis is still taken and validated, with an
        // item rank of 0. The returned order is not needed.
        if (axis_register) mix_axis_permutation(b, 0, order);
        return move_rarg_to_result();
    }
    items_to_arrays();
    mix_fill_markers = 0;

    // first pass: the common item shape, aligned on the last axes
    pocket* p = as_pocket(Rarg.pocket);
    unsigned b = pocket_rank(p);
    uint64_t n = pocket_element_count(p), stored = n ? n : 1;
    // Extents are right-justified, so shapes 3 and 2 4 meet on the last axis and give the common
    // shape 2 4.
    uint64_t aligned[MAX_RANK] = {};
    unsigned rmin = MAX_RANK + 1, rmax = 0;
    uint32_t types = 0;
    word* items = static_cast<word*>(pocket_data(p));
    for (uint64_t i = 0; i < stored; i++) {
        pocket* it = as_pocket(items[i]);
        unsigned ir = pocket_rank(it);
        for (unsigned k = 0; k < ir; k++) {
            uint64_t& e = aligned[MAX_RANK - ir + k];
            if (it->w[k] > e) e = it->w[k];
        }
        if (ir < rmin) rmin = ir;
        if (ir > rmax) rmax = ir;
        types |= item_type_bit(items[i]);
    }
    unsigned r = rmax;
    uint64_t common[MAX_RANK];
    for (unsigned k = 0; k < r; k++) common[k] = aligned[MAX_RANK - r + k];
    bool pad = rmin != rmax;
    // An item lacking a leading axis counts as having extent 1 there, so the maximum cannot be 0.
    // Shapes 5 and 0 5 give 1 5.
    for (unsigned k = 0; k < r - rmin; k++)
        if (common[k] == 0) common[k] = 1;
    for (uint64_t i = 0; i < stored && !pad; i++) {
        pocket* it = as_pocket(items[i]);
        for (unsigned k = 0; k < r; k++) pad |= it->w[k] != common[k];
    }
    unsigned type = element_type_of_flags(types);
    if (type >= ACC_TYPES || type == ET_RATS) type = ET_NESTED;
    // The joint rank is checked before order and shape, each MAX_RANK long, are indexed by outer
    // and item axes together.
    check_result_rank(uint64_t(b) + r, 2091);
    int reorder = axis_register ? mix_axis_permutation(b, r, order) : 0;

    uint64_t shape[MAX_RANK];
    for (unsigned k = 0; k < b; k++) shape[k] = as_pocket(Rarg.pocket)->w[k];
    for (unsigned k = 0; k < r; k++) shape[b + k] = common[k];
    uint64_t total = shape_product_checked(b + r, shape);
    uint64_t cell = shape_product_checked(r, common);
    release_register(Rslt);
    temps_node res, item, fill_node;
    accessor out{}, in{};
    temps_push(&res, pocket_alloc_shaped(type, b + r, shape));
    temps_push(&fill_node, nullptr);
    temps_push(&item, nullptr);
    pocket* q = as_pocket(res.pocket);
    if (type == ET_NESTED) {
        // Cleared at once so that no stray word can pass for an item while the result is half
        // filled; an empty result has its one prototype word cleared too.
        memset(pocket_data(q), 0, (total ? total : 1) * sizeof(word));
    } else if (type == ET_BOOLEAN) {
        memset(pocket_data(q), 0, (total + 7) / 8);
    }
    // the writer runs over the node's pocket, so the compactor keeps it current
    out.source_type = out.target_type = type;
    out.cursor = out.data = static_cast<uint8_t*>(pocket_data(q));
    out.bit_mask = 0x80;
    out.count = total;
    res.accessor = reinterpret_cast<word>(&out);
    acc_value fill;
    if (total == 0) {
        // An empty nested result stores the fill of the argument's first item as its prototype; an
        // empty simple one needs no data.
        if (type == ET_NESTED) {
            item.pocket = as_word(add_ref(as_pocket(static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[0])));
            item_fill(&item, type, &fill, &fill_node);
            static_cast<word*>(pocket_data(as_pocket(res.pocket)))[0] = take_slot(&fill_node.pocket);
        }
    } else {
        uint64_t last = r ? common[r - 1] : 1, rows = r ? cell / last : 1;
        for (uint64_t i = 0; i < n; i++) {
            release_slot(&item.pocket);
            item.pocket = as_word(add_ref(as_pocket(static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[i])));
            acc_init(&in, &item.pocket, 0);
            acc_set_target(&in, &item.pocket, type, 0);
            acc_move_fn copy = acc_transfer_routine(&out, &in);
            // Items that all have the common shape are copied whole. Otherwise pad is set, which
            // implies r is at least 1, so r - 1 below does not wrap.
            if (!pad) {
                copy(&out, acc_transfer_source(&in), cell);
                continue;
            }
            // the item's shape with leading extents of 1 up to rank r
            pocket* it = as_pocket(item.pocket);
            unsigned ir = pocket_rank(it);
            uint64_t ishape[MAX_RANK];
            for (unsigned k = 0; k < r; k++) ishape[k] = k < r - ir ? 1 : it->w[k - (r - ir)];
            item_fill(&item, type, &fill, &fill_node);
            acc_move_fn filler = fill_table[type][type];
            uint64_t index[MAX_RANK] = {};
            // Goes along the last axis a row at a time. For item 7 8 9 in common shape 2 4, ishape
            // is 1 3: row 0 copies three elements and fills one, row 1 lies outside the item and
            // is all fill. The reader advances only on copied rows, so it stays in step.
            for (uint64_t row = 0; row < rows; row++) {
                bool inside = true;
                for (unsigned k = 0; k + 1 < r; k++) inside &= index[k] < ishape[k];
                uint64_t have = inside ? ishape[r - 1] : 0;
                if (have) copy(&out, acc_transfer_source(&in), have);
                if (last > have) {
                    // Read from the node for each row, since the fill's pocket may have moved in
                    // the meantime.
                    if (type == ET_NESTED) fill.item = fill_node.pocket;
                    filler(&out, &fill, last - have);
                }
                for (unsigned k = r - 1; k-- > 0;) {
                    if (++index[k] < common[k]) break;
                    index[k] = 0;
                }
            }
        }
    }
    release_slot(&item.pocket);
    release_slot(&fill_node.pocket);
    temps_pop(&item);
    temps_pop(&fill_node);
    temps_pop(&res);
    Rslt.pocket = res.pocket;
    release_register(Rarg);
    if (type == ET_NESTED && total == 0) nested_content_kind(&Rslt.pocket);
    // The permutation copies the finished array, so it comes before prototype_finish deals with
    // any class markers.
    if (reorder) permute_result(order);
    prototype_finish(mix_fill_markers, mode);
}

void mix_handler() { mix_nested(PROTO_INSTANTIATE); }
