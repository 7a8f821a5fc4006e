// Grid titles: given and default texts, the leaf starts of grouped titles,
// and the painting of the title strips, the corner and each title cell.
#include <cstring>

#include "grid_titles.h"
#include "elemread.h"
#include "gui_colours.h"
#include "gui_model.h"
#include "../platform/windows/controls.h"

namespace {

// Supplies title texts, maps titles to display positions, and paints the column strip, the row
// strip and the corner. Titles form a tree given as a vector of depths, and from it
// grid_title_depth_changed keeps a second vector with the first leaf position of each title, which
// the lookups search. grid_paint_titles fills a title_painter for each strip, then goes through
// the visible positions one top-level group at a time; lay splits the group into bands and cell
// draws each title. The depth and start vectors must change together, or titles and lines no
// longer match.
constexpr int TITLE_TEXT_MAX = 1023;
constexpr int COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20;
const char16_t ELLIPSIS = u'\u2026';
// Shared by all title texts: a text is good until the next one is fetched. It is not terminated,
// so the length has to travel with it.
char16_t title_buffer[TITLE_TEXT_MAX + 1];

// Depth of a title: 0 beyond the vector.
int depth_at(word depth, int64_t i) {
    if (!depth || i < 0 || pocket_kind_of(as_pocket(depth)) != KIND_SIMPLE_ARRAY ||
        uint64_t(i) >= pocket_element_count(as_pocket(depth)))
        return 0;
    double d = element_double(pocket_data(as_pocket(depth)), pocket_type(as_pocket(depth)), uint64_t(i), 0);
    // Depths are held to 0 through 255, so odd input cannot give a negative level or a huge number
    // of bands.
    return d < 0 ? 0 : d > 255 ? 255 : int(d);
}

int64_t depth_count(word depth) {
    if (!depth || pocket_kind_of(as_pocket(depth)) != KIND_SIMPLE_ARRAY) return 0;
    return int64_t(pocket_element_count(as_pocket(depth)));
}

word depth_of(int n, bool columns) { return grid_link(n, columns ? GL_COL_TITLE_DEPTH : GL_ROW_TITLE_DEPTH); }

// Null with a count of 0 when the Grid has no starts, which the callers read as one title for each
// line. The pointer is borrowed from the Grid and goes stale once the array moves.
const int32_t* starts_of(int n, bool columns, int64_t* count) {
    word s = grid_link(n, columns ? GL_COL_TITLE_STARTS : GL_ROW_TITLE_STARTS);
    *count = 0;
    if (!s || pocket_type(as_pocket(s)) != ET_INT32) return nullptr;
    *count = int64_t(pocket_element_count(as_pocket(s)));
    return static_cast<const int32_t*>(pocket_data(as_pocket(s)));
}

// The tree is known from neighbours alone: a title is a group when the next one is deeper, and the
// last title is therefore a leaf.
bool is_group(word depth, int64_t t) { return t + 1 < depth_count(depth) && depth_at(depth, t + 1) > depth_at(depth, t); }

// The leaves a title spans.
int64_t leaf_count(word depth, int64_t t) {
    // For depths 0 1 2 2 1, title 0 has three leaves: title 1 is itself a group and is not
    // counted, while its two children and title 4 are.
    if (!is_group(depth, t)) return 1;
    int d = depth_at(depth, t);
    int64_t k = 0, count = depth_count(depth);
    for (int64_t j = t + 1; j < count && depth_at(depth, j) > d; j++)
        if (!is_group(depth, j)) k++;
    return k;
}

// The title after a title's descendants.
int64_t after_descendants(word depth, int64_t t) {
    // For depths 0 1 2 2 1, the descendants of title 1 end before title 4, the first one that is
    // not deeper.
    int d = depth_at(depth, t);
    int64_t j = t + 1, count = depth_count(depth);
    while (j < count && depth_at(depth, j) > d) j++;
    return j;
}

COLORREF colour_at(word v, int64_t i, COLORREF otherwise, bool* given) {
    COLORREF c = otherwise;
    bool ok = false;
    // Tells a list of colours, one a title, from a single colour for all. Three items whose first
    // is not an array are one colour value, and so is a list of one item. A title past the end of
    // a list gets the fallback.
    if (v && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY && pocket_element_count(as_pocket(v)) > 1 &&
        !(pocket_element_count(as_pocket(v)) == 3 && !is_pocket_word(gui_items(v)[0]))) {
        if (uint64_t(i) < pocket_element_count(as_pocket(v))) ok = gui_colour_from_value(gui_items(v)[i], &c);
    } else if (v) {
        ok = gui_colour_from_value(v, &c);
    }
    if (given) *given = ok;
    return ok ? c : otherwise;
}

// The alignment code of title t: kept as codes, one for every title or one a title.
int align_code(word v, int64_t t) {
    if (!v || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY || gui_is_text(v)) return 0;
    uint64_t k = pocket_element_count(as_pocket(v));
    // A scalar applies to every title, but a vector of one element covers title 0 alone and the
    // others get code 0.
    uint64_t i = pocket_rank(as_pocket(v)) == 0 ? 0 : uint64_t(t);
    if (t < 0 || i >= k) return 0;
    double a = gui_num_at(v, i);
    // A code out of range becomes 7, which title_format draws at the top left through its default
    // case.
    return a < 0 || a > 10 ? 7 : int(a);
}

unsigned title_format(int code, bool columns) {
    switch (code) {
        // Code 0, also used when no alignment is given, centres column titles and puts row titles
        // at the left.
        case 0: return columns ? DT_CENTER | DT_VCENTER : DT_LEFT | DT_VCENTER;
        case 1: return DT_CENTER | DT_TOP;
        case 2: return DT_LEFT | DT_VCENTER;
        case 3: return DT_RIGHT | DT_VCENTER;
        case 4: return DT_CENTER | DT_BOTTOM;
        case 5: case 6: return DT_CENTER | DT_VCENTER;
        case 8: return DT_RIGHT | DT_TOP;
        case 9: return DT_LEFT | DT_BOTTOM;
        case 10: return DT_RIGHT | DT_BOTTOM;
        default: return DT_LEFT | DT_TOP;
    }
}

// LineTo leaves out the end point, so x1 and y1 are exclusive, as the right and bottom of a RECT
// are.
void line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

void fill(HDC dc, const RECT& r, COLORREF c) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// A raised (or sunken) one-pixel edge inside r.
void edge_3d(HDC dc, const RECT& r, bool sunken) {
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    COLORREF top_left = sunken ? dark : light, bottom_right = sunken ? light : dark;
    // The bottom and right edges are filled after these two, so the corners they share take the
    // bottom-right colour.
    fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, top_left);
    fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, top_left);
    fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
    fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottom_right);
}

