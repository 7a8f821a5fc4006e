// Grid blocks and the clipboard: cut, copy, paste and delete of the
// selection, block moves, each with its event, its error event and Undo.
// A block travels as (values, flags): the cells and their CellSet flags.
#include <cmath>
#include <cstring>

#include "grid_select.h"
#include "grid_edit.h"
#include "unset_defaults.h"
#include "arrutil.h"
#include "editobj.h"
#include "elemread.h"
#include "error.h"
#include "field_types.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "names.h"
#include "sysvars.h"
#include "clipboard_value_hooks.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/message_beep.h"

namespace {

// These numbers serve three ends: events handed to gui_post_event, the cases of grid_clip_method,
// and the kind kept with an Undo record. A deletion is recorded under GRID_CUT too, since both go
// through delete_ranges.
constexpr int GRID_CUT = 190, GRID_COPY = 191, GRID_PASTE = 192, GRID_DELETE = 193, GRID_PASTE_ERROR = 194,
              GRID_DROP_SEL = 195, GRID_COPY_ERROR = 196;
constexpr int ID_FIELDTYPE = 217;
// Goes in the high word of the WM_COMMAND parameter that notify_changed sends.
constexpr int CONTENT_CHANGED = 64;   // the notification the Grid's parent gets
constexpr unsigned BEEP_OK = 0;

// Decides from the result of post whether the built-in action still runs: 0 and 101 let it go on,
// and with any other result the caller skips it.
bool callback_takes(int action) { return action != 0 && action != 101; }

// The pointer leads into the heap, which may move. Fetch it again from a temps slot after anything
// is allocated rather than keeping it.
word* items(word v) { return gui_items(v); }

int64_t rows_of(int n) {
    int64_t r, c;
    grid_shape(n, &r, &c);
    return r;
}
int64_t cols_of(int n) {
    int64_t r, c;
    grid_shape(n, &r, &c);
    return c;
}

// The cell's stored value (counted); a character of simple Values as a one-character vector.
pocket* stored_cell(int n, int64_t col, int64_t row) {
    // Cells lie row by row: in a Grid of 4 columns, column 1 of row 2 is item 2 * 4 + 1 = 9. There
    // is no range check here, so the caller must pass a cell inside the Grid.
    word v = grid_link(n, GL_VALUES);
    uint64_t i = uint64_t(row * cols_of(n) + col);
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
        word w = items(v)[i];
        // An item that is not a pocket word reads as zero, so the caller gets a counted pocket in
        // either case and must release it or hand it on.
        return is_pocket_word(w) ? add_ref(as_pocket(w)) : add_ref(shared_zero());
    }
    unsigned t = pocket_type(p);
    if (element_type_table[t].class_bits & ETC_CHAR) {
        uint32_t c = element_char(pocket_data(p), t, i);
        pocket* s = pocket_alloc(ET_WCHAR32, 1, 1);
        static_cast<uint32_t*>(pocket_data(s))[0] = c;
        return s;
    }
    // Floats are read directly and keep their fraction. The other numeric types go through
    // element_double and come back as an integer scalar.
    if (t == ET_FLOAT64) return float_scalar(static_cast<double*>(pocket_data(p))[i]);
    return int_scalar_from_i64(int64_t(element_double(pocket_data(p), t, i, 0)));
}

bool cell_flag(int n, int64_t col, int64_t row) {
    // A cell counts as set unless CellSet says otherwise: with no CellSet, one that is not
    // Boolean, or one too short for this cell, the answer is true.
    word s = grid_extra(n, GX_CELL_SET);
    uint64_t i = uint64_t(row * cols_of(n) + col);
    if (!s || pocket_type(as_pocket(s)) != ET_BOOLEAN || i >= pocket_element_count(as_pocket(s))) return true;
    return element_double(pocket_data(as_pocket(s)), ET_BOOLEAN, i, 1) != 0;
}

void set_bit(pocket* b, uint64_t i, bool on) {
    // Booleans are packed eight to a byte with the first in the top bit. Index 10 is byte 1, mask
    // 0x80 >> 2 = 0x20.
    uint8_t* p = static_cast<uint8_t*>(pocket_data(b)) + (i >> 3);
    uint8_t m = uint8_t(0x80 >> (i & 7));
    *p = on ? (*p | m) : (*p & ~m);
}

// (values, flags) from two counted arrays.
pocket* block_pair(pocket* values, pocket* flags) {
    // Takes over both references: they move into the pair, so the caller must not release them.
    // The slots keep them current while pocket_alloc runs, which is why the pair is filled from v
    // and f and not from the arguments. Null flags become a 0 item, which check_flags reads as no
    // flags.
    temps_node v, f;
    temps_push(&v, values);
    temps_push(&f, flags);
    pocket* out = pocket_alloc(ET_NESTED, 1, 2);
    items(as_word(out))[0] = v.pocket;
    items(as_word(out))[1] = f.pocket;
    temps_pop(&f);
    temps_pop(&v);
    return out;
}

// The ranges of a selection laid together: 0 no block, 1 side by side, 2 stacked, 3 one range.
int selection_shape(const grid_range* r, int count) {
    // The result steers ranges_block. Ranges with equal top and bottom go side by side; ranges
    // with equal left and right are stacked. When both hold, as for a range given twice, side by
    // side wins. Ranges that agree in neither make no block.
    if (count <= 0) return 0;
    if (count == 1) return grid_range_is_block(r[0]) ? 3 : 0;
    bool rows = true, cols = true;
    for (int i = 1; i < count; i++) {
        rows = rows && r[i].top == r[0].top && r[i].bottom == r[0].bottom;
        cols = cols && r[i].left == r[0].left && r[i].right == r[0].right;
    }
    return rows ? 1 : cols ? 2 : 0;
}

