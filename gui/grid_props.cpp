// The Grid's properties: the checks of ⎕WC and ⎕WS, their move into the
// record, the ⎕WG answers (unset ones as listed), its methods and class row.
#include <cmath>
#include <cstring>

#include "grid_record.h"
#include "image_index.h"
#include "grid_comments.h"
#include "grid_titles.h"
#include "grid_edit.h"
#include "grid_select.h"
#include "keyword_props.h"
#include "error.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "coords.h"
#include "names.h"
#include "sysvars.h"

namespace {

// Properties kept in a link word as given (sizes are converted).
struct link_row {
    int id, link;
};
// Each pair is a property id and its slot in the record. Being listed here is what makes
// grid_property_stored move a property into a link and get answer it from there; an id without its
// own case in get then reads 0 while unset.
const link_row link_rows[] = {
    {6, GL_VALUES},           {226, GL_ROW_TITLES},       {227, GL_COL_TITLES},     {223, GL_FORMAT_STRING},
    {231, GL_CELL_WIDTHS},    {232, GL_TITLE_HEIGHT},     {229, GL_TITLE_WIDTH},    {230, GL_CELL_HEIGHTS},
    {234, GL_INPUT},          {236, GL_CELL_TYPES},       {233, GL_CELL_FONTS},     {248, GL_SHOW_INPUT},
    {250, GL_ROW_TITLE_FCOL}, {251, GL_COL_TITLE_FCOL},   {255, GL_COL_TITLE_ALIGN}, {254, GL_ROW_TITLE_ALIGN},
    {252, GL_ROW_TITLE_DEPTH}, {253, GL_COL_TITLE_DEPTH}, {420, GL_INPUT_PROPERTIES}, {258, GL_LINE_FCOL},
    {259, GL_LINE_WIDTH},     {260, GL_LINE_STYLE},       {262, GL_COL_LINE_TYPES}, {261, GL_ROW_LINE_TYPES},
    {266, GL_ROW_TITLE_BCOL}, {267, GL_COL_TITLE_BCOL},   {268, GL_ROW_TREE_DEPTH}, {270, GL_ROW_TREE_IMAGES},
    {271, GL_COL_SORT_IMAGES}, {272, GL_SELECTION_COLOR}, {273, GL_SELECTION_ALPHA}, {274, GL_SELECTION_BORDER},
};

// -1 sends callers on to the properties kept in flags, fields or extras.
int link_of(int id) {
    for (const link_row& r : link_rows)
        if (r.id == id) return r.link;
    return -1;
}

enum : int {
    ID_CUR_CELL = 228, ID_RESIZE_ROWS = 239, ID_RESIZE_COLS = 240, ID_CLIP_CELLS = 243, ID_CELL_SET = 249,
    ID_OVERFLOW = 256, ID_ALIGN = 257, ID_VSCROLL = 133, ID_HSCROLL = 134, ID_AUTO_EXPAND = 237,
    ID_CELL_SELECT_NAME = 238, ID_INPUT_MODE_KEY = 244, ID_INPUT_MODE = 245, ID_TREE_STYLE = 269,
};

// These four are held in pixels, not as given, so they go in through grid_size_to_pixels and come
// out through grid_size_get. The other links hold the value itself or, for the title alignments,
// codes.
bool is_size_link(int link) {
    return link == GL_CELL_WIDTHS || link == GL_CELL_HEIGHTS || link == GL_TITLE_WIDTH || link == GL_TITLE_HEIGHT;
}

// a value's refusal says its place in the argument list
[[noreturn]] void fail(int code, int line) { gui_class_refuse(uint32_t(code), line); }

// For an empty array the element type alone decides, and gui_is_text is not asked.
bool simple_numeric(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && (element_type_table[pocket_type(p)].class_bits & ETC_NUMERIC) &&
           (pocket_element_count(p) == 0 || !gui_is_text(v));
}

// The value counts, not the storage type: floats such as 3.0 pass and 3.5 does not. Complex
// numbers are turned away before an element is read, and an empty array passes because the loop
// has nothing to test.
bool whole_numbers(word v) {
    if (!simple_numeric(v) || pocket_type(as_pocket(v)) == ET_CMPX) return false;
    uint64_t k = gui_count(v);
    for (uint64_t i = 0; i < k; i++) {
        // The magnitude is tested first because casting a larger double to int64_t is undefined.
        // Written with a negation, the test refuses NaN as well.
        double x = gui_num_at(v, i);
        // past 2^63 no int64 holds it to compare with, nor is it a whole cell number
        if (!(std::fabs(x) < 9223372036854775808.0) || x != double(int64_t(x))) return false;
    }
    return true;
}

// Empty text passes; when stored it becomes 0, meaning no character.
void check_char_property(word v) {
    if (!gui_is_text(v) || gui_count(v) > 1) fail(ERR_DOMAIN, __LINE__);
}

// One value's own checks, run as the argument list meets it and again as it is staged.
void check(int id, word value) {
    if (id < 0) return;
    switch (id) {
        case 6: {
            // fail does not return, so the lines after it may rely on what was just tested. The
            // order matters: as_pocket needs a pocket word, and pocket_shape is read for two axes
            // only once the rank is known to be 2.
            if (!is_pocket_word(value)) fail(ERR_DOMAIN, __LINE__);
            pocket* p = as_pocket(value);
            if (pocket_rank(p) != 2) fail(ERR_RANK, __LINE__);
            if (pocket_shape(p)[0] >= (uint64_t(1) << 31) || pocket_shape(p)[1] >= (uint64_t(1) << 31))
                fail(ERR_LIMIT, __LINE__);
            return;
        }
        // Only the numbers are tested here; rank and length are left open, and an empty array
        // passes.
        case 236: case 259: case 261: case 262:
            if (!whole_numbers(value)) fail(ERR_DOMAIN, __LINE__);
            return;
        case 229: case 230: case 231: case 232:
            // Fractions are allowed for sizes, unlike the whole numbers above. The limit in the
            // loop below is written as a negated comparison so that NaN is refused too.
            if (!simple_numeric(value) || pocket_type(as_pocket(value)) == ET_CMPX) fail(ERR_DOMAIN, __LINE__);
            if (pocket_rank(as_pocket(value)) > 1) fail(ERR_RANK, __LINE__);
            // refused before it is kept; the pixels it gives are checked again when stored
            for (uint64_t i = 0, k = gui_count(value); i < k; i++)
                if (!(gui_num_at(value, i) <= GRID_MAX_LINE_PIXELS)) fail(ERR_DOMAIN, __LINE__);
            return;
        // Row and column in the caller's index origin. Whether the cell exists is not asked here:
        // grid_property_stored clamps it to the shape of Values.
        case ID_CUR_CELL:
            if (!whole_numbers(value)) fail(ERR_DOMAIN, __LINE__);
            if (gui_count(value) != 2) fail(ERR_LENGTH, __LINE__);
            // a cell the record's 32-bit numbers hold
            for (uint64_t i = 0; i < 2; i++)
                if (!(gui_num_at(value, i) >= INT32_MIN && gui_num_at(value, i) <= INT32_MAX)) fail(ERR_DOMAIN, __LINE__);
            return;
        case ID_OVERFLOW: case ID_ALIGN: check_char_property(value); return;
        case ID_CLIP_CELLS: case ID_CELL_SET: case ID_RESIZE_ROWS: case ID_RESIZE_COLS:
            if (!whole_numbers(value)) fail(ERR_DOMAIN, __LINE__);
            return;
        // With 0 for the Grid only the form of the value is judged; its length is not compared
        // with that of Input.
        case 420: grid_check_input_properties(0, value); return;
        // fail is passed along, so a refusal found in the colour checks is reported in the same
        // way as one found here.
        case 250: case 251: case 266: case 267: case 258: grid_check_colour_list(value, fail); return;
        case 272: grid_check_colour(value, fail); return;
        case 273: case 274: {   // SelectionColorAlpha, SelectionBorderWidth: one or two bytes
            if (!is_pocket_word(value) || !pocket_is_array(as_pocket(value))) fail(ERR_DOMAIN, __LINE__);
            if (pocket_rank(as_pocket(value)) > 1) fail(ERR_RANK, __LINE__);
            uint64_t k = pocket_element_count(as_pocket(value));
            if (k == 0) return;   // empty: the defaults, as a new Grid reads
            if (k > 2) fail(ERR_LENGTH, __LINE__);
            if (!whole_numbers(value)) fail(ERR_DOMAIN, __LINE__);
            for (uint64_t i = 0; i < k; i++)
                if (gui_num_at(value, i) < 0 || gui_num_at(value, i) > 255) fail(ERR_DOMAIN, __LINE__);
            return;
        }
        case 246: case 247:   // the grid's colours: arrays, never a namespace
            if (!is_pocket_word(value) || !pocket_is_array(as_pocket(value))) fail(ERR_DOMAIN, __LINE__);
            return;
        default: return;
    }
}

// Brings v into 0 to count - 1: clamp(7, 5) is 4. An axis without lines gives 0.
int64_t clamp(int64_t v, int64_t count) { return v < 0 || count <= 0 ? 0 : v >= count ? count - 1 : v; }

pocket* bool_matrix_ones(int64_t rows, int64_t cols) {
    pocket* p = pocket_alloc_matrix(ET_BOOLEAN, uint64_t(rows), uint64_t(cols));
    // Booleans are packed eight to a byte and the count is rounded up: 3 by 5 needs (15 + 7) / 8 =
    // 2 bytes. The bits after the last element are set too.
    uint64_t bytes = (uint64_t(rows) * uint64_t(cols) + 7) / 8;
    memset(pocket_data(p), 0xFF, bytes);
    return p;
}

// A new Values: state made anew with the current cell kept or clamped, CellSet all 1.
void set_values(int n, word value) {
    // These four have to be read before GL_STATE is cleared below, as they live in it.
    int64_t cur_row = grid_state_get(n, GS_CURRENT_ROW), cur_col = grid_state_get(n, GS_CURRENT_COLUMN);
    int64_t top = grid_state_get(n, GS_TOP_ROW), left = grid_state_get(n, GS_LEFT_COLUMN);
    grid_link_set(n, GL_VALUES, add_ref(as_pocket(value)));
    int64_t rows, cols;
    // Asked after the new Values are linked, so the clamps use the new shape: current row 9
    // becomes 3 when only 4 rows are left.
    grid_shape(n, &rows, &cols);
    grid_link_set(n, GL_STATE, nullptr);
    grid_state_set(n, GS_TOP_ROW, clamp(top, rows));
    grid_state_set(n, GS_LEFT_COLUMN, clamp(left, cols));
    grid_state_set(n, GS_CURRENT_ROW, clamp(cur_row, rows));
    grid_state_set(n, GS_CURRENT_COLUMN, clamp(cur_col, cols));
    grid_extra_set(n, GX_CELL_SET, bool_matrix_ones(rows, cols));
    grid_drop_order_maps(n);
}

// Before the window exists there is nothing to lay out. Layout goes first, so the painting that
// follows finds the new sizes.
void refresh(int n) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return;
    grid_layout(n, w);
    InvalidateRect(w, nullptr, 1);
}

