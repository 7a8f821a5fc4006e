// Enclose with an axis (cells along chosen axes become items), first, split,
// and the parser's entries of monadic ⊂, ↑ and ⊃.
#include <cstring>
#include "accessor.h"
#include "arrutil.h"
#include "axis.h"
#include "enclose.h"
#include "error.h"
#include "evaluator.h"
#include "names.h"
#include "catenate.h"
#include "structural.h"
#include "sysvars.h"
#include "util.h"

static const char* const SOURCE = "mixed";
constexpr unsigned MAX_RANK = 15;
constexpr int MSG_REPEATED_AXIS = 39;

static bool is_array_word(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }
static bool is_assign_ref(word v) { return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_ASSIGN_REF; }

static void move_to_result(reg_slot& from) {
    release_register(Rslt);
    Rslt.pocket = from.pocket;
    from.pocket = 0;
    from.cursor = 0;
    from.accessor = 0;
}

// n elements from position sp of src to position dp of dst, both of the same
// element type; items of a nested source gain a reference. Nothing allocates.
void copy_elements(pocket* dst, uint64_t dp, pocket* src, uint64_t sp, uint64_t n) {
    unsigned t = pocket_type(src);
    const uint8_t* s = static_cast<const uint8_t*>(pocket_data(src));
    uint8_t* d = static_cast<uint8_t*>(pocket_data(dst));
    if (t == ET_BOOLEAN) {
        if (dp % 8 == 0 && sp % 8 == 0) {
            memcpy(d + dp / 8, s + sp / 8, n / 8);
            dp += n / 8 * 8, sp += n / 8 * 8, n %= 8;
        }
        for (; n; n--, dp++, sp++) {
            uint8_t m = uint8_t(0x80 >> (dp % 8));
            if (s[sp / 8] & (0x80 >> (sp % 8)))
                d[dp / 8] |= m;
            else
                d[dp / 8] &= uint8_t(~m);
        }
        return;
    }
    if (t == ET_NESTED) {
        const word* si = reinterpret_cast<const word*>(s) + sp;
        word* di = reinterpret_cast<word*>(d) + dp;
        for (uint64_t i = 0; i < n; i++) {
            if (is_pocket_word(si[i])) add_ref(as_pocket(si[i]));
            di[i] = si[i];
        }
        return;
    }
    unsigned size = element_type_table[t].bytes;
    memcpy(d + dp * size, s + sp * size, n * size);
}

// The n stored elements of a new array made the prototype of the array
// src: zeros, blanks, or (nested) its prototype item shared.
void fill_with_prototype(pocket* dst, uint64_t n, pocket* src) {
    unsigned t = pocket_type(dst);
    uint8_t* d = static_cast<uint8_t*>(pocket_data(dst));
    if (t == ET_NESTED) {
        word proto = static_cast<word*>(pocket_data(src))[0];
        for (uint64_t i = 0; i < n; i++) {
            if (is_pocket_word(proto)) add_ref(as_pocket(proto));
            reinterpret_cast<word*>(d)[i] = proto;
        }
        return;
    }
    if (t == ET_BOOLEAN) {
        memset(d, 0, (n + 7) / 8);
        return;
    }
    unsigned size = element_type_table[t].bytes;
    memset(d, 0, n * size);
    if (element_type_table[t].class_bits & ETC_CHAR) {
        for (uint64_t i = 0; i < n; i++) {
            switch (size) {
            case 1: d[i] = ' '; break;
            case 2: { uint16_t b = ' '; memcpy(d + 2 * i, &b, 2); break; }
            default: { uint32_t b = ' '; memcpy(d + 4 * i, &b, 4); break; }
            }
        }
    }
}

// ---- enclose with an axis ----
void enclose_axis_cells(const unsigned* axes_in, unsigned n) {
    unsigned axes[MAX_RANK];
    memcpy(axes, axes_in, n * sizeof(unsigned));
    pocket* p = as_pocket(Rarg.pocket);
    unsigned rank = pocket_rank(p), type = pocket_type(p);
    uint64_t shape[MAX_RANK], step[MAX_RANK + 1];
    for (unsigned k = 0; k < rank; k++) shape[k] = p->w[k];
    step[rank] = 1;
    for (unsigned k = rank; k-- > 0;) step[k] = k + 1 < rank ? step[k + 1] * shape[k + 1] : 1;
    bool enclosed[MAX_RANK] = {};
    for (unsigned i = 0; i < n; i++) enclosed[axes[i]] = true;
    unsigned outer[MAX_RANK], no = 0;
    uint64_t outer_shape[MAX_RANK] = {}, item_shape[MAX_RANK] = {};
    for (unsigned k = 0; k < rank; k++)
        if (!enclosed[k]) outer[no] = k, outer_shape[no++] = shape[k];
    for (unsigned i = 0; i < n; i++) item_shape[i] = shape[axes[i]];
    uint64_t d = shape_product_checked(n, item_shape);
    uint64_t c = shape_product_checked(no, outer_shape);

    // The enclosed axes that end the list in their natural order are copied
    // as one run; only the axes before them are walked element by element.
    unsigned tail = 0;
    while (tail < n && axes[n - 1 - tail] == rank - 1 - tail) tail++;
    unsigned head = n - tail;
    uint64_t run = 1;
    for (unsigned i = head; i < n; i++) run *= item_shape[i];
    uint64_t runs = run ? d / run : 0;

    release_register(Rslt);
    uint64_t items = c ? c : 1;
    temps_node res, item;
    temps_push(&res, pocket_alloc(ET_NESTED, no, items));
    for (unsigned k = 0; k < no; k++) as_pocket(res.pocket)->w[k] = outer_shape[k];
    memset(pocket_data(as_pocket(res.pocket)), 0, items * sizeof(word));
    uint64_t stored = d == 0 && type == ET_NESTED ? 1 : d;
    for (uint64_t o = 0; o < items; o++) {
        uint64_t base = 0;
        if (c) {
            uint64_t rest = o;
            for (unsigned j = no; j-- > 0;) {
                base += (rest % outer_shape[j]) * step[outer[j]];
                rest /= outer_shape[j];
            }
        }
        temps_push(&item, pocket_alloc(type, n, stored));
        pocket* it = as_pocket(item.pocket);
        for (unsigned i = 0; i < n; i++) it->w[i] = item_shape[i];
        pocket* src = as_pocket(Rarg.pocket);
        if (c == 0 || d == 0) {
            fill_with_prototype(it, stored, src);
        } else {
            if (type == ET_BOOLEAN) memset(pocket_data(it), 0, (d + 7) / 8);
            for (uint64_t h = 0; h < runs; h++) {
                uint64_t off = base, rest = h;
                for (unsigned i = head; i-- > 0;) {
                    off += (rest % item_shape[i]) * step[axes[i]];
                    rest /= item_shape[i];
                }
                copy_elements(it, h * run, src, off, run);
            }
        }
        if (type == ET_NESTED) nested_content_kind(&item.pocket);
        temps_pop(&item);
        static_cast<word*>(pocket_data(as_pocket(res.pocket)))[o] = item.pocket;
    }
    temps_pop(&res);
    Rslt.pocket = res.pocket;
    release_register(Rarg);
    if (n == 0 || c == 0) nested_content_kind(&Rslt.pocket);
}