const char16_t* title_text_of(word v, bool columns, int64_t index, int* length);

// All that one strip needs while it is painted. The words and pointers are borrowed from the Grid
// and the brush is owned, so done() has to follow the last title.
struct title_painter {
    int n;
    HWND w;
    HDC dc;
    bool columns;
    word depth;
    grid_axis axis;     // sizes along the strip
    int origin;         // where the first visible line starts
    int64_t first;      // the first visible position
    // The strip's extent at right angles to its lines, without the separator on its last pixel.
    int across0, across1;
    bool three_d, highlight;
    // The current cell's column or row as a display position, to compare with position_of.
    int64_t current;
    bool tree;
    int64_t titles;
    RECT clip;          // the strip's own part of the window
    int glyph_height;
    // read once for the strip: nothing a title draws allocates in the heap
    word texts, backs, fores, aligns;
    const int32_t* starts;   // leaf starts of the titles, null without depths
    int64_t starts_count;
    bool enabled;
    COLORREF face, ink;
    // the last title background's brush, kept while the next titles share its colour
    HBRUSH back_brush;
    COLORREF back_colour;

    // Titles past the starts vector take one position each. With starts 0 0 1 2, title 5 lies at 2
    // + (5 - 3) = 4.
    int64_t position_of(int64_t t) const {
        if (!starts || !starts_count) return t;
        return t < starts_count ? starts[t] : starts[starts_count - 1] + (t - (starts_count - 1));
    }

    // The pixel where a position starts along the strip.
    int start_of(int64_t p) const {
        // Sums sizes away from the first visible position in either direction. With origin 50,
        // first 2 and two hidden-away columns of 20, position 0 starts at 10, under the row
        // titles, which is why such a strip is clipped.
        int x = origin;
        if (p >= first)
            for (int64_t q = first; q < p; q++) x += axis.size_at(q);
        else
            for (int64_t q = p; q < first; q++) x -= axis.size_at(q);
        return x;
    }
    int extent(int64_t p, int64_t k) const {
        int s = 0;
        for (int64_t q = p; q < p + k; q++) s += axis.size_at(q);
        return s;
    }
    // a runs along the strip and b across it, so the layout is written once and the axes are
    // swapped here for row titles.
    RECT rect(int a0, int a1, int b0, int b1) const { return columns ? RECT{a0, b0, a1, b1} : RECT{b0, a0, b1, a1}; }