// 0 stands for no character and reads back as empty text, the counterpart of how Overflow and
// Align characters are stored.
pocket* char_value(int32_t c) {
    if (!c) return add_ref(shared_empty_char());
    char16_t t[2] = {char16_t(c), 0};
    return gui_text_value(t);
}

pocket* int_pair(int64_t a, int64_t b) {
    pocket* p = pocket_alloc(ET_INT32, 1, 2);
    static_cast<int32_t*>(pocket_data(p))[0] = int32_t(a);
    static_cast<int32_t*>(pocket_data(p))[1] = int32_t(b);
    return p;
}

// Has rank 2 even when empty, so an unset Values, CellTypes or CellSet still reads as a matrix.
pocket* zero_matrix(unsigned type) { return pocket_alloc_matrix(type, 0, 0); }

// A null result means there is no answer from the record, either because the value is kept as
// given or because the id is not treated here. Shared or linked arrays are returned with a
// reference added, since the caller gets one of its own.
pocket* get(int n, int id) {
    int link = link_of(id);
    if (id == 254 || id == 255) return gui_title_align_names(grid_link(n, link));   // kept as codes
    if (link >= 0) {
        if (is_size_link(link)) return grid_link(n, link) ? grid_size_get(n, link) : add_ref(shared_empty_numeric());
        if (word v = grid_link(n, link)) return add_ref(as_pocket(v));
        // Reached only when the link is empty, so these are the answers for unset properties.
        switch (id) {
            case 6: case 236: return zero_matrix(ET_INT32);
            case 226: case 227: case 233: case 223: return add_ref(shared_empty_char());
            case 234: case 258: case 259: case 262: case 261: case 273: case 274: return add_ref(shared_empty_numeric());
            case 420: {
                // empty, its prototype an empty text
                pocket* p = pocket_alloc(ET_NESTED, 1, 0);
                // Slot 0 is filled although the array counts no elements, because the prototype
                // stands there. The added reference belongs to the array.
                static_cast<word*>(pocket_data(p))[0] = as_word(add_ref(shared_empty_char()));
                return p;
            }
            default: return add_ref(shared_zero());
        }
    }
    // The record counts cells from 0, so with index origin 1 the first cell reads as 1 1.
    // grid_property_stored takes the origin off again.
    int io = gui_index_origin();
    switch (id) {
        case ID_CUR_CELL:
            return int_pair(grid_state_get(n, GS_CURRENT_ROW) + io, grid_state_get(n, GS_CURRENT_COLUMN) + io);
        case ID_CELL_SET:
            if (word v = grid_extra(n, GX_CELL_SET)) return add_ref(as_pocket(v));
            return zero_matrix(ET_BOOLEAN);
        case ID_RESIZE_ROWS: case ID_RESIZE_COLS:
            if (word v = grid_extra(n, id == ID_RESIZE_ROWS ? GX_RESIZE_ROWS : GX_RESIZE_COLS)) return add_ref(as_pocket(v));
            return add_ref(shared_zero());
        // The flag is the reverse of the property: a set GF_NO_CLIP reads as 0.
        case ID_CLIP_CELLS: return int_scalar_from_i64((grid_field_get(n, GD_FLAGS) & GF_NO_CLIP) ? 0 : 1);
        case ID_OVERFLOW: return char_value(grid_field_get(n, GD_OVERFLOW_CHAR));
        case ID_ALIGN: return char_value(grid_field_get(n, GD_ALIGN_CHAR));
        case 263: return int_scalar_from_i64((grid_field_get(n, GD_FLAGS) & GF_ENTER_READ_ONLY) ? 1 : 0);
        case 264: return int_scalar_from_i64((grid_field_get(n, GD_FLAGS) & GF_ROW_TITLE_3D) ? 1 : 0);
        case 265: return int_scalar_from_i64((grid_field_get(n, GD_FLAGS) & GF_COL_TITLE_3D) ? 1 : 0);
        case 275: return int_scalar_from_i64((grid_field_get(n, GD_FLAGS) & GF_HIGHLIGHT_HEADERS) ? 1 : 0);
        case 241: case 242:
            if (!gui_other_value(n, id)) return add_ref(shared_zero());
            return nullptr;
        // names of the settings the record works by, however they were given
        case ID_INPUT_MODE: {
            // The order of the names has to follow the stored mode numbers, 0 to 4. A number
            // outside that range reads as Scroll.
            static const char16_t* const names[] = {u"Scroll", u"InCell", u"AlwaysScroll", u"AlwaysInCell", u"AutoEdit"};
            int m = grid_stored_input_mode(n);
            return gui_text_value(names[m >= 0 && m < 5 ? m : 0]);
        }
        case ID_CELL_SELECT_NAME: return gui_cell_select_names(grid_cell_select(n));
        case ID_TREE_STYLE: return gui_tree_style_name(grid_field_get(n, GD_TREE_STYLE));
        default: break;
    }
    // kept as given once set; before that the record's own setting
    if (gui_other_value(n, id)) return nullptr;
    switch (id) {
        case ID_INPUT_MODE_KEY: {
            // Two bytes share the field, the low one answered first: 0x0271 reads as 113 2.
            int32_t k = grid_field_get(n, GD_INPUT_MODE_KEY);
            return int_pair(k & 0xFF, (k >> 8) & 0xFF);
        }
        case ID_AUTO_EXPAND: {
            int32_t f = grid_field_get(n, GD_FLAGS);
            return int_pair((f & GF_AUTO_EXPAND_HIGH) ? 1 : 0, (f & GF_AUTO_EXPAND_LOW) ? 1 : 0);
        }
        case ID_VSCROLL: case ID_HSCROLL: return int_scalar_from_i64(grid_field_get(n, id == ID_VSCROLL ? GD_VSCROLL : GD_HSCROLL));
        default: return nullptr;
    }
}

}  // namespace

