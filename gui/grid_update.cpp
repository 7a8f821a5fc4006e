// Grid updates by method: rows and columns inserted and deleted with every
// per-line property kept in step (AddRow, AddCol, DelRow, DelCol), a whole
// row or column replaced (RowChange, ColChange) and a cell's type set.
#include <cstring>

#include "grid_record.h"
#include "grid_titles.h"
#include "grid_comments.h"
#include "grid_select.h"
#include "error.h"
#include "gui_model.h"
#include "names.h"
#include "elemread.h"
#include "sysvars.h"
#include "gui_colours.h"

namespace {

// Inserting or deleting a line runs through insert_delete, which changes the values first and then
// carries cell types, flags, sizes, titles, locks, comments, cursor and selection along to the new
// shape. Most per-line arrays are rebuilt by replicate, which copies or drops one line, after
// which the new line is filled where a neighbour's value would be wrong. Replacing a line rebuilds
// the whole matrix, in a simple type where one fits and as a nested matrix otherwise.
// grid_update_method decodes messages into these calls and records undo data for the insertions,
// deletions and duplications. Since allocations may move arrays, words needed across them are
// pinned in temps_node entries or fetched again through their links.
[[noreturn]] void fail(int code, int line) { signal_error(code, 0, 0, "grid", line); }

word* items_of(pocket* p) { return static_cast<word*>(pocket_data(p)); }

// Bits are stored high end first: element 10 is in byte 1, shifted right by 7 - 2 = 5.
bool bit_at(const pocket* p, uint64_t i) {
    return (static_cast<const uint8_t*>(pocket_data(const_cast<pocket*>(p)))[i >> 3] >> (7 - (i & 7))) & 1;
}
// Writes in place, so the array must be one that the caller has just made and nobody else holds.
void bit_set(pocket* p, uint64_t i, bool on) {
    uint8_t* b = static_cast<uint8_t*>(pocket_data(p)) + (i >> 3);
    uint8_t m = uint8_t(0x80 >> (i & 7));
    *b = on ? (*b | m) : (*b & ~m);
}

// Element si of s into element di of d (same element type).
void copy_element(pocket* d, uint64_t di, pocket* s, uint64_t si) {
    unsigned t = pocket_type(s);
    // Booleans are packed eight to a byte and cannot go through the byte copy at the end.
    if (t == ET_BOOLEAN) return bit_set(d, di, bit_at(s, si));
    if (t == ET_NESTED) {
        word w = items_of(s)[si];
        // Source and destination both own the item from here on.
        if (is_pocket_word(w)) add_ref(as_pocket(w));
        items_of(d)[di] = w;
        return;
    }
    size_t b = element_type_table[t].bytes;
    memcpy(static_cast<uint8_t*>(pocket_data(d)) + di * b, static_cast<uint8_t*>(pocket_data(s)) + si * b, b);
}

// A simple character matrix as a nested one of character scalars (counted).
pocket* nested_of_chars(pocket* m) {
    temps_node src;
    temps_push(&src, add_ref(m));
    uint64_t count = pocket_element_count(m);
    uint64_t shape[2] = {pocket_shape(m)[0], pocket_rank(m) > 1 ? pocket_shape(m)[1] : 0};
    pocket* out = pocket_alloc_shaped(ET_NESTED, pocket_rank(m), shape);
    // The items are made valid before the scalars are allocated in the loop below.
    for (uint64_t i = 0; i < count; i++) items_of(out)[i] = as_word(add_ref(shared_zero()));
    temps_node hold;
    temps_push(&hold, out);
    for (uint64_t i = 0; i < count; i++) {
        // The pinned source is read again in each round, since the scalar made in the previous one
        // may have moved it.
        pocket* s = as_pocket(src.pocket);
        pocket* c = wchar32_scalar(element_char(pocket_data(s), pocket_type(s), i));
        word* cell = &items_of(as_pocket(hold.pocket))[i];
        release_word(*cell);
        *cell = as_word(c);
    }
    temps_pop(&hold);
    temps_pop(&src);
    release_slot(&src.pocket);
    return as_pocket(hold.pocket);
}

// Element i of p cleared: 0, or the empty text in a nested array.
void clear_element(pocket* p, uint64_t i) {
    unsigned t = pocket_type(p);
    if (t == ET_BOOLEAN) return bit_set(p, i, false);
    if (t == ET_NESTED) {
        items_of(p)[i] = as_word(add_ref(shared_empty_char()));
        return;
    }
    size_t b = element_type_table[t].bytes;
    memset(static_cast<uint8_t*>(pocket_data(p)) + i * b, 0, b);
}

// Line k of a matrix (rows when by_rows) or a vector duplicated (insert: the
// copy is line k, the old one moves to k + 1; k = n appends a copy of the
// last) or dropped. With no line to copy the new one is cleared. Counted.
pocket* replicate(pocket* m, bool by_rows, int64_t k, bool insert) {
    temps_node src;
    temps_push(&src, add_ref(m));
    bool matrix = pocket_rank(m) == 2;
    uint64_t rows = matrix ? pocket_shape(m)[0] : pocket_element_count(m), cols = matrix ? pocket_shape(m)[1] : 1;
    uint64_t n = by_rows || !matrix ? rows : cols;
    // A deletion needs at least one line, or this unsigned count would wrap round. The callers
    // ensure it by checking k against the number of lines first.
    uint64_t new_n = insert ? n + 1 : n - 1;
    uint64_t shape[2] = {by_rows || !matrix ? new_n : rows, by_rows || !matrix ? cols : new_n};
    unsigned type = pocket_type(m);
    // Read before the allocation and set again on the result, so a rebuilt size vector keeps its
    // element type.
    bool keep_type = m->flags & FLAG_NO_SQUEEZE;   // sizes are read as 32-bit pixels
    pocket* out = pocket_alloc_shaped(type, matrix ? 2 : 1, shape);
    if (keep_type) out->flags |= FLAG_NO_SQUEEZE;
    if (type == ET_NESTED)
        for (uint64_t i = 0; i < pocket_element_count(out); i++) items_of(out)[i] = 0;
    m = as_pocket(src.pocket);
    for (uint64_t line = 0; line < new_n; line++) {
        // the source line of each new line
        int64_t from = insert ? (int64_t(line) <= k ? int64_t(line) : int64_t(line) - 1) : (int64_t(line) < k ? int64_t(line) : int64_t(line) + 1);
        // Appending asks for line n, which does not exist, and gets the last one instead. With no
        // lines at all this gives -1, and the new line is cleared below.
        if (insert && from >= int64_t(n)) from = int64_t(n) - 1;
        if (from < 0) {
            if (by_rows || !matrix)
                for (uint64_t c = 0; c < cols; c++) clear_element(out, line * cols + c);
            else
                for (uint64_t r = 0; r < rows; r++) clear_element(out, r * new_n + line);
            continue;
        }
        if (by_rows || !matrix) {
            for (uint64_t c = 0; c < cols; c++) copy_element(out, line * cols + c, m, uint64_t(from) * cols + c);
        } else {
            // Old and new rows differ in length, so each side has its own stride. Inserting column
            // 1 into a 2 by 3 matrix fills element 1 * 4 + 2 = 6 from element 1 * 3 + 1 = 4.
            for (uint64_t r = 0; r < rows; r++) copy_element(out, r * new_n + line, m, r * cols + uint64_t(from));
        }
    }
    temps_pop(&src);
    release_slot(&src.pocket);
    return out;
}

// Every element of line k set: numbers to v, nested items to the empty text.
void fill_line(pocket* m, bool by_rows, int64_t k, double v) {
    bool matrix = pocket_rank(m) == 2;
    uint64_t rows = matrix ? pocket_shape(m)[0] : pocket_element_count(m), cols = matrix ? pocket_shape(m)[1] : 1;
    uint64_t count = by_rows || !matrix ? cols : rows;
    unsigned t = pocket_type(m);
    for (uint64_t j = 0; j < count; j++) {
        uint64_t i = by_rows || !matrix ? uint64_t(k) * cols + j : j * cols + uint64_t(k);
        switch (t) {
            case ET_BOOLEAN: bit_set(m, i, v != 0); break;
            case ET_INT8: static_cast<int8_t*>(pocket_data(m))[i] = int8_t(v); break;
            case ET_INT16: static_cast<int16_t*>(pocket_data(m))[i] = int16_t(v); break;
            case ET_INT32: static_cast<int32_t*>(pocket_data(m))[i] = int32_t(v); break;
            case ET_INT64: static_cast<int64_t*>(pocket_data(m))[i] = int64_t(v); break;
            case ET_FLOAT64: static_cast<double*>(pocket_data(m))[i] = v; break;
            case ET_NESTED: {
                word* cell = &items_of(m)[i];
                // replicate has put a counted copy of the neighbour's item here, which must be
                // released before the empty text takes its place.
                release_word(*cell);
                *cell = as_word(add_ref(shared_empty_char()));
                break;
            }
            // Element types without a case of their own are zeroed and v is ignored.
            default: {
                size_t b = element_type_table[t].bytes;
                memset(static_cast<uint8_t*>(pocket_data(m)) + i * b, 0, b);
            }
        }
    }
}

// Element k of a per-line vector of numbers (one element serves every line); 0 without one.
int64_t line_number(word v, int64_t k) {
    if (!v || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY || gui_is_text(v) || !gui_count(v)) return 0;
    uint64_t count = gui_count(v);
    return int64_t(gui_num_at(v, count == 1 ? 0 : uint64_t(k) < count ? uint64_t(k) : count - 1));
}

bool char_simple(word v) {
    unsigned t = pocket_type(as_pocket(v));
    return pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY && element_type_table[t].class_bits & ETC_CHAR;
}

// Whether an element of type t holds the whole number v.
bool holds(unsigned t, double v) {
    switch (t) {
        case ET_BOOLEAN: return v == 0 || v == 1;
        case ET_INT8: return v >= -128 && v <= 127;
        case ET_INT16: return v >= -32768 && v <= 32767;
        default: return true;
    }
}

// Whether a per-line vector of count elements is rebuilt: with more than one
// element, or with one per line when a line is put back (own_lines, else -1).
bool per_line(uint64_t count, int64_t own_lines) { return count > 1 || (own_lines >= 0 && count == uint64_t(own_lines)); }

// A per-line property of the record rebuilt for the change: matrices always,
// vectors only when they hold more than one element (one applies to all).
void rebuild_link(int n, int link, bool by_rows, int64_t k, bool insert, bool matrix_only, int fill_kind, double fill,
                  int64_t own_lines = -1) {
    // A property that is not set, or whose rank does not suit matrix_only, is left as it is.
    word v = grid_link(n, link);
    if (!v) return;
    pocket* p = as_pocket(v);
    if (matrix_only ? pocket_rank(p) != 2 : (pocket_rank(p) != 1 || !per_line(pocket_element_count(p), own_lines))) return;
    // The property's own length is tested, not the Grid's, because a stored vector may be shorter.
    // An insertion at k equal to the length appends; beyond it nothing changes.
    uint64_t lines = pocket_rank(p) == 2 ? pocket_shape(p)[by_rows ? 0 : 1] : pocket_element_count(p);
    if (!insert && uint64_t(k) >= lines) return;
    if (insert && uint64_t(k) > lines) return;
    pocket* out = replicate(p, by_rows, k, insert);
    // A fill_kind of 0 leaves the copy of the neighbour in the new line and so needs no widening.
    if (insert && fill_kind && !holds(pocket_type(out), fill)) {
        // the fill needs a wider element than the stored line types have
        temps_node narrow;
        // The narrow array is not linked in anywhere yet, so the pin is what keeps track of it
        // during the allocation.
        temps_push(&narrow, out);
        uint64_t count = pocket_element_count(out);
        uint64_t shape[2] = {pocket_shape(out)[0], pocket_rank(out) > 1 ? pocket_shape(out)[1] : 0};
        pocket* wide = pocket_alloc_shaped(ET_INT32, pocket_rank(out), shape);
        out = as_pocket(narrow.pocket);
        for (uint64_t i = 0; i < count; i++)
            static_cast<int32_t*>(pocket_data(wide))[i] = int32_t(element_double(pocket_data(out), pocket_type(out), i, 0));
        temps_pop(&narrow);
        release_slot(&narrow.pocket);
        out = wide;
    }
    // Comes after the widening, when the fill is known to fit.
    if (insert && fill_kind) fill_line(out, by_rows, k, fill);
    // The link takes over the new array, and the property switches to the new line count in one
    // step.
    grid_link_set(n, link, out);
}

// The lock lists across an insertion or deletion of line k.
void locks_insert_delete(int n, bool columns, int64_t k, bool insert) {
    pocket* list = grid_lock_list(n, columns);   // indices and positions plus ⎕IO
    temps_node hold;
    temps_push(&hold, list);
    int io = current_io();
    uint64_t m = pocket_shape(list)[1];
    // The list has two rows of m numbers: the line indices come first and the positions start at
    // d[m].
    int32_t* d = static_cast<int32_t*>(pocket_data(list));
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    int64_t count = columns ? cols : rows;
    int32_t pairs[GRID_MAX_LOCKS][2];
    int have = 0;
    for (uint64_t j = 0; j < m && have < GRID_MAX_LOCKS; j++) {
        int64_t index = d[j] - io, position = d[m + j] - io;
        // The lock on a deleted line goes with it.
        if (index == k && !insert) continue;
        if (index > k || (index == k && insert)) index += insert ? 1 : -1;
        // A position that falls off the end after a deletion moves back by one: with 4 columns
        // left, position 4 becomes 3. Other positions stay.
        if (!insert && position >= count) position--;
        pairs[have][0] = int32_t(index), pairs[have][1] = int32_t(position);
        have++;
    }
    temps_pop(&hold);
    release_slot(&hold.pocket);
    // The pairs are a local copy counted from 0, so the list could be released before this call.
    grid_locks_replace(n, columns, pairs, have);
}

// With origin set, an item that is present is returned counted from 0. One that is not acceptable
// as an integer raises a domain error.
int64_t message_int(word message, uint64_t k, int64_t otherwise, bool origin) {
    if (!is_pocket_word(message) || k >= pocket_element_count(as_pocket(message))) return otherwise;
    word v = gui_items(message)[k];
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    if (!ok) fail(ERR_DOMAIN, __LINE__);
    return origin ? x - current_io() : x;
}

// Leaves out ET_CMPX, ET_DECF_DPD and ET_RATS, so simple_target answers 0 for them and their
// elements are not converted to a plain number type.
bool plain_numeric(pocket* p) {
    unsigned t = pocket_type(p);
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && (element_type_table[t].class_bits & ETC_NUMERIC) && t != ET_CMPX &&
           t != ET_DECF_DPD && t != ET_RATS;
}

// The simple type that holds both arrays' elements, 0 when they need a nested matrix.
unsigned simple_target(pocket* a, pocket* b) {
    if (plain_numeric(a) && plain_numeric(b)) {
        unsigned x = pocket_type(a), y = pocket_type(b);
        // A 64-bit integer on either side also gives ET_FLOAT64. What remains, Booleans included,
        // becomes ET_INT32, so two Boolean arrays widen as well.
        if (x == ET_FLOAT64 || y == ET_FLOAT64 || x == ET_INT64 || y == ET_INT64) return ET_FLOAT64;
        return ET_INT32;
    }
    bool ca = pocket_kind_of(a) == KIND_SIMPLE_ARRAY && (element_type_table[pocket_type(a)].class_bits & ETC_CHAR);
    bool cb = pocket_kind_of(b) == KIND_SIMPLE_ARRAY && (element_type_table[pocket_type(b)].class_bits & ETC_CHAR);
    // Characters of equal width keep their type, while mixed widths go to ET_WCHAR32, which can
    // hold both.
    if (ca && cb) return pocket_type(a) == pocket_type(b) ? pocket_type(a) : ET_WCHAR32;
    return 0;
}

// Element si of s into element di of d, converted to d's type.
void put_converted(pocket* d, uint64_t di, pocket* s, uint64_t si) {
    unsigned t = pocket_type(d), st = pocket_type(s);
    if (t == st) return copy_element(d, di, s, si);
    switch (t) {
        case ET_FLOAT64: static_cast<double*>(pocket_data(d))[di] = element_double(pocket_data(s), st, si, 0); break;
        case ET_INT64: static_cast<int64_t*>(pocket_data(d))[di] = int64_t(element_double(pocket_data(s), st, si, 0)); break;
        case ET_INT32: static_cast<int32_t*>(pocket_data(d))[di] = int32_t(element_double(pocket_data(s), st, si, 0)); break;
        case ET_WCHAR32: static_cast<uint32_t*>(pocket_data(d))[di] = element_char(pocket_data(s), st, si); break;
        default: break;
    }
}

// Nested items that are all numbers of the simple matrix's kind (a float
// matrix takes any, an integer one whole numbers), as a simple vector of its
// type (counted); nullptr otherwise.
pocket* simple_items(pocket* v, pocket* m) {
    if (pocket_kind_of(v) != KIND_NESTED_ARRAY || pocket_kind_of(m) != KIND_SIMPLE_ARRAY) return nullptr;
    unsigned t = pocket_type(m);
    if (t != ET_FLOAT64 && t != ET_INT32 && t != ET_INT64) return nullptr;
    uint64_t count = pocket_element_count(v);
    // The whole vector is checked before anything is allocated, so a refusal leaves nothing to
    // release.
    for (uint64_t i = 0; i < count; i++) {
        word w = items_of(v)[i];
        if (!is_pocket_word(w)) return nullptr;
        pocket* p = as_pocket(w);
        unsigned pt = pocket_type(p);
        if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_element_count(p) != 1 || pocket_rank(p) != 0) return nullptr;
        if (!(element_type_table[pt].class_bits & ETC_NUMERIC) || pt == ET_CMPX || pt == ET_DECF_DPD || pt == ET_RATS)
            return nullptr;
        double x = element_double(pocket_data(p), pt, 0, 0);
        // For an ET_INT32 matrix 7 passes and 2.5 does not. The range is tested before the cast,
        // because converting a double outside the target's range is undefined in C++.
        if (t == ET_INT32 && !(x >= -2147483648.0 && x <= 2147483647.0 && x == double(int32_t(x)))) return nullptr;
        // The upper bound is exclusive: 9223372036854775807 has no exact double, and the nearest
        // one is already one too large.
        if (t == ET_INT64 && !(x >= -9223372036854775808.0 && x < 9223372036854775808.0 && x == double(int64_t(x))))
            return nullptr;
    }
    temps_node hv;
    temps_push(&hv, add_ref(v));
    // The loop below writes elements of type t, so the new vector must keep that type even if its
    // numbers would fit a smaller one.
    pocket* out = pocket_alloc_unsqueezable(t, 1, count);
    // Taken from the pin, as the allocation may have moved v.
    v = as_pocket(hv.pocket);
    for (uint64_t i = 0; i < count; i++) {
        pocket* p = as_pocket(items_of(v)[i]);
        double x = element_double(pocket_data(p), pocket_type(p), 0, 0);
        if (t == ET_FLOAT64) static_cast<double*>(pocket_data(out))[i] = x;
        else if (t == ET_INT32) static_cast<int32_t*>(pocket_data(out))[i] = int32_t(x);
        else static_cast<int64_t*>(pocket_data(out))[i] = int64_t(x);
    }
    temps_pop(&hv);
    release_slot(&hv.pocket);
    return out;
}

