// Painting a form into the character screen: blanks in the field's
// attribute, then character, numeric or date contents from the scroll
// origin; sub-forms are painted inside their field, clipped by it.
#include "sm_screen.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "decquad.h"
#include "display.h"
#include "elemread.h"
#include "error.h"
#include "sm_date.h"
#include "sm_form.h"
#include "sm_number.h"
#include "outstream.h"
#include "sysvars.h"

// Turns a form, a nested matrix with one field per row, into character cells, and keeps a parallel
// map of which field shows in which cell. Painting and mapping walk the rows alike: read the
// field's columns, add a read's scroll, clip the field to its parent's rectangle, then go down
// into a sub-form with an origin of its own. The cells, the map and the walk's path are file-wide
// state, so one walk runs at a time. The screen must be sized before either walk does anything,
// and repainting a single field also needs a map built for the current form and size.
static const char SRC[] = "smscreen";
constexpr uint32_t ERR_FIELD_SIZE = 55;
constexpr int MAX_SUBFORM_DEPTH = 64;

sm_screen_buffer sm_screen = {nullptr, 0, 0};
void (*sm_scroll_shift)(const int32_t* path, int length, int64_t* dv, int64_t* dh) = nullptr;
sm_window_services sm_window = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

namespace {

// Screen positions from 0 with all four bounds inclusive; the rectangle is empty when top exceeds
// bottom or left exceeds right.
struct clip_rect {
    int64_t top, left, bottom, right;
};

bool chars_of(pocket* p) { return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && is_char_type(pocket_type(p)); }
bool nested_of(pocket* p) { return pocket_kind_of(p) == KIND_NESTED_ARRAY; }

// Complex elements are pairs of doubles, so element 3 starts at double 6, and its real part alone
// is used.
double number_at(pocket* p, uint64_t i) {
    unsigned t = pocket_type(p);
    if (t == ET_DECF_DPD) return dq_to_double(static_cast<const decQuad*>(pocket_data(p))[i]);
    if (t == ET_CMPX) return static_cast<const double*>(pocket_data(p))[2 * i];
    return element_double(pocket_data(p), t, i, 0);
}

// While a field is repainted during a read, only the cells the field map
// gives it are written: fields lying on top keep theirs.
const uint32_t* owned_map = nullptr;
// Both numbers are inclusive. One range covers a field with everything inside it, because the map
// numbers a field first and its descendants directly after it.
uint32_t owned_first = 0, owned_last = 0;

// The walk's way down the form: the row of the field at each level, pushed
// when a sub-form is entered and popped when it is left, so that the field
// being painted or mapped is known by its path.
int32_t walk_rows[MAX_SUBFORM_DEPTH + 2];
int walk_depth = 0;
// The depth is counted even when the array is full, so that pops stay balanced; walk_scroll skips
// a path deeper than the array.
void walk_push(uint64_t row) {
    if (walk_depth < MAX_SUBFORM_DEPTH + 2) walk_rows[walk_depth] = int32_t(row);
    walk_depth++;
}
void walk_pop() { walk_depth--; }

// A read's scroll of the field being walked beyond its ⎕SM scroll columns.
void walk_scroll(sm_field_info& f) {
    if (!sm_scroll_shift || walk_depth > MAX_SUBFORM_DEPTH + 2) return;
    int64_t dv = 0, dh = 0;
    sm_scroll_shift(walk_rows, walk_depth, &dv, &dh);
    f.vscroll += dv, f.hscroll += dh;
}

// The clip test comes first because it keeps the index inside the buffer. A full paint starts from
// the whole screen and narrows on the way down; the caller of a single-field repaint must pass a
// rectangle within the screen.
void put(int64_t r, int64_t c, const clip_rect& k, uint32_t ch, const sm_cell& attr) {
    if (r < k.top || r > k.bottom || c < k.left || c > k.right) return;
    if (owned_map) {
        uint32_t id = owned_map[r * sm_screen.cols + c];
        if (id < owned_first || id > owned_last) return;
    }
    sm_cell& cell = sm_screen.cells[r * sm_screen.cols + c];
    cell = attr;
    // Codes below 32, 0 included, become a blank that still carries the field's attribute.
    cell.ch = ch < 32 ? U' ' : ch;
}

}  // namespace