// The block value of ranges laid out by shape (counted).
pocket* ranges_block(int n, const grid_range* rs, int count, int shape, bool pending) {
    // Finds the size of the result, a rows by b columns. Two ranges 3 rows high and 2 and 4
    // columns wide, side by side, give 3 x 6. Shape 3, a single range, takes the stacked branch
    // and simply gets its own size.
    int64_t a = 0, b = 0;
    for (int i = 0; i < count; i++) {
        int64_t h = rs[i].bottom - rs[i].top + 1, w = rs[i].right - rs[i].left + 1;
        if (shape == 1) a = h, b += w;
        else a += h, b = w;
    }
    int64_t cc = grid_state_get(n, GS_CURRENT_COLUMN), cr = grid_state_get(n, GS_CURRENT_ROW);
    temps_node typed;
    temps_push(&typed, nullptr);
    // With pending, the value still being typed in the current cell's input replaces the stored
    // one, so a copy holds what the user sees. Undo passes false, because it must bring back what
    // was stored. A value that comes with a result of -1 is released and the stored one is used.
    if (pending) {
        int input = grid_current_input(n);
        pocket* v = nullptr;
        if (input && grid_input_value(n, input, &v) != -1 && v) typed.pocket = as_word(v);
        else if (v) release_word(as_word(v));
    }
    temps_node vals, flags;
    temps_push(&vals, pocket_alloc_matrix(ET_NESTED, uint64_t(a), uint64_t(b)));
    // The cells below are made one by one and each may allocate, so every slot has to hold a valid
    // word before the first of them.
    for (int64_t k = 0; k < a * b; k++) items(vals.pocket)[k] = 0;
    temps_push(&flags, pocket_alloc_matrix(ET_BOOLEAN, uint64_t(a), uint64_t(b)));
    int64_t r0 = 0, c0 = 0;
    for (int i = 0; i < count; i++) {
        // A range may begin at -1, where there is no stored cell. The loop then starts at 0, but k
        // below still counts from the unclamped corner, so row 0 lands in row 1 of the block.
        int64_t top = rs[i].top < 0 ? 0 : rs[i].top, left = rs[i].left < 0 ? 0 : rs[i].left;
        for (int64_t r = top; r <= rs[i].bottom; r++)
            for (int64_t c = left; c <= rs[i].right; c++) {
                // r0 and c0 are where this range begins in the block. In a block 6 wide, with a
                // second range starting at column 5 and c0 = 2, the cell one row down in column 6
                // goes to 1 * 6 + 2 + 1 = 9.
                uint64_t k = uint64_t((r0 + r - rs[i].top) * b + c0 + c - rs[i].left);
                pocket* v = typed.pocket && c == cc && r == cr ? add_ref(as_pocket(typed.pocket)) : stored_cell(n, c, r);
                items(vals.pocket)[k] = as_word(v);
                set_bit(as_pocket(flags.pocket), k, cell_flag(n, c, r));
            }
        // Only one of the two offsets moves: across for ranges side by side, down for stacked
        // ones.
        if (shape == 1) c0 += rs[i].right - rs[i].left + 1;
        else r0 += rs[i].bottom - rs[i].top + 1;
    }
    // Works on the slot, so the result must be read back from vals.pocket afterwards.
    nested_simplify(&vals.pocket);
    // Slots are popped in the reverse order of pushing. The references in vals and flags pass on
    // to block_pair; only the typed value is released here, as the block holds its own reference
    // to it.
    temps_pop(&flags);
    temps_pop(&vals);
    temps_pop(&typed);
    release_slot(&typed.pocket);
    return block_pair(as_pocket(vals.pocket), as_pocket(flags.pocket));
}

// A private copy of the selection. Posting an event can run a callback, and storing can replace
// the selection, so the ranges in use must not be read from the live one.
struct selection_copy {
    int count;
    grid_range r[GRID_MAX_RANGES];
};

// Returns false, with out untouched, when the Grid has no selection.
bool read_selection(int n, selection_copy* out) {
    grid_selection* s = grid_selection_of(n);
    if (!s) return false;
    out->count = s->count;
    for (int i = 0; i < s->count; i++) out->r[i] = s->r[i];
    return true;
}

// The selection's corners in ⎕IO: (start, end), pairs or n x 2 matrices.
pocket* corners(int n) {
    int k;
    return grid_selection_value(n, current_io(), &k);
}

pocket* empty_matrix() { return pocket_alloc_matrix(ET_INT8, 0, 0); }

// start, end, then (values flags) as one item or as two.
pocket* transfer_message(int n, word* block, bool data_first, bool pair) {
    // Two layouts are in use. Cut and copy send (start, end, (values flags)), three items with
    // pair set. Paste and the copy error send (values, flags, start, end), four items with
    // data_first set. Without a block, empty matrices stand in for the values and flags.
    temps_node c;
    temps_push(&c, corners(n));
    int k = pair ? 3 : 4;
    pocket* m = pocket_alloc(ET_NESTED, 1, uint64_t(k));
    // Cleared before the message goes into a temps slot, since the items are filled in between
    // further allocations.
    for (int i = 0; i < k; i++) items(as_word(m))[i] = 0;
    temps_node h;
    temps_push(&h, m);
    pocket* v = block ? add_ref(as_pocket(items(*block)[0])) : empty_matrix();
    items(h.pocket)[data_first ? 0 : 2] = as_word(v);
    if (!pair) {
        pocket* f = block ? add_ref(as_pocket(items(*block)[1])) : empty_matrix();
        items(h.pocket)[data_first ? 1 : 3] = as_word(f);
    } else {
        items(h.pocket)[2] = as_word(block ? add_ref(as_pocket(*block)) : block_pair(empty_matrix(), empty_matrix()));
    }
    int at = data_first ? 2 : 0;
    // The corners get a second reference each, because the pair holding them is released at the
    // end.
    items(h.pocket)[at] = as_word(add_ref(as_pocket(items(c.pocket)[0])));
    items(h.pocket)[at + 1] = as_word(add_ref(as_pocket(items(c.pocket)[1])));
    temps_pop(&h);
    temps_pop(&c);
    release_slot(&c.pocket);
    return as_pocket(h.pocket);
}

int post(int n, int event, pocket* counted_extra) {
    // Takes over counted_extra and releases it once the event has been handled. The slot keeps it
    // reachable while a callback runs, so callers pass a fresh message and must not use it
    // afterwards.
    temps_node e;
    temps_push(&e, counted_extra);
    int action = gui_post_event(n, event, e.pocket);
    temps_pop(&e);
    release_slot(&e.pocket);
    return action;
}

bool text_selected(int n) {
    // Looks at the input of the current cell. EM_GETSEL returns the start in the low word and the
    // end in the high word: 0x00050002 is characters 2 to 5. Equal halves mean a bare caret and no
    // selected text.
    int input = grid_current_input(n);
    HWND w = input ? HWND(gui_window_handle(input)) : 0;
    if (!w) return false;
    uint64_t sel = uint64_t(SendMessageW(w, EM_GETSEL, 0, 0));
    return (sel & 0xFFFF) != ((sel >> 16) & 0xFFFF);
}

void notify_changed(int n) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return;
    // Built like any control notification: the code in the high word, the low 16 bits of the
    // object number in the low word, the window in lParam. For n = 5 the parameter is 0x00400005.
    if (HWND p = GetParent(w)) SendMessageW(p, WM_COMMAND, WPARAM((uint32_t(CONTENT_CHANGED) << 16) | uint16_t(n)), LPARAM(w));
}