word message_item(word message, uint64_t k) {
    if (!is_pocket_word(message) || k >= pocket_element_count(as_pocket(message))) return 0;
    return gui_items(message)[k];
}

// Accepts a single simple number and keeps its fraction, since a size may be given in units that
// are converted to pixels later. Text, nested items and longer arrays raise a domain error.
double message_number(word message, uint64_t k, double otherwise) {
    word v = message_item(message, k);
    if (!v) return otherwise;
    if (pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY || gui_is_text(v) || gui_count(v) != 1) fail(ERR_DOMAIN, __LINE__);
    return gui_num_at(v, 0);
}

// The layout is worked out again before the window is invalidated, so the next paint uses the new
// shape. Without a window there is nothing to do.
void repaint(int n) {
    if (HWND w = HWND(gui_window_handle(n))) {
        grid_layout(n, w);
        InvalidateRect(w, nullptr, 1);
    }
}

}  // namespace

namespace {

int insert_delete(int n, int64_t position, bool by_rows, bool insert, const temps_node* title, const grid_line_extras& extras,
                  const temps_node* colour);

}  // namespace

// Pins the title and colour for the whole operation and passes the nodes on, because insert_delete
// allocates many times and plain words could go stale. Returns 1 when a line was inserted or
// deleted and 0 otherwise.
int grid_insert_delete(int n, int64_t position, bool by_rows, bool insert, word title, const grid_line_extras* extras) {
    grid_line_extras plain;
    // Without extras the new line gets the default line type and resize flag.
    const grid_line_extras& x = extras ? *extras : plain;
    temps_node held, colour;
    temps_push(&held, title ? add_ref(as_pocket(title)) : nullptr);
    temps_push(&colour, is_pocket_word(x.colour) ? add_ref(as_pocket(x.colour)) : nullptr);
    int r = insert_delete(n, position, by_rows, insert, &held, x, &colour);
    temps_pop(&colour);
    release_slot(&colour.pocket);
    temps_pop(&held);
    release_slot(&held.pocket);
    return r;
}

