// The Grid's paint pass: cell backgrounds, grid lines, and the cell texts with
// their alignment, OverflowChar, ellipsis and AlignChar rules.
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "grid_record.h"
#include "cell_images.h"
#include "grid_select.h"
#include "grid_titles.h"
#include "gui_colours.h"
#include "gfx_objects.h"
#include "gui_model.h"
#include "coords.h"
#include "gui_fonts.h"
#include "field_types.h"
#include "field_objects.h"
#include "sysvars.h"
#include "visual_styles.h"

namespace {

constexpr int MAX_LINE_TYPES = 16;   // tuned: pens made once per type in one paint
constexpr int MAX_CELL_TYPES = 64;   // tuned: cell types with colours and fonts of their own
constexpr int GC_FONT_CLASS = 16, GC_SPINNER_CLASS = 57;
constexpr int FAR_RIGHT = 32764;
const char16_t ELLIPSIS = u'\u2026';

// AlignChar widths per Grid and column, -1 until measured.
std::unordered_map<int, std::vector<int>> align_cache;

// The ids of GridBCol and GridFCol, looked up once.
int grid_colour_id(bool back) {
    static const int ids[2] = {gui_property_id(u"GridFCol"), gui_property_id(u"GridBCol")};
    return ids[back];
}

// A per-type colour list: the colour of a type, false when it has none.
bool type_colour(word v, int64_t type_index, COLORREF* out) {
    if (!v) return false;
    if (pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY && pocket_element_count(as_pocket(v)) > 1) {
        // a list of colours: one per type, a type beyond it has none
        uint64_t k = pocket_element_count(as_pocket(v));
        bool triple = k == 3 && !is_pocket_word(gui_items(v)[0]);
        if (!triple) {
            if (uint64_t(type_index) >= k) return false;
            return gui_colour_from_value(gui_items(v)[type_index], out);
        }
    }
    return gui_colour_from_value(v, out);
}

int text_width(HDC dc, const char16_t* t, int n) {
    SIZE s{0, 0};
    if (n > 0) GetTextExtentPoint32W(dc, t, n, &s);
    return s.cx;
}

// Where a text aligns on c: its first c, else after its last digit.
int align_position(const char16_t* t, int n, char16_t c) {
    int last_digit = -1;
    for (int i = 0; i < n; i++) {
        if (t[i] == c) return i;
        if (t[i] >= u'0' && t[i] <= u'9') last_digit = i;
    }
    return last_digit + 1;
}

// The widest part after (or before, left-aligned) the align position in a column.
int align_offset(int n, HDC dc, int64_t col, bool left, char16_t c) {
    std::vector<int>& cache = align_cache[n];
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    if (int64_t(cache.size()) != cols) cache.assign(size_t(cols), -1);
    if (cache[size_t(col)] >= 0) return cache[size_t(col)];
    int best = 0;
    grid_text_source src;
    grid_text_source_read(n, &src);
    for (int64_t r = 0; r < rows; r++) {
        int flags, len;
        const char16_t* t = grid_cell_text_from(src, col, r, false, &flags, &len);
        int at = align_position(t, len, c);
        int w = left ? text_width(dc, t, at) : at + 1 < len ? text_width(dc, t + at + 1, len - at - 1) : 0;
        if (w > best) best = w;
    }
    cache[size_t(col)] = best;
    return best;
}

struct paint_context {
    int n;
    HDC dc;
    int row_height;
    char16_t overflow, align;
    word fcol;
    COLORREF default_text;
    int glyph_height;
};

// What each cell type shows, resolved before a paint walks the cells: its
// background, text colour and font (0: the Grid's own).
struct cell_looks {
    word types = 0;            // CellTypes, when it is a matrix
    uint64_t types_count = 0;
    int64_t columns = 0;       // of Values
    bool backgrounds = false;  // cells differ in background
    bool texts = false;        // in text colour or font
    COLORREF back_default = RGB(255, 255, 255);
    COLORREF back[MAX_CELL_TYPES], fore[MAX_CELL_TYPES];
    bool has_back[MAX_CELL_TYPES], has_fore[MAX_CELL_TYPES];
    HFONT font[MAX_CELL_TYPES];
    int8_t align[MAX_CELL_TYPES];   // by the Input's Justify: 0 left, 1 centre, 2 right; -1 by the value
    bool aligned = false;           // some type has one
    // numbers shown as the Input's FieldType shows them (0 none) with its Decimals
    int8_t field[MAX_CELL_TYPES], decimals[MAX_CELL_TYPES];
    bool fields = false;
    // dates shown as the type's DateTimePicker Input shows them (0 none)
    int picker[MAX_CELL_TYPES];
    bool pickers = false;
    int fr = 645;
    bool formats = false;   // some visible numbers were formatted through a FormatString