// The attribute of contents element i (column 8 scalar or per element).
sm_cell sm_attribute_at(pocket* form, uint64_t row, uint64_t i) {
    // This plain blank is the answer when the form has fewer than 8 columns, when column 8 is not
    // a numeric array, or when i lies beyond its elements.
    sm_cell a = {U' ', 0, 0, 0, 0};
    uint64_t cols = pocket_shape(form)[1];
    if (cols < 8) return a;
    word w = static_cast<word*>(pocket_data(form))[row * cols + 7];
    if (!is_pocket_word(w)) return a;
    pocket* p = as_pocket(w);
    uint64_t n = pocket_element_count(p);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || is_char_type(pocket_type(p)) || n == 0) return a;
    // A scalar serves the whole contents; a one-element vector does not, and gives its attribute
    // to element 0 alone.
    if (pocket_rank(p) == 0) i = 0;
    if (i >= n) return a;
    sm_cell_attributes(int64_t(number_at(p, i)), &a);
    return a;
}

namespace {

// The rows and columns a sub-form's fields reach.
void subform_extent(pocket* form, int64_t* rows, int64_t* cols, int level) {
    *rows = *cols = 0;
    if (pocket_kind_of(form) != KIND_NESTED_ARRAY || level > MAX_SUBFORM_DEPTH) return;
    uint64_t n = pocket_shape(form)[0];
    for (uint64_t r = 0; r < n; r++) {
        sm_field_info f;
        sm_field_info_of(form, r, &f);
        // A sub-form with no depth or width of its own is measured first, level by level, since
        // its size counts towards this extent. A read's extra scroll plays no part here.
        if (f.subform && (!f.depth || !f.width)) {
            int64_t sr, sc;
            subform_extent(f.contents, &sr, &sc, level + 1);
            if (!f.depth) f.depth = sr;
            if (!f.width) f.width = sc;
        }
        // The extent runs from the form's origin, so a field with top 2 and depth 3 reaches 5
        // rows, and gaps before it are included.
        if (f.top + f.depth > *rows) *rows = f.top + f.depth;
        if (f.left + f.width > *cols) *cols = f.left + f.width;
    }
}

void paint_field(pocket* form, uint64_t row, int64_t org_r, int64_t org_c, clip_rect clip, int level);

void paint_form(pocket* form, int64_t org_r, int64_t org_c, const clip_rect& clip, int level) {
    // a simple numeric sub-form holds no contents to show
    if (pocket_kind_of(form) != KIND_NESTED_ARRAY || level > MAX_SUBFORM_DEPTH) return;
    uint64_t n = pocket_shape(form)[0];
    for (uint64_t r = 0; r < n; r++) {
        walk_push(r);
        // Rows are painted in order, so where fields overlap the later row shows. mark_form must
        // keep the same order for the map to agree with the screen.
        paint_field(form, r, org_r, org_c, clip, level);
        walk_pop();
    }
}

// The cells a field covers from the origin, within the clip; a sub-form
// without a size of its own takes its forms' extent.
clip_rect field_rect(sm_field_info& f, int64_t org_r, int64_t org_c, const clip_rect& clip, int level) {
    if (f.subform && (!f.depth || !f.width)) {
        int64_t sr, sc;
        subform_extent(f.contents, &sr, &sc, level + 1);
        if (!f.depth) f.depth = sr;
        if (!f.width) f.width = sc;
    }
    // The bounds are inclusive, hence the −1: origin 0, top 5 and depth 3 give rows 5 to 7.
    // Clipping may leave top above bottom, which callers treat as nothing to show.
    clip_rect k = {org_r + f.top, org_c + f.left, org_r + f.top + f.depth - 1, org_c + f.left + f.width - 1};
    if (k.top < clip.top) k.top = clip.top;
    if (k.left < clip.left) k.left = clip.left;
    if (k.bottom > clip.bottom) k.bottom = clip.bottom;
    if (k.right > clip.right) k.right = clip.right;
    return k;
}

void paint_field(pocket* form, uint64_t row, int64_t org_r, int64_t org_c, clip_rect clip, int level) {
    sm_field_info f;
    sm_field_info_of(form, row, &f);
    walk_scroll(f);
    clip_rect k = field_rect(f, org_r, org_c, clip, level);
    if (k.top > k.bottom || k.left > k.right) return;
    // The blanks take the attribute of element 0, so the parts of the field that no element
    // reaches still look like the field.
    sm_cell base = sm_attribute_at(form, row, 0);
    for (int64_t r = k.top; r <= k.bottom; r++)
        for (int64_t c = k.left; c <= k.right; c++) put(r, c, k, U' ', base);
    // Where element (0, 0) of the contents would fall on the screen. With the origin at 0, top 5
    // and vscroll 2 this is row 3, so the field's first row, 5, shows contents row 2.
    int64_t data_r = org_r + f.top - f.vscroll, data_c = org_c + f.left - f.hscroll;
    pocket* p = f.contents;
    if (f.subform) {
        // The scrolled position becomes the sub-form's origin, while the clip stays at the visible
        // field, so scrolled-out parts are cut off.
        paint_form(p, data_r, data_c, k, level + 1);
        return;
    }
    if (chars_of(p) && f.type < 5) {
        // A vector is laid out as one row and a scalar as a single cell; a matrix uses its own
        // rows and columns.
        uint64_t rows = pocket_rank(p) == 2 ? pocket_shape(p)[0] : 1;
        uint64_t cols = pocket_rank(p) == 0 ? 1 : pocket_shape(p)[pocket_rank(p) - 1];
        for (int64_t r = k.top; r <= k.bottom; r++) {
            int64_t cr = r - data_r;
            if (cr < 0 || uint64_t(cr) >= rows) continue;
            for (int64_t c = k.left; c <= k.right; c++) {
                int64_t cc = c - data_c;
                if (cc < 0 || uint64_t(cc) >= cols) continue;
                uint64_t i = uint64_t(cr) * cols + uint64_t(cc);
                put(r, c, k, pocket_char(p, i), sm_attribute_at(form, row, i));
            }
        }
        return;
    }
    // numeric and date fields: one element per row, laid out across the field
    uint64_t n = pocket_element_count(p);
    // The decimals are worked out once from the whole contents, not from the visible rows, so
    // scrolling does not change how a number is shown.
    int dec = f.type >= 90 ? 0 : sm_field_decimals(p, f.type, f.width);
    static char32_t text[4096];
    // The text buffer limits the laid-out width; columns of a wider field beyond it keep their
    // blanks.
    int64_t width = f.width < 4096 ? f.width : 4096;
    for (int64_t r = k.top; r <= k.bottom; r++) {
        int64_t e = r - data_r;
        if (e < 0 || uint64_t(e) >= n) continue;
        sm_element_text(p, uint64_t(e), f.type, dec, width, text);
        sm_cell a = sm_attribute_at(form, row, uint64_t(e));
        for (int64_t c = k.left; c <= k.right; c++) {
            // Measured from the field's left edge and not from data_c: horizontal scroll does not
            // shift numbers and dates, which are fitted to the field width.
            int64_t cc = c - (org_c + f.left);
            if (cc >= 0 && cc < width) put(r, c, k, text[cc], a);
        }
    }
}

// ---- the field map ----

uint32_t* field_map = nullptr;
int64_t map_cells = 0;
uint32_t map_count = 0;  // fields numbered so far
// Per field number: the last number inside it, and, for a sub-form, where
// its fields' numbers start in `children` (one slot per row of the sub-form).
struct map_field {
    uint32_t last;
    uint32_t children;  // index into children, UINT32_MAX for none
    uint32_t rows;
};
// Indexed by field number. Entry 0 stays unused because 0 in the map means that no field is there.
map_field* map_fields = nullptr;
uint32_t map_fields_cap = 0;
uint32_t* children = nullptr;
uint32_t children_count = 0, children_cap = 0;
uint32_t top_children = 0, top_rows = 0;  // the slots of ⎕SM's own rows

// At least one byte is requested, so a null result can only mean that memory ran out.
void* grow_to(void* p, size_t bytes) {
    void* q = realloc(p, bytes ? bytes : 1);
    if (!q) signal_error(ERR_WS_FULL, 0, 0, SRC, 170);
    return q;
}

// Hands out an index rather than a pointer, because a later growth may move the array. With 10
// slots in use and 8 more wanted beyond the capacity, the new capacity is 18 × 2 + 16 = 52.
uint32_t reserve_children(uint32_t n) {
    if (children_count + n > children_cap) {
        children_cap = (children_count + n) * 2 + 16;
        children = static_cast<uint32_t*>(grow_to(children, sizeof(uint32_t) * children_cap));
    }
    uint32_t at = children_count;
    // The array is reused from one build to the next, so old numbers must be cleared; 0 marks a
    // row that has no number yet.
    for (uint32_t i = 0; i < n; i++) children[at + i] = 0;
    children_count += n;
    return at;
}

void mark_form(pocket* form, int64_t org_r, int64_t org_c, const clip_rect& clip, int level, uint32_t slots);

void mark_field(pocket* form, uint64_t row, int64_t org_r, int64_t org_c, const clip_rect& clip, int level,
                uint32_t slot) {
    sm_field_info f;
    sm_field_info_of(form, row, &f);
    walk_scroll(f);
    clip_rect k = field_rect(f, org_r, org_c, clip, level);
    // The number is taken before going down, and also for a field that is clipped away entirely,
    // so the numbers follow the walk and not what is visible.
    uint32_t id = ++map_count;
    if (id >= map_fields_cap) {
        map_fields_cap = id * 2 + 16;
        map_fields = static_cast<map_field*>(grow_to(map_fields, sizeof(map_field) * map_fields_cap));
    }
    map_fields[id] = {id, UINT32_MAX, 0};
    children[slot] = id;
    // The whole rectangle is marked first; the fields of a sub-form then overwrite their cells,
    // and cells between them keep the sub-form's own number.
    for (int64_t r = k.top; r <= k.bottom; r++)
        for (int64_t c = k.left; c <= k.right; c++) field_map[r * sm_screen.cols + c] = id;
    // A sub-form with no visible cell is not entered. Its children stay UINT32_MAX, and
    // sm_field_number answers 0 for paths that lead into it.
    if (f.subform && pocket_kind_of(f.contents) == KIND_NESTED_ARRAY && level < MAX_SUBFORM_DEPTH &&
        k.top <= k.bottom && k.left <= k.right) {
        uint32_t n = uint32_t(pocket_shape(f.contents)[0]);
        uint32_t at = reserve_children(n);
        map_fields[id].children = at;
        map_fields[id].rows = n;
        mark_form(f.contents, org_r + f.top - f.vscroll, org_c + f.left - f.hscroll, k, level + 1, at);
    }
    // Set after the descent, when the inner fields have their numbers: field 3 holding two plain
    // fields, 4 and 5, gets last 5. The entry is indexed afresh because the array may have moved
    // meanwhile.
    map_fields[id].last = map_count;
}

void mark_form(pocket* form, int64_t org_r, int64_t org_c, const clip_rect& clip, int level, uint32_t slots) {
    uint64_t n = pocket_shape(form)[0];
    for (uint64_t r = 0; r < n; r++) {
        walk_push(r);
        mark_field(form, r, org_r, org_c, clip, level, slots + uint32_t(r));
        walk_pop();
    }
}

}  // namespace