namespace {

// A title colour list (a nested vector, one colour per line) across the
// change; the new line takes the given colour, else its neighbour's.
void rebuild_title_colours(int n, int link, int64_t k, bool insert, const temps_node* colour, int64_t own_lines) {
    word v = grid_link(n, link);
    if (!v || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY || pocket_rank(as_pocket(v)) != 1) return;
    uint64_t lines = pocket_element_count(as_pocket(v));
    if (!per_line(lines, own_lines) || (insert ? uint64_t(k) > lines : uint64_t(k) >= lines)) return;
    pocket* out = replicate(as_pocket(v), true, k, insert);
    // replicate has already put a counted copy of the neighbour's colour in this slot; it is
    // released before the given colour replaces it.
    if (insert && colour->pocket) {
        word* cell = &items_of(out)[k];
        release_word(*cell);
        *cell = as_word(add_ref(as_pocket(colour->pocket)));
    }
    grid_link_set(n, link, out);
}

// ResizeRows or ResizeCols, one flag per line, across the change.
void rebuild_resize_flags(int n, int slot, int64_t k, bool insert, int64_t flag, int64_t own_lines) {
    word v = grid_extra(n, slot);
    if (!v || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY || gui_is_text(v) || pocket_rank(as_pocket(v)) != 1) return;
    uint64_t lines = pocket_element_count(as_pocket(v));
    if (!per_line(lines, own_lines) || (insert ? uint64_t(k) > lines : uint64_t(k) >= lines)) return;
    pocket* out = replicate(as_pocket(v), true, k, insert);
    if (insert) fill_line(out, true, k, double(flag));
    grid_extra_set(n, slot, out);
}

int insert_delete(int n, int64_t position, bool by_rows, bool insert, const temps_node* held, const grid_line_extras& extras,
                  const temps_node* colour) {
    // Dropped first because the cache describes cells whose indices are about to shift.
    grid_align_cache_drop(n);
    if (!grid_link(n, GL_VALUES)) {
        if (!insert) return 0;
        // An empty matrix with one line in the other direction: adding a row to 0 by 1, or a
        // column to 1 by 0, then gives a Grid of one cell.
        uint64_t shape[2] = {by_rows ? 0u : 1u, by_rows ? 1u : 0u};
        grid_link_set(n, GL_VALUES, pocket_alloc_shaped(ET_INT32, 2, shape));
    }
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    // This is the count before the change; the bounds, the CellSet test and the restore logic
    // below rely on the old value.
    int64_t count = by_rows ? rows : cols;
    if (!insert && count == 0) return 0;
    // With four lines, position 9 becomes 4 for an insertion, which appends, and 3 for a deletion,
    // which takes the last line. Negative positions become 0.
    int64_t k = position < 0 ? 0 : position > (insert ? count : count - 1) ? (insert ? count : count - 1) : position;
    if (insert && count == 0) {
        // nothing to duplicate: the first line is made of fill
        int64_t r = by_rows ? 1 : rows, c = by_rows ? cols : 1;
        word v = grid_link(n, GL_VALUES);
        // Character and nested Grids start as nested so that the new cells can hold the empty
        // text; numeric ones keep their type and start at 0.
        unsigned t = char_simple(v) || pocket_type(as_pocket(v)) == ET_NESTED ? ET_NESTED : pocket_type(as_pocket(v));
        pocket* m = pocket_alloc_matrix(t, uint64_t(r), uint64_t(c));
        if (t == ET_NESTED)
            for (uint64_t i = 0; i < pocket_element_count(m); i++) items_of(m)[i] = as_word(add_ref(shared_empty_char()));
        else
            memset(pocket_data(m), 0,
                   size_t(t == ET_BOOLEAN ? (pocket_element_count(m) + 7) / 8 : pocket_element_count(m) * element_type_table[t].bytes));
        grid_link_set(n, GL_VALUES, m);
    } else {
        word v = grid_link(n, GL_VALUES);
        // Converted before the line is added, as the fill for a new text cell is the empty text
        // and needs a nested matrix.
        if (insert && char_simple(v)) grid_link_set(n, GL_VALUES, nested_of_chars(as_pocket(v)));
        rebuild_link(n, GL_VALUES, by_rows, k, insert, true, 1, 0);
    }
    // With no fill, the new line keeps the cell types of the line it was copied from.
    rebuild_link(n, GL_CELL_TYPES, by_rows, k, insert, true, 0, 0);
    if (word s = grid_extra(n, GX_CELL_SET); s && pocket_rank(as_pocket(s)) == 2) {
        uint64_t lines = pocket_shape(as_pocket(s))[by_rows ? 0 : 1];
        // Flags that do not match the old shape are left untouched, since their indices could not
        // be matched to cells.
        if (lines == uint64_t(count) && (insert ? k <= count : k < count)) {
            pocket* out = replicate(as_pocket(s), by_rows, k, insert);
            // Cells of a new line count as set. When a deleted line is put back, grid_undo clears
            // the flags that were off.
            if (insert) fill_line(out, by_rows, k, 1);
            grid_extra_set(n, GX_CELL_SET, out);
        }
    }
    // Passed on when a line is put back, so that per_line can tell a vector with one element per
    // line from one that serves the whole Grid.
    int64_t own = extras.restore && insert ? count : -1;
    // The new line starts with its neighbour's size; callers that have a size of their own set it
    // after this function returns.
    rebuild_link(n, by_rows ? GL_CELL_HEIGHTS : GL_CELL_WIDTHS, by_rows, k, insert, false, 0, 0, own);
    rebuild_link(n, by_rows ? GL_ROW_LINE_TYPES : GL_COL_LINE_TYPES, by_rows, k, insert, false, 1, double(extras.line_type), own);
    rebuild_title_colours(n, by_rows ? GL_ROW_TITLE_FCOL : GL_COL_TITLE_FCOL, k, insert, colour, own);
    rebuild_resize_flags(n, by_rows ? GX_RESIZE_ROWS : GX_RESIZE_COLS, k, insert, extras.resize, own);
    // titles: the new title (or an empty text) at its place; grouped titles
    // are counted by title, the line's own being the leaf at its position
    int tl = by_rows ? GL_ROW_TITLES : GL_COL_TITLES;
    // Titles may be grouped, so the title index tk can differ from the line index k, and titles
    // and their depths are changed at tk, not k.
    int64_t tk = grid_title_line_index(n, !by_rows, k);
    if (word t = grid_link(n, tl); t && pocket_kind_of(as_pocket(t)) == KIND_NESTED_ARRAY && pocket_rank(as_pocket(t)) == 1 &&
                                   (insert ? uint64_t(tk) <= pocket_element_count(as_pocket(t))
                                           : uint64_t(tk) < pocket_element_count(as_pocket(t)))) {
        uint64_t m = pocket_element_count(as_pocket(t));
        if (insert && m == 0) {
            pocket* one = pocket_alloc(ET_NESTED, 1, 1);
            items_of(one)[0] = as_word(add_ref(held->pocket ? as_pocket(held->pocket) : shared_empty_char()));
            grid_link_set(n, tl, one);
        } else {
            pocket* out = replicate(as_pocket(t), true, tk, insert);
            if (insert) {
                word* cell = &items_of(out)[tk];
                // The slot holds a counted copy of the neighbouring title, which is released
                // before the line's own title goes in.
                release_word(*cell);
                *cell = as_word(add_ref(held->pocket ? as_pocket(held->pocket) : shared_empty_char()));
            }
            grid_link_set(n, tl, out);
        }
    }
    // The depth of each title has to stay in step with the title list, hence the same index tk.
    grid_title_depth_insert_delete(n, !by_rows, tk, insert);
    locks_insert_delete(n, !by_rows, k, insert);
    comments_shift(n, insert, by_rows, k);
    grid_drop_order_maps(n);
    // the current cell keeps its indices, clamped to the new shape
    grid_shape(n, &rows, &cols);
    for (int slot : {GS_CURRENT_ROW, GS_TOP_ROW}) {
        int64_t v = grid_state_get(n, slot);
        // With five rows cut to four, a current row of 4 becomes 3. An empty Grid gives 0.
        if (v >= rows) grid_state_set(n, slot, rows ? rows - 1 : 0);
    }
    for (int slot : {GS_CURRENT_COLUMN, GS_LEFT_COLUMN}) {
        int64_t v = grid_state_get(n, slot);
        if (v >= cols) grid_state_set(n, slot, cols ? cols - 1 : 0);
    }
    // a deleted line takes its part of the selection with it
    if (!insert) grid_clamp_selection(n);
    // Comes last, so the layout sees the titles, locks and scroll position as they finally are.
    repaint(n);
    return 1;
}

}  // namespace