int field_type_of(int input) {
    word v = gui_other_value(input, ID_FIELDTYPE);
    // A missing value, one that is not text, or one of 32 characters or more counts as no field
    // type. The length limit also keeps the text within the two buffers below.
    if (!v || !gui_is_text(v) || gui_count(v) >= 32) return FT_NONE;
    char32_t t[32];
    char16_t k[32];
    uint64_t c = gui_text(v, t, 32);
    for (uint64_t i = 0; i < c; i++) k[i] = char16_t(t[i]);
    int ft = field_type_of_name(k, c);
    // An unknown name gives a negative result, which becomes FT_NONE so that callers have one
    // value to test for.
    return ft < 0 ? FT_NONE : ft;
}

bool accepts_empty(int input) { return gui_valid_if_empty(input); }

// Values and CellSet rebuilt, the cells of the range from a function: the
// new value of (col, row) (counted) or null to keep, its flag in *flag.
typedef pocket* (*cell_fn)(void* context, int64_t col, int64_t row, int* flag);

void rewrite(int n, const grid_range& r, cell_fn edit, void* context) {
    // The new arrays are built in full while the Grid keeps its old ones, because stored_cell,
    // cell_flag and the edit function read those. The Grid is changed only at the end, so an error
    // part way leaves the values as they were. The cost is a pass over the whole Grid even for one
    // cell.
    int64_t rows = rows_of(n), cols = cols_of(n);
    temps_node vals, flags;
    temps_push(&vals, pocket_alloc_matrix(ET_NESTED, uint64_t(rows), uint64_t(cols)));
    for (int64_t k = 0; k < rows * cols; k++) items(vals.pocket)[k] = 0;
    temps_push(&flags, pocket_alloc_matrix(ET_BOOLEAN, uint64_t(rows), uint64_t(cols)));
    for (int64_t row = 0; row < rows; row++)
        for (int64_t col = 0; col < cols; col++) {
            uint64_t k = uint64_t(row * cols + col);
            // The flag starts as the stored one. Whatever edit leaves in it is stored, also when
            // edit returns null and the value is kept.
            int flag = cell_flag(n, col, row) ? 1 : 0;
            pocket* v = nullptr;
            if (col >= r.left && col <= r.right && row >= r.top && row <= r.bottom) v = edit(context, col, row, &flag);
            if (!v) {
                v = stored_cell(n, col, row);
                // a character kept as it was, not as a one-character vector
                if (pocket_rank(v) == 1 && pocket_element_count(v) == 1 &&
                    pocket_kind_of(as_pocket(grid_link(n, GL_VALUES))) != KIND_NESTED_ARRAY) {
                    // Undoes the wrapping done by stored_cell, so that simple character Values do
                    // not turn into nested ones just because another cell changed.
                    uint32_t c = element_char(pocket_data(v), pocket_type(v), 0);
                    release_word(as_word(v));
                    v = wchar32_scalar(c);
                }
            }
            items(vals.pocket)[k] = as_word(v);
            set_bit(as_pocket(flags.pocket), k, flag != 0);
        }
    nested_simplify(&vals.pocket);
    temps_pop(&flags);
    temps_pop(&vals);
    // Both references pass to the Grid here, so nothing is released. Values and flags are replaced
    // together and must keep the same shape.
    grid_link_set(n, GL_VALUES, as_pocket(vals.pocket));
    grid_extra_set(n, GX_CELL_SET, as_pocket(flags.pocket));
    // The cached alignment was worked out from the old values.
    grid_align_cache_drop(n);
}

pocket* clear_value(void* context, int64_t col, int64_t row, int* flag) {
    int n = *static_cast<int*>(context);
    {
        *flag = 0;
        // An input that does not accept an empty value keeps its cell's value. Otherwise numeric,
        // date, time and currency fields are cleared to 0, and every other cell, including one
        // without an input, to an empty character vector.
        int input = grid_input_object(n, col, row);
        if (input && !accepts_empty(input)) return nullptr;
        int ft = input ? field_type_of(input) : FT_NONE;
        bool number = ft == FT_NUMERIC || ft == FT_LONGNUMERIC || ft == FT_DATE || ft == FT_LONGDATE ||
                      ft == FT_CURRENCY || ft == FT_TIME;
        return number ? int_scalar_from_i64(0) : add_ref(shared_empty_char());
    }
}

// Stores a block's values (and flags) over the range: exact, or one cell filling it.
// Read from a slot the compactor keeps: a block pair, or bare values.
struct store_edit {
    word* slot;
    bool pair, use_flags, one_flag = false;
    grid_range r;
    bool one;
    int64_t a, b;
};

pocket* store_value(void* context, int64_t col, int64_t row, int* flag) {
    const store_edit& e = *static_cast<store_edit*>(context);
    // Read afresh from the slot for each cell, since making the previous cell may have moved the
    // block.
    word values = e.pair ? items(*e.slot)[0] : *e.slot, flags = e.pair && e.use_flags ? items(*e.slot)[1] : 0;
    const grid_range& r = e.r;
    bool one = e.one;
    int64_t a = e.a, b = e.b;
    {
        // one row spreads down the range, one column across it
        uint64_t k = one ? 0 : a == 1 ? uint64_t(col - r.left) : b == 1 ? uint64_t(row - r.top)
                                      : uint64_t((row - r.top) * b + col - r.left);
        // Without flags the caller's value stays, which in rewrite is the cell's present CellSet
        // flag. A single flag is read at 0 for every cell.
        if (flags) *flag = element_double(pocket_data(as_pocket(flags)), pocket_type(as_pocket(flags)), e.one_flag ? 0 : k, 1) != 0;
        pocket* v = as_pocket(values);
        if (pocket_kind_of(v) == KIND_NESTED_ARRAY) {
            word w = items(values)[k];
            return is_pocket_word(w) ? add_ref(as_pocket(w)) : add_ref(shared_zero());
        }
        unsigned t = pocket_type(v);
        // A character comes back as a scalar here, unlike in stored_cell, so character data is not
        // stored as one-character vectors.
        if (element_type_table[t].class_bits & ETC_CHAR) return wchar32_scalar(element_char(pocket_data(v), t, k));
        if (t == ET_FLOAT64) return float_scalar(static_cast<double*>(pocket_data(v))[k]);
        return int_scalar_from_i64(int64_t(element_double(pocket_data(v), t, k, 0)));
    }
}

