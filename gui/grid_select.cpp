// A Grid's selection list: its ranges, the operations gestures use, the
// GridSelect value and event, and drawing and repainting the selection.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "grid_select.h"
#include "grid_edit.h"
#include "config.h"
#include "coords.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "hwnd_data.h"
#include "sysvars.h"

namespace {

constexpr int32_t HWD_GRID_SELECTION = 5820;
constexpr int32_t HWD_GRID_SHIFT_SAVED = 5821;   // owned: the first range when Shift went down
constexpr int GRID_SELECT = 165;

HWND grid_window(int n) { return HWND(gui_window_handle(n)); }

void release_block(uintptr_t v) { free(reinterpret_cast<void*>(v)); }

grid_range single(int64_t col, int64_t row) {
    grid_range r{};
    r.left = r.right = r.anchor_col = int32_t(col);
    r.top = r.bottom = r.anchor_row = int32_t(row);
    r.count = 1;
    r.moving_col = r.moving_row = -1;
    return r;
}

grid_selection* stored(int n) {
    HWND w = grid_window(n);
    if (!w) return nullptr;
    auto* s = reinterpret_cast<grid_selection*>(hwnd_data_find(w, HWD_GRID_SELECTION));
    if (s) return s;
    s = static_cast<grid_selection*>(calloc(1, sizeof(grid_selection)));
    if (!s) return nullptr;
    s->count = 1;
    s->r[0] = single(grid_state_get(n, GS_CURRENT_COLUMN), grid_state_get(n, GS_CURRENT_ROW));
    hwnd_slot_set(w, HWD_GRID_SELECTION, uintptr_t(s), release_block);
    return s;
}

int32_t keyword_bits(word v) {
    static const struct {
        const char* name;
        int32_t bits;
    } names[] = {{"Any", CS_ANY},       {"Whole", CS_WHOLE},          {"Rows", CS_ROWS},
                 {"Columns", CS_COLUMNS}, {"Partial", CS_PARTIAL},    {"Multi", CS_MULTI},
                 {"MultiRows", CS_MULTI_ROWS}, {"MultiColumns", CS_MULTI_COLUMNS},
                 {"MultiPartial", CS_MULTI_PARTIAL}, {"None", 0}};
    for (const auto& k : names)
        if (gui_text_equals_any_case(v, k.name)) return k.bits;   // a list of names is kept as given
    return 0;
}

bool same_range(const grid_range& a, const grid_range& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom && a.count == b.count;
}

int invert_setting = -1;

void invert(HDC dc, const RECT& r) {
    if (r.right > r.left && r.bottom > r.top) BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, dc, 0, 0, DSTINVERT);
}

}  // namespace

int32_t grid_cell_select(int n) {
    static int id = -2;
    if (id == -2) id = gui_property_id(u"CellSelect");
    word v = id >= 0 ? gui_other_value(n, id) : 0;
    if (!v) return grid_field_get(n, GD_CELL_SELECT);
    if (gui_is_text(v)) return keyword_bits(v);
    if (pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY) {
        int32_t bits = 0;
        uint64_t k = pocket_element_count(as_pocket(v));
        for (uint64_t i = 0; i < k; i++)
            if (gui_is_text(gui_items(v)[i])) bits |= keyword_bits(gui_items(v)[i]);
        return bits;
    }
    return gui_count(v) ? int32_t(gui_num_at(v, 0)) & 0xFFFF : 0;
}

grid_selection* grid_selection_of(int n) {
    grid_selection* s = stored(n);
    if (s && grid_cell_select(n) == 0) {
        grid_range& r = s->r[0];
        r = single(r.left, r.top);
        s->count = 1;
    }
    return s;
}

bool grid_range_is_block(const grid_range& r) { return r.left != r.right || r.top != r.bottom; }

bool grid_range_rect(int n, const grid_range& r, RECT* out, bool clip) {
    HWND w = grid_window(n);
    if (!w) return false;
    RECT a, b;
    int64_t left = grid_index_to_display(n, r.left, true), right = grid_index_to_display(n, r.right, true);
    int64_t top = grid_index_to_display(n, r.top, false), bottom = grid_index_to_display(n, r.bottom, false);
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (!grid_cell_rect_by_index(n, w, grid_display_to_index(n, left, true), grid_display_to_index(n, top, false), &a) ||
        !grid_cell_rect_by_index(n, w, grid_display_to_index(n, right, true), grid_display_to_index(n, bottom, false), &b))
        return false;
    *out = RECT{a.left, a.top, b.right, b.bottom};
    RECT cells = grid_cells_rect(n, w);
    if (clip) {
        if (out->left < cells.left - 1) out->left = cells.left - 1;
        if (out->top < cells.top - 1) out->top = cells.top - 1;
        if (out->right > cells.right) out->right = cells.right;
        if (out->bottom > cells.bottom) out->bottom = cells.bottom;
    }
    return out->right > cells.left && out->bottom > cells.top && out->left < cells.right && out->top < cells.bottom &&
           out->right > out->left && out->bottom > out->top;
}