int enclose_trailing_axes(unsigned k) {
    word v = Rarg.pocket;
    if (!is_array_word(v) || (pocket_rank(as_pocket(v)) == 0 && pocket_type(as_pocket(v)) != ET_NESTED)) {
        move_to_result(Rarg);
        return 1;
    }
    pocket* p = as_pocket(v);
    if (pocket_element_count(p) == 0) return 0;
    // every cell takes the narrowest type that holds the whole argument
    if (!is_shared(p)) squeeze_array(p);
    unsigned rank = pocket_rank(p), axes[MAX_RANK];
    for (unsigned i = 0; i < k; i++) axes[i] = rank - k + i;
    enclose_axis_cells(axes, k);
    return 1;
}

void enclose_axis() {
    word v = Rarg.pocket;
    unsigned rank = is_array_word(v) ? pocket_rank(as_pocket(v)) : 0;
    unsigned axes[MAX_RANK];
    unsigned n = axis_to_index_list(axes, rank);
    bool nested = is_array_word(v) && pocket_type(as_pocket(v)) == ET_NESTED;
    if (n == 0 && !nested) return move_to_result(Rarg);
    for (unsigned i = 0; i < n; i++)
        for (unsigned j = i + 1; j < n; j++)
            if (axes[i] == axes[j]) signal_error(ERR_INDEX, MSG_REPEATED_AXIS, 0, "op", 1370);
    if (!is_array_word(v)) return move_to_result(Rarg);
    bool trailing = n > 0;
    for (unsigned i = 0; i < n; i++) trailing &= axes[i] == rank - n + i;
    if (trailing && enclose_trailing_axes(n)) return;
    enclose_axis_cells(axes, n);
}

void enclose_handler() {
    if (axis_register) return enclose_axis();
    enclose_array();
}

// ---- first ----
// A simple scalar is its own first item and its own mix: it becomes the
// result as it stands, with nothing made.
static bool simple_scalar_taken() {
    word v = Rarg.pocket;
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY || pocket_rank(as_pocket(v)) != 0)
        return false;
    move_to_result(Rarg);
    return true;
}

void first_item(int mode) {
    word v = Rarg.pocket;
    if (is_assign_ref(v)) selassi_hook_begin();
    if (!is_array_word(v)) return move_to_result(Rarg);
    if (simple_scalar_taken()) return;
    pocket* p = as_pocket(v);
    release_register(Rslt);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
        // the first item, or the stored prototype of an empty array
        word first = static_cast<word*>(pocket_data(p))[0];
        if (is_pocket_word(first)) add_ref(as_pocket(first));
        Rslt.pocket = first;
        // the prototype of an empty array is handed out: its markers, at
        // any depth, become instances
        bool empty = pocket_element_count(p) == 0;
        release_register(Rarg);
        prototype_finish(empty ? prototype_holds_marker(Rslt.pocket) : 0, mode);
        return;
    }
    array_item_at(&Rslt.pocket, p, 0);
    release_register(Rarg);
}

void first_handler() {
    if (axis_register) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 409);
    first_item(PROTO_INSTANTIATE);
}

void monadic_up_arrow() {
    if (current_migration_level() <= 1) return mix_handler();
    first_handler();
}

void monadic_right_shoe() {
    if (!axis_register && simple_scalar_taken()) return;
    if (current_migration_level() <= 1) return first_handler();
    mix_handler();
}

// ---- split ----
void split_array() {
    word v = Rarg.pocket;
    if (is_assign_ref(v)) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 1771);
    if (!is_array_word(v) || pocket_rank(as_pocket(v)) == 0) {
        release_slot(&axis_register);
        return enclose_array();
    }
    unsigned k = unsigned(single_axis_index(1));
    unsigned rank = pocket_rank(as_pocket(Rarg.pocket));
    if (k == rank - 1 && enclose_trailing_axes(1)) return;
    // Cells along another axis are the rows of the transposition that moves
    // it last: cut along it directly.
    enclose_axis_cells(&k, 1);
}