    // The type index of a cell: its CellTypes element less 1, 0 for none.
    int64_t type_of(int64_t col, int64_t row) const {
        if (!types) return 0;
        uint64_t k = uint64_t(row * columns + col);
        if (k >= types_count) return 0;
        double t = gui_num_at(types, k);
        return t >= 1 ? int64_t(t) - 1 : 0;
    }
};

void draw_text(const paint_context& pc, RECT r, const char16_t* t, int len, int flags, int64_t col, int justify = -1) {
    unsigned align = justify >= 0 ? unsigned(justify) : (flags & GT_NUMERIC) ? 2 : 0;
    bool single = !(flags & GT_LINES);
    r.top += 2;
    r.left += align == 1 ? 1 : 5;
    if (r.bottom - r.top >= pc.row_height && ((r.bottom - r.top) & 1)) r.top++, r.bottom++;
    if (align == 2) r.right = r.right - 5 < r.left ? r.left : r.right - 5;
    static char16_t buf[2050];
    int width = single ? text_width(pc.dc, t, len) : 0;
    if (single && width > r.right - r.left) {
        if (flags & GT_NUMERIC) {
            if (pc.overflow) {
                for (int i = 0; i < len; i++) buf[i] = t[i] == u'.' ? u'.' : pc.overflow;
                t = buf;
                align = 0;
            }
        } else {
            // cut to what fits with the ellipsis
            int keep = len;
            int room = r.right - r.left - text_width(pc.dc, &ELLIPSIS, 1);
            while (keep > 0 && text_width(pc.dc, t, keep) > room) keep--;
            memcpy(buf, t, size_t(keep) * sizeof(char16_t));
            buf[keep] = ELLIPSIS;
            t = buf;
            len = keep + 1;
            align = 0;
        }
    }
    if (pc.align && single) {
        // measuring the column reuses the cell-text buffer: keep this text apart
        static char16_t own[2050];
        if (t != buf) {
            memcpy(own, t, size_t(len) * sizeof(char16_t));
            t = own;
        }
        bool left = !(flags & GT_NUMERIC);
        int offset = align_offset(pc.n, pc.dc, col, left, pc.align);
        int at = align_position(t, len, pc.align);
        if (left) {
            r.left += offset - text_width(pc.dc, t, at);
        } else if (at < len) {
            r.right += text_width(pc.dc, t + at + 1, len - at - 1) - offset;
        } else {
            r.right -= offset + text_width(pc.dc, &pc.align, 1);
        }
    }
    if (r.right > FAR_RIGHT && align == 0) r.right = FAR_RIGHT;
    unsigned format = align | (single ? DT_SINGLELINE | DT_VCENTER : 0);
    // a text that fits its cell needs no clipping (most numbers): clipping costs a region per cell
    if (single && pc.glyph_height <= r.bottom - r.top) {
        int w = width && t != buf ? width : text_width(pc.dc, t, len);
        int x = align == 2 ? r.right - w : align == 1 ? (r.left + r.right - w) / 2 : r.left;
        if (x >= r.left && x + w <= r.right) format |= DT_NOCLIP;
    }
    DrawTextW(pc.dc, t, len, &r, format);
}

// One-pixel lines as one-pixel rectangles, one brush per line type in a paint;
// the lines of the positions are laid in order, one position at a time.
struct line_painter {
    int n;
    HDC dc;
    const grid_axis* a;
    bool columns;
    RECT area;
    int edge;
    HBRUSH brushes[MAX_LINE_TYPES];

    line_painter(int n_, HDC dc_, const grid_axis& a_, bool columns_, const RECT& area_)
        : n(n_), dc(dc_), a(&a_), columns(columns_), area(area_), edge((columns_ ? area_.left : area_.top) - 1),
          brushes{} {}

