// Moving a language bar element by dragging it: the bar's procedure is
// replaced for the drag, an I-beam marks the element it would go before,
// and the drop moves it there and saves the list.
#include "langbar_commands.h"
#include "../gui/hwnd_data.h"
#include "../platform/gdi/gdi.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

namespace {

constexpr int32_t SLOT_PROC = 95, SLOT_STATE = 96;
constexpr int MARK_STEM = 3, MARK_SERIF = 6, MARK_CLEAR = 6;

struct drag_state {
    int dragged;
    int target = -1;
    bool done = false;
};

drag_state* state_of(HWND w) { return reinterpret_cast<drag_state*>(hwnd_data_find(w, SLOT_STATE)); }

RECT element_rect(HWND w, int i) {
    langbar_rect r{};
    langbar_element_rect(w, i, &r);
    return RECT{r.left, r.top, r.right, r.bottom};
}

void erase_marker(HWND w, drag_state* s) {
    if (s->target < 0) return;
    RECT r = element_rect(w, s->target);
    RECT clear{r.left - MARK_CLEAR, r.top, r.left + MARK_CLEAR, r.bottom};
    InvalidateRect(w, &clear, 1);
}

// An I-beam at the target's left edge, from a pixel below its top to two above its bottom.
void draw_marker(HWND w, drag_state* s) {
    if (s->target < 0) return;
    RECT r = element_rect(w, s->target);
    int top = r.top + 1, bottom = r.bottom - 2;
    if (bottom <= top) return;
    HDC dc = GetDC(w);
    HBRUSH ink = HBRUSH(GetStockObject(BLACK_BRUSH));
    RECT stem{r.left - MARK_STEM / 2, top, r.left - MARK_STEM / 2 + MARK_STEM, bottom};
    RECT upper{r.left - MARK_SERIF / 2, top, r.left + MARK_SERIF / 2, top + 1};
    RECT lower{r.left - MARK_SERIF / 2, bottom - 1, r.left + MARK_SERIF / 2, bottom};
    FillRect(dc, &stem, ink);
    FillRect(dc, &upper, ink);
    FillRect(dc, &lower, ink);
    ReleaseDC(w, dc);
}

void drop(HWND w, drag_state* s) {
    std::vector<langbar_element>* list = langbar_elements(w);
    int from = s->dragged, before = s->target;
    if (!list || before < 0 || from < 0 || size_t(from) >= list->size() || size_t(before) >= list->size()) return;
    // onto itself or its right-hand neighbour: it is already there
    if (before == from || before == from + 1) return;
    langbar_element moving = (*list)[size_t(from)];
    list->erase(list->begin() + from);
    list->insert(list->begin() + (before > from ? before - 1 : before), moving);
    if (langbar_saver) langbar_saver(*list);
    langbar_tooltips(w);
}

LRESULT drag_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    drag_state* s = state_of(w);
    WNDPROC base = reinterpret_cast<WNDPROC>(hwnd_data_find(w, SLOT_PROC));
    if (!s) return base ? CallWindowProcW(base, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
    switch (msg) {
        case WM_MOUSEMOVE: {
            int at = langbar_hit(w, POINT{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)});
            if (at < 0) at = -1;
            if (at != s->target) {
                erase_marker(w, s);
                s->target = at;
                draw_marker(w, s);
            }
            return 0;
        }
        case WM_KEYDOWN:
            erase_marker(w, s);
            s->target = -1;
            if (wp == VK_ESCAPE) s->done = true;
            return 0;
        case WM_LBUTTONUP:
            drop(w, s);
            erase_marker(w, s);
            InvalidateRect(w, nullptr, 1);
            s->done = true;
            return 0;
        case WM_CAPTURECHANGED:
        case WM_DESTROY:
            s->done = true;
            return base ? CallWindowProcW(base, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
        default: return base ? CallWindowProcW(base, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
    }
}

}  // namespace

void langbar_drag(HWND w, int element) {
    if (!IsWindow(w) || state_of(w)) return;
    drag_state s{element};
    SetCapture(w);
    window_subclass(w, SLOT_PROC, drag_proc);
    hwnd_slot_set(w, SLOT_STATE, uintptr_t(&s), nullptr);
    // only input already queued drives the drag: with none left it ends without a move
    MSG m;
    while (!s.done && IsWindow(w) && PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    if (!IsWindow(w)) return;
    hwnd_slot_remove(w, SLOT_STATE);
    window_unsubclass(w, SLOT_PROC);
    if (GetCapture() == w) ReleaseCapture();
}