    void fill_back(const RECT& r, COLORREF c) {
        if (r.right <= r.left || r.bottom <= r.top) return;
        // Neighbouring titles mostly share a colour, so the brush is replaced at a change of
        // colour and not for each title.
        if (!back_brush || c != back_colour) {
            if (back_brush) DeleteObject(back_brush);
            back_brush = CreateSolidBrush(back_colour = c);
        }
        FillRect(dc, &r, back_brush);
    }
    void done() {
        if (back_brush) DeleteObject(back_brush);
        back_brush = 0;
    }

    void cell(int64_t t, bool leaf, RECT r);
    int64_t lay(int64_t t, int levels, int a0, int b0, int b1, bool one);
};

void title_painter::cell(int64_t t, bool leaf, RECT r) {
    // Lines without a size, such as hidden rows, draw nothing, not even a separator.
    if (columns ? r.right <= r.left : r.bottom <= r.top) return;
    int64_t position = leaf ? position_of(t) : -1;
    // Without depths a title belongs to its line and follows it when the order changes, so the
    // position is mapped to an index. With depths titles stay where they are and keep their own
    // number.
    int64_t index = leaf && !depth ? axis.index_at(position) : t;
    // 0 is flat, 1 raised and 5 sunken; the sunken look marks the leaf title of the current line
    // when highlighting is on.
    int style = !three_d ? 0 : highlight && leaf && position == current ? 5 : 1;
    // A leaf's separator is as wide as the grid line of its row or column, so the two meet; a
    // group title has a single line.
    int g = leaf ? axis.line_of_index(axis.index_at(position)) : 1;
    if (g < 1) g = 1;
    // Flat row titles beside a tree have no lines between them.
    if (!columns && tree && style == 0) g = 0;
    // separators with the black pen: g lines at the far side, one along the other
    for (int k = 0; k < g; k++) {
        if (columns) line(dc, r.right - 1 - k, r.top, r.right - 1 - k, r.bottom);
        else line(dc, r.left, r.bottom - 1 - k, r.right, r.bottom - 1 - k);
    }
    if (columns) {
        line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1);
        // The separators are taken off the rectangle so that the background fill below does not
        // paint over them.
        r.right -= g, r.bottom -= 1;
    } else {
        line(dc, r.right - 1, r.top, r.right - 1, r.bottom);
        r.bottom -= g, r.right -= 1;
    }
    bool own;
    COLORREF back = colour_at(backs, index, face, &own);
    fill_back(r, back);
    if (style) edge_3d(dc, r, style == 5);
    RECT text = r;
    if (columns && leaf) {
        // The image takes its room first, and its result is the right limit left for the text.
        text.right = grid_draw_sort_image(n, dc, r, index);
    } else if (tree && !columns && leaf && axis.size_of_index(index) != 0) {
        text.left += grid_draw_tree(n, dc, r, index);
    }
    int len;
    const char16_t* s = title_text_of(texts, columns, index, &len);
    text.left += 2, text.top += 2, text.right -= 2, text.bottom -= 2;
    if (!len || text.right <= text.left || text.bottom <= text.top) return;
    COLORREF fore = colour_at(fores, index, ink, nullptr);
    unsigned format = title_format(align_code(aligns, index), columns);
    bool lines = false;
    // One carriage return is enough to have the title drawn as several lines.
    for (int i = 0; i < len; i++) lines |= s[i] == u'\r';
    if (lines) {
        RECT m = text;
        // DrawTextW aligns vertically for single lines only, so the block is measured and its top
        // set by hand. In a space from 2 to 42, a block 30 high starts at 12 for the bottom and at
        // 7 for the centre.
        DrawTextW(dc, s, len, &m, DT_CALCRECT);
        int h = m.bottom - m.top;
        // A block taller than its title starts at the top, so its first lines are the ones that
        // show.
        if (format & DT_BOTTOM) text.top = text.bottom - h > text.top ? text.bottom - h : text.top;
        else if (format & DT_VCENTER) text.top = (text.top + text.bottom - h) / 2 > text.top ? (text.top + text.bottom - h) / 2 : text.top;
        format &= DT_CENTER | DT_RIGHT;
    } else {
        format |= DT_SINGLELINE;
        SIZE e{0, 0};
        GetTextExtentPoint32W(dc, s, len, &e);
        // The second condition is true when a sort image took room from the right. The search for
        // a cut then runs, but leaves a text that fits as it is.
        if (e.cx > text.right - text.left || (columns && leaf && text.right < r.right - 2)) {
            // too wide (or shortened by a sort image): left-aligned, cut with an ending ellipsis
            static char16_t cut[TITLE_TEXT_MAX + 2];
            int room = text.right - text.left, keep = len;
            SIZE el{0, 0};
            GetTextExtentPoint32W(dc, &ELLIPSIS, 1, &el);
            while (keep > 0) {
                GetTextExtentPoint32W(dc, s, keep, &e);
                // A shortened text must leave room for the ellipsis, the whole text need not. With
                // room for 50 and an ellipsis of 10, a text of 48 stays whole and one of 55 is cut
                // to at most 40.
                if (e.cx + el.cx <= room || (keep == len && e.cx <= room)) break;
                keep--;
            }
            if (keep < len) {
                memcpy(cut, s, size_t(keep) * sizeof(char16_t));
                cut[keep] = ELLIPSIS;
                s = cut, len = keep + 1;
                // A cut text goes to the left whatever its alignment, so that its beginning is
                // what shows.
                format &= ~(DT_CENTER | DT_RIGHT);
            }
            // Measured again because the loop left the width without the ellipsis, and the
            // clipping test below needs that of the text to be drawn.
            GetTextExtentPoint32W(dc, s, len, &e);
        }
        // a text inside its title and the strip needs no clipping of its own:
        // clipping costs a region per title
        if (e.cx <= text.right - text.left && glyph_height <= text.bottom - text.top && text.left >= clip.left &&
            text.top >= clip.top && text.right <= clip.right && text.bottom <= clip.bottom)
            format |= DT_NOCLIP;
    }
    if (enabled) {
        SetTextColor(dc, fore);
        DrawTextW(dc, s, len, &text, format);
    } else {
        // embossed: highlight one pixel right and down, then grey in place
        RECT moved{text.left + 1, text.top + 1, text.right + 1, text.bottom + 1};
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextW(dc, s, len, &moved, format);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, s, len, &text, format);
    }
}

