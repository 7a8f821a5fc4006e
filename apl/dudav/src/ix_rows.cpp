// Row index-of of nested matrices: a plan of the columns (type, element
// size, item rank, whether every item has the column's type) decides whether
// rows can be hashed and compared field by field through the items' data;
// numbers of different widths are compared by value, −0 and 0 as one.
#include "ix_rows.h"
#include <cstring>
#include "error.h"
#include "heap.h"
#include "root.h"
#include "sysvars.h"
#include "util.h"

namespace {

// One column of the plan in four bytes, so an int8 vector or matrix of 4 per column can hold the
// plan directly. type is the type the column is compared in, size its width in bytes (set in the
// last pass of make_plan), rank 0 or 1, and same drops to 0 once an item's type differs from the
// type planned so far. row_hash and rows_equal read the entries; ix_rows_columns_ibeam returns
// them as they are.
struct plan_entry {
    uint8_t type, size, rank, same;
};

constexpr uint64_t MOST_COLUMNS = uint64_t(1) << 24;

bool allowed(unsigned t) {
    switch (t) {
    case ET_CHAR8: case ET_INT8: case ET_INT16: case ET_INT32: case ET_FLOAT64: case ET_WCHAR8: case ET_WCHAR16:
        return true;
    default: return false;
    }
}
bool char_class(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16; }
unsigned size_of(unsigned t) {
    switch (t) {
    case ET_INT16: case ET_WCHAR16: return 2;
    case ET_INT32: return 4;
    case ET_FLOAT64: return 8;
    default: return 1;
    }
}

bool nested_matrix(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    return pocket_is_array(p) && pocket_kind_of(p) == KIND_NESTED_ARRAY && pocket_rank(p) == 2;
}

// Item (r, c) of a nested matrix: its pocket, or null when it is not a
// simple array.
pocket* item_at(pocket* m, uint64_t r, uint64_t c) {
    // Items lie row by row: row 2, column 1 of a matrix with 3 columns is word 2×3+1 = 7.
    word w = static_cast<const word*>(pocket_data(m))[r * m->w[1] + c];
    if (!is_pocket_word(w)) return nullptr;
    pocket* p = as_pocket(w);
    return pocket_is_array(p) && pocket_kind_of(p) == KIND_SIMPLE_ARRAY ? p : nullptr;
}

// Plan entry k from the first row of ⍺, then every row of both: -1 when
// some item does not fit, else 1 (some column mixes types) or 2.
int make_plan(pocket* a, pocket* w, uint64_t cols, plan_entry* plan) {
    for (uint64_t k = 0; k < cols; k++) {
        // Row 0 of ⍺ sets the rank and the first type of the column, so ⍺ must have a row; both
        // callers turn empty matrices away first.
        pocket* x = item_at(a, 0, k);
        if (!x || pocket_rank(x) > 1 || !allowed(pocket_type(x))) return -1;
        plan[k] = plan_entry{uint8_t(pocket_type(x)), 0, uint8_t(pocket_rank(x)), 1};
    }
    for (int side = 0; side < 2; side++) {
        pocket* m = side ? w : a;
        if (side && w == a) break;
        for (uint64_t r = side ? 0 : 1; r < m->w[0]; r++)
            for (uint64_t k = 0; k < cols; k++) {
                pocket* x = item_at(m, r, k);
                // Ranks have to agree down the column because rows_equal compares lengths but not
                // ranks: a scalar and a one-element vector would otherwise count as equal.
                if (!x || pocket_rank(x) != plan[k].rank || !allowed(pocket_type(x))) return -1;
                unsigned t = pocket_type(x);
                // Characters and numbers may not share a column, since element_as turns both into
                // plain integers and 'A' would match 65.
                if (char_class(t) != char_class(plan[k].type)) return -1;
                if (t != plan[k].type) {
                    plan[k].same = 0;
                    if (t > plan[k].type) plan[k].type = uint8_t(t);
                }
            }
    }
    bool all_same = true;
    for (uint64_t k = 0; k < cols; k++) {
        plan[k].size = uint8_t(size_of(plan[k].type));
        // Hashing and memcmp find exact matches, while a comparison tolerance other than 0 can
        // make different numbers equal, so a float column is then declined.
        if (plan[k].type == ET_FLOAT64 && current_ct() != 0) return -1;
        all_same = all_same && plan[k].same;
    }
    return all_same ? 2 : 1;
}

// Element i of a simple item as a value of the column type: its bytes in
// out (size of the column type), −0 as 0.
void element_as(pocket* x, uint64_t i, unsigned type, uint8_t* out) {
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(x));
    unsigned t = pocket_type(x);
    if (type == ET_FLOAT64) {
        double v;
        switch (t) {
        case ET_INT8: v = int8_t(d[i]); break;
        case ET_INT16: { int16_t y; memcpy(&y, d + 2 * i, 2); v = y; break; }
        case ET_INT32: { int32_t y; memcpy(&y, d + 4 * i, 4); v = y; break; }
        default: memcpy(&v, d + 8 * i, 8); break;
        }
        // −0 compares equal to 0 but differs in its sign bit; storing 0 gives both the same bytes
        // for the hash and for memcmp.
        if (v == 0) v = 0;
        memcpy(out, &v, 8);
        return;
    }
    // Going through int64 keeps the sign: int8 −1 becomes eight FF bytes, whose low two are int16
    // −1, while a one-byte character of 255 stays 255.
    int64_t v;
    switch (t) {
    case ET_INT8: v = int8_t(d[i]); break;
    case ET_INT16: { int16_t y; memcpy(&y, d + 2 * i, 2); v = y; break; }
    case ET_INT32: { int32_t y; memcpy(&y, d + 4 * i, 4); v = y; break; }
    case ET_WCHAR16: { uint16_t y; memcpy(&y, d + 2 * i, 2); v = y; break; }
    default: v = d[i]; break;  // characters of one byte
    }
    memcpy(out, &v, size_of(type));  // little-endian: the low bytes
}

