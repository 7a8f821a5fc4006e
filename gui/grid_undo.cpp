// One cell changed (CellChange) with its CellChanged event, and the undo list
// of at most eight records that Undo replays newest first.
#include <cstring>

#include "grid_record.h"
#include "grid_select.h"
#include "elemread.h"
#include "error.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "names.h"
#include "sysvars.h"

namespace {

// Edits go through grid_set_cell_value, which saves the old value and CellSet flag with push,
// stores the new value and posts the event; the grid_undo_record_ functions save line, block and
// size changes through the same push. Records form a linked list hanging from the Grid's state,
// and undo_head and undo_head_set read and replace its head. grid_undo takes the head off,
// reverses it by kind with recording switched off, then puts back the current cell and scroll
// position stored in it. An allocation may move arrays, so values are pinned in temps_node entries
// and links are read again afterwards.
constexpr int UNDO_LIMIT = 8;   // records kept per Grid
// Record items: the next older record, the old value, the line data, then the
// numbers; a deleted line's title colour and CellSet flags after them.
enum : int { UR_NEXT, UR_VALUE1, UR_VALUE2, UR_NUMBERS, UR_VALUE3, UR_VALUE4, UR_ITEMS };
// A deleted line's size, line type and resize flag follow EXTRA1 (records of
// older workspaces stop at EXTRA1).
enum : int { UN_COLUMN, UN_ROW, UN_KIND, UN_CUR_COLUMN, UN_CUR_ROW, UN_LEFT, UN_TOP, UN_EXTRA1, UN_SIZE, UN_LINE_TYPE,
             UN_RESIZE, UN_COUNT };

// The pointer is good until the next allocation, which may move the array; callers therefore take
// it afresh instead of keeping it.
word* items_of(pocket* p) { return static_cast<word*>(pocket_data(p)); }

// Gives 0 when the Grid has no state, when the state has no link array, or when the list is empty,
// so callers need one test. The word is borrowed: a caller that keeps it adds its own reference.
word undo_head(int n) {
    word s = grid_link(n, GL_STATE);
    if (!s) return 0;
    word l = items_of(as_pocket(s))[0];
    if (!is_pocket_word(l)) return 0;
    word h = items_of(as_pocket(l))[GS_UNDO];
    return is_pocket_word(h) ? h : 0;
}

// The state's link words unshared, the undo head replaced (counted value).
void undo_head_set(int n, pocket* counted) {
    // Pinned because making the state and copying its link array can both allocate; the node holds
    // the current address of the new head.
    temps_node v;
    temps_push(&v, counted);
    grid_state_set(n, GS_TOP_ROW, grid_state_get(n, GS_TOP_ROW));   // the state made and unshared
    pocket* s = as_pocket(grid_link(n, GL_STATE));
    word l = items_of(s)[0];
    // A link array that is missing or shared is replaced by a private copy, so another holder of
    // the old array does not see the new undo head.
    if (!is_pocket_word(l) || as_pocket(l)->ref_count > 1) {
        pocket* c = pocket_alloc(ET_NESTED, 1, 3);
        // The allocation above may have moved the state, so both the state and its link word are
        // fetched again before copying.
        s = as_pocket(grid_link(n, GL_STATE));
        l = items_of(s)[0];
        for (int i = 0; i < 3; i++) {
            word w = is_pocket_word(l) ? items_of(as_pocket(l))[i] : 0;
            // The copy becomes a second owner of these items. Without the extra reference,
            // releasing the old array would take them away from the copy.
            if (is_pocket_word(w)) add_ref(as_pocket(w));
            items_of(c)[i] = is_pocket_word(w) ? w : 0;
        }
        release_word(items_of(s)[0]);
        items_of(s)[0] = as_word(c);
        l = as_word(c);
    }
    temps_pop(&v);
    // The counted reference in v passes to this slot, hence no release after the pop. The old head
    // is let go once the new one is in place.
    word* cell = &items_of(as_pocket(l))[GS_UNDO];
    word old = *cell;
    *cell = v.pocket;
    release_word(old);
}

// Does no bounds check, so it suits the numbers up to UN_EXTRA1, which older records have too;
// later ones go through number_or.
int64_t number(word record, int k) { return static_cast<int64_t*>(pocket_data(as_pocket(items_of(as_pocket(record))[UR_NUMBERS])))[k]; }

// Lets a shorter numbers vector from an older record be replayed: asking for UN_SIZE with a
// fallback of -2 gives -2 when the vector stops at UN_EXTRA1.
int64_t number_or(word record, int k, int64_t otherwise) {
    pocket* nums = as_pocket(items_of(as_pocket(record))[UR_NUMBERS]);
    return uint64_t(k) < pocket_element_count(nums) ? number(record, k) : otherwise;
}

// An item index past the record's end and an item that is not an array both give 0, so a record
// without UR_VALUE3 or UR_VALUE4 reads as having no colour or flags.
word record_item(word record, int k) {
    word w = uint64_t(k) < pocket_element_count(as_pocket(record)) ? items_of(as_pocket(record))[k] : 0;
    return is_pocket_word(w) ? w : 0;
}

// A new record in front of the list, trimmed to eight.
void push(int n, int64_t col, int64_t row, int kind, int64_t extra1, pocket* value1, pocket* value2,
          const grid_deleted_line* line = nullptr) {
    // The references in value1 and value2 are taken over by the record, so callers pass counted
    // values. The colour and flags in line stay the caller's, which is why they get a reference of
    // their own here.
    temps_node v1, v2, v3, v4;
    temps_push(&v1, value1);
    temps_push(&v2, value2);
    temps_push(&v3, line && line->colour ? add_ref(as_pocket(line->colour)) : nullptr);
    temps_push(&v4, line && line->cell_set ? add_ref(as_pocket(line->cell_set)) : nullptr);
    // number reads this vector as 64-bit integers without looking at its type, so the type must
    // not shrink when the numbers are small.
    pocket* nums = pocket_alloc_unsqueezable(ET_INT64, 1, UN_COUNT);
    int64_t* d = static_cast<int64_t*>(pocket_data(nums));
    d[UN_COLUMN] = col, d[UN_ROW] = row, d[UN_KIND] = kind, d[UN_EXTRA1] = extra1;
    // A size of -2 stands for no size recorded: the replay sets a size only from -1 upwards.
    d[UN_SIZE] = line ? line->size : -2, d[UN_LINE_TYPE] = line ? line->line_type : 0, d[UN_RESIZE] = line ? line->resize : 0;
    // The cursor and scroll position are those at the time of the call, and the replay returns to
    // them whatever the kind of record.
    d[UN_CUR_COLUMN] = grid_state_get(n, GS_CURRENT_COLUMN), d[UN_CUR_ROW] = grid_state_get(n, GS_CURRENT_ROW);
    d[UN_LEFT] = grid_state_get(n, GS_LEFT_COLUMN), d[UN_TOP] = grid_state_get(n, GS_TOP_ROW);
    temps_node hn;
    temps_push(&hn, nums);
    pocket* r = pocket_alloc(ET_NESTED, 1, UR_ITEMS);
    // Read after the last allocation in this function. The record gets its own reference to the
    // old head, since undo_head_set releases the one held by the list.
    word head = undo_head(n);
    items_of(r)[UR_NEXT] = head ? as_word(add_ref(as_pocket(head))) : 0;
    items_of(r)[UR_VALUE1] = v1.pocket;
    items_of(r)[UR_VALUE2] = v2.pocket;
    items_of(r)[UR_NUMBERS] = hn.pocket;
    items_of(r)[UR_VALUE3] = v3.pocket;
    items_of(r)[UR_VALUE4] = v4.pocket;
    temps_pop(&hn);
    temps_pop(&v4);
    temps_pop(&v3);
    temps_pop(&v2);
    temps_pop(&v1);
    undo_head_set(n, r);
    // the ninth goes: the eighth record's link is cut (records are unshared copies)
    word w = undo_head(n);
    // Seven hops from the head reach the eighth record. A shorter list ends the loop with w at 0
    // and nothing is cut.
    for (int k = 1; k < UNDO_LIMIT && w; k++) w = items_of(as_pocket(w))[UR_NEXT];
    if (w && is_pocket_word(items_of(as_pocket(w))[UR_NEXT])) {
        word* cell = &items_of(as_pocket(w))[UR_NEXT];
        word old = *cell;
        *cell = 0;
        release_word(old);
    }
}

// The value of a cell as an array (counted).
pocket* cell_value(word values, uint64_t i) {
    // Pending items that are not arrays come back as the shared zero, so the caller gets a counted
    // array in each case. Characters widen to one 32-bit scalar whatever the width of the matrix.
    pocket* v = as_pocket(values);
    if (pocket_kind_of(v) == KIND_NESTED_ARRAY) {
        word w = items_of(v)[i];
        return is_pocket_word(w) ? add_ref(as_pocket(w)) : add_ref(shared_zero());
    }
    unsigned t = pocket_type(v);
    if (element_type_table[t].class_bits & ETC_CHAR) return wchar32_scalar(element_char(pocket_data(v), t, i));
    // Floats are taken out before the integer conversion below, which would turn 2.5 into 2.
    if (t == ET_FLOAT64) return float_scalar(static_cast<double*>(pocket_data(v))[i]);
    return int_scalar_from_i64(int64_t(element_double(pocket_data(v), t, i, 0)));
}

// A cell counts as set when there are no Boolean flags or the index lies beyond them; a cleared
// bit is what marks it as not set.
bool cell_set_flag(int n, uint64_t i) {
    word s = grid_extra(n, GX_CELL_SET);
    if (!s || pocket_type(as_pocket(s)) != ET_BOOLEAN || i >= pocket_element_count(as_pocket(s))) return true;
    return element_double(pocket_data(as_pocket(s)), ET_BOOLEAN, i, 1) != 0;
}

// Works on a copy that then replaces the stored flags. With no Boolean flags, or an index outside
// them, it does nothing, and cell_set_flag goes on answering true for that cell.
void cell_set_flag_store(int n, uint64_t i, bool on) {
    word s = grid_extra(n, GX_CELL_SET);
    if (!s || pocket_type(as_pocket(s)) != ET_BOOLEAN || i >= pocket_element_count(as_pocket(s))) return;
    pocket* old = as_pocket(s);
    uint64_t shape[2] = {pocket_shape(old)[0], pocket_rank(old) > 1 ? pocket_shape(old)[1] : 0};
    pocket* c = pocket_alloc_shaped(ET_BOOLEAN, pocket_rank(old), shape);
    // Fetched again because allocating the copy may have moved the stored flags.
    old = as_pocket(grid_extra(n, GX_CELL_SET));
    memcpy(pocket_data(c), pocket_data(old), (pocket_element_count(old) + 7) / 8);
    // Bits run from the high end of each byte: element 10 is in byte 1 under mask 0x20, as 10 >> 3
    // is 1 and 0x80 >> 2 is 0x20.
    uint8_t* b = static_cast<uint8_t*>(pocket_data(c)) + (i >> 3);
    uint8_t m = uint8_t(0x80 >> (i & 7));
    *b = on ? (*b | m) : (*b & ~m);
    grid_extra_set(n, GX_CELL_SET, c);
}

// ET_CMPX, ET_DECF_DPD and ET_RATS are numeric but excluded, so values of those types take the
// nested route in store_cell instead of being squeezed through a double.
bool numeric_simple(pocket* p) {
    unsigned t = pocket_type(p);
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && (element_type_table[t].class_bits & ETC_NUMERIC) && t != ET_CMPX &&
           t != ET_DECF_DPD && t != ET_RATS;
}
bool char_simple(pocket* p) {
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && (element_type_table[pocket_type(p)].class_bits & ETC_CHAR);
}

// Values with element i replaced (copy on write): a simple matrix stays
// simple, widened to hold a number or character of another width; anything
// else goes through a nested matrix.
void store_cell(int n, uint64_t i, word value) {
    // Expects GL_VALUES to be present and i to lie within it; grid_set_cell_value checks both
    // before calling.
    pocket* m = as_pocket(grid_link(n, GL_VALUES));
    pocket* v = as_pocket(value);
    bool scalar = pocket_element_count(v) == 1 && pocket_rank(v) == 0;
    // Zero means that no simple type fits, which sends the value down the nested route.
    unsigned target = 0;
    if (scalar && numeric_simple(m) && numeric_simple(v)) {
        double x = element_double(pocket_data(v), pocket_type(v), 0, 0);
        bool whole = gui_whole_in(x, -9e15, 9e15);
        bool small = x >= -2147483648.0 && x <= 2147483647.0;
        // An ET_INT32 matrix stays so for 7 but becomes ET_FLOAT64 for 3000000000, which is above
        // 2147483647. A Boolean matrix widens to ET_INT32 even when given 0 or 1.
        target = pocket_type(m) == ET_FLOAT64 || pocket_type(m) == ET_INT64 || !whole || !small ? ET_FLOAT64 : ET_INT32;
    } else if (scalar && char_simple(m) && char_simple(v)) {
        target = pocket_type(m) == pocket_type(v) ? pocket_type(m) : ET_WCHAR32;
    }
    if (!target) {
        // through the column's replacement, as a nested value
        int64_t rows, cols;
        grid_shape(n, &rows, &cols);
        // The flat index is split by row-major order: with 4 columns, i = 9 is row 2, column 1.
        int64_t col = int64_t(i % uint64_t(cols)), row = int64_t(i / uint64_t(cols));
        temps_node nv;
        temps_push(&nv, add_ref(v));
        pocket* column = pocket_alloc(ET_NESTED, 1, uint64_t(rows));
        // Each item is made valid before the column is pinned, because the calls to cell_value
        // below can allocate while the column is only partly filled.
        for (int64_t r = 0; r < rows; r++) items_of(column)[r] = as_word(add_ref(shared_zero()));
        temps_node hc;
        temps_push(&hc, column);
        for (int64_t r = 0; r < rows; r++) {
            pocket* it = r == row ? add_ref(as_pocket(nv.pocket)) : cell_value(grid_link(n, GL_VALUES), uint64_t(r * cols + col));
            // The slot's address is taken after the item was made, since making it may have moved
            // the column. The placeholder zero is released as it is replaced.
            word* cell = &items_of(as_pocket(hc.pocket))[r];
            release_word(*cell);
            *cell = as_word(it);
        }
        // a one-item nested column would be taken whole: give it as many as the rows
        grid_replace_line(n, col, false, hc.pocket);
        temps_pop(&hc);
        release_slot(&hc.pocket);
        temps_pop(&nv);
        release_slot(&nv.pocket);
        return;
    }
    temps_node nv;
    temps_push(&nv, add_ref(v));
    uint64_t shape[2] = {pocket_shape(m)[0], pocket_shape(m)[1]};
    pocket* out = pocket_alloc_shaped(target, 2, shape);
    // Both arrays are fetched again after the allocation: the matrix through its link, the value
    // through its pinned node.
    m = as_pocket(grid_link(n, GL_VALUES));
    v = as_pocket(nv.pocket);
    uint64_t count = pocket_element_count(m);
    unsigned t = pocket_type(m);
    // Equal types allow a block copy; otherwise the elements are converted one at a time. Element
    // i is overwritten afterwards in both cases.
    if (t == target) {
        memcpy(pocket_data(out), pocket_data(m),
               t == ET_BOOLEAN ? (count + 7) / 8 : count * element_type_table[t].bytes);
    } else {
        for (uint64_t k = 0; k < count; k++) {
            if (target == ET_FLOAT64) static_cast<double*>(pocket_data(out))[k] = element_double(pocket_data(m), t, k, 0);
            else if (target == ET_INT64) static_cast<int64_t*>(pocket_data(out))[k] = int64_t(element_double(pocket_data(m), t, k, 0));
            else if (target == ET_INT32) static_cast<int32_t*>(pocket_data(out))[k] = int32_t(element_double(pocket_data(m), t, k, 0));
            else static_cast<uint32_t*>(pocket_data(out))[k] = element_char(pocket_data(m), t, k);
        }
    }
    if (target == ET_FLOAT64) static_cast<double*>(pocket_data(out))[i] = element_double(pocket_data(v), pocket_type(v), 0, 0);
    else if (target == ET_INT64) static_cast<int64_t*>(pocket_data(out))[i] = int64_t(element_double(pocket_data(v), pocket_type(v), 0, 0));
    else if (target == ET_INT32) static_cast<int32_t*>(pocket_data(out))[i] = int32_t(element_double(pocket_data(v), pocket_type(v), 0, 0));
    else {
        uint32_t c = element_char(pocket_data(v), pocket_type(v), 0);
        switch (target) {
            case ET_WCHAR16: static_cast<uint16_t*>(pocket_data(out))[i] = uint16_t(c); break;
            case ET_WCHAR32: static_cast<uint32_t*>(pocket_data(out))[i] = c; break;
            default: static_cast<uint8_t*>(pocket_data(out))[i] = uint8_t(c); break;
        }
    }
    temps_pop(&nv);
    release_slot(&nv.pocket);
    // The new matrix is linked in once complete, so a reader of GL_VALUES sees either the old
    // contents or the new.
    grid_link_set(n, GL_VALUES, out);
    grid_align_cache_drop(n);
    if (HWND w = HWND(gui_window_handle(n))) InvalidateRect(w, nullptr, 0);
}

// Gives 0 for a message that is no array and for an index past its end, which callers treat as an
// item left out. The word is borrowed from the message.
word message_item(word message, uint64_t k) {
    if (!is_pocket_word(message) || k >= pocket_element_count(as_pocket(message))) return 0;
    return gui_items(message)[k];
}

// The number comes back in the caller's index origin; grid_undo_method takes off ⎕IO itself. An
// item that is present but not acceptable as an integer raises a domain error instead of falling
// back.
int64_t message_int(word message, uint64_t k, int64_t otherwise) {
    word v = message_item(message, k);
    if (!v) return otherwise;
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    if (!ok) signal_error(ERR_DOMAIN, 0, 0, "grid", __LINE__);
    return x;
}

}  // namespace