// Lays out a run of sibling titles (one when asked) in the band b0..b1 with
// the given number of levels; the title after the run.
int64_t title_painter::lay(int64_t t, int levels, int a0, int b0, int b1, bool one) {
    // The first title sets the depth of the run; the loop ends at the first title of another
    // depth, which for a nested run is where its parent's group ends.
    int d = depth_at(depth, t);
    while (t < titles && depth_at(depth, t) == d) {
        int64_t p = position_of(t);
        if (is_group(depth, t)) {
            int64_t k = leaf_count(depth, t);
            int a1 = a0 + extent(p, k);
            // The group takes one level's share and leaves the rest to its children. With 3 levels
            // in 0 to 60 it ends at 20, and a child group with 2 levels in 20 to 60 ends at 40.
            int split = levels > 1 ? ((levels - 1) * b0 + b1) / levels : b1;
            cell(t, false, rect(a0, a1, b0, split));
            int64_t next = after_descendants(depth, t);
            // The children begin at the same a0 as their group, and the recursion moves only its
            // own copy along.
            if (levels > 1) lay(t + 1, levels - 1, a0, split, b1, false);
            t = next;
            a0 = a1;
        } else {
            int a1 = a0 + axis.size_at(p);
            // A leaf fills the whole band left to it, however many levels its neighbours have.
            cell(t, true, rect(a0, a1, b0, b1));
            t++;
            a0 = a1;
        }
        if (one) break;
    }
    return t;
}

}  // namespace