// Returns 0 when the Grid has no values; a bad index, a value that is not an array and a wrong
// length raise errors before anything is changed.
int grid_replace_line(int n, int64_t line, bool by_rows, word values) {
    word v = grid_link(n, GL_VALUES);
    if (!v) return 0;
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    if (line < 0 || line >= (by_rows ? rows : cols)) fail(ERR_INDEX, __LINE__);
    uint64_t want = uint64_t(by_rows ? cols : rows);
    if (!is_pocket_word(values)) fail(ERR_DOMAIN, __LINE__);
    uint64_t given = pocket_element_count(as_pocket(values));
    // One element is spread over the whole line; otherwise there must be one for each cell across
    // it.
    if (given != 1 && given != want) fail(ERR_LENGTH, __LINE__);
    // the new values go in as a nested matrix unless both are of one simple type
    temps_node nv;
    temps_push(&nv, add_ref(as_pocket(values)));
    if (pocket* flat = simple_items(as_pocket(nv.pocket), as_pocket(grid_link(n, GL_VALUES)))) {
        // The pinned node is reused: the nested line is released and the flat vector takes its
        // place under the same pin.
        release_slot(&nv.pocket);
        nv.pocket = as_word(flat);
    }
    pocket* m = as_pocket(grid_link(n, GL_VALUES));
    // The type has to serve the old matrix and the new line together: a line of floats put into an
    // ET_INT32 matrix turns the whole matrix into ET_FLOAT64.
    unsigned target = simple_target(m, as_pocket(nv.pocket));
    pocket* out;
    if (target) {
        out = pocket_alloc_matrix(target, uint64_t(rows), uint64_t(cols));
        m = as_pocket(grid_link(n, GL_VALUES));
        // The old matrix is copied in full and the line then written over it. That is fine without
        // a release because the target is a simple type here.
        for (uint64_t i = 0; i < pocket_element_count(m); i++) put_converted(out, i, m, i);
        for (uint64_t j = 0; j < want; j++) {
            uint64_t i = by_rows ? uint64_t(line) * uint64_t(cols) + j : j * uint64_t(cols) + uint64_t(line);
            put_converted(out, i, as_pocket(nv.pocket), given == 1 ? 0 : j);
        }
    } else {
        // through a nested matrix: every cell an item
        temps_node whole;
        // Pinned while it is filled, as making the cell items allocates.
        temps_push(&whole, pocket_alloc_matrix(ET_NESTED, uint64_t(rows), uint64_t(cols)));
        uint64_t count = uint64_t(rows) * uint64_t(cols);
        // The shared zero stands in each slot until its cell is built, so the matrix is valid
        // throughout.
        for (uint64_t i = 0; i < count; i++) items_of(as_pocket(whole.pocket))[i] = as_word(add_ref(shared_zero()));
        // Returns a counted item, so it can be put straight into a slot. Floats are picked out
        // before the integer conversion, which would cut off their fractions.
        auto item_of = [](pocket* src, uint64_t i) -> pocket* {
            if (pocket_kind_of(src) == KIND_NESTED_ARRAY) {
                word w = items_of(src)[i];
                return is_pocket_word(w) ? add_ref(as_pocket(w)) : add_ref(shared_zero());
            }
            unsigned t = pocket_type(src);
            if (element_type_table[t].class_bits & ETC_CHAR) return wchar32_scalar(element_char(pocket_data(src), t, i));
            if (t == ET_FLOAT64) return float_scalar(static_cast<double*>(pocket_data(src))[i]);
            return int_scalar_from_i64(int64_t(element_double(pocket_data(src), t, i, 0)));
        };
        for (uint64_t i = 0; i < count; i++) {
            // The source is read through the link in each round, and the slot's address is taken
            // after the item was made, because either array may have moved.
            pocket* it = item_of(as_pocket(grid_link(n, GL_VALUES)), i);
            word* cell = &items_of(as_pocket(whole.pocket))[i];
            release_word(*cell);
            *cell = as_word(it);
        }
        for (uint64_t j = 0; j < want; j++) {
            uint64_t i = by_rows ? uint64_t(line) * uint64_t(cols) + j : j * uint64_t(cols) + uint64_t(line);
            pocket* it = item_of(as_pocket(nv.pocket), given == 1 ? 0 : j);
            word* cell = &items_of(as_pocket(whole.pocket))[i];
            // The slot already owns the old cell's item from the loop above, so that one is
            // released here.
            release_word(*cell);
            *cell = as_word(it);
        }
        temps_pop(&whole);
        out = as_pocket(whole.pocket);
    }
    temps_pop(&nv);
    release_slot(&nv.pocket);
    grid_link_set(n, GL_VALUES, out);
    grid_align_cache_drop(n);
    repaint(n);
    return 1;
}