void reload_if_inside(int n, const grid_range& r) {
    // The input over the current cell shows its own copy of the value, so it has to be loaded
    // again after the store.
    if (grid_selection_holds_current(n, r)) grid_load_cell_input(n);
}

void clear_range(int n, const grid_range& r) {
    // The order matters: the input is reloaded from the stored values, so they must be replaced
    // first.
    rewrite(n, r, clear_value, &n);
    reload_if_inside(n, r);
    grid_repaint_range(n, r);
}

// The data's rows and columns (a scalar 1 x 1, a vector 1 x n).
void data_size(word values, int64_t* a, int64_t* b) {
    // Ranks above 2 have no meaning here; check_block and check_flags refuse them before calling.
    pocket* v = as_pocket(values);
    unsigned rank = pocket_rank(v);
    *a = rank == 2 ? int64_t(pocket_shape(v)[0]) : 1;
    *b = rank == 0 ? 1 : int64_t(pocket_shape(v)[rank - 1]);
}

// Flags that come with the values go into CellSet: one flag, or one a
// cell of the data's shape, each 0 or 1. An empty item carries none.
int check_flags(word flags, int64_t a, int64_t b) {
    if (is_pocket_word(flags) && !pocket_is_array(as_pocket(flags))) return ERR_DOMAIN;   // a namespace
    // A 0 item, as left by block_pair for null flags, passes as no flags, and so does an empty
    // array.
    if (!is_pocket_word(flags) || pocket_element_count(as_pocket(flags)) == 0) return 0;
    pocket* f = as_pocket(flags);
    if (pocket_rank(f) > 2) return ERR_RANK;
    int64_t fa, fb;
    data_size(flags, &fa, &fb);
    uint64_t k = pocket_element_count(f);
    // A single flag fits data of any shape. Otherwise the shapes must agree, with a vector counted
    // as one row: three flags in a vector fit 1 x 3 values but not 3 x 1, which gives ERR_LENGTH.
    if (k != 1 && (fa != a || fb != b)) return ERR_LENGTH;
    unsigned t = pocket_type(f);
    // a complex flag is neither 0 nor 1, whatever its real part
    if (pocket_kind_of(f) == KIND_NESTED_ARRAY || !(element_type_table[t].class_bits & ETC_NUMERIC) || t == ET_CMPX)
        return ERR_DOMAIN;
    for (uint64_t i = 0; i < k; i++) {
        double v = element_double(pocket_data(f), t, i, 0);
        if (v != 0 && v != 1) return ERR_DOMAIN;
    }
    return 0;
}

// The checks of a block value: 0 or an error code; the target grown to the data.
int check_block(int n, word block, grid_range* t) {
    // The block must be a nested vector of exactly two items before its items are touched. Each
    // later test relies on the ones before it.
    if (!is_pocket_word(block) || pocket_kind_of(as_pocket(block)) != KIND_NESTED_ARRAY) return ERR_DOMAIN;
    if (pocket_rank(as_pocket(block)) != 1) return ERR_RANK;
    if (pocket_element_count(as_pocket(block)) != 2) return ERR_LENGTH;
    word values = items(block)[0];
    if (!is_pocket_word(values) || pocket_rank(as_pocket(values)) > 2) return ERR_RANK;
    int64_t a, b;
    data_size(values, &a, &b);
    // A target that is not a block of cells gives only its top left corner. With left 2 and data 3
    // columns wide, right becomes 4. The caller's range is changed, so Undo and the error message
    // use the grown one.
    if (!grid_range_is_block(*t)) t->right = int32_t(t->left + b - 1), t->bottom = int32_t(t->top + a - 1);
    int64_t th = t->bottom - t->top + 1, tw = t->right - t->left + 1;
    // a target whose corners are the wrong way round lies inside nothing
    if (th < 1 || tw < 1) return ERR_LENGTH;
    // Tested after the growing, so data reaching past the last row or column is refused whole and
    // never cut to fit.
    if (t->top < 0 || t->left < 0 || t->bottom >= rows_of(n) || t->right >= cols_of(n)) return ERR_LENGTH;
    // Four cases fit: a single item, equal shapes, a column as tall as the target, and a row as
    // wide as it. So 3 x 1 data fits a 3 x 4 target and fills all four columns, while 2 x 1 does
    // not.
    bool fits = (a == 1 && b == 1) || (a == th && b == tw) || (b == 1 && a == th) || (a == 1 && b == tw);
    if (!fits) return ERR_LENGTH;
    return check_flags(items(block)[1], a, b);
}

// What store_step needs, passed through edit_run_trapped as one context pointer. The clear ranges
// are emptied before the block is stored; only a block move has one.
struct store_job {
    int n;
    word* block;   // a temps slot: the heap may move while storing
    grid_range target;
    const grid_range* clear;
    int clear_count;
    bool update;
};

void store_step(void* context) {
    auto* j = static_cast<store_job*>(context);
    int n = j->n;
    // Clearing comes before storing so that a move onto overlapping cells works. Moving rows 0 to
    // 2 down to rows 1 to 3 empties rows 1 and 2 and then fills them again; the other way round
    // would wipe the moved values.
    for (int i = 0; i < j->clear_count; i++) clear_range(n, j->clear[i]);
    int64_t a, b;
    // Measured only now, through the slot, because clearing allocates. grid_restore_block comes
    // here without check_block, so the fit is tested here as well.
    data_size(items(*j->block)[0], &a, &b);
    int64_t th = j->target.bottom - j->target.top + 1, tw = j->target.right - j->target.left + 1;
    bool one = a == 1 && b == 1;
    // a single item fills the range, a row or column spreads over it, otherwise the shapes agree
    if (!one && !(a == th && b == tw) && !(a == 1 && b == tw) && !(b == 1 && a == th))
        signal_error(ERR_LENGTH, 0, 0, "grid", __LINE__);
    store_edit e;
    e.slot = j->block, e.pair = true;
    // Without usable flags, store_value leaves the CellSet flag of each target cell alone.
    word f = items(*j->block)[1];
    // checked with the block: present, they are one or one a cell
    e.use_flags = is_pocket_word(f) && pocket_element_count(as_pocket(f)) > 0;
    e.one_flag = e.use_flags && pocket_element_count(as_pocket(f)) == 1;
    e.r = j->target, e.one = one, e.a = a, e.b = b;
    rewrite(n, j->target, store_value, &e);
    reload_if_inside(n, j->target);
    // A stored block becomes the selection. A target that is a single cell leaves the selection
    // alone and is only repainted.
    if (grid_range_is_block(j->target)) grid_replace_selection(n, j->target);
    else grid_repaint_range(n, j->target);
    if (j->update)
        if (HWND w = HWND(gui_window_handle(n))) UpdateWindow(w);
}