// a, w and plan are bare pointers into the workspace, good until the next allocation; refresh
// reads them again from the registers and the plan's node.
struct rows_run {
    pocket* a;
    pocket* w;
    uint64_t cols;
    const plan_entry* plan;
    bool mixed, crc;
};

uint64_t item_length(pocket* x) { return pocket_rank(x) ? x->w[0] : 1; }

// Rows that rows_equal calls equal must hash alike, so elements go in as values of the column
// type. Lengths are not hashed: ('ab' 'c') and ('a' 'bc') may collide, and rows_equal then tells
// them apart by length.
uint32_t row_hash(const rows_run& x, pocket* m, uint64_t r) {
    uint32_t h = ix_hash_seed();
    for (uint64_t k = 0; k < x.cols; k++) {
        pocket* item = item_at(m, r, k);
        uint64_t len = item_length(item);
        unsigned type = x.plan[k].type;
        if (!x.mixed && type != ET_FLOAT64) {
            h = ix_hash_bytes(h, static_cast<const uint8_t*>(pocket_data(item)), len * x.plan[k].size, x.crc);
            continue;
        }
        // element by element: widened, and zeros made one
        uint8_t e[8];
        if (!x.mixed) {
            // Eight floats fill the buffer, so an item of 20 is hashed in runs of 8, 8 and 4. The
            // cut depends on the length alone, so equal items are cut alike.
            uint8_t buf[64];
            for (uint64_t i = 0; i < len;) {
                uint64_t run = len - i < 8 ? len - i : 8;
                for (uint64_t q = 0; q < run; q++) element_as(item, i + q, type, buf + 8 * q);
                h = ix_hash_bytes(h, buf, 8 * run, x.crc);
                i += run;
            }
            continue;
        }
        for (uint64_t i = 0; i < len; i++) {
            element_as(item, i, type, e);
            h = ix_hash_bytes(h, e, x.plan[k].size, x.crc);
        }
    }
    return h;
}

bool rows_equal(const rows_run& x, pocket* ma, uint64_t ra, pocket* mw, uint64_t rw) {
    for (uint64_t k = 0; k < x.cols; k++) {
        pocket* p = item_at(ma, ra, k);
        pocket* q = item_at(mw, rw, k);
        uint64_t len = item_length(p);
        if (item_length(q) != len) return false;
        unsigned type = x.plan[k].type;
        // Two items of one type can be compared as they lie, at their own width, even in a mixed
        // column. Floats go through element_as so that −0 matches 0.
        if (pocket_type(p) == pocket_type(q) && type != ET_FLOAT64) {
            if (memcmp(pocket_data(p), pocket_data(q), len * size_of(pocket_type(p)))) return false;
            continue;
        }
        for (uint64_t i = 0; i < len; i++) {
            uint8_t u[8] = {}, v[8] = {};
            element_as(p, i, type, u);
            element_as(q, i, type, v);
            if (memcmp(u, v, size_of(type))) return false;
        }
    }
    return true;
}