// Returns 0 without recording or posting anything when the Grid has no values or the cell lies
// outside them. Indices here count from 0, column first.
int grid_set_cell_value(int n, int64_t col, int64_t row, word value, bool record) {
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    if (!grid_link(n, GL_VALUES) || col < 0 || row < 0 || col >= cols || row >= rows) return 0;
    uint64_t i = uint64_t(row * cols + col);
    temps_node nv;
    temps_push(&nv, add_ref(as_pocket(value)));
    // Must come before the store: the record needs the value and flag that the next two calls
    // overwrite. A replay passes record as false, otherwise undoing would add records.
    if (record) push(n, col, row, 150, cell_set_flag(n, i), cell_value(grid_link(n, GL_VALUES), i), nullptr);
    // The value is taken from the pinned node, not from the parameter, because push allocates and
    // may have moved it.
    store_cell(n, i, nv.pocket);
    cell_set_flag_store(n, i, true);
    // CellChanged tells the application: row, column and the new value
    int io = current_io();
    temps_node extra;
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 3));
    // In C++17 the right side of an assignment is evaluated first, so the slot's address is worked
    // out after the new scalar has been allocated.
    items_of(as_pocket(extra.pocket))[0] = as_word(int_scalar_from_i64(row + io));
    items_of(as_pocket(extra.pocket))[1] = as_word(int_scalar_from_i64(col + io));
    items_of(as_pocket(extra.pocket))[2] = as_word(add_ref(as_pocket(nv.pocket)));
    gui_post_event(n, 164, extra.pocket);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    temps_pop(&nv);
    release_slot(&nv.pocket);
    return 1;
}