void paste_error(int n, int code, const grid_range& t, word* block) {
    // The message is (values, flags, start, end, code), with corners as (row, column) in ⎕IO: top
    // 1, left 2 under ⎕IO 1 is sent as 2 3.
    int io = current_io();
    pocket* m = pocket_alloc(ET_NESTED, 1, 5);
    for (int i = 0; i < 5; i++) items(as_word(m))[i] = 0;
    temps_node h;
    temps_push(&h, m);
    // The block may be the very thing that was refused, so its form is tested again before its
    // items are read. A malformed one is reported with empty matrices.
    bool ok = is_pocket_word(*block) && pocket_kind_of(as_pocket(*block)) == KIND_NESTED_ARRAY &&
              pocket_element_count(as_pocket(*block)) == 2;
    items(h.pocket)[0] = as_word(ok ? add_ref(as_pocket(items(*block)[0])) : empty_matrix());
    items(h.pocket)[1] = as_word(ok && is_pocket_word(items(*block)[1]) ? add_ref(as_pocket(items(*block)[1])) : empty_matrix());
    pocket* p = pocket_alloc(ET_INT32, 1, 2);
    static_cast<int32_t*>(pocket_data(p))[0] = t.top + io, static_cast<int32_t*>(pocket_data(p))[1] = t.left + io;
    items(h.pocket)[2] = as_word(p);
    p = pocket_alloc(ET_INT32, 1, 2);
    static_cast<int32_t*>(pocket_data(p))[0] = t.bottom + io, static_cast<int32_t*>(pocket_data(p))[1] = t.right + io;
    items(h.pocket)[3] = as_word(p);
    items(h.pocket)[4] = as_word(int_scalar_from_i64(code));
    // Popped before posting, because post takes over the reference and pushes it in a slot of its
    // own.
    temps_pop(&h);
    post(n, GRID_PASTE_ERROR, as_pocket(h.pocket));
}

void copy_error(int n) {
    // There is no block to report, so values and flags go out as empty matrices. The beep is the
    // default action and is left out when a callback takes the event.
    int action = post(n, GRID_COPY_ERROR, transfer_message(n, 0, true, false));
    if (!callback_takes(action)) MessageBeep(BEEP_OK);
}

// The value put on the clipboard: unset cells by the empty constants.
void put_clipboard(int n, word* block) {
    (void)n;
    // The flags do not travel to the clipboard. An unset cell is written as an empty array
    // instead, which clipboard_block turns back into a 0 flag.
    uint64_t k = pocket_element_count(as_pocket(items(*block)[0]));
    temps_node v;
    temps_push(&v, add_ref(as_pocket(items(*block)[0])));
    bool any_unset = false;
    for (uint64_t i = 0; i < k && !any_unset; i++)
        any_unset = element_double(pocket_data(as_pocket(items(*block)[1])), ET_BOOLEAN, i, 1) == 0;
    // Only a block with unset cells is rebuilt; otherwise its values are offered as they are.
    if (any_unset) {
        uint64_t r = pocket_rank(as_pocket(v.pocket)) == 2 ? pocket_shape(as_pocket(v.pocket))[0] : 1;
        pocket* out = pocket_alloc_matrix(ET_NESTED, r, r ? k / r : 0);
        for (uint64_t i = 0; i < k; i++) items(as_word(out))[i] = 0;
        temps_node o;
        temps_push(&o, out);
        store_edit reader;
        reader.slot = &v.pocket, reader.pair = false, reader.use_flags = false, reader.one = false;
        reader.a = int64_t(r), reader.b = int64_t(r ? k / r : 0);
        reader.r = grid_range{};
        for (uint64_t i = 0; i < k; i++) {
            int ignored;
            // Splits the running index into column and row: with b = 3, item 5 is column 2, row 1,
            // which store_value turns back into 1 * 3 + 2 = 5.
            pocket* item = store_value(&reader, int64_t(i % uint64_t(reader.b)), int64_t(i / uint64_t(reader.b)), &ignored);
            if (element_double(pocket_data(as_pocket(items(*block)[1])), ET_BOOLEAN, i, 1) == 0) {
                // The kind of empty follows the value stored under the unset cell: characters give
                // an empty text, everything else an empty numeric vector.
                bool chars = element_type_table[pocket_type(item)].class_bits & ETC_CHAR;
                release_word(as_word(item));
                item = add_ref(chars ? shared_empty_char() : shared_empty_numeric());
            }
            items(o.pocket)[i] = as_word(item);
        }
        temps_pop(&o);
        // The rebuilt array takes the place of the values in v, so the release at the end covers
        // both paths.
        release_slot(&v.pocket);
        v.pocket = o.pocket;
    }
    clipboard_value_offer(v.pocket);
    temps_pop(&v);
    release_slot(&v.pocket);
}

// The clipboard as a block value (counted), null when it holds nothing usable.
pocket* clipboard_block() {
    // The slot is reused for each form of the value in turn: read, wrapped, made into a matrix.
    // Each time the old reference is released or moved before the new one is put in.
    temps_node v;
    temps_push(&v, clipboard_value_read());
    if (!v.pocket) {
        temps_pop(&v);
        return nullptr;
    }
    // Without the wrapping, a text such as ABC would be a vector and spread over three cells. As
    // one nested item it becomes a 1 x 1 block.
    if (gui_is_text(v.pocket) || (pocket_kind_of(as_pocket(v.pocket)) == KIND_SIMPLE_ARRAY &&
                                  (element_type_table[pocket_type(as_pocket(v.pocket))].class_bits & ETC_CHAR))) {
        // a text fills one cell
        pocket* e = pocket_alloc(ET_NESTED, 1, 1);
        items(as_word(e))[0] = v.pocket;
        v.pocket = as_word(e);
    }
    pocket* p = as_pocket(v.pocket);
    unsigned rank = pocket_rank(p);
    if (rank > 2) {
        temps_pop(&v);
        release_slot(&v.pocket);
        return nullptr;
    }
    uint64_t a = rank == 2 ? pocket_shape(p)[0] : 1, b = rank == 0 ? 1 : pocket_shape(p)[rank - 1];
    // A scalar or vector is copied into a one-row matrix, so the values match the flags made
    // below. Here a is 1, so store_value takes the column as the index.
    if (rank < 2) {
        pocket* m = pocket_alloc_matrix(ET_NESTED, a, b);
        for (uint64_t i = 0; i < a * b; i++) items(as_word(m))[i] = 0;
        temps_node hm;
        temps_push(&hm, m);
        store_edit reader;
        reader.slot = &v.pocket, reader.pair = false, reader.use_flags = false, reader.one = false;
        reader.a = int64_t(a), reader.b = int64_t(b), reader.r = grid_range{};
        for (uint64_t i = 0; i < a * b; i++) {
            int ignored;
            pocket* it = store_value(&reader, int64_t(i), 0, &ignored);
            items(hm.pocket)[i] = as_word(it);
        }
        nested_simplify(&hm.pocket);
        temps_pop(&hm);
        release_slot(&v.pocket);
        v.pocket = hm.pocket;
    }
    temps_node flags;
    temps_push(&flags, pocket_alloc_matrix(ET_BOOLEAN, a, b));
    // Only nested values can hold an empty item, so for simple ones every cell counts as set.
    bool nested = pocket_kind_of(as_pocket(v.pocket)) == KIND_NESTED_ARRAY;
    for (uint64_t i = 0; i < a * b; i++) {
        bool set = true;
        if (nested) {
            word it = items(v.pocket)[i];
            set = !(is_pocket_word(it) && pocket_kind_of(as_pocket(it)) == KIND_SIMPLE_ARRAY &&
                    pocket_element_count(as_pocket(it)) == 0);
        }
        set_bit(as_pocket(flags.pocket), i, set);
    }
    temps_pop(&flags);
    temps_pop(&v);
    return block_pair(as_pocket(v.pocket), as_pocket(flags.pocket));
}