uint64_t slot_count(uint64_t n) {
    // Finds the smallest power of two above (n−1)|64, which is then doubled: 100 rows give 128 and
    // so 256 slots, 1000 rows give 2048. At least half the slots stay empty, which ends the
    // probing loops, and a power of two lets a mask pick the slot. n must not be 0; prepare turns
    // that away.
    unsigned bits = 0;
    while (bits < 64 && (uint64_t(1) << bits) <= ((n - 1) | 64)) bits++;
    return uint64_t(1) << (bits + 1);
}

void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

// The checks and the plan of both kernels: the plan in the temporaries
// node (an int8 vector of 4 per column), or false when declined.
bool prepare(temps_node* plan_node, rows_run* x, int method) {
    if (!nested_matrix(Larg.pocket) || !nested_matrix(Rarg.pocket)) return false;
    pocket* a = as_pocket(Larg.pocket);
    pocket* w = as_pocket(Rarg.pocket);
    uint64_t n = a->w[0];
    // Indices are int32 and a row not found yields n plus the index origin, so that sum must stay
    // below 2³¹. Coming before the length check, this line declines empty arguments even when
    // their column counts differ.
    if (n + uint64_t(index_origin()) >= (uint64_t(1) << 31) || n == 0 || w->w[0] == 0) return false;
    if (a->w[1] != w->w[1]) signal_error(ERR_LENGTH, 0, 0, "ix_template", 453);
    uint64_t cols = a->w[1];
    if (cols >= MOST_COLUMNS) return false;
    temps_push(plan_node, pocket_alloc(ET_INT8, 1, 4 * cols + 4));
    a = as_pocket(Larg.pocket);
    w = as_pocket(Rarg.pocket);
    plan_entry* plan = static_cast<plan_entry*>(pocket_data(as_pocket(plan_node->pocket)));
    int kind = make_plan(a, w, cols, plan);
    if (kind < 0) {
        // A refused plan leaves nothing on the temporaries stack; after success the node stays
        // pushed, and the caller must pop and release it.
        temps_pop(plan_node);
        release_slot(&plan_node->pocket);
        return false;
    }
    *x = rows_run{a, w, cols, plan, kind == 1, method != 2 && ix_crc_available()};
    return true;
}

// Re-reads the run's pointers after an allocation.
void refresh(rows_run* x, temps_node* plan_node) {
    x->a = as_pocket(Larg.pocket);
    x->w = as_pocket(Rarg.pocket);
    x->plan = static_cast<const plan_entry*>(pocket_data(as_pocket(plan_node->pocket)));
}

// Row i of ⍺ entered in the slots (first occurrence kept): its slot's value.
int32_t enter_row(const rows_run& x, int32_t* s, uint64_t slots, uint64_t i) {
    uint64_t n = x.a->w[0];
    // Linear probing from the hash stops at an empty slot, marked by n, or at an equal row entered
    // earlier. If rows 0 and 2 are equal, entering row 2 finds 0, returns it and leaves the table
    // alone.
    uint64_t at = row_hash(x, x.a, i) & (slots - 1);
    while (uint64_t(s[at]) != n && !rows_equal(x, x.a, uint64_t(s[at]), x.a, i)) at = (at + 1) & (slots - 1);
    if (uint64_t(s[at]) == n) s[at] = int32_t(i);
    return s[at];
}

void poll(uint64_t i) {
    if ((i & 0xFFFF) == 0 && weak_interrupt_waiting()) take_weak_interrupt("ix_template", __LINE__);
}

}  // namespace