void grid_repaint_range(int n, const grid_range& r) {
    HWND w = grid_window(n);
    if (!w) return;
    RECT box;
    if (grid_range_rect(n, r, &box, false)) {
        box.left--, box.top--, box.right++, box.bottom++;
        InvalidateRect(w, &box, 0);
        if (grid_field_get(n, GD_FLAGS) & GF_HIGHLIGHT_HEADERS) {
            RECT c;
            GetClientRect(w, &c);
            RECT strip{0, box.top, grid_title_width(n), box.bottom};
            InvalidateRect(w, &strip, 0);
            strip = RECT{box.left, 0, box.right, grid_title_height(n)};
            InvalidateRect(w, &strip, 0);
        }
    }
    int64_t cc = grid_state_get(n, GS_CURRENT_COLUMN), cr = grid_state_get(n, GS_CURRENT_ROW);
    if (cc >= r.left && cc <= r.right && cr >= r.top && cr <= r.bottom)
        if (int input = grid_current_input(n))
            if (HWND iw = HWND(gui_window_handle(input))) InvalidateRect(iw, nullptr, 0);
}

void grid_select_cell(int n, int64_t col, int64_t row, bool keep) {
    grid_selection* s = grid_selection_of(n);
    if (!s) return;
    if (keep) {
        if (s->count == GRID_MAX_RANGES) {
            memmove(&s->r[0], &s->r[1], sizeof(grid_range) * (GRID_MAX_RANGES - 1));
            s->count--;
        }
        for (int i = 0; i < s->count; i++) grid_repaint_range(n, s->r[i]);
        s->count++;
    } else {
        for (int i = 0; i < s->count; i++) grid_repaint_range(n, s->r[i]);
        s->count = 1;
    }
    s->r[s->count - 1] = single(col, row);
    grid_raise_grid_select(n);
    if (HWND w = grid_window(n)) UpdateWindow(w);
}

void grid_extend_selection(int n, int64_t col, int64_t row, int directions) {
    int32_t cs = grid_cell_select(n);
    if (!(cs & (CS_ANY | CS_PARTIAL | CS_MULTI | CS_MULTI_PARTIAL))) return;
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    if (col < 0 || row < 0 || col >= cols || row >= rows) return;
    grid_selection* s = grid_selection_of(n);
    if (!s) return;
    grid_range& r = s->r[s->count - 1];
    grid_range old = r;
    if (directions & 1) {
        r.left = int32_t(col < r.anchor_col ? col : r.anchor_col);
        r.right = int32_t(col < r.anchor_col ? r.anchor_col : col);
    }
    if (directions & 2) {
        r.top = int32_t(row < r.anchor_row ? row : r.anchor_row);
        r.bottom = int32_t(row < r.anchor_row ? r.anchor_row : row);
    }
    r.flags = 0;
    if (same_range(old, r)) return;
    grid_repaint_range(n, old);
    grid_repaint_range(n, r);
}

void grid_select_lines(int n, int64_t first, int64_t last, bool columns, bool ctrl) {
    int32_t cs = grid_cell_select(n);
    int32_t one = columns ? CS_COLUMNS : CS_ROWS, multi = columns ? CS_MULTI_COLUMNS : CS_MULTI_ROWS;
    if (!(cs & (CS_ANY | CS_MULTI | one | multi))) return;
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    int64_t count = columns ? cols : rows;
    if ((columns ? rows : cols) == 0 || first < 0 || first >= count) return;
    if (last < first) last = first;
    if (last >= count) last = count - 1;
    grid_selection* s = grid_selection_of(n);
    if (!s) return;
    bool add = ctrl && (cs & (CS_MULTI | multi));
    grid_range r = single(columns ? first : 0, columns ? 0 : first);
    if (columns) r.right = int32_t(last), r.bottom = int32_t(rows - 1), r.flags = 2;
    else r.bottom = int32_t(last), r.right = int32_t(cols - 1), r.flags = 1;
    grid_range before = s->r[s->count - 1];
    if (add && s->count < GRID_MAX_RANGES) {
        s->r[s->count++] = r;
    } else {
        for (int i = 0; i < s->count; i++) grid_repaint_range(n, s->r[i]);
        s->count = 1;
        s->r[0] = r;
    }
    grid_repaint_range(n, r);
    if (!same_range(before, r)) grid_request_cell_move(n, r.left, r.top, 3, 2, false);
    grid_raise_grid_select(n);
}

bool grid_all_selected(int n) {
    grid_selection* s = grid_selection_of(n);
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    return s && s->r[0].left == 0 && s->r[0].top == 0 && s->r[0].right == cols - 1 && s->r[0].bottom == rows - 1;
}