// The position is stored as both column and row, so the replay can read UN_COLUMN for a row as
// well. The title goes to UR_VALUE1 and the values to UR_VALUE2, each with a new reference.
void grid_undo_record_line(int n, int kind, int64_t position, word line_values, word title) {
    push(n, position, position, kind, 0, title ? add_ref(as_pocket(title)) : nullptr,
         line_values ? add_ref(as_pocket(line_values)) : nullptr);
}

// Passing the line along makes push keep its size, line type, resize flag, title colour and
// CellSet flags, which the replay of kinds 154 and 155 puts back.
void grid_undo_record_deleted_line(int n, int kind, int64_t position, const grid_deleted_line& line) {
    push(n, position, position, kind, 0, line.title ? add_ref(as_pocket(line.title)) : nullptr,
         line.values ? add_ref(as_pocket(line.values)) : nullptr, &line);
}

// Returns counted flags for one line, or nullptr when the stored flags are not Boolean or their
// number does not match the Grid's shape; the deletion is then recorded without flags.
pocket* grid_line_cell_set(int n, int64_t line, bool by_rows) {
    word s = grid_extra(n, GX_CELL_SET);
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    if (!s || pocket_type(as_pocket(s)) != ET_BOOLEAN || pocket_element_count(as_pocket(s)) != uint64_t(rows * cols))
        return nullptr;
    int64_t count = by_rows ? cols : rows;
    pocket* out = pocket_alloc(ET_BOOLEAN, 1, uint64_t(count));
    // The loop sets bits but clears none, so the bytes have to start at zero. Ten flags take (10 +
    // 7) / 8 = 2 bytes.
    memset(pocket_data(out), 0, size_t(count + 7) / 8);
    for (int64_t j = 0; j < count; j++)
        if (cell_set_flag(n, uint64_t(by_rows ? line * cols + j : j * cols + line)))
            static_cast<uint8_t*>(pocket_data(out))[j >> 3] |= uint8_t(0x80 >> (j & 7));
    return out;
}