int ix_rows_index_of(int method) {
    temps_node plan_node;
    rows_run x;
    if (!prepare(&plan_node, &x, method)) return 0;
    uint64_t n = x.a->w[0], m = x.w->w[0], slots = slot_count(n);
    temps_node table;
    temps_push(&table, pocket_alloc(ET_INT32, 1, slots));
    pocket* z = pocket_alloc(ET_INT32, 1, m);
    refresh(&x, &plan_node);
    int32_t* s = static_cast<int32_t*>(pocket_data(as_pocket(table.pocket)));
    int32_t* out = static_cast<int32_t*>(pocket_data(z));
    // n is no row number, so it can mark an empty slot and also serve as the index of a row not
    // found.
    for (uint64_t k = 0; k < slots; k++) s[k] = int32_t(n);
    int32_t io = int32_t(index_origin());
    // nothing allocates below: an interrupt frees the result with the table
    temps_node result;
    temps_push(&result, z);
    // A matrix searched in itself needs one pass, as entering a row yields its first occurrence:
    // rows A B A with index origin 1 give 1 2 1.
    if (x.a == x.w) {
        for (uint64_t i = 0; i < n; i++) {
            poll(i);
            out[i] = enter_row(x, s, slots, i) + io;
        }
    } else {
        for (uint64_t i = 0; i < n; i++) {
            poll(i);
            enter_row(x, s, slots, i);
        }
        for (uint64_t j = 0; j < m; j++) {
            poll(j);
            // A lookup leaves the table unchanged. When it ends at an empty slot it reads n, so
            // with 3 rows and index origin 1 a missing row gives 4.
            uint64_t at = row_hash(x, x.w, j) & (slots - 1);
            while (uint64_t(s[at]) != n && !rows_equal(x, x.a, uint64_t(s[at]), x.w, j)) at = (at + 1) & (slots - 1);
            out[j] = s[at] + io;
        }
    }
    temps_pop(&result);
    temps_pop(&table);
    release_slot(&table.pocket);
    temps_pop(&plan_node);
    release_slot(&plan_node.pocket);
    set_result(as_pocket(result.pocket));
    return 1;
}

int ix_rows_hash_table(int method) {
    temps_node plan_node;
    rows_run x;
    if (!prepare(&plan_node, &x, method)) return 0;
    uint64_t n = x.a->w[0], slots = slot_count(n);
    temps_node table;
    temps_push(&table, pocket_alloc(ET_INT32, 1, slots));
    refresh(&x, &plan_node);
    int32_t* s = static_cast<int32_t*>(pocket_data(as_pocket(table.pocket)));
    for (uint64_t k = 0; k < slots; k++) s[k] = int32_t(n);
    // With two different pockets each slot keeps n. The row numbers entered count from 0, without
    // the index origin.
    if (x.a == x.w)
        for (uint64_t i = 0; i < n; i++) {
            poll(i);
            enter_row(x, s, slots, i);
        }
    temps_pop(&table);
    temps_pop(&plan_node);
    release_slot(&plan_node.pocket);
    set_result(as_pocket(table.pocket));
    return 1;
}

void ix_rows_columns_ibeam() {
    // Without a left argument the right one stands on both sides, and make_plan then goes over its
    // rows once.
    word l = is_pocket_word(Larg.pocket) ? Larg.pocket : Rarg.pocket;
    word r = Rarg.pocket;
    auto matrix = [](word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)) && pocket_rank(as_pocket(v)) == 2; };
    if (!matrix(l) || !matrix(r)) signal_error(ERR_RANK, 0, 0, "ix", 486);
    uint64_t cols = as_pocket(l)->w[1];
    if (cols != as_pocket(r)->w[1] || cols == 0) signal_error(ERR_LENGTH, 0, 0, "ix", 488);
    if (as_pocket(l)->w[0] == 0 || as_pocket(r)->w[0] == 0) signal_error(ERR_LENGTH, 0, 0, "ix", 489);
    if (cols >= MOST_COLUMNS) signal_error(ERR_LIMIT, 0, 0, "ix", __LINE__);
    uint64_t shape[2] = {cols, 4};
    pocket* z = pocket_alloc_shaped(ET_INT8, 2, shape);
    // Cleared because make_plan may stop early: a refusal in its first two passes leaves the size
    // bytes 0.
    memset(pocket_data(z), 0, 4 * cols);
    l = is_pocket_word(Larg.pocket) ? Larg.pocket : Rarg.pocket;
    r = Rarg.pocket;
    // a simple matrix has no items to plan: its entries stay 0; a plan that
    // fails part-way shows what it had filled
    if (pocket_kind_of(as_pocket(l)) == KIND_NESTED_ARRAY && pocket_kind_of(as_pocket(r)) == KIND_NESTED_ARRAY)
        make_plan(as_pocket(l), as_pocket(r), cols, static_cast<plan_entry*>(pocket_data(z)));
    set_result(z);
}