void sm_build_field_map(pocket* form) {
    if (!sm_screen.cells) return;
    int64_t cells = int64_t(sm_screen.rows) * sm_screen.cols;
    // The buffer depends on the number of cells alone, so a change from 24 × 80 to 80 × 24 keeps
    // it; the clearing below removes the old layout.
    if (cells != map_cells) {
        field_map = static_cast<uint32_t*>(grow_to(field_map, sizeof(uint32_t) * size_t(cells)));
        map_cells = cells;
    }
    memset(field_map, 0, sizeof(uint32_t) * size_t(cells));
    map_count = 0;
    children_count = 0;
    top_rows = 0;
    // A form without fields leaves a cleared map and no top rows, so lookups by path or by cell
    // answer 0.
    if (pocket_kind_of(form) != KIND_NESTED_ARRAY || pocket_rank(form) != 2) return;
    top_rows = uint32_t(pocket_shape(form)[0]);
    top_children = reserve_children(top_rows);
    clip_rect all = {0, 0, sm_screen.rows - 1, sm_screen.cols - 1};
    walk_depth = 0;
    mark_form(form, 0, 0, all, 0, top_children);
}

// Follows the path through the slots: path {2, 0} takes the number in slot 2 of the top rows, then
// slot 0 among that field's children. A row out of range or a step into a field without mapped
// children ends with 0, and *last is then 0 too.
uint32_t sm_field_number(const int32_t* path, int length, uint32_t* last) {
    *last = 0;
    if (!field_map || length < 1) return 0;
    uint32_t slots = top_children, rows = top_rows;
    uint32_t id = 0;
    for (int k = 0; k < length; k++) {
        if (path[k] < 0 || uint32_t(path[k]) >= rows) return 0;
        id = children[slots + uint32_t(path[k])];
        if (!id) return 0;
        if (k + 1 < length) {
            if (map_fields[id].children == UINT32_MAX) return 0;
            slots = map_fields[id].children;
            rows = map_fields[id].rows;
        }
    }
    *last = map_fields[id].last;
    return id;
}