// Writes the text without a terminator and returns its length; out needs room for at most 24
// characters. A negative index is treated as 0.
int grid_default_title_text(int64_t index, bool columns, char16_t* out) {
    char16_t tmp[24];
    int k = 0;
    if (!columns) {
        uint64_t v = uint64_t(index < 0 ? 0 : index) + 1;
        do tmp[k++] = char16_t(u'0' + v % 10), v /= 10; while (v);
    } else {
        // letters counted on past Z as AA, past ZZ as AAA: none skipped
        uint64_t v = uint64_t(index < 0 ? 0 : index) + 1;
        while (v) {
            // There is no letter for zero, so one is taken off before each digit. Index 27 starts
            // as 28: 27 gives B and leaves 1, then 0 gives A, and the reversed result is AB.
            v--;
            tmp[k++] = char16_t(u'A' + v % 26);
            v /= 26;
        }
    }
    for (int i = 0; i < k; i++) out[i] = tmp[k - 1 - i];
    return k;
}

namespace {

// Default texts are for Grids without any titles: once a vector is given, a title past its end or
// one that is not text comes back empty. The result points to title_buffer.
const char16_t* title_text_of(word v, bool columns, int64_t index, int* length) {
    *length = 0;
    if (!v) {
        *length = grid_default_title_text(index, columns, title_buffer);
        return title_buffer;
    }
    word item = 0;
    if (pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY) {
        if (index >= 0 && uint64_t(index) < pocket_element_count(as_pocket(v))) item = gui_items(v)[index];
    } else if (index == 0 && pocket_element_count(as_pocket(v))) {
        item = v;   // one title given as a simple text
    }
    if (!item || !is_pocket_word(item)) return title_buffer;
    pocket* p = as_pocket(item);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || !(element_type_table[pocket_type(p)].class_bits & ETC_CHAR))
        return title_buffer;
    uint64_t k = pocket_element_count(p);
    // Longer texts are cut to what the buffer holds.
    if (k > TITLE_TEXT_MAX) k = TITLE_TEXT_MAX;
    for (uint64_t i = 0; i < k; i++) title_buffer[i] = char16_t(pocket_char(p, i));
    *length = int(k);
    return title_buffer;
}

}  // namespace

const char16_t* grid_title_text(int n, bool columns, int64_t index, int* length) {
    return title_text_of(grid_link(n, columns ? GL_COL_TITLES : GL_ROW_TITLES), columns, index, length);
}

pocket* grid_title_leaf_starts(int n, bool columns) {
    int64_t count = depth_count(depth_of(n, columns));
    pocket* p = pocket_alloc_unsqueezable(ET_INT32, 1, uint64_t(count));
    word depth = depth_of(n, columns);   // read again: the allocation may move it
    int32_t* s = static_cast<int32_t*>(pocket_data(p));
    int32_t leaves = 0;
    for (int64_t i = 0; i < count; i++) {
        // The number of leaves before a title is the position of its first leaf, and a group
        // shares it with its first child: depths 0 1 1 0 give starts 0 0 1 2.
        s[i] = leaves;
        // a title not followed by a deeper one is a leaf
        if (i + 1 >= count || depth_at(depth, i) >= depth_at(depth, i + 1)) leaves++;
    }
    return p;
}

// Must follow each change of the depth vector, since the position lookups read the starts and not
// the depths. Without depths the starts are removed.
void grid_title_depth_changed(int n, bool columns) {
    pocket* starts = depth_of(n, columns) ? grid_title_leaf_starts(n, columns) : nullptr;
    grid_link_set(n, columns ? GL_COL_TITLE_STARTS : GL_ROW_TITLE_STARTS, starts);
}

int64_t grid_title_count(int n, bool columns) {
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    word d = depth_of(n, columns);
    if (!d) return columns ? cols : rows;
    int64_t k;
    const int32_t* s = starts_of(n, columns, &k);
    int64_t lines = columns ? cols : rows;
    // The last title is a leaf, so its start plus one is the number of leaves.
    int64_t leaves = k ? s[k - 1] + 1 : 0;
    // Lines beyond the leaves get a title each: starts 0 0 1 2 cover 3 lines, so a Grid with 5
    // lines has 4 + 2 = 6 titles.
    return k + (lines > leaves ? lines - leaves : 0);
}

// The same mapping as title_painter::position_of, and the two must agree or titles are painted
// away from where they are looked up.
int64_t grid_position_of_title(int n, bool columns, int64_t title) {
    int64_t k;
    const int32_t* s = starts_of(n, columns, &k);
    if (!s || !k) return title;
    if (title < k) return s[title];
    return s[k - 1] + (title - (k - 1));
}