// A cell outside the Grid gives 0 and changes nothing. Recording for Undo is not done here.
int grid_set_cell_type(int n, int64_t col, int64_t row, int64_t type) {
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    if (col < 0 || row < 0 || col >= cols || row >= rows) return 0;
    word t = grid_link(n, GL_CELL_TYPES);
    pocket* m;
    // Types that do not match the present shape are not carried over: a matrix of zeros is started
    // and just this cell gets its type.
    if (!t || pocket_rank(as_pocket(t)) != 2 || int64_t(pocket_shape(as_pocket(t))[0]) != rows ||
        int64_t(pocket_shape(as_pocket(t))[1]) != cols) {
        m = pocket_alloc_matrix(ET_INT32, uint64_t(rows), uint64_t(cols));
        memset(pocket_data(m), 0, size_t(rows * cols) * sizeof(int32_t));
    } else {
        pocket* old = as_pocket(t);
        m = pocket_alloc_matrix(ET_INT32, uint64_t(rows), uint64_t(cols));
        // Fetched again through the link, since allocating the new matrix may have moved the old
        // one.
        old = as_pocket(grid_link(n, GL_CELL_TYPES));
        for (uint64_t i = 0; i < uint64_t(rows * cols); i++)
            static_cast<int32_t*>(pocket_data(m))[i] = int32_t(element_double(pocket_data(old), pocket_type(old), i, 0));
    }
    static_cast<int32_t*>(pocket_data(m))[row * cols + col] = int32_t(type);
    grid_link_set(n, GL_CELL_TYPES, m);
    grid_align_cache_drop(n);
    repaint(n);
    return 1;
}