void grid_select_all(int n) {
    if (!(grid_cell_select(n) & (CS_ANY | CS_WHOLE | CS_MULTI))) return;
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    grid_selection* s = grid_selection_of(n);
    if (!s || rows == 0 || cols == 0 || (s->count == 1 && grid_all_selected(n))) return;
    grid_range r = single(0, 0);
    r.right = int32_t(cols - 1), r.bottom = int32_t(rows - 1);
    s->count = 1;
    s->r[0] = r;
    if (HWND w = grid_window(n)) InvalidateRect(w, nullptr, 0);
    grid_raise_grid_select(n);
}

bool grid_replace_selection(int n, const grid_range& r) {
    grid_selection* s = grid_selection_of(n);
    if (!s) return false;
    for (int i = 0; i < s->count; i++) grid_repaint_range(n, s->r[i]);
    s->count = 1;
    s->r[0] = r;
    s->r[0].count = 1;
    grid_repaint_range(n, r);
    return grid_range_is_block(r);
}

void grid_clamp_selection(int n) {
    grid_selection* s = stored(n);
    if (!s) return;
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    int32_t mr = int32_t(rows > 0 ? rows - 1 : 0), mc = int32_t(cols > 0 ? cols - 1 : 0);
    auto lim = [](int32_t& v, int32_t m) { v = v < 0 ? 0 : v > m ? m : v; };
    for (int i = 0; i < s->count; i++) {
        grid_range& r = s->r[i];
        lim(r.left, mc), lim(r.right, mc), lim(r.top, mr), lim(r.bottom, mr), lim(r.anchor_col, mc), lim(r.anchor_row, mr);
    }
    if (HWND w = grid_window(n)) InvalidateRect(w, nullptr, 0);
}

bool grid_selection_holds_current(int n, const grid_range& r) {
    int64_t c = grid_state_get(n, GS_CURRENT_COLUMN), w = grid_state_get(n, GS_CURRENT_ROW);
    return c >= r.left && c <= r.right && w >= r.top && w <= r.bottom;
}

bool grid_cell_in_selection(int n, int64_t col, int64_t row) {
    grid_selection* s = grid_selection_of(n);
    if (!s || !grid_range_is_block(s->r[0])) return false;
    const grid_range& r = s->r[0];
    return col >= r.left && col <= r.right && row >= r.top && row <= r.bottom;
}

pocket* grid_selection_value(int n, int io, int* count) {
    grid_selection* s = grid_selection_of(n);
    int k = s ? s->count : 0;
    *count = k;
    grid_range rs[GRID_MAX_RANGES];
    for (int i = 0; i < k; i++) rs[i] = s->r[i];   // allocation may run the window layer: a copy
    pocket* out = pocket_alloc(ET_NESTED, 1, 2);
    gui_items(as_word(out))[0] = gui_items(as_word(out))[1] = 0;
    temps_node h;
    temps_push(&h, out);
    bool multi = grid_cell_select(n) >= 256;
    for (int end = 0; end < 2; end++) {
        pocket* p = multi ? pocket_alloc_matrix(ET_INT32, uint64_t(k), 2) : pocket_alloc(ET_INT32, 1, 2);
        int32_t* d = static_cast<int32_t*>(pocket_data(p));
        for (int i = 0; i < (multi ? k : (k ? 1 : 0)); i++) {
            d[2 * i] = (end ? rs[i].bottom : rs[i].top) + io;
            d[2 * i + 1] = (end ? rs[i].right : rs[i].left) + io;
        }
        if (!multi && !k) d[0] = d[1] = io;
        gui_items(h.pocket)[end] = as_word(p);
    }
    temps_pop(&h);
    return as_pocket(h.pocket);
}

void grid_raise_grid_select(int n) {
    grid_selection* s = grid_selection_of(n);
    if (!s) return;
    if (s->count > 1) {
        bool rows_same = true, cols_same = true;
        for (int i = 1; i < s->count; i++) {
            rows_same = rows_same && s->r[i].top == s->r[0].top && s->r[i].bottom == s->r[0].bottom;
            cols_same = cols_same && s->r[i].left == s->r[0].left && s->r[i].right == s->r[0].right;
        }
        if (rows_same || cols_same)
            for (int i = 1; i < s->count; i++)   // a stable insertion sort keeps the order of equals
                for (int j = i; j > 0; j--) {
                    bool after = rows_same ? s->r[j - 1].left > s->r[j].left : s->r[j - 1].top > s->r[j].top;
                    if (!after) break;
                    std::swap(s->r[j - 1], s->r[j]);
                }
        int k = 0;
        for (int i = 0; i < s->count; i++)
            if (i + 1 >= s->count || !same_range(s->r[i], s->r[i + 1])) s->r[k++] = s->r[i];
        s->count = k;
    }
    if (!grid_range_is_block(s->r[0]) && s->count == 1) return;
    int ranges;
    temps_node v, extra;
    temps_push(&v, grid_selection_value(n, current_io(), &ranges));
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 1));
    gui_items(extra.pocket)[0] = as_word(add_ref(as_pocket(v.pocket)));
    gui_post_event(n, GRID_SELECT, extra.pocket);
    temps_pop(&extra);
    temps_pop(&v);
    release_slot(&extra.pocket);
    release_slot(&v.pocket);
}