    void at(int64_t p) {
        int64_t index = a->index_at(p);
        edge += a->size_at(p);
        int width = a->line_of_index(index);
        if (width <= 0 || a->size_at(p) == 0) return;
        double t = 1;
        if (a->types && pocket_kind_of(as_pocket(a->types)) == KIND_SIMPLE_ARRAY &&
            uint64_t(index) < pocket_element_count(as_pocket(a->types)))
            t = gui_num_at(a->types, uint64_t(index));
        int type = t < 1 ? 0 : int(t) - 1;
        if (type >= MAX_LINE_TYPES) type = MAX_LINE_TYPES - 1;
        if (!brushes[type]) {
            COLORREF c = RGB(192, 192, 192);
            word list = grid_link(n, GL_LINE_FCOL);
            if (!type_colour(list, type, &c) && !type_colour(list, 0, &c))
                gui_colour_from_value(gui_other_value(n, grid_colour_id(false)), &c);
            brushes[type] = CreateSolidBrush(c);
        }
        for (int k = 0; k < width; k++) {
            int x = edge - k;
            RECT line = columns ? RECT{x, area.top, x + 1, area.bottom} : RECT{area.left, x, area.right, x + 1};
            FillRect(dc, &line, brushes[type]);
        }
    }

    void done() {
        for (HBRUSH b : brushes)
            if (b) DeleteObject(b);
    }
};

}  // namespace

void grid_align_cache_drop(int n) { align_cache.erase(n); }

namespace {

// The part of an area past the title strips, false when nothing is left.
bool background_rect(int n, const RECT& area, RECT* out) {
    RECT r = area;
    if (r.left < grid_title_width(n)) r.left = grid_title_width(n);
    if (r.top < grid_title_height(n)) r.top = grid_title_height(n);
    *out = r;
    return r.right > r.left && r.bottom > r.top;
}

COLORREF background_colour(int n) {
    COLORREF c = GetSysColor(COLOR_WINDOW);
    type_colour(gui_value(n, REC_PROPS + PX_BCOL), 0, &c);
    return c;
}

// GridBCol, for what no cell covers, when it is set and differs from the cells'.
bool outside_colour(int n, COLORREF cells, COLORREF* out) {
    return gui_colour_from_value(gui_other_value(n, grid_colour_id(true)), out) && *out != cells;
}

// Lays the background from *done up to x, so a column's texts land on pixels just written.
void background_strip(HDC dc, HBRUSH b, const RECT& bg, int* done, int x) {
    if (x > bg.right) x = bg.right;
    if (x <= *done) return;
    RECT strip{*done, bg.top, x, bg.bottom};
    FillRect(dc, &strip, b);
    *done = x;
}

// Where the visible cells end, right and down (they may stop short of the window).
POINT cells_end(const grid_axis& c, const grid_axis& h, const RECT& area, int64_t left, int64_t top, int64_t cols,
                int64_t rows) {
    int64_t x = area.left, y = area.top;
    for (int64_t p = left; p < left + cols; p++) x += c.size_at(p);
    for (int64_t q = top; q < top + rows; q++) y += h.size_at(q);
    return POINT{int(x < area.right ? x : area.right), int(y < area.bottom ? y : area.bottom)};
}

// The band right of the cells and the one under them, in the outside colour.
void fill_outside(HDC dc, const RECT& bg, POINT end, COLORREF colour) {
    HBRUSH b = CreateSolidBrush(colour);
    RECT right{end.x > bg.left ? end.x : bg.left, bg.top, bg.right, bg.bottom};
    if (right.right > right.left) FillRect(dc, &right, b);
    RECT under{bg.left, end.y > bg.top ? end.y : bg.top, right.left, bg.bottom};
    if (under.right > under.left && under.bottom > under.top) FillRect(dc, &under, b);
    DeleteObject(b);
}

}  // namespace

void grid_paint_background(int n, HWND w, HDC dc, const RECT& area) {
    RECT r;
    if (!background_rect(n, area, &r)) return;
    COLORREF c = background_colour(n), out;
    HBRUSH b = CreateSolidBrush(c);
    if (!w || !outside_colour(n, c, &out)) {
        FillRect(dc, &r, b);
        DeleteObject(b);
        return;
    }
    RECT cells = grid_cells_rect(n, w);
    int64_t cols, rows;
    grid_visible_counts(n, &cells, &cols, &rows);
    grid_axis ca, ha;
    grid_axis_read(n, true, &ca);
    grid_axis_read(n, false, &ha);
    POINT end = cells_end(ca, ha, cells, grid_state_get(n, GS_LEFT_COLUMN), grid_state_get(n, GS_TOP_ROW), cols, rows);
    RECT in{r.left, r.top, end.x < r.right ? end.x : r.right, end.y < r.bottom ? end.y : r.bottom};
    if (in.right > in.left && in.bottom > in.top) FillRect(dc, &in, b);
    DeleteObject(b);
    fill_outside(dc, r, end, out);
}