// The line from must exist, while to is cut back to the count, so a larger value appends. Returns
// 0 without a change when from is outside the Grid or to is negative.
int grid_duplicate_line(int n, int64_t from, int64_t to, bool by_rows) {
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    int64_t count = by_rows ? rows : cols;
    if (from < 0 || from >= count || to < 0) return 0;
    if (to > count) to = count;
    word titles = grid_link(n, by_rows ? GL_ROW_TITLES : GL_COL_TITLES);
    word title = titles && pocket_kind_of(as_pocket(titles)) == KIND_NESTED_ARRAY &&
                         uint64_t(from) < pocket_element_count(as_pocket(titles))
                     ? gui_items(titles)[from]
                     : 0;
    temps_node ht;
    temps_push(&ht, is_pocket_word(title) ? add_ref(as_pocket(title)) : nullptr);
    // Stays at -1, meaning no size to copy, unless the sizes are a list with more than one
    // element; a single size already covers the new line.
    int32_t size = -1;
    if (word sz = grid_link(n, by_rows ? GL_CELL_HEIGHTS : GL_CELL_WIDTHS);
        sz && pocket_type(as_pocket(sz)) == ET_INT32 && pocket_element_count(as_pocket(sz)) > 1 &&
        uint64_t(from) < pocket_element_count(as_pocket(sz)))
        size = static_cast<int32_t*>(pocket_data(as_pocket(sz)))[from];
    // the source line's resize flag, line type and title colour come along
    grid_line_extras extras;
    extras.resize = line_number(grid_extra(n, by_rows ? GX_RESIZE_ROWS : GX_RESIZE_COLS), from);
    extras.line_type = line_number(grid_link(n, by_rows ? GL_ROW_LINE_TYPES : GL_COL_LINE_TYPES), from);
    word colours = grid_link(n, by_rows ? GL_ROW_TITLE_FCOL : GL_COL_TITLE_FCOL);
    if (colours && pocket_kind_of(as_pocket(colours)) == KIND_NESTED_ARRAY && pocket_rank(as_pocket(colours)) == 1 &&
        uint64_t(from) < pocket_element_count(as_pocket(colours)))
        extras.colour = gui_items(colours)[from];
    temps_node hc;
    // Pinned because reading the line's values below allocates and may move the colour.
    temps_push(&hc, is_pocket_word(extras.colour) ? add_ref(as_pocket(extras.colour)) : nullptr);
    temps_node data;
    // The values are copied before the insertion, while from is still the right index.
    temps_push(&data, grid_line_values(n, from, by_rows));
    extras.colour = hc.pocket;   // read after the allocation, which may have moved it
    // Duplicating 2 to 1 pushes the source to 3, while duplicating 1 to 3 leaves it at 1.
    int64_t source = from >= to ? from + 1 : from;   // where the source line is after the insertion
    int r = grid_insert_delete(n, to, by_rows, true, ht.pocket, &extras);
    if (r) {
        // The insertion gave the new line blank cells, so the copied values are written over them.
        grid_replace_line(n, to, by_rows, data.pocket);
        // the source line's cell types and size come along
        if (word t = grid_link(n, GL_CELL_TYPES); t && pocket_rank(as_pocket(t)) == 2) {
            // The shape is read again because the insertion has added a line, and the indices
            // below depend on the new number of columns.
            grid_shape(n, &rows, &cols);
            int64_t across = by_rows ? cols : rows;
            for (int64_t j = 0; j < across; j++) {
                uint64_t si = uint64_t(by_rows ? source * cols + j : j * cols + source);
                // Fetched in each round, as grid_set_cell_type replaces the whole matrix every
                // time it is called.
                pocket* types = as_pocket(grid_link(n, GL_CELL_TYPES));
                int64_t type = int64_t(element_double(pocket_data(types), pocket_type(types), si, 0));
                // Needed because the insertion copied the types of the line next to the new one,
                // which need not be the source line.
                grid_set_cell_type(n, by_rows ? j : to, by_rows ? to : j, type);
            }
        }
        if (size >= 0) grid_set_line_size(n, to, !by_rows, size, false);
        // Recorded as a plain insertion of kind 152 or 153, so Undo deletes the copy. Its values
        // and title are not saved, as the source line still has them.
        grid_undo_record_line(n, by_rows ? 152 : 153, to, 0, 0);
    }
    temps_pop(&data);
    release_slot(&data.pocket);
    temps_pop(&hc);
    release_slot(&hc.pocket);
    temps_pop(&ht);
    release_slot(&ht.pocket);
    return r;
}