// One block recorded for Undo: its old values at the range.
void record_undo(int n, int kind, const grid_range& r) {
    temps_node old;
    // Must run before the range is changed, as it reads the cells in place. The single range uses
    // shape 3, and pending is false so that a half-typed value is not recorded.
    temps_push(&old, ranges_block(n, &r, 1, 3, false));
    grid_undo_record_blocks(n, kind, r.left, r.top, old.pocket, 0, 0, 0);
    temps_pop(&old);
    release_slot(&old.pocket);
}

int delete_ranges(int n, const grid_range* rs, int count) {
    // All ranges are recorded before any is cleared. With both in one loop, a range overlapping an
    // earlier one would record cells already emptied. Each range makes its own Undo record.
    for (int i = 0; i < count; i++) record_undo(n, GRID_CUT, rs[i]);
    for (int i = 0; i < count; i++) clear_range(n, rs[i]);
    notify_changed(n);
    // Paints at once instead of waiting for the message loop.
    if (HWND w = HWND(gui_window_handle(n))) UpdateWindow(w);
    return 1;
}

// A block given in a message by its corners (items k and k+1, in ⎕IO): the whole Grid when absent or empty.
int message_ranges(int n, word message, uint64_t k, grid_range* out) {
    uint64_t m = is_pocket_word(message) ? pocket_element_count(as_pocket(message)) : 0;
    int io = current_io();
    grid_range whole{};
    whole.right = int32_t(cols_of(n) - 1), whole.bottom = int32_t(rows_of(n) - 1), whole.count = 1;
    // Both corner items must be there; with only the start given, the whole Grid is taken.
    if (m <= k + 1) {
        out[0] = whole;
        return 1;
    }
    word s = items(message)[k], e = items(message)[k + 1];
    uint64_t cs = gui_count(s), ce = gui_count(e);
    if (cs != ce) signal_error(ERR_LENGTH, 0, 0, "grid", __LINE__);
    if (cs == 0) {
        out[0] = whole;
        return 1;
    }
    // Each range takes two numbers, row then column, in both items, so an odd count cannot be
    // right.
    if (cs % 2) signal_error(ERR_LENGTH, 0, 0, "grid", __LINE__);
    // Ranges beyond GRID_MAX_RANGES are left out, since out has room for no more than that.
    int count = int(cs / 2 > GRID_MAX_RANGES ? GRID_MAX_RANGES : cs / 2);
    for (int i = 0; i < count; i++) {
        grid_range r{};
        // a corner past 32 bits lies outside the grid, and is refused below with the others
        r.top = gui_int_clamped(gui_num_at(s, 2 * i) - io), r.left = gui_int_clamped(gui_num_at(s, 2 * i + 1) - io);
        // Under ⎕IO 1, a start of 2 3 and an end of 4 5 give top 1, left 2, bottom 3, right 4,
        // both ends included.
        r.bottom = gui_int_clamped(gui_num_at(e, 2 * i) - io), r.right = gui_int_clamped(gui_num_at(e, 2 * i + 1) - io);
        r.count = 1;
        if (r.top < 0 || r.left < 0 || r.bottom >= rows_of(n) || r.right >= cols_of(n) || r.top > r.bottom ||
            r.left > r.right)
            signal_error(ERR_DOMAIN, 0, 0, "grid", __LINE__);
        out[i] = r;
    }
    // A lone range that is not a block stands for the whole Grid, the same as no range at all.
    if (count == 1 && !grid_range_is_block(out[0])) {
        out[0] = whole;
    }
    return count;
}

}  // namespace

// Returns a counted (values, flags) pair that the caller must release. The pair fits
// grid_restore_block and grid_paste_block.
pocket* grid_block_of_range(int n, const grid_range& r, bool pending) { return ranges_block(n, &r, 1, 3, pending); }

void grid_restore_block(int n, int64_t col, int64_t row, word block) {
    // Puts a recorded block back with its top left corner at the given cell; the size comes from
    // the values. It makes no Undo record and sends no notification itself.
    int64_t a, b;
    data_size(items(block)[0], &a, &b);
    grid_range t{};
    t.left = int32_t(col), t.top = int32_t(row), t.right = int32_t(col + b - 1), t.bottom = int32_t(row + a - 1), t.count = 1;
    // The Grid may be smaller than when the block was taken. A block that no longer fits is
    // skipped without an error.
    if (t.bottom >= rows_of(n) || t.right >= cols_of(n)) return;
    temps_node h;
    // The store holds its own reference in a slot, because the block argument would go stale once
    // the heap moves.
    temps_push(&h, is_pocket_word(block) ? add_ref(as_pocket(block)) : nullptr);
    store_job j{n, &h.pocket, t, nullptr, 0, false};
    edit_run_trapped(store_step, &j);
    temps_pop(&h);
    release_slot(&h.pocket);
}