// Wants one item for each Input, and each item a vector. Called with a Grid, it compares the count
// with the Inputs linked there; with n = 0 that step is skipped.
void grid_check_input_properties(int n, word v) {
    if (!is_pocket_word(v)) fail(ERR_DOMAIN, __LINE__);
    pocket* p = as_pocket(v);
    if (pocket_rank(p) != 1) fail(ERR_RANK, __LINE__);
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY) fail(ERR_DOMAIN, __LINE__);
    uint64_t count = pocket_element_count(p);
    if (word input = n ? grid_link(n, GL_INPUT) : 0) {
        pocket* ip = as_pocket(input);
        // A plain text names a single Input, so it counts as 1 whatever its length. Otherwise each
        // element stands for one Input.
        uint64_t inputs = pocket_kind_of(ip) == KIND_NESTED_ARRAY || !gui_is_text(input) ? pocket_element_count(ip) : 1;
        if (inputs != count) fail(ERR_LENGTH, __LINE__);
    }
    for (uint64_t i = 0; i < count; i++) {
        word item = gui_items(v)[i];
        if (!is_pocket_word(item) || pocket_rank(as_pocket(item)) != 1) fail(ERR_RANK, __LINE__);
        // A simple vector holds no names to look at, so it passes as it is.
        if (pocket_kind_of(as_pocket(item)) != KIND_NESTED_ARRAY) continue;
        uint64_t k = pocket_element_count(as_pocket(item));
        for (uint64_t j = 0; j < k; j++) {
            word name = gui_items(item)[j];
            if (!gui_is_text(name) || pocket_rank(as_pocket(name)) > 1) fail(ERR_DOMAIN, __LINE__);
        }
    }
}