uint32_t sm_field_map_at(int64_t row, int64_t col) {
    if (!field_map || row < 0 || col < 0 || row >= sm_screen.rows || col >= sm_screen.cols) return 0;
    return field_map[row * sm_screen.cols + col];
}

void sm_paint_field_owned(const int32_t* path, int length, int64_t org_row, int64_t org_col, const int64_t clip[4],
                          uint32_t first, uint32_t last) {
    if (!sm_screen.cells || !field_map || !first || length < 1 || length > MAX_SUBFORM_DEPTH) return;
    pocket* form = sm_form_at_path(path, length);
    clip_rect k = {clip[0], clip[1], clip[2], clip[3]};
    owned_map = field_map;
    owned_first = first;
    owned_last = last;
    walk_depth = 0;
    // The whole path is pushed, the field's own row included, because walk_scroll finds the shift
    // by path. The level passed below is length − 1, since a path of length 1 names a field of ⎕SM
    // itself.
    for (int i = 0; i < length; i++) walk_push(uint64_t(path[i]));
    paint_field(form, uint64_t(path[length - 1]), org_row, org_col, k, length - 1);
    // The filter must not outlast this repaint, or later painting would leave out cells of other
    // fields.
    owned_map = nullptr;
}

// Stops one step before the end: path {2, 0} gives the sub-form in the first column of row 2, and
// a path of length 1 gives ⎕SM. Nothing is checked on the way, so the path must name existing rows
// and sub-forms.
pocket* sm_form_at_path(const int32_t* path, int length) {
    pocket* form = as_pocket(*sysvar_slot_quiet(SV_SM));
    for (int k = 0; k + 1 < length; k++)
        form = as_pocket(static_cast<word*>(pocket_data(form))[uint64_t(path[k]) * pocket_shape(form)[1]]);
    return form;
}