namespace {

// What one walk of the columns lays: with no graphical child under the
// texts, one walk lays all three while a column's pixels are near at hand.
constexpr int LAY_BACKGROUND = 1, LAY_LINES = 2, LAY_TEXTS = 4;

struct cells_pass {
    int n;
    HDC dc;
    const RECT* update;
    RECT area, across, bg;
    HBRUSH bg_brush;
    const grid_axis *c, *h;
    int64_t left, top, cols, rows;
    paint_context* pc;
    const grid_text_source* src;
    const cell_looks* looks;
    bool outside;        // GridBCol lies around the cells
    COLORREF outside_colour;
    POINT end;           // where the visible cells end
    bool show_inputs;
};

int field_text(int type, int decimals, int fr, double x, char16_t* out, int cap);
void read_types(int n, cell_looks* l);

// The texts FormatString gives the visible numbers, made before a paint walks
// the cells (formatting runs the interpreter, which may move the heap), by
// their place in the visible block: column after column.
struct formatted_cells {
    int64_t left = 0, top = 0, cols = 0, rows = 0;
    std::vector<std::u16string> texts;   // empty: as the value shows itself
    const std::u16string* at(int64_t p, int64_t q) const {
        int64_t k = (p - left) * rows + (q - top);
        return p >= left && q >= top && p < left + cols && q < top + rows && size_t(k) < texts.size() && !texts[k].empty()
                   ? &texts[k]
                   : nullptr;
    }
};
formatted_cells formatted;   // one paint at a time

// The FormatString of cells of a type: the Grid's (its element for the type,
// clamped to its list), else a number-field Input's own; 0 for none.
word format_for_type(int n, int64_t type, int input, bool field) {
    word f = grid_link(n, GL_FORMAT_STRING);
    if (f && is_pocket_word(f) && gui_count(f)) {
        if (pocket_kind_of(as_pocket(f)) == KIND_NESTED_ARRAY) {
            uint64_t k = gui_count(f);
            f = gui_items(f)[uint64_t(type) < k ? uint64_t(type) : k - 1];
        }
        return is_pocket_word(f) && gui_is_text(f) && gui_count(f) ? f : 0;
    }
    if (!field || !input) return 0;
    static const int id = gui_property_id(u"FormatString");
    word own = gui_other_value(input, id);
    return own && is_pocket_word(own) && gui_is_text(own) && gui_count(own) ? own : 0;
}

// Formats the visible numbers of the types that have a FormatString.
void format_visible(int n, cell_looks* l, int64_t left, int64_t top, int64_t cols, int64_t rows) {
    formatted.texts.clear();
    formatted.left = left, formatted.top = top, formatted.cols = cols, formatted.rows = rows;
    l->formats = false;
    word own = grid_link(n, GL_FORMAT_STRING);
    if (!(own && gui_count(own)) && !l->fields) return;   // no format anywhere
    bool any = false;
    for (int k = 0; k < MAX_CELL_TYPES && !any; k++)
        any = format_for_type(n, k, grid_input_of_type(n, k), l->field[k] != 0) != 0;
    if (!any) return;
    formatted.texts.resize(size_t(cols * rows));
    for (int64_t p = left; p < left + cols; p++) {
        int64_t col = grid_display_to_index(n, p, true);
        for (int64_t q = top; q < top + rows; q++) {
            int64_t row = grid_display_to_index(n, q, false);
            grid_text_source src;   // read again: formatting may have moved the heap
            grid_text_source_read(n, &src);
            double x;
            if (!grid_cell_number(src, col, row, &x)) continue;
            int64_t type = l->type_of(col, row);
            int8_t field = type < MAX_CELL_TYPES ? l->field[type] : 0;
            word f = format_for_type(n, type, grid_input_of_type(n, type), field != 0);
            if (!f) continue;
            temps_node hold;
            temps_push(&hold, add_ref(as_pocket(f)));
            temps_node value;
            temps_push(&value, std::nearbyint(x) == x && std::fabs(x) < 9e15 ? int_scalar_from_i64(int64_t(x))
                                                                            : float_scalar(x));
            std::u16string& out = formatted.texts[size_t((p - left) * rows + (q - top))];
            if (!field_fmt_text(hold.pocket, value.pocket, &out)) out.clear();
            temps_pop(&value);
            release_slot(&value.pocket);
            temps_pop(&hold);
            release_slot(&hold.pocket);
            l->formats |= !out.empty();
            // CellTypes may have moved too
            read_types(n, l);
        }
    }
}

// A visible row the paint rectangle meets, found once for every column.
struct row_place {
    int64_t q, row;   // display position and index
    int y, height, inset;
};

void lay_cells(const cells_pass& s, int what) {
    const grid_axis& c = *s.c;
    const grid_axis& h = *s.h;
    const RECT& update = *s.update;
    const cell_looks& looks = *s.looks;
    HBRUSH bg_brush = what & LAY_BACKGROUND ? s.bg_brush : HBRUSH(0);
    int bg_done = s.bg.left;
    // around the cells the outside colour lies instead
    RECT strips = s.bg;
    if (s.outside) {
        if (strips.right > s.end.x) strips.right = s.end.x;
        if (strips.bottom > s.end.y) strips.bottom = s.end.y;
    }
    // a column's lines follow its texts (no other text reaches them)
    line_painter column_lines(s.n, s.dc, c, true, RECT{s.area.left, s.across.top, s.area.right, s.across.bottom});
    bool lines = what & LAY_LINES, texts = what & LAY_TEXTS;
    bool backs = (what & LAY_BACKGROUND) && looks.backgrounds;
    // the text colour and font of the cell before
    COLORREF fore_now = CLR_INVALID;   // the first cell sets its own
    HGDIOBJ grid_font = looks.texts ? GetCurrentObject(s.dc, OBJ_FONT) : HGDIOBJ(0), font_now = grid_font;
    static std::vector<row_place> places;   // one paint at a time
    places.clear();
    if (texts || backs) {
        int y = s.area.top;
        for (int64_t q = s.top; q < s.top + s.rows; y += h.size_at(q), q++) {
            int ht = h.size_at(q);
            if (!ht || y >= update.bottom || y + ht <= update.top) continue;
            int64_t row = h.index_at(q);
            places.push_back(row_place{q, row, y, ht, h.line_of_index(row)});
        }
    }
    int x = s.area.left;
    for (int64_t p = s.left; p < s.left + s.cols; x += c.size_at(p), p++) {
        if (lines && p > s.left) column_lines.at(p - 1);
        int wd = c.size_at(p);
        if (bg_brush) background_strip(s.dc, bg_brush, strips, &bg_done, x + wd);
        if ((!texts && !backs) || !wd || x >= update.right || x + wd <= update.left) continue;
        int64_t col = c.index_at(p);
        int inset_right = c.line_of_index(col);
        for (const row_place& at : places) {
            int64_t q = at.q, row = at.row;
            int y = at.y, ht = at.height, inset_bottom = at.inset;
            int64_t type = looks.types ? looks.type_of(col, row) : 0;
            if (backs) {
                // a cell of a type with its own background; the lines keep theirs
                COLORREF b = type < MAX_CELL_TYPES && looks.has_back[type] ? looks.back[type] : GetSysColor(COLOR_WINDOW);
                if (b != looks.back_default) {
                    RECT inside{x, y, x + wd - inset_right, y + ht - inset_bottom};
                    HBRUSH brush = CreateSolidBrush(b);
                    if (inside.right > inside.left && inside.bottom > inside.top) FillRect(s.dc, &inside, brush);
                    DeleteObject(brush);
                }
            }
            if (!texts) continue;
            RECT r{x - 1, y - 1, x + wd - inset_right, y + ht - inset_bottom};
            if (r.bottom <= r.top) continue;
            int flags, len;
            const char16_t* t = grid_cell_text_from(*s.src, col, row, false, &flags, &len);
            // a cell whose type shows its Input draws a picture of that control
            if (s.show_inputs && grid_cell_image(s.n, s.dc, r, col, row, t, len)) continue;
            if (!len) continue;
            if (looks.texts) {
                bool own = type < MAX_CELL_TYPES;
                COLORREF f = own && looks.has_fore[type] ? looks.fore[type] : s.pc->default_text;
                if (f != fore_now) SetTextColor(s.dc, fore_now = f);
                HGDIOBJ font = own && looks.font[type] ? HGDIOBJ(looks.font[type])
                               : looks.font[0]          ? HGDIOBJ(looks.font[0])
                                                        : grid_font;
                if (font != font_now) {
                    SelectObject(s.dc, font_now = font);
                    TEXTMETRICW tm{};
                    GetTextMetricsW(s.dc, &tm);
                    s.pc->glyph_height = tm.tmHeight;
                }
            }
            const std::u16string* shown_as = looks.formats && (flags & GT_NUMERIC) ? formatted.at(p, q) : nullptr;
            if (shown_as) {
                t = shown_as->data(), len = int(shown_as->size());
            } else if (looks.pickers && type < MAX_CELL_TYPES && looks.picker[type]) {
                len = datetime_cell_text(looks.picker[type], *s.src, col, row, &t);
                if (!len) continue;
            } else if (looks.fields && (flags & GT_NUMERIC) && type < MAX_CELL_TYPES && looks.field[type]) {
                static char16_t shown[256];
                double v;
                int k = grid_cell_number(*s.src, col, row, &v)
                            ? field_text(looks.field[type], looks.decimals[type], looks.fr, v, shown, 255)
                            : 0;
                if (k) t = shown, len = k;
            }
            int justify = looks.aligned && type < MAX_CELL_TYPES ? looks.align[type] : -1;
            draw_text(*s.pc, r, t, len, flags, col, justify);
        }
    }
    if (font_now != grid_font) {
        SelectObject(s.dc, grid_font);
        TEXTMETRICW tm{};
        GetTextMetricsW(s.dc, &tm);
        s.pc->glyph_height = tm.tmHeight;
    }
    if (bg_brush) background_strip(s.dc, bg_brush, strips, &bg_done, strips.right);
    if (bg_brush && s.outside) fill_outside(s.dc, s.bg, s.end, s.outside_colour);
    if (!lines) return;
    column_lines.at(s.left + s.cols - 1);
    column_lines.done();
    line_painter row_lines(s.n, s.dc, h, false, RECT{s.across.left, s.area.top, s.across.right, s.area.bottom});
    for (int64_t p = s.top; p < s.top + s.rows; p++) row_lines.at(p);
    row_lines.done();
}

// Whether the selection draws anything: a range of more than one cell.
bool selection_shows(int n) {
    grid_selection* sel = grid_selection_of(n);
    if (!sel) return false;
    for (int i = 0; i < sel->count; i++)
        if (grid_range_is_block(sel->r[i])) return true;
    return false;
}

// The FieldType by which an Edit, Label or Spinner Input shows numbers (0 for
// none, or one that shows them as they are) and its Decimals.
void read_field(int input, int8_t* field, int8_t* decimals) {
    *field = 0, *decimals = -1;
    int cls = input ? gui_class_of(input) : 0;
    if (cls != GC_EDIT && cls != GC_LABEL && cls != GC_SPINNER_CLASS) return;
    static const int type_id = gui_property_id(u"FieldType"), decimals_id = gui_property_id(u"Decimals");
    word t = gui_other_value(input, type_id);
    if (!t || !gui_is_text(t) || gui_count(t) >= 32) return;
    char32_t wide[32];
    char16_t name[32];
    uint64_t k = gui_text(t, wide, 32);
    for (uint64_t i = 0; i < k; i++) name[i] = char16_t(wide[i]);
    int ft = field_type_of_name(name, k);
    if (ft != FT_NUMERIC && ft != FT_LONGNUMERIC && ft != FT_DATE && ft != FT_LONGDATE && ft != FT_CURRENCY &&
        ft != FT_TIME)
        return;
    *field = int8_t(ft);
    bool ok = false;
    word d = gui_other_value(input, decimals_id);
    int64_t x = d ? gui_int_of(d, &ok) : -1;
    *decimals = int8_t(ok && x >= 0 && x < 100 ? x : -1);
}

// A number as a field type shows it, into out (at most cap units); its length, 0 when it shows none.
int field_text(int type, int decimals, int fr, double x, char16_t* out, int cap) {
    field_state st;
    st.type = type, st.decimals = decimals, st.fr = fr, st.value = x;
    std::u16string text;
    if (!field_format_value(st, &text) || text.empty()) return 0;
    int k = int(text.size() < size_t(cap) ? text.size() : size_t(cap));
    memcpy(out, text.data(), size_t(k) * sizeof(char16_t));
    return k;
}

int justify_id() {
    static const int id = gui_property_id(u"Justify");
    return id;
}

// A Font object named in a CellFonts item: its font, 0 for none.
HFONT cell_font(word item) {
    int k = item ? gui_object_of_value(item) : 0;
    return k && gui_class_of(k) == GC_FONT_CLASS ? object_font(k) : HFONT(0);
}

void read_types(int n, cell_looks* l) {
    int64_t rows;
    grid_shape(n, &rows, &l->columns);
    word t = grid_link(n, GL_CELL_TYPES);
    bool typed = t && is_pocket_word(t) && pocket_kind_of(as_pocket(t)) == KIND_SIMPLE_ARRAY &&
                 pocket_rank(as_pocket(t)) == 2 && !gui_is_text(t);
    l->types = typed ? t : 0;
    l->types_count = typed ? pocket_element_count(as_pocket(t)) : 0;
}

void read_looks(int n, cell_looks* l) {
    read_types(n, l);
    l->back_default = background_colour(n);
    word bcol = gui_value(n, REC_PROPS + PX_BCOL), fcol = gui_value(n, REC_PROPS + PX_FCOL);
    auto list = [](word v) {
        return v && is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY && gui_count(v) > 1;
    };
    bool backs = list(bcol), fores = list(fcol);
    word fonts = grid_link(n, GL_CELL_FONTS);
    bool font_list = fonts && is_pocket_word(fonts) && pocket_kind_of(as_pocket(fonts)) == KIND_NESTED_ARRAY &&
                     !gui_is_text(fonts);
    for (int k = 0; k < MAX_CELL_TYPES; k++) {
        l->has_back[k] = backs && type_colour(bcol, k, &l->back[k]);
        l->has_fore[k] = fores && type_colour(fcol, k, &l->fore[k]);
        l->font[k] = 0;
    }
    // one Font object serves every type; a type past a list takes its first
    if (fonts && !font_list) l->font[0] = cell_font(fonts);
    if (font_list)
        for (uint64_t k = 0; k < gui_count(fonts) && k < uint64_t(MAX_CELL_TYPES); k++)
            l->font[k] = cell_font(gui_items(fonts)[k]);
    bool fonts_set = false;
    for (int k = 0; k < MAX_CELL_TYPES; k++) fonts_set |= l->font[k] != 0;
    // an Input that says how it justifies its text aligns the cells it serves
    bool inputs = grid_link(n, GL_INPUT) != 0;
    l->aligned = l->fields = l->pickers = false;
    l->fr = current_fr();
    for (int k = 0; k < MAX_CELL_TYPES; k++) {
        l->align[k] = -1;
        int input = inputs ? grid_input_of_type(n, k) : 0;
        read_field(input, &l->field[k], &l->decimals[k]);
        l->fields |= l->field[k] != 0;
        l->picker[k] = input && gui_class_of(input) == DATETIME_PICKER_CLASS ? input : 0;
        l->pickers |= l->picker[k] != 0;
        word j = input ? gui_other_value(input, justify_id()) : 0;
        if (!j || !gui_is_text(j)) continue;
        l->align[k] = gui_text_equals(j, "Right") ? 2 : gui_text_equals(j, "Centre") || gui_text_equals(j, "Center") ? 1 : 0;
        l->aligned = true;
    }
    l->backgrounds = backs && l->types_count > 1;
    l->texts = fores || fonts_set;
}

// The children's drawing leaves its own colours and modes in the DC.
void text_colours(const paint_context& pc) {
    COLORREF text_colour = pc.default_text;
    type_colour(pc.fcol, 0, &text_colour);
    SetTextColor(pc.dc, text_colour);
    SetBkMode(pc.dc, TRANSPARENT);
}

}  // namespace