// A group and its first leaf share a start, and tie picks between them. With starts 0 0 1 2 and
// position 0, -1 gives title 0, the outermost group, and +1 gives title 1, the leaf.
int64_t grid_title_at_position(int n, bool columns, int64_t position, int tie) {
    int64_t k;
    const int32_t* s = starts_of(n, columns, &k);
    if (!s || !k) return position;
    // Past the last start, titles and positions advance together.
    if (position > s[k - 1]) return k - 1 + (position - s[k - 1]);
    // bisection: the first title starting at or after it (-1), the last starting at or before it (+1)
    int64_t lo = 0, hi = k;
    if (tie < 0) {
        while (lo < hi) {
            int64_t mid = (lo + hi) / 2;
            if (s[mid] < position) lo = mid + 1;
            else hi = mid;
        }
        return lo < k ? lo : k - 1;
    }
    while (lo < hi) {
        int64_t mid = (lo + hi) / 2;
        if (s[mid] <= position) lo = mid + 1;
        else hi = mid;
    }
    lo = lo - 1;
    return lo;
}

// mask selects the parts: 1 for column titles, 2 for row titles and 4 for the corner. The font,
// pen, text colour and background mode of dc are put back at the end.
void grid_paint_titles(int n, HWND w, HDC dc, int mask) {
    int th = grid_title_height(n), tw = grid_title_width(n);
    RECT client;
    GetClientRect(w, &client);
    RECT cells = grid_cells_rect(n, w);
    int64_t vis_cols, vis_rows;
    grid_visible_counts(n, &cells, &vis_cols, &vis_rows);
    // Titles fill their own background, so the text must not paint a box of its own over it.
    int old_mode = SetBkMode(dc, TRANSPARENT);
    COLORREF old_text = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old_font = 0;
    if (HFONT f = HFONT(SendMessageW(w, WM_GETFONT, 0, 0))) old_font = SelectObject(dc, f);
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    int32_t flags = grid_field_get(n, GD_FLAGS);
    COLORREF beyond = GetSysColor(COLOR_BTNFACE);
    if (th > 0) line(dc, 0, th - 1, cells.right, th - 1);
    if (tw > 0) line(dc, tw - 1, 0, tw - 1, cells.bottom);
    if (th > 0 && tw > 0 && (mask & 4)) {
        RECT corner{0, 0, tw - 1, th - 1};
        // The corner takes its raised look from the row titles' flag, and the fill is then kept
        // inside the edge.
        if (flags & GF_ROW_TITLE_3D) {
            edge_3d(dc, corner, false);
            corner = RECT{1, 1, tw - 2, th - 2};
        }
        fill(dc, corner, GetSysColor(COLOR_BTNFACE));
    }
    for (int axis = 0; axis < 2; axis++) {
        bool columns = axis == 0;
        if (!(mask & (columns ? 1 : 2)) || (columns ? th : tw) <= 0) continue;
        // Starts zeroed, so fill_back finds no brush and makes one for the first title.
        title_painter tp{};
        tp.n = n, tp.w = w, tp.dc = dc, tp.columns = columns, tp.depth = depth_of(n, columns);
        grid_axis_read(n, columns, &tp.axis);
        // the corner stays out of the strips
        RECT clip = columns ? RECT{tw, 0, client.right, th - 1} : RECT{0, th, tw - 1, client.bottom};
        tp.clip = clip;
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        tp.glyph_height = tm.tmHeight;
        tp.origin = columns ? cells.left : cells.top;
        tp.first = grid_state_get(n, columns ? GS_LEFT_COLUMN : GS_TOP_ROW);
        tp.across0 = 0, tp.across1 = columns ? th - 1 : tw - 1;
        tp.three_d = (flags & (columns ? GF_COL_TITLE_3D : GF_ROW_TITLE_3D)) != 0;
        tp.highlight = (flags & GF_HIGHLIGHT_HEADERS) != 0;
        tp.current = grid_index_to_display(n, grid_state_get(n, columns ? GS_CURRENT_COLUMN : GS_CURRENT_ROW), columns);
        tp.tree = !columns && grid_tree_in_use(n);
        tp.titles = grid_title_count(n, columns);
        tp.texts = grid_link(n, columns ? GL_COL_TITLES : GL_ROW_TITLES);
        tp.backs = grid_link(n, columns ? GL_COL_TITLE_BCOL : GL_ROW_TITLE_BCOL);
        tp.fores = grid_link(n, columns ? GL_COL_TITLE_FCOL : GL_ROW_TITLE_FCOL);
        tp.aligns = grid_link(n, columns ? GL_COL_TITLE_ALIGN : GL_ROW_TITLE_ALIGN);
        tp.starts = starts_of(n, columns, &tp.starts_count);
        tp.enabled = IsWindowEnabled(w) != 0;
        tp.face = GetSysColor(COLOR_BTNFACE);
        tp.ink = GetSysColor(COLOR_BTNTEXT);
        // titles drawn from the first line shown stay in their strip: a clip
        // is wanted only when a group began before it (it would reach the corner)
        int64_t head = grid_title_at_position(n, columns, tp.first, -1);
        while (head > 0 && depth_at(tp.depth, head) > 0) head--;
        // The head is the top-level title over the first visible line; if it begins earlier, its
        // rectangle reaches back over the corner.
        bool clipped = grid_position_of_title(n, columns, head) < tp.first;
        if (clipped) {
            HRGN region = CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
            // The device context keeps a copy of the region, so this one can be deleted at once.
            SelectClipRgn(dc, region);
            DeleteObject(region);
        }
        int64_t visible = columns ? vis_cols : vis_rows;
        int64_t end = tp.first + visible;
        // No start equals -1, so the first group has its pixel worked out by start_of.
        int64_t p = tp.first, reached = -1;   // the position a has reached
        int a = tp.origin;
        while (p < end) {
            // the top-level group holding p, drawn whole from its first leaf
            int64_t t = tp.starts_count ? grid_title_at_position(n, columns, p, -1) : p;
            while (t > 0 && depth_at(tp.depth, t) > 0) t--;
            int64_t start = tp.position_of(t);
            int64_t k = leaf_count(tp.depth, t);
            int levels = 1;
            for (int64_t j = t + 1, m = after_descendants(tp.depth, t); j < m; j++)
                if (depth_at(tp.depth, j) + 1 > levels) levels = depth_at(tp.depth, j) + 1;
            // A group that follows directly on the last one continues at its end, which saves
            // summing the sizes again from the first visible line.
            int a0 = start == reached ? a : tp.start_of(start);
            tp.lay(t, levels, a0, tp.across0, tp.across1, true);
            a = a0 + tp.extent(start, k);
            reached = start + k;
            // Moves on by at least one position, so the loop ends whatever the starts say.
            p = start + k > p ? start + k : p + 1;
        }
        int limit = columns ? client.right : client.bottom;
        tp.done();
        // What lies beyond the last title gets the button face colour, so nothing old stays there
        // after lines shrink or are removed.
        if (a < limit) fill(dc, tp.rect(a, limit, tp.across0, tp.across1), beyond);
        if (clipped) SelectClipRgn(dc, 0);
    }
    SelectObject(dc, old_pen);
    if (old_font) SelectObject(dc, old_font);
    SetTextColor(dc, old_text);
    SetBkMode(dc, old_mode);
}