void sm_subform_extent(pocket* form, int64_t* rows, int64_t* cols) { subform_extent(form, rows, cols, 0); }

// One byte for each part, lowest first: 459010 is 0x070102, which gives flags 2, background 1 and
// foreground 7. Negative values count as 0.
void sm_cell_attributes(int64_t v, sm_cell* c) {
    if (v < 0) v = 0;
    c->flags = uint8_t(v & 0xFF);
    c->bg = uint8_t((v >> 8) & 0xFF);
    c->fg = uint8_t((v >> 16) & 0xFF);
    c->spare = 0;
}

bool sm_colour_rgb(int n, bool background, uint32_t* rgb) {
    output_table* t = stream_file_tables[1] ? stream_file_tables[1] : builtin_output_table(0);
    // Foreground 7 is looked up as −1031 and background 7 as −1287.
    int32_t code = (background ? -1280 : -1024) - n;
    for (uint32_t i = 0; i < t->special_count; i++) {
        const special_entry& e = t->specials[i];
        if (e.code != code || e.length == 0) continue;
        uint8_t b[3] = {0, 0, 0};
        // The first three bytes are red, green and blue; a shorter sequence leaves the rest 0.
        for (int k = 0; k < 3 && k < e.length; k++) b[k] = e.bytes[k];
        *rgb = uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
        return true;
    }
    return false;
}

void sm_screen_resize(int rows, int cols) {
    if (rows < 1 || rows > SM_MAX_SCREEN_ROWS || cols < 1) signal_error(ERR_FIELD_SIZE, 0, 0, SRC, 190);
    if (rows == sm_screen.rows && cols == sm_screen.cols && sm_screen.cells) return;
    // The new buffer is complete before the old one is freed, because the part that fits is copied
    // across and a failed allocation must leave the old screen usable.
    sm_cell* fresh = static_cast<sm_cell*>(calloc(size_t(rows) * size_t(cols), sizeof(sm_cell)));
    if (!fresh) signal_error(ERR_WS_FULL, 0, 0, SRC, 193);
    for (int64_t i = 0; i < int64_t(rows) * cols; i++) fresh[i].ch = U' ';
    for (int r = 0; r < rows && r < sm_screen.rows; r++)
        for (int c = 0; c < cols && c < sm_screen.cols; c++) fresh[r * cols + c] = sm_screen.cells[r * sm_screen.cols + c];
    free(sm_screen.cells);
    sm_screen.cells = fresh;
    sm_screen.rows = rows;
    sm_screen.cols = cols;
}