void grid_paint(int n, HWND w, HDC dc, const RECT& update) {
    // the title strips the paint rectangle reaches, with the corner
    int tw = grid_title_width(n), th = grid_title_height(n);
    int mask = update.left < tw ? (update.top < th ? 7 : 6) : update.top < th ? 5 : 0;
    if (mask) grid_paint_titles(n, w, dc, mask);
    RECT area = grid_cells_rect(n, w);
    int64_t cols, rows;
    grid_visible_counts(n, &area, &cols, &rows);
    if (area.right <= area.left || area.bottom <= area.top || !cols || !rows) return;
    // buffered, the background is laid column by column under the texts (else erasing laid it)
    RECT bg{};
    static cell_looks looks;   // one paint at a time; too big for the stack of a window message
    read_looks(n, &looks);
    format_visible(n, &looks, grid_state_get(n, GS_LEFT_COLUMN), grid_state_get(n, GS_TOP_ROW), cols, rows);
    HBRUSH bg_brush = grid_double_buffering() && background_rect(n, update, &bg) ? CreateSolidBrush(looks.back_default)
                                                                                  : HBRUSH(0);
    COLORREF outside = 0;
    bool around = outside_colour(n, looks.back_default, &outside);
    // the axes are read once: nothing below allocates in the heap
    grid_axis c, h;
    grid_axis_read(n, true, &c);
    grid_axis_read(n, false, &h);
    RECT across = area;   // lines stay within the paint rectangle
    if (across.left < update.left) across.left = update.left;
    if (across.top < update.top) across.top = update.top;
    if (across.right > update.right) across.right = update.right;
    if (across.bottom > update.bottom) across.bottom = update.bottom;
    paint_context pc{n, dc, grid_default_row_height(n), char16_t(grid_field_get(n, GD_OVERFLOW_CHAR)),
                     char16_t(grid_field_get(n, GD_ALIGN_CHAR)), gui_value(n, REC_PROPS + PX_FCOL), RGB(0, 0, 0), 0};
    grid_text_source src;
    grid_text_source_read(n, &src);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    pc.glyph_height = tm.tmHeight;
    text_colours(pc);
    int64_t left = grid_state_get(n, GS_LEFT_COLUMN), top = grid_state_get(n, GS_TOP_ROW);
    cells_pass s{n, dc, &update, area, across, bg, bg_brush, &c, &h, left, top, cols, rows, &pc, &src, &looks,
                 around, outside, cells_end(c, h, area, left, top, cols, rows), grid_link(n, GL_SHOW_INPUT) != 0};
    // graphical children lie between the layers of the cells by their OnTop;
    // a blended selection tints what lies under the texts, so it too parts the
    // walks (an inverted one lies over everything)
    int layers = gfx_layers_of_children(n);
    bool invert = grid_invert_selection(), blend = !invert && selection_shows(n);
    if (!(layers & 3) && !blend) {
        lay_cells(s, LAY_BACKGROUND | LAY_LINES | LAY_TEXTS);
    } else {
        lay_cells(s, LAY_BACKGROUND);
        if (layers & 1) gfx_paint_grid_layer(n, dc, update, area, 0);
        // with visual styles the tint lies over the lines, without them under
        bool styles = gui_styles_active();
        if (blend && !styles) grid_paint_selection(n, w, dc);
        lay_cells(s, LAY_LINES);
        if (blend && styles) grid_paint_selection(n, w, dc);
        if (layers & 2) gfx_paint_grid_layer(n, dc, update, area, 1);
        text_colours(pc);
        // painted straight onto the window, the texts keep off the opaque children under them
        HRGN shield = grid_double_buffering() ? HRGN(0) : gfx_grid_text_shield(n, update);
        if (shield) {
            HRGN keep = CreateRectRgn(update.left, update.top, update.right, update.bottom);
            CombineRgn(keep, keep, shield, RGN_DIFF);
            SelectClipRgn(dc, keep);
            DeleteObject(keep);
            DeleteObject(shield);
        }
        lay_cells(s, LAY_TEXTS);
        if (shield) SelectClipRgn(dc, 0);
    }
    if (bg_brush) DeleteObject(bg_brush);
    if (layers & 4) gfx_paint_grid_layer(n, dc, update, area, 2);
    if (invert) grid_paint_selection(n, w, dc);
}

bool grid_formatted_number(int n, int64_t col, int64_t row, std::u16string* out) {
    out->clear();
    grid_text_source src;
    grid_text_source_read(n, &src);
    double x;
    if (!grid_cell_number(src, col, row, &x)) return false;
    static cell_looks types;   // only its CellTypes are read
    read_types(n, &types);
    int64_t type = types.type_of(col, row);
    int input = grid_input_of_type(n, type);
    int8_t field = 0, decimals = 0;
    read_field(input, &field, &decimals);
    word f = format_for_type(n, type, input, field != 0);
    if (!f) return false;
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(f)));
    temps_node value;
    temps_push(&value, std::nearbyint(x) == x && std::fabs(x) < 9e15 ? int_scalar_from_i64(int64_t(x)) : float_scalar(x));
    bool ok = field_fmt_text(hold.pocket, value.pocket, out);
    temps_pop(&value);
    release_slot(&value.pocket);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return ok && !out->empty();
}
