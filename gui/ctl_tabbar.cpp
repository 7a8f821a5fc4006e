// TabBar and TabBtn objects: tab-shaped regions drawn by their bar, hit by
// the mouse, stepped through by the keyboard, and the SubForm pages tied to
// them raised or lowered as a tab becomes current.
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "coords.h"
#include "ctl_more.h"
#include "geometry.h"
#include "gui_model.h"
#include "gui_texts.h"
#include "owner_draw.h"
#include "owner_draw_shapes.h"
#include "window_classes.h"
#include "windowless_coord.h"
#include "wndproc.h"
#include "wndproc_internal.h"
#include "../platform/windows/controls.h"

namespace {

constexpr int ID_TABOBJ = 216, ID_ALIGN = 350;
constexpr int WE_TABBTN_SELECT = 30;
constexpr int CAPTION_MAX = 255;
constexpr int TEXT_TOP = 5;
constexpr int WINDING_FILL = 2;   // the polygon fill mode that fills every enclosed area   // pixels from a horizontal tab's top to its caption

std::u16string class_name_kept;

struct tab_shape {
    int32_t serial;
    HRGN region;
    RECT box;   // pixels in the bar's client area
};
std::map<int, tab_shape> shapes;

HWND bar_window(int tab) { return HWND(gui_window_handle(gui_parent_of(tab))); }

bool flag(int n, int prop) {
    if (!gui_given(n, prop)) return true;
    bool ok;
    return gui_int_of(gui_value(n, REC_PROPS + prop), &ok) != 0;
}

std::u16string text_of(word v) {
    uint64_t len = 0;
    char16_t* t = v ? gui_text16_alloc(v, &len) : nullptr;
    std::u16string s = t ? std::u16string(t, len) : std::u16string();
    free(t);
    return s;
}

std::u16string path_of(int n) { return text_of(gui_value(n, REC_PATH)); }

// The page lies above the tab (1), to its left (2), to its right (3) or below it (4), by the bar's Align.
int side_of(int tab) {
    word a = gui_other_value(gui_parent_of(tab), ID_ALIGN);
    if (a && gui_is_text(a)) {
        if (gui_text_equals(a, "Top")) return 4;
        if (gui_text_equals(a, "Right")) return 2;
        if (gui_text_equals(a, "Left")) return 3;
    }
    return 1;
}

int current_of(int bar) {
    word v = gui_other_value(bar, ID_TABOBJ);
    if (!v || !gui_is_text(v)) return 0;
    std::u16string name = text_of(v);
    for (int k = 2; k < gui_object_limit(); k++)
        if (gui_parent_of(k) == bar && gui_class_of(k) == MC_TABBTN && path_of(k) == name) return k;
    return 0;
}

HRGN region_of(int tab) {
    auto it = shapes.find(tab);
    return it != shapes.end() && gui_head(tab) && it->second.serial == gui_head(tab)[H_SERIAL] ? it->second.region : 0;
}

void forget(int tab) {
    auto it = shapes.find(tab);
    if (it == shapes.end()) return;
    if (it->second.region) DeleteObject(it->second.region);
    shapes.erase(it);
}

void page_z(int tab, bool top) {
    int page = tab_obj_of(tab);
    if (HWND p = page ? HWND(gui_window_handle(page)) : 0)
        SetWindowPos(p, top ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The text of a tab drawn down its middle, one character under the other.
void stacked_text(HDC dc, const RECT& r, const std::u16string& t) {
    SIZE one{0, 0};
    GetTextExtentPoint32W(dc, u"X", 1, &one);
    int y = r.top + one.cy;
    for (char16_t c : t) {
        SIZE s{0, 0};
        GetTextExtentPoint32W(dc, &c, 1, &s);
        TextOutW(dc, (r.left + r.right - s.cx) / 2, y, &c, 1);
        y += one.cy;
    }
}

void paint_bar(HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    int bar = gui_wndproc_object(w);
    int current = bar ? current_of(bar) : 0;
    // the current tab last, on top of its neighbours
    for (int k = 2; bar && k < gui_object_limit(); k++)
        if (gui_parent_of(k) == bar && gui_class_of(k) == MC_TABBTN && k != current) tabbtn_paint(k, dc);
    if (current) tabbtn_paint(current, dc);
    EndPaint(w, &ps);
}

LRESULT tabbar_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        // the bar's presses, keys and its tabs' commands are the form procedure's rows
        case WM_PAINT: paint_bar(w); return 0;
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

const char16_t* tabbar_class_name() {
    const char16_t* name = instance_class_name(u"TavrelTabBar");
    WNDCLASSW wc{};
    if (!GetClassInfoW(program_instance(), name, &wc)) {
        wc.lpfnWndProc = tabbar_proc;
        wc.style = CS_DBLCLKS;
        wc.lpszClassName = u"TavrelTabBar";
        register_class_from_record(&wc);
    }
    class_name_kept = instance_class_name(u"TavrelTabBar");
    return class_name_kept.c_str();
}

HRGN tab_region_for(int a, int b, int c, int d, int side) {
    POINT p[6];
    switch (side) {
        case 1: p[0] = {a, b - 1}, p[1] = {a, d - 2}, p[2] = {a + 2, d}, p[3] = {c - 3, d}, p[4] = {c - 1, d - 2}, p[5] = {c - 1, b - 1}; break;
        case 4: p[0] = {a, d}, p[1] = {a, b + 2}, p[2] = {a + 2, b}, p[3] = {c - 3, b}, p[4] = {c - 1, b + 2}, p[5] = {c - 1, d}; break;
        case 2: p[0] = {a - 1, b}, p[1] = {c - 3, b}, p[2] = {c - 1, b + 2}, p[3] = {c - 1, d - 2}, p[4] = {c - 3, d}, p[5] = {a - 2, d}; break;
        default: p[0] = {c, b}, p[1] = {a + 2, b}, p[2] = {a, b + 2}, p[3] = {a, d - 2}, p[4] = {a + 2, d}, p[5] = {c, d}; break;
    }
    return CreatePolygonRgn(p, 6, WINDING_FILL);
}

void tabbtn_update_geometry(int tab) {
    forget(tab);
    if (!gui_head(tab)) return;
    RECT r = gui_object_pixels(tab);
    int side = side_of(tab);
    // the tab reaches one pixel further right along a horizontal edge
    HRGN rgn = tab_region_for(r.left, r.top, side == 1 || side == 4 ? r.right + 1 : r.right, r.bottom, side);
    shapes[tab] = tab_shape{gui_head(tab)[H_SERIAL], rgn, r};
    if (HWND w = bar_window(tab)) InvalidateRect(w, nullptr, 1);
}

std::u16string tabbtn_text(int tab) {
    std::u16string t = gui_given(tab, PX_CAPTION) ? text_of(gui_value(tab, REC_PROPS + PX_CAPTION)) : std::u16string();
    if (t.empty()) {
        // without a caption, its page's window text
        int page = tab_obj_of(tab);
        if (HWND p = page ? HWND(gui_window_handle(page)) : 0) {
            char16_t buf[CAPTION_MAX + 1];
            int k = GetWindowTextW(p, buf, CAPTION_MAX + 1);
            t.assign(buf, size_t(k > 0 ? k : 0));
        }
    }
    if (t.size() > CAPTION_MAX) t.resize(CAPTION_MAX);
    return t;
}

bool tab_is_enabled(int tab) {
    int page = tab_obj_of(tab);
    return flag(tab, PX_ACTIVE) && flag(gui_parent_of(tab), PX_ACTIVE) && (!page || flag(page, PX_ACTIVE));
}

void tabbtn_paint(int tab, HDC dc) {
    HRGN rgn = region_of(tab);
    if (!rgn || !flag(tab, PX_VISIBLE)) return;
    int bar = gui_parent_of(tab), current = current_of(bar);
    const RECT& r = shapes[tab].box;
    // the current tab lies over its neighbours
    HRGN clip = 0;
    if (current && current != tab && region_of(current)) {
        clip = CreateRectRgn(0, 0, 0, 0);
        HRGN all = CreateRectRgn(-32767, -32767, 32767, 32767);
        CombineRgn(clip, all, region_of(current), RGN_DIFF);
        DeleteObject(all);
        SelectClipRgn(dc, clip);
    }
    int side = side_of(tab);
    draw_tab_shape(dc, r, 0, true, HBRUSH(gdi_cached_object(GC_BRUSH_FACE)), side);
    std::u16string t = tabbtn_text(tab);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(tab_is_enabled(tab) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    if (side == 2 || side == 3) {
        stacked_text(dc, r, t);
    } else {
        RECT tr{r.left + 2, r.top + TEXT_TOP, r.right - 2, r.bottom};
        DrawTextW(dc, t.c_str(), int(t.size()), &tr, DT_CENTER | DT_SINGLELINE);
    }
    if (clip) {
        SelectClipRgn(dc, 0);
        DeleteObject(clip);
    }
}

void tabbar_hit(int bar, POINT p) {
    int current = current_of(bar);
    HWND w = HWND(gui_window_handle(bar));
    auto hit = [&](int tab) {
        HRGN r = region_of(tab);
        if (!r || !flag(tab, PX_VISIBLE) || !PtInRegion(r, p.x, p.y)) return false;
        if (tab_is_enabled(tab) && w) SendMessageW(w, WM_COMMAND, WPARAM(tab), 0);
        return true;
    };
    if (current && hit(current)) return;
    for (int k = 2; k < gui_object_limit(); k++)
        if (k != current && gui_parent_of(k) == bar && gui_class_of(k) == MC_TABBTN && hit(k)) return;
}

void tabbar_step(int tab, bool forward) {
    if (!tab_is_enabled(tab)) return;
    int bar = gui_parent_of(tab);
    std::vector<int> row;
    for (int k = 2; k < gui_object_limit(); k++)
        if (gui_parent_of(k) == bar) row.push_back(k);
    int at = -1;
    for (size_t i = 0; i < row.size(); i++)
        if (row[i] == tab) at = int(i);
    if (at < 0) return;
    int count = int(row.size());
    for (int step = 1; step < count; step++) {
        int k = row[size_t((at + (forward ? step : count - step)) % count)];
        int cls = gui_class_of(k);
        if ((cls == MC_TABBTN && flag(k, PX_VISIBLE) && tab_is_enabled(k)) || cls == MC_TABBUTTON) {
            if (HWND w = HWND(gui_window_handle(bar))) SendMessageW(w, WM_COMMAND, WPARAM(k), 0);
            return;
        }
    }
}

void tab_set_current(int bar, int tab, bool repaint) {
    int old = current_of(bar);
    gui_other_store(bar, ID_TABOBJ, gui_text_value(path_of(tab).c_str()));
    if (gui_class_of(tab) == MC_TABBTN) {
        page_z(tab, true);
        if (repaint)
            if (HWND w = HWND(gui_window_handle(bar))) InvalidateRect(w, nullptr, 1);
    }
    if (old && old != tab) page_z(old, false);
}

void tabbtn_created(int tab) {
    // no window keeps its place: its record does
    settle_open_geometry(tab, true);
    windowless_coord_made(tab);
    tabbtn_update_geometry(tab);
}
void tabbtn_destroyed(int tab) {
    forget(tab);
    if (HWND w = bar_window(tab)) InvalidateRect(w, nullptr, 1);
}

void tabbar_property_synced(int tab, int prop) {
    if (prop == PX_POSN || prop == PX_SIZE || prop == PX_COORD) tabbtn_update_geometry(tab);
    else if (HWND w = bar_window(tab)) InvalidateRect(w, nullptr, 1);
}

// A SubForm put on a TabBtn: the tab becomes its bar's current one when the bar has none.
void tabbar_page_tied(int page) {
    int tab = tab_obj_of(page);
    if (!tab || gui_class_of(tab) != MC_TABBTN) return;
    int bar = gui_parent_of(tab);
    if (!current_of(bar)) tab_set_current(bar, tab, true);
    else if (current_of(bar) == tab) page_z(tab, true);
}

pocket* tabbtn_method(int tab, int event, int* handled) {
    *handled = 0;
    if (event != WE_TABBTN_SELECT) return nullptr;
    *handled = 1;
    tab_set_current(gui_parent_of(tab), tab, true);
    return nullptr;
}