void grid_undo_record_blocks(int n, int kind, int64_t col, int64_t row, word old, int64_t col2, int64_t row2, word old2) {
    // the second block's place packed into one number: row high, column low
    int64_t place = old2 ? int64_t((uint64_t(row2) << 32) | uint32_t(col2)) : 0;
    push(n, col, row, kind, place, old ? add_ref(as_pocket(old)) : nullptr, old2 ? add_ref(as_pocket(old2)) : nullptr);
}

// The old size travels in UN_EXTRA1, and the replay of kind 175 (a row) or 176 (a column) sets it
// again.
void grid_undo_record_size(int n, int kind, int64_t line, int32_t old_size) {
    push(n, line, line, kind, old_size, nullptr, nullptr);
}

// Returns a counted nested vector that the caller must release. The line index is not checked
// here. With 4 columns, row 2 is made of elements 8 to 11.
pocket* grid_line_values(int n, int64_t line, bool by_rows) {
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    int64_t count = by_rows ? cols : rows;
    pocket* out = pocket_alloc(ET_NESTED, 1, uint64_t(count));
    for (int64_t j = 0; j < count; j++) items_of(out)[j] = as_word(add_ref(shared_zero()));
    temps_node h;
    temps_push(&h, out);
    for (int64_t j = 0; j < count; j++) {
        uint64_t i = uint64_t(by_rows ? line * cols + j : j * cols + line);
        // The matrix is read through its link in each round, because making the previous item may
        // have moved it.
        pocket* it = cell_value(grid_link(n, GL_VALUES), i);
        word* cell = &items_of(as_pocket(h.pocket))[j];
        release_word(*cell);
        *cell = as_word(it);
    }
    temps_pop(&h);
    return as_pocket(h.pocket);
}