int64_t grid_title_line_index(int n, bool columns, int64_t line) {
    if (!depth_of(n, columns)) return line;
    // +1 asks for the leaf title of the line and not for the group that starts there.
    return grid_title_at_position(n, columns, line, +1);
}

void grid_title_depth_insert_delete(int n, bool columns, int64_t t, bool insert) {
    word d = depth_of(n, columns);
    int64_t count = depth_count(d);
    // A title can be inserted after the last one but deleted only where one exists. A Grid without
    // depths has nothing to adjust.
    if (!d || t < 0 || (insert ? t > count : t >= count)) return;
    int64_t k = insert ? count + 1 : count - 1;
    pocket* p = pocket_alloc_unsqueezable(ET_INT32, 1, uint64_t(k));
    d = depth_of(n, columns);
    int32_t* out = static_cast<int32_t*>(pocket_data(p));
    for (int64_t i = 0, j = 0; i < k; i++) {
        if (insert && i == t) {
            // The new title takes the depth of the one it goes in front of, so it becomes that
            // one's sibling: inserting at 1 in 0 1 1 gives 0 1 1 1. At the end the depth is 0.
            out[i] = depth_at(d, t);
            continue;
        }
        // j reads the old vector and steps over the deleted title once, while i keeps filling the
        // new one without a gap.
        if (!insert && j == t) j++;
        out[i] = depth_at(d, j++);
    }
    grid_link_set(n, columns ? GL_COL_TITLE_DEPTH : GL_ROW_TITLE_DEPTH, p);
    grid_title_depth_changed(n, columns);
}