// A property kept as given was stored on a Grid: it moves into the record.
void grid_property_stored(int n, int id) {
    if (!grid_is(n)) return;
    word v = gui_other_value(n, id);
    if (!v) return;
    int link = link_of(id);
    grid_align_cache_drop(n);   // values, fonts and AlignChar all change what it measured
    temps_node hold;
    // Replacing links or the kept value below may drop other references to v, so one is held here
    // for the whole call. Each way out has to pop hold and release its slot, the early returns
    // included.
    temps_push(&hold, add_ref(as_pocket(v)));
    int io = gui_index_origin();
    v = hold.pocket;   // read again after anything that allocates
    if (id == 6) {
        // Values go in first, because the comments and the selection are then cut to the new
        // shape.
        set_values(n, v);
        comments_drop_beyond(n);
        grid_clamp_selection(n);
    } else if (link >= 0 && is_size_link(link)) {
        // The conversion makes an array of its own, so no reference is added, while links that
        // share v take one.
        grid_link_set(n, link, grid_size_to_pixels(n, v, link));
    } else if (link >= 0) {
        // An empty Input is not linked like other values but goes through a reset.
        if (id == 234 && gui_count(v) == 0) grid_reset_input(n, v);
        else if (id == 258 && pocket_element_count(as_pocket(v)) == 0) grid_link_set(n, link, nullptr);   // the lines take GridFCol again
        else if (id == 254 || id == 255) grid_link_set(n, link, gui_title_align_codes(v));
        else grid_link_set(n, link, add_ref(as_pocket(v)));
        // This and the calls below it come after the link is set, so they work with the new value.
        if (id == 268) grid_tree_depth_changed(n);
        if (id == 233)
            if (HWND w = HWND(gui_window_handle(n))) grid_set_default_row_height(n, w);
        if (id == 252 || id == 253) grid_title_depth_changed(n, id == 253);
    } else {
        switch (id) {
            case ID_CUR_CELL: {
                int64_t rows, cols;
                grid_shape(n, &rows, &cols);
                // The check left two whole numbers within 32 bits, so the casts hold. With origin
                // 1 and 10 rows, row 12 becomes 11 and is clamped to 9.
                int64_t row = int64_t(gui_num_at(v, 0)) - io, col = int64_t(gui_num_at(v, 1)) - io;
                grid_state_set(n, GS_CURRENT_ROW, clamp(row, rows));
                grid_state_set(n, GS_CURRENT_COLUMN, clamp(col, cols));
                break;
            }
            case ID_CELL_SET: grid_extra_set(n, GX_CELL_SET, add_ref(as_pocket(v))); break;
            case ID_RESIZE_ROWS: grid_extra_set(n, GX_RESIZE_ROWS, add_ref(as_pocket(v))); break;
            case ID_RESIZE_COLS: grid_extra_set(n, GX_RESIZE_COLS, add_ref(as_pocket(v))); break;
            case ID_CLIP_CELLS: {
                int32_t f = grid_field_get(n, GD_FLAGS);
                // Stored the other way round: a ClipCells that is not 0 clears the flag.
                grid_field_set(n, GD_FLAGS, gui_num_at(v, 0) != 0 ? f & ~GF_NO_CLIP : f | GF_NO_CLIP);
                break;
            }
            case ID_OVERFLOW: case ID_ALIGN: {
                char32_t c[2] = {0, 0};
                // Empty text gives k = 0 and stores 0, which char_value turns back into empty
                // text.
                uint64_t k = gui_text(v, c, 2);
                grid_field_set(n, id == ID_OVERFLOW ? GD_OVERFLOW_CHAR : GD_ALIGN_CHAR, k ? int32_t(c[0]) : 0);
                break;
            }
            case 263: case 264: case 265: case 275: {
                // EnterReadOnlyCells, RowTitle3D, ColTitle3D (two bits), HighlightHeaders
                bool ok;
                int64_t x = gui_int_of(v, &ok);
                // A value that does not read as an integer counts as off.
                if (!ok) x = 0;
                int32_t f = grid_field_get(n, GD_FLAGS);
                if (id == 263) f = x ? f | GF_ENTER_READ_ONLY : f & ~GF_ENTER_READ_ONLY;
                if (id == 264) f = x ? f | GF_ROW_TITLE_3D : f & ~GF_ROW_TITLE_3D;
                // Takes the low two bits of the value to bits 7 and 8: 2 becomes 256, and 5 is
                // stored like 1. The old bits are cleared first, or they would mix with the new
                // ones.
                if (id == 265) f = (f & ~GF_COL_TITLE_3D) | (int32_t(x & 3) << 7);
                if (id == 275) f = x ? f | GF_HIGHLIGHT_HEADERS : f & ~GF_HIGHLIGHT_HEADERS;
                grid_field_set(n, GD_FLAGS, f);
                break;
            }
            case 269: {   // RowTreeStyle: its name kept as given too, its flags in the record
                int style = gui_tree_style_code(v);
                bool ok = style >= 0;
                // A number is tried only if the value is not a known style name; when neither
                // fits, style 3 is stored.
                if (!ok) style = int(gui_int_of(v, &ok));
                grid_field_set(n, GD_TREE_STYLE, ok ? int32_t(style) : 3);
                // This way out skips the end of the function, where the kept value is replaced, so
                // it has to release hold and refresh by itself.
                temps_pop(&hold);
                release_slot(&hold.pocket);
                refresh(n);
                return;
            }
            case ID_VSCROLL: case ID_HSCROLL: {
                bool ok;
                int64_t x = gui_int_of(v, &ok);
                // -1 is stored when the value does not read as an integer.
                grid_field_set(n, id == ID_VSCROLL ? GD_VSCROLL : GD_HSCROLL, ok ? int32_t(x) : -1);
                temps_pop(&hold);
                release_slot(&hold.pocket);
                refresh(n);
                return;   // kept as given too: ⎕WG reads it there
            }
            default:
                temps_pop(&hold);
                release_slot(&hold.pocket);
                // the colours around the cells and of the lines
                if (id == gui_property_id(u"GridBCol") || id == gui_property_id(u"GridFCol"))
                    if (HWND w = HWND(gui_window_handle(n))) InvalidateRect(w, nullptr, 1);
                return;   // stays as given
        }
    }
    // v is the pocket that hold kept, so it must not be used after this.
    temps_pop(&hold);
    release_slot(&hold.pocket);
    // the record holds it now: the copy kept as given goes
    gui_other_store(n, id, add_ref(shared_zero()));
    refresh(n);
    // what the current cell shows or who edits it changed: its control follows
    if (id == 6 || id == 234 || id == 236 || id == ID_CUR_CELL) grid_place_edit_control(n, false, false, true);
}