void grid_shift_key(int n, bool down) {
    HWND w = grid_window(n);
    grid_selection* s = grid_selection_of(n);
    if (!w || !s) return;
    if (down) {
        auto* saved = static_cast<grid_range*>(malloc(sizeof(grid_range)));
        if (!saved) return;
        *saved = s->r[0];
        hwnd_slot_remove(w, HWD_GRID_SHIFT_SAVED);
        hwnd_slot_set(w, HWD_GRID_SHIFT_SAVED, uintptr_t(saved), release_block);
        return;
    }
    auto* saved = reinterpret_cast<grid_range*>(hwnd_data_find(w, HWD_GRID_SHIFT_SAVED));
    if (!saved) return;
    bool changed = !same_range(*saved, s->r[0]);
    hwnd_slot_remove(w, HWD_GRID_SHIFT_SAVED);
    if (changed) grid_raise_grid_select(n);
}

bool grid_invert_selection() {
    if (invert_setting < 0) {
        const char16_t* v = config_value(u"GridInvertSelection");
        int x = 0;
        for (; v && *v >= u'0' && *v <= u'9'; v++) x = x * 10 + (*v - u'0');
        invert_setting = x;
    }
    return invert_setting != 0;
}

void grid_invert_selection_forget() { invert_setting = -1; }

void grid_paint_selection(int n, HWND w, HDC dc) {
    grid_selection* s = grid_selection_of(n);
    if (!s) return;
    int count = s->count;
    grid_range rs[GRID_MAX_RANGES];
    for (int i = 0; i < count; i++) rs[i] = s->r[i];
    bool focus = false;
    for (HWND f = GetFocus(); f && !focus; f = GetParent(f)) focus = f == w;
    int alpha = focus ? 128 : 64, border = 3;
    if (word a = grid_link(n, GL_SELECTION_ALPHA); a && gui_count(a) > (focus ? 0u : 1u))
        alpha = int(gui_num_at(a, focus ? 0 : 1));
    if (!focus && (GetWindowLongPtrW(w, GWL_STYLE) & 0x1)) alpha = 0;
    if (word b = grid_link(n, GL_SELECTION_BORDER); b && gui_count(b) > 0) border = int(gui_num_at(b, 0));
    RECT client;
    GetClientRect(w, &client);
    for (int i = 0; i < count; i++) {
        if (!grid_range_is_block(rs[i])) continue;
        RECT r;
        if (!grid_range_rect(n, rs[i], &r, true)) continue;
        if (grid_invert_selection()) {
            invert(dc, r);
            continue;
        }
        if (alpha <= 0) continue;
        if (count == 1 && border > 0) {
            // the outline inverts what lies under it, inside the range's frame
            int b = border < (r.bottom - r.top) / 2 ? border : (r.bottom - r.top) / 2;
            invert(dc, RECT{r.left, r.top, r.right, r.top + b});
            invert(dc, RECT{r.left, r.bottom - b, r.right, r.bottom});
            invert(dc, RECT{r.left, r.top + b, r.left + b, r.bottom - b});
            invert(dc, RECT{r.right - b, r.top + b, r.right, r.bottom - b});
        }
        r.left += border, r.top += border, r.right -= border, r.bottom -= border;
        if (r.right <= r.left || r.bottom <= r.top) continue;
        int wd = r.right - r.left, ht = r.bottom - r.top;
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bmp = CreateCompatibleBitmap(dc, wd, ht);
        HGDIOBJ old = SelectObject(mem, bmp);
        COLORREF colour = GetSysColor(COLOR_HIGHLIGHT);
        if (word c = grid_link(n, GL_SELECTION_COLOR); c && !gui_is_text(c) && gui_count(c) == 3)
            colour = RGB(int(gui_num_at(c, 0)), int(gui_num_at(c, 1)), int(gui_num_at(c, 2)));
        HBRUSH brush = CreateSolidBrush(colour);
        RECT all{0, 0, wd, ht};
        FillRect(mem, &all, brush);
        DeleteObject(brush);
        BLENDFUNCTION bf{AC_SRC_OVER, 0, uint8_t(alpha > 255 ? 255 : alpha), 0};
        AlphaBlend(dc, r.left, r.top, wd, ht, mem, 0, 0, wd, ht, bf);
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
    }
}