bool grid_on_selection_border(int n, int x, int y) {
    grid_selection* s = grid_selection_of(n);
    // Only a single block can be grabbed by its border, not several ranges or a lone cell.
    if (!s || s->count != 1 || !grid_range_is_block(s->r[0])) return false;
    RECT r;
    if (!grid_range_rect(n, s->r[0], &r, true)) return false;
    constexpr int BAND = 3;   // pixels inside the outline that grab the block
    // With left 10 and right 50, x from 10 to 12 and from 47 to 49 grabs the block, and 13 to 46
    // does not. A range 6 pixels wide or less is border all through.
    bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    bool deep = x >= r.left + BAND && x < r.right - BAND && y >= r.top + BAND && y < r.bottom - BAND;
    return in && !deep;
}

bool grid_cut(int n, bool cut) {
    // Serves both cut and delete, told apart by the flag. True means there was a block and its
    // event went out, even when a callback took it over.
    selection_copy sel;
    if (!read_selection(n, &sel)) return false;
    int shape = selection_shape(sel.r, sel.count);
    if (!shape) {
        // Text selected in the cell's input is no failed cut, so the error is raised only when
        // there is nothing to cut at all. A deletion without a block stays silent.
        if (cut && !text_selected(n)) copy_error(n);
        return false;
    }
    temps_node block;
    // Taken before the event, so a callback that changes the Grid does not change what reaches the
    // clipboard.
    temps_push(&block, ranges_block(n, sel.r, sel.count, shape, true));
    int action = cut ? post(n, GRID_CUT, transfer_message(n, &block.pocket, false, true))
                     : post(n, GRID_DELETE, corners(n));   // a deletion names its cells only
    if (!callback_takes(action)) {
        // The clipboard is filled before the cells are emptied. A callback that takes the event
        // stops both.
        if (cut) put_clipboard(n, &block.pocket);
        delete_ranges(n, sel.r, sel.count);
    }
    temps_pop(&block);
    release_slot(&block.pocket);
    return true;
}

bool grid_copy(int n) {
    selection_copy sel;
    if (!read_selection(n, &sel)) return false;
    int shape = selection_shape(sel.r, sel.count);
    if (!shape) {
        if (!text_selected(n)) copy_error(n);
        return false;
    }
    temps_node block;
    temps_push(&block, ranges_block(n, sel.r, sel.count, shape, true));
    // The message has the same form as for a cut. When a callback takes the event, the clipboard
    // is left as it was.
    int action = post(n, GRID_COPY, transfer_message(n, &block.pocket, false, true));
    if (!callback_takes(action)) put_clipboard(n, &block.pocket);
    temps_pop(&block);
    release_slot(&block.pocket);
    return true;
}

int grid_paste(int n) {
    // Input mode 1 refuses the paste before the clipboard is read, and 0 is returned as for an
    // unusable clipboard. A refused block still returns 1, since it has been reported by its
    // event.
    if (grid_effective_input_mode(n) == 1) return 0;
    temps_node block;
    temps_push(&block, clipboard_block());
    if (!block.pocket) {
        temps_pop(&block);
        return 0;
    }
    selection_copy sel;
    if (read_selection(n, &sel)) {
        // Pasting needs one target. Several ranges give ERR_LENGTH at the first of them, without
        // the paste event.
        if (sel.count > 1) {
            paste_error(n, ERR_LENGTH, sel.r[0], &block.pocket);
        } else {
            int action = post(n, GRID_PASTE, transfer_message(n, &block.pocket, true, false));
            if (!callback_takes(action)) grid_paste_block(n, &sel.r[0], block.pocket, true, true);
        }
    }
    temps_pop(&block);
    release_slot(&block.pocket);
    return 1;
}

int grid_paste_block(int n, const grid_range* target, word block, bool record, bool update) {
    // A copy, as check_block may grow it to the size of the data. All that follows, Undo and the
    // error message included, uses the grown range.
    grid_range t = *target;
    int code = check_block(n, block, &t);
    temps_node h;
    temps_push(&h, is_pocket_word(block) ? add_ref(as_pocket(block)) : nullptr);
    if (!code) {
        // the old values are recorded only once the store has gone through
        temps_node old;
        // Read before the store, from the slot's point of view: the block is already held in h, so
        // making this copy cannot invalidate it.
        temps_push(&old, record ? ranges_block(n, &t, 1, 3, false) : nullptr);
        store_job j{n, &h.pocket, t, nullptr, 0, update};
        code = int(edit_run_trapped(store_step, &j));
        if (!code && record) grid_undo_record_blocks(n, GRID_PASTE, t.left, t.top, old.pocket, 0, 0, 0);
        temps_pop(&old);
        release_slot(&old.pocket);
        notify_changed(n);
    }
    // One place reports both a block refused by the checks and an error trapped while storing.
    if (code) paste_error(n, code, t, &h.pocket);
    temps_pop(&h);
    release_slot(&h.pocket);
    return code;
}

int grid_move_block(int n, const grid_range& source, const grid_range& target, word block, bool record) {
    grid_range t = target;
    // Only the top left corner of the target counts; its size is taken from the source. Source
    // columns 1 to 3 dropped at column 5 cover 5 to 7.
    t.right = t.left + (source.right - source.left), t.bottom = t.top + (source.bottom - source.top);
    int code = check_block(n, block, &t);
    temps_node h;
    temps_push(&h, is_pocket_word(block) ? add_ref(as_pocket(block)) : nullptr);
    if (!code) {
        temps_node old_t, old_s;
        // Both places are read before store_step empties the source, because after that the old
        // values are gone.
        temps_push(&old_t, record ? ranges_block(n, &t, 1, 3, false) : nullptr);
        temps_push(&old_s, record ? ranges_block(n, &source, 1, 3, false) : nullptr);
        store_job j{n, &h.pocket, t, &source, 1, true};
        code = int(edit_run_trapped(store_step, &j));
        if (!code && record)
            grid_undo_record_blocks(n, GRID_DROP_SEL, t.left, t.top, old_t.pocket, source.left, source.top, old_s.pocket);
        temps_pop(&old_s);
        temps_pop(&old_t);
        release_slot(&old_s.pocket);
        release_slot(&old_t.pocket);
        notify_changed(n);
    }
    if (code) paste_error(n, code, t, &h.pocket);
    temps_pop(&h);
    release_slot(&h.pocket);
    return code;
}