namespace {

// Sends each event number to the function for its group. *handled is set here only for 200, 201,
// 226 and 227; the other functions are given the pointer and set it themselves. Numbers not listed
// go to grid_update_method.
pocket* method(int n, int event, word message, int* handled) {
    switch (event) {
        case 200: *handled = 1; return grid_cell_from_point(n, message);
        case 201: *handled = 1; return grid_get_cell_rect(n, message);
        // One function serves both events, told apart by the last argument, which is true for 227.
        case 226: case 227: *handled = 1; return grid_lock_method(n, message, event == 227);
        case 220: case 221: case 222: case 223: case 224: case 225: return grid_comment_method(n, event, message, handled);
        case 150: case 170: return grid_undo_method(n, event, message, handled);
        case 175: case 176: return grid_line_size_method(n, event, message, handled);
        case 173: case 174: case 302: case 304: return grid_tree_method(n, event, message, handled);
        case 151: return grid_cell_move_method(n, message, handled);
        case 160: case 161: case 162: case 163: return grid_mouse_method(n, event, message, handled);
        case 190: case 191: case 192: case 193: case 194: case 195: case 196:
            return grid_clip_method(n, event, message, handled);
        default: return grid_update_method(n, event, message, handled);
    }
}

// The position in this list decides which hook a function serves, so the null entries have to keep
// their places. check is entered twice, for its two runs.
const gui_class_hook row = {check, nullptr, nullptr, get, method, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, check};

}  // namespace

// row has static storage, so the address handed over stays valid while the program runs.
void grid_install() { gui_class_hook_set(GRID_CLASS, &row); }