// Returns 1 when the requested steps were all replayed and 0 when the list ran out first: with
// three records and a count of 5, three are undone and the result is 0. A count of zero or less
// changes nothing and gives 1.
int grid_undo(int n, int64_t count) {
    int result = 1;
    for (int64_t step = 0; step < count; step++) {
        word r = undo_head(n);
        // a replay never records, so once the list is spent the steps left do nothing:
        // a count of billions ends here, not after billions of empty steps
        if (!r) {
            result = 0;
            break;
        }
        temps_node hold;
        // Keeps the record alive: the next statement makes the list drop its reference while the
        // values are still needed for the replay.
        temps_push(&hold, add_ref(as_pocket(r)));
        // the record leaves the list first: a replay never records
        word next = items_of(as_pocket(hold.pocket))[UR_NEXT];
        undo_head_set(n, is_pocket_word(next) ? add_ref(as_pocket(next)) : nullptr);
        int kind = int(number(hold.pocket, UN_KIND));
        int64_t col = number(hold.pocket, UN_COLUMN), row = number(hold.pocket, UN_ROW);
        switch (kind) {
            case 150: {
                word old = items_of(as_pocket(hold.pocket))[UR_VALUE1];
                int64_t rows, cols;
                grid_shape(n, &rows, &cols);
                // Storing the value marks the cell as set, so the old flag has to be written
                // afterwards. A result of 0 means the cell no longer exists and there is no flag
                // to restore.
                if (grid_set_cell_value(n, col, row, old, false))
                    cell_set_flag_store(n, uint64_t(row * cols + col), number(hold.pocket, UN_EXTRA1) != 0);
                break;
            }
            // An inserted line is undone by deleting it; kind 152 is a row and 153 a column.
            case 152: case 153: grid_insert_delete(n, col, kind == 152, false, 0); break;
            case 154: case 155: {
                // the line comes back as it was: values, CellSet flags, size, line type, resize flag, title colour
                bool by_rows = kind == 154;
                grid_line_extras extras;
                extras.line_type = number_or(hold.pocket, UN_LINE_TYPE, 0);
                extras.resize = number_or(hold.pocket, UN_RESIZE, 0);
                extras.colour = record_item(hold.pocket, UR_VALUE3);
                // Tells the insertion that a line is being put back, so a one-element list in a
                // one-line Grid counts as per-line and grows with it.
                extras.restore = true;
                grid_insert_delete(n, col, by_rows, true, record_item(hold.pocket, UR_VALUE1), &extras);
                // The insertion leaves blank cells in the new line, so the saved values go in
                // after it.
                if (word data = record_item(hold.pocket, UR_VALUE2)) grid_replace_line(n, col, by_rows, data);
                if (word flags = record_item(hold.pocket, UR_VALUE4)) {
                    int64_t rows, cols;
                    grid_shape(n, &rows, &cols);
                    int64_t count = by_rows ? cols : rows;
                    for (int64_t j = 0; j < count && uint64_t(j) < pocket_element_count(as_pocket(flags)); j++) {
                        bool on = element_double(pocket_data(as_pocket(flags)), ET_BOOLEAN, uint64_t(j), 1) != 0;
                        uint64_t i = uint64_t(by_rows ? col * cols + j : j * cols + col);
                        // The insertion has marked the whole line as set, so just the cleared
                        // flags need writing.
                        if (!on) cell_set_flag_store(n, i, false);
                        // Storing a flag allocates, which may have moved this array, so it is read
                        // again from the pinned record.
                        flags = record_item(hold.pocket, UR_VALUE4);
                    }
                }
                int64_t size = number_or(hold.pocket, UN_SIZE, -2);
                if (size >= -1) grid_set_line_size(n, col, !by_rows, int32_t(size), false);
                break;
            }
            case 190: case 192: case 195: {
                // a moved block's source first, then the target it covered
                word second = items_of(as_pocket(hold.pocket))[UR_VALUE2];
                // The test is on the saved block, not on the packed place, because 0 is also a
                // valid place: row 0, column 0.
                if (is_pocket_word(second)) {
                    uint64_t place = uint64_t(number(hold.pocket, UN_EXTRA1));
                    grid_restore_block(n, int64_t(uint32_t(place)), int64_t(place >> 32), second);
                }
                word first = items_of(as_pocket(hold.pocket))[UR_VALUE1];
                if (is_pocket_word(first)) grid_restore_block(n, col, row, first);
                break;
            }
            case 175: case 176:
                grid_set_line_size(n, col, kind == 176, int32_t(number(hold.pocket, UN_EXTRA1)), false);
                break;
            default: break;
        }
        // the current cell and scroll position come back
        int64_t rows, cols;
        grid_shape(n, &rows, &cols);
        // An index past the end becomes the last one and an empty Grid gives 0: 9 with 5 rows
        // becomes 4.
        auto clamp = [](int64_t v, int64_t c) { return v < 0 || c <= 0 ? 0 : v >= c ? c - 1 : v; };
        // Done after the replay, since inserting or deleting lines moves the cursor itself and
        // changes the shape used for the clamp.
        grid_state_set(n, GS_CURRENT_ROW, clamp(number(hold.pocket, UN_CUR_ROW), rows));
        grid_state_set(n, GS_CURRENT_COLUMN, clamp(number(hold.pocket, UN_CUR_COLUMN), cols));
        grid_scroll(n, number(hold.pocket, UN_LEFT), number(hold.pocket, UN_TOP), false);
        temps_pop(&hold);
        release_slot(&hold.pocket);
    }
    return result;
}

// Sets handled just for the two events it serves; for others it returns nullptr and leaves the
// flag as the caller had it.
pocket* grid_undo_method(int n, int event, word message, int* handled) {
    int io = current_io();
    switch (event) {
        case 150: {
            *handled = 1;
            word value = message_item(message, 4);
            if (!value) signal_error(ERR_LENGTH, 0, 0, "grid", __LINE__);
            // The message gives the row before the column, while grid_set_cell_value takes the
            // column first. A missing index defaults to ⎕IO and so becomes 0.
            int64_t row = message_int(message, 2, io) - io, col = message_int(message, 3, io) - io;
            bool record = message_int(message, 8, 1) != 0;
            return int_scalar_from_i64(grid_set_cell_value(n, col, row, value, record));
        }
        case 170:
            *handled = 1;
            // Without a count, one step is undone.
            return int_scalar_from_i64(grid_undo(n, message_int(message, 2, 1)));
        default: return nullptr;
    }
}