pocket* grid_clip_method(int n, int event, word message, int* handled) {
    // Runs the built-in action when the event is called as a method. Operands begin at item 2 of
    // the message, and a shorter message falls back to defaults. An event not listed returns null
    // with *handled untouched.
    uint64_t m = is_pocket_word(message) ? pocket_element_count(as_pocket(message)) : 0;
    int io = current_io();
    switch (event) {
        case GRID_CUT: case GRID_COPY: case GRID_DELETE: {
            *handled = 1;
            // A Grid without cells has no range to work on, so the answer is 0 and the corners are
            // not even read.
            if (!rows_of(n) || !cols_of(n)) return int_scalar_from_i64(0);
            grid_range rs[GRID_MAX_RANGES];
            int count = message_ranges(n, message, 2, rs);
            word data = m > 4 ? items(message)[4] : 0;
            // Data may be left out, but if present it must be nested with at least two items,
            // since put_clipboard reads both the values and the flags.
            if (data && (pocket_kind_of(as_pocket(data)) != KIND_NESTED_ARRAY || pocket_element_count(as_pocket(data)) < 2))
                signal_error(ERR_DOMAIN, 0, 0, "grid", __LINE__);
            if (event != GRID_DELETE) {
                temps_node block;
                int shape = selection_shape(rs, count);
                temps_push(&block, data ? add_ref(as_pocket(data)) : ranges_block(n, rs, count, shape ? shape : 3, false));
                put_clipboard(n, &block.pocket);
                temps_pop(&block);
                release_slot(&block.pocket);
            }
            // Copy stops at the clipboard, delete skips it, and cut does both, in that order.
            if (event != GRID_COPY) delete_ranges(n, rs, count);
            return int_scalar_from_i64(1);
        }
        case GRID_PASTE: {
            *handled = 1;
            // the target is read first: the message moves once anything is made
            grid_range t{};
            // The current cell is the target unless items 4 and 5 give both corners. As a single
            // cell it lets check_block grow the target to the data.
            t.left = int32_t(grid_state_get(n, GS_CURRENT_COLUMN)), t.top = int32_t(grid_state_get(n, GS_CURRENT_ROW));
            t.right = t.left, t.bottom = t.top, t.count = 1;
            if (m > 5 && gui_count(items(message)[4]) == 2 && gui_count(items(message)[5]) == 2) {
                word s = items(message)[4], e = items(message)[5];
                t.top = gui_int_clamped(gui_num_at(s, 0) - io), t.left = gui_int_clamped(gui_num_at(s, 1) - io);
                t.bottom = gui_int_clamped(gui_num_at(e, 0) - io), t.right = gui_int_clamped(gui_num_at(e, 1) - io);
            }
            temps_node block;
            if (m > 3) {
                // With four items or more, values and flags come from the message. Both references
                // are taken before block_pair allocates, as the message may move then.
                pocket* b = block_pair(add_ref(as_pocket(items(message)[2])), add_ref(as_pocket(items(message)[3])));
                temps_push(&block, b);
            } else if (m > 2) {
                // Values without flags: the CellSet flags of the target cells stay as they are.
                temps_push(&block, block_pair(add_ref(as_pocket(items(message)[2])), nullptr));
            } else {
                temps_push(&block, clipboard_block());
            }
            // No usable clipboard gives ERR_DOMAIN as the result, without a paste error event.
            int code = block.pocket ? grid_paste_block(n, &t, block.pocket, true, true) : int(ERR_DOMAIN);
            temps_pop(&block);
            release_slot(&block.pocket);
            return int_scalar_from_i64(code);
        }
        case GRID_DROP_SEL: {
            *handled = 1;
            if (m < 4 || gui_count(items(message)[2]) != 2 || gui_count(items(message)[3]) != 2)
                return int_scalar_from_i64(0);
            word a = items(message)[2], size = items(message)[3];
            grid_range src{};
            src.top = gui_int_clamped(gui_num_at(a, 0) - io), src.left = gui_int_clamped(gui_num_at(a, 1) - io);
            // A size does not depend on ⎕IO, so nothing is subtracted. Under ⎕IO 1, start 2 3 with
            // size 4 2 gives rows 1 to 4 and columns 2 to 3.
            int64_t h = gui_int_clamped(gui_num_at(size, 0)), w = gui_int_clamped(gui_num_at(size, 1));
            if (h <= 0 || w <= 0) return int_scalar_from_i64(0);
            // the far corner is checked in 64 bits, before it is kept in 32
            int64_t bottom = int64_t(src.top) + h - 1, right = int64_t(src.left) + w - 1;
            if (src.top < 0 || src.left < 0 || bottom >= rows_of(n) || right >= cols_of(n))
                signal_error(ERR_DOMAIN, 0, 0, "grid", __LINE__);
            src.bottom = int32_t(bottom), src.right = int32_t(right), src.count = 1;
            grid_range t{};
            t.left = int32_t(grid_state_get(n, GS_CURRENT_COLUMN)), t.top = int32_t(grid_state_get(n, GS_CURRENT_ROW));
            if (m > 4 && gui_count(items(message)[4]) == 2)
                t.top = gui_int_clamped(gui_num_at(items(message)[4], 0) - io), t.left = gui_int_clamped(gui_num_at(items(message)[4], 1) - io);
            // Added as doubles and then clamped, so a target near the 32-bit limit cannot wrap
            // round to a negative corner; check_block then refuses it.
            t.right = gui_int_clamped(double(t.left) + (src.right - src.left));
            t.bottom = gui_int_clamped(double(t.top) + (src.bottom - src.top)), t.count = 1;
            // the drop asked for its transfer by the low 16 bits of the modifier (none past 64 bits)
            double modifier = m > 5 ? gui_num_at(items(message)[5], 0) : 0;
            // A modifier of 65538 keeps 65538 & 0xFFFF = 2.
            int mode = gui_whole(std::trunc(modifier)) ? int(int64_t(modifier) & 0xFFFF) : 0;
            temps_node block;
            word data = m > 7 ? items(message)[7] : 0;
            // Item 7 is used only when it is a whole (values, flags) pair; otherwise the source
            // cells are read from the Grid.
            temps_push(&block, data && pocket_kind_of(as_pocket(data)) == KIND_NESTED_ARRAY &&
                                       pocket_element_count(as_pocket(data)) == 2
                                   ? add_ref(as_pocket(data))
                                   : ranges_block(n, &src, 1, 3, false));
            int code = 0;
            // Mode 2 copies and leaves the source, mode 0 moves it. Any other mode changes nothing
            // and returns 0.
            if (mode == 2) code = grid_paste_block(n, &t, block.pocket, true, true);
            else if (mode == 0) code = grid_move_block(n, src, t, block.pocket, true);
            temps_pop(&block);
            release_slot(&block.pocket);
            return int_scalar_from_i64(code);
        }
        case GRID_PASTE_ERROR: case GRID_COPY_ERROR:
            *handled = 1;
            MessageBeep(BEEP_OK);
            return int_scalar_from_i64(1);
        default: return nullptr;
    }
}