void sm_paint_form(pocket* form) {
    if (!sm_screen.cells) return;
    owned_map = nullptr;  // an error may have left a repaint's filter behind
    // The path is reset for the same reason: an error part-way through a walk skips its pops.
    walk_depth = 0;
    for (int64_t i = 0; i < int64_t(sm_screen.rows) * sm_screen.cols; i++) sm_screen.cells[i] = {U' ', 0, 0, 0, 0};
    clip_rect all = {0, 0, sm_screen.rows - 1, sm_screen.cols - 1};
    paint_form(form, 0, 0, all, 0);
}

int sm_field_decimals(pocket* p, int64_t type, int64_t width) {
    // From type 10 on the last digit is the number of decimals, so type 52 shows 2.
    if (type >= 10) return int(type % 10);
    // classes 5 to 8 without fixed decimals: what the floats need at ⎕PP,
    // fewer where an element would not fit beside them
    int pp = current_pp();
    int dec = 0;
    uint64_t n = pocket_element_count(p);
    auto each = [&](auto&& fn) {
        for (uint64_t i = 0; i < n; i++) {
            if (nested_of(p)) {
                pocket* item = as_pocket(static_cast<word*>(pocket_data(p))[i]);
                if (!chars_of(item) && pocket_element_count(item)) fn(number_at(item, 0), pocket_type(item));
            } else {
                fn(number_at(p, i), pocket_type(p));
            }
        }
    };
    each([&](double v, unsigned t) {
        if (t == ET_FLOAT64 || t == ET_DECF_DPD || t == ET_CMPX) {
            int d = sm_float_decimals(v, pp);
            if (d > dec) dec = d;
        }
    });
    // A second pass, since the first has to settle the largest need before any element can lower
    // it. One wide element lowers the decimals for the whole field, down to 0 at worst.
    each([&](double v, unsigned) {
        while (dec > 0 && sm_number_width(v, dec, int(type)) > width) dec--;
    });
    return dec;
}

void sm_element_text(pocket* p, uint64_t i, int64_t type, int dec, int64_t width, char32_t* out) {
    for (int64_t c = 0; c < width; c++) out[c] = U' ';
    static char32_t text[SM_DATE_TEXT_MAX + 512];
    int len = 0;
    bool right = true;
    if (nested_of(p)) {
        pocket* item = as_pocket(static_cast<word*>(pocket_data(p))[i]);
        if (chars_of(item)) {
            uint64_t n = pocket_element_count(item);
            // Text longer than the field is cut at the width, whereas a number that does not fit
            // becomes stars.
            for (uint64_t k = 0; k < n && k < uint64_t(width) && len < SM_DATE_TEXT_MAX; k++) text[len++] = pocket_char(item, k);
            right = type < 90;
            int64_t at = right ? width - len : 0;
            for (int k = 0; k < len; k++) out[at + k] = text[k];
            return;
        }
        p = item;
        i = 0;
    }
    double v = number_at(p, i);
    if (type >= 90) {
        if (v > double(SM_LAST_DAY)) signal_error(56, 0, 0, SRC, 263);
        len = sm_format_date(int64_t(v), int(type), text);
        right = false;
    } else {
        bool over = !std::isfinite(v) || sm_number_width(v, dec, int(type)) > width;
        // From type 50 on, a number needing more digits than ⎕PP also counts as too long: with ⎕PP
        // 10, 9 integer digits and 2 decimals make 11.
        if (type >= 50 && sm_integer_digits(v, dec) + dec > current_pp()) over = true;
        // A length of width + 1 stands for "does not fit" and leads to the stars below without
        // formatting the number.
        if (!over) len = sm_write_number(v, dec, int(type), text);
        else len = int(width + 1);
    }
    if (len > width) {
        for (int64_t c = 0; c < width; c++) out[c] = U'*';
        return;
    }
    int64_t at = right ? width - len : 0;
    for (int k = 0; k < len; k++) out[at + k] = text[k];
}