// The flag is raised first and taken back for an event without a case. The results are counted
// scalars holding 1 or 0.
pocket* grid_update_method(int n, int event, word message, int* handled) {
    *handled = 1;
    switch (event) {
        case 152: case 153: {
            // every item is read before the first allocation can move the message
            int64_t position = message_int(message, 2, -1, message_item(message, 2) != 0);
            word title = message_item(message, 3);
            // a title that is not text is none: the Grid's own AutoExpand gives 0
            if (title && !gui_is_text(title)) title = 0;
            // Remembered separately, since a size that was left out and an explicit -1 both read
            // as -1 below.
            bool sized = message_item(message, 4) != 0;
            double size = message_number(message, 4, -1);
            // Sizes of -2 and -3 are requests to fit the line, not lengths, and so are not
            // converted to pixels.
            int32_t pixels = size >= -1 ? grid_message_size_to_pixels(n, size, event == 153) : -1;
            bool record = message_int(message, 5, 1, false) != 0;
            grid_line_extras extras;
            extras.resize = message_int(message, 6, 0, false);
            extras.colour = message_item(message, 7);
            extras.line_type = message_int(message, 8, 0, false);
            // a line type and a flag are stored in the Grid's small integer vectors
            if (extras.line_type < INT32_MIN || extras.line_type > INT32_MAX) fail(ERR_DOMAIN, __LINE__);
            // Reduced to 0 or 1, which fits a Boolean flag vector.
            extras.resize = extras.resize != 0;
            // Checked before the insertion, so that a colour refused here leaves the Grid as it
            // was.
            if (extras.colour) grid_check_colour(extras.colour);
            bool by_rows = event == 152;
            int64_t rows, cols;
            grid_shape(n, &rows, &cols);
            int64_t count = by_rows ? rows : cols;
            // Repeats the clamp inside insert_delete, so that the undo record and the size go to
            // the line really inserted: position 9 in a Grid of four rows gives 4.
            int64_t k = position < 0 ? 0 : position > count ? count : position;
            int r = grid_insert_delete(n, position, by_rows, true, title, &extras);
            // One record covers the whole call: the size is set below without recording, and
            // undoing the insertion removes it together with the line.
            if (r && record) grid_undo_record_line(n, event, k, 0, 0);
            // without a size of its own the new line takes one size that serves every line
            if (!sized) {
                word sizes = grid_link(n, by_rows ? GL_CELL_HEIGHTS : GL_CELL_WIDTHS);
                if (sizes && pocket_element_count(as_pocket(sizes)) == 1) return int_scalar_from_i64(r);
            }
            // the new line's size (¯1, the default, when none is given): fitted (with its title for ¯3) or set
            if (r && (size == -2 || size == -3))
                grid_set_line_size(n, k, !by_rows, grid_fit_line(n, k, !by_rows, size == -3), false);
            else if (r && size >= -1)
                grid_set_line_size(n, k, !by_rows, pixels, false);
            return int_scalar_from_i64(r);
        }
        case 154: case 155: {
            int64_t position = message_int(message, 2, -1, message_item(message, 2) != 0);
            // the item after the position is the undo flag, as for AddRow
            bool record = message_int(message, 3, 1, false) != 0;
            int r = 0;
            bool by_rows = event == 154;
            int64_t rows, cols;
            grid_shape(n, &rows, &cols);
            int64_t lines = by_rows ? rows : cols;
            // An empty Grid, or one without values, gives 0 and leaves no undo record.
            if (lines && grid_link(n, GL_VALUES)) {
                // The same clamp as in insert_delete, so that what is saved below belongs to the
                // line that gets deleted.
                int64_t k = position < 0 ? 0 : position >= lines ? lines - 1 : position;
                // what the line held, for Undo
                temps_node data;
                // The line's values, title, colour and flags are collected and pinned before the
                // deletion, which removes them from the Grid.
                temps_push(&data, grid_line_values(n, k, by_rows));
                word titles = grid_link(n, by_rows ? GL_ROW_TITLES : GL_COL_TITLES);
                word title = titles && pocket_kind_of(as_pocket(titles)) == KIND_NESTED_ARRAY &&
                                     uint64_t(k) < pocket_element_count(as_pocket(titles))
                                 ? gui_items(titles)[k]
                                 : 0;
                temps_node ht, hc, hs;
                temps_push(&ht, title ? add_ref(as_pocket(title)) : nullptr);
                word colours = grid_link(n, by_rows ? GL_ROW_TITLE_FCOL : GL_COL_TITLE_FCOL);
                word colour = colours && pocket_kind_of(as_pocket(colours)) == KIND_NESTED_ARRAY &&
                                      pocket_rank(as_pocket(colours)) == 1 &&
                                      uint64_t(k) < pocket_element_count(as_pocket(colours))
                                  ? gui_items(colours)[k]
                                  : 0;
                temps_push(&hc, is_pocket_word(colour) ? add_ref(as_pocket(colour)) : nullptr);
                temps_push(&hs, grid_line_cell_set(n, k, by_rows));
                grid_deleted_line line;
                // A size is saved when the line has one of its own. Passing the line count lets a
                // single element count as such in a Grid of one line, which is what the replay
                // needs to grow the list again.
                if (word sz = grid_link(n, by_rows ? GL_CELL_HEIGHTS : GL_CELL_WIDTHS);
                    sz && pocket_type(as_pocket(sz)) == ET_INT32 && pocket_rank(as_pocket(sz)) == 1 &&
                    per_line(pocket_element_count(as_pocket(sz)), lines) && uint64_t(k) < pocket_element_count(as_pocket(sz)))
                    line.size = static_cast<int32_t*>(pocket_data(as_pocket(sz)))[k];
                line.line_type = line_number(grid_link(n, by_rows ? GL_ROW_LINE_TYPES : GL_COL_LINE_TYPES), k);
                line.resize = line_number(grid_extra(n, by_rows ? GX_RESIZE_ROWS : GX_RESIZE_COLS), k);
                r = grid_insert_delete(n, position, by_rows, false, 0);
                // the held words are read after the deletion, which may have moved them
                line.values = data.pocket, line.title = ht.pocket, line.colour = hc.pocket, line.cell_set = hs.pocket;
                // Recorded after the deletion and only if it took place, with k in place of the
                // raw position. The record takes references of its own, so the pins below can be
                // released.
                if (r && record) grid_undo_record_deleted_line(n, event, k, line);
                temps_pop(&hs);
                release_slot(&hs.pocket);
                temps_pop(&hc);
                release_slot(&hc.pocket);
                temps_pop(&ht);
                release_slot(&ht.pocket);
                temps_pop(&data);
                release_slot(&data.pocket);
            }
            return int_scalar_from_i64(r);
        }
        case 177: case 178: {
            // Event 177 duplicates a row and 178 a column; grid_duplicate_line makes its own undo
            // record.
            int64_t from = message_int(message, 2, current_io(), true), to = message_int(message, 3, current_io(), true);
            return int_scalar_from_i64(grid_duplicate_line(n, from, to, event == 177));
        }
        case 156: {
            int64_t type = message_int(message, 4, 0, false);
            if (type < INT32_MIN || type > INT32_MAX) fail(ERR_DOMAIN, __LINE__);   // CellTypes holds 32-bit types
            // The message gives the row in item 2 and the column in item 3, while
            // grid_set_cell_type takes the column first.
            return int_scalar_from_i64(grid_set_cell_type(n, message_int(message, 3, current_io(), true),
                                                          message_int(message, 2, current_io(), true), type));
        }
        case 158: case 159: {
            word values = message_item(message, 3);
            // The new values are required: a message without them raises a length error before the
            // Grid is touched.
            if (!values) fail(ERR_LENGTH, __LINE__);
            return int_scalar_from_i64(
                grid_replace_line(n, message_int(message, 2, current_io(), true), event == 158, values));
        }
        default: *handled = 0; return nullptr;
    }
}
