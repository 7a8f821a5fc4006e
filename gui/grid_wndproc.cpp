// The "TavrelGrid" window class and its procedure: painting, sizing and the
// Grid's own scroll bars.
#include "gfx_objects.h"
#include "grid_record.h"
#include "grid_comments.h"
#include "object_preview.h"
#include "grid_edit.h"
#include "grid_select.h"
#include "config.h"
#include "gui_model.h"
#include "hwnd_data.h"
#include "window_classes.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/print_messages.h"

namespace {

constexpr int64_t SB_THUMB_RANGE = 65535;
constexpr unsigned GRID_COPY_INPUT_TEXT = 2197;
// Title strips to repaint by mask (1 column titles, 2 row titles, 4 the
// corner): in the low byte of wparam, or in lparam where repeats waiting in
// the queue are answered by the first.
constexpr unsigned GRID_TITLES = 2196, GRID_TITLES_ONCE_FIRST = 2222, GRID_TITLES_ONCE_LAST = 2224;
constexpr unsigned GRID_COLOURS_CHANGED = 2166;

void invalidate_titles(int n, HWND w, int mask) {
    RECT c;
    GetClientRect(w, &c);
    int tw = grid_title_width(n), th = grid_title_height(n);
    RECT parts[3] = {{tw, 0, c.right, th}, {0, th, tw, c.bottom}, {0, 0, tw, th}};
    for (int k = 0; k < 3; k++)
        if (mask & (1 << k)) InvalidateRect(w, &parts[k], 1);
}

// "GridDoubleBuffering", read once: missing or empty means 1.
int double_buffering = -1;

int read_setting(const char16_t* name, int otherwise) {
    const char16_t* v = config_value(name);
    if (!v || !*v) return otherwise;
    int x = 0, sign = 1;
    if (*v == u'-') sign = -1, v++;
    for (; *v >= u'0' && *v <= u'9'; v++) x = x * 10 + (*v - u'0');
    return sign * x;
}

}  // namespace

bool grid_double_buffering() {
    if (double_buffering < 0) double_buffering = read_setting(u"GridDoubleBuffering", 1);
    return double_buffering != 0;
}

void grid_double_buffering_forget() { double_buffering = -1; }

int grid_of_window(HWND w) {
    int n = int(hwnd_data_find(w, HWD_OBJECT));
    if (!n) n = int(GetWindowLongPtrW(w, GWLP_ID));   // while it is being made
    return n > 0 && grid_is(n) ? n : 0;
}

LRESULT grid_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    int n = grid_of_window(w);
    if (!n) return DefWindowProcW(w, msg, wp, lp);
    switch (msg) {
        case WM_NCCREATE:
            grid_set_default_row_height(n, w);
            return DefWindowProcW(w, msg, wp, lp);
        case WM_SIZE:
            grid_layout(n, w);
            grid_place_edit_control(n, false, false, false);
            InvalidateRect(w, nullptr, 1);
            return DefWindowProcW(w, msg, wp, lp);
        case WM_SETFONT: {
            LRESULT r = DefWindowProcW(w, msg, wp, lp);
            grid_align_cache_drop(n);
            grid_set_default_row_height(n, w);
            grid_layout(n, w);
            InvalidateRect(w, nullptr, 1);
            return r;
        }
        case WM_ERASEBKGND: {
            // buffered, the paint pass lays the background itself under the cells
            if (grid_double_buffering()) return 1;
            RECT r;
            GetClientRect(w, &r);
            grid_paint_background(n, w, HDC(wp), r);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            // the paint rectangle bounds what the pass draws: without the clip
            // region no span is looked up in it
            SelectClipRgn(dc, 0);
            grid_paint(n, w, dc, ps.rcPaint);
            comment_marks_draw(n, w, dc);
            EndPaint(w, &ps);
            object_preview_invalidate(w);
            return 0;
        }
        case WM_HSCROLL: case WM_VSCROLL: {
            if (lp) return 0;   // a scroll-bar control's: not the Grid's own bars
            int thumb = int(int16_t(uint16_t(wp >> 16)));
            SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
            GetScrollInfo(w, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, &si);
            if (si.nMax > SB_THUMB_RANGE) thumb = si.nTrackPos;
            grid_scroll_command(n, w, msg == WM_VSCROLL, int(wp & 0xFFFF), thumb);
            return 0;
        }
        case WM_GETDLGCODE: return 4;   // every key
        case WM_SETFOCUS: {
            LRESULT r = DefWindowProcW(w, msg, wp, lp);
            grid_focus_input(n);   // the current cell's control takes it when it can
            return r;
        }
        case WM_TIMER:
            if (grid_auto_scroll_tick(n, w, uintptr_t(wp))) return 0;
            return DefWindowProcW(w, msg, wp, lp);
        case GRID_COPY_INPUT_TEXT:
            grid_copy_input_text(n, true);
            return DefWindowProcW(w, msg, wp, lp);
        case WM_KEYDOWN:
            if (grid_drag_key(n, int(wp & 0xFF))) return 0;
            if (grid_key_down(n, msg, int(wp & 0xFF), grid_modifiers())) return 0;
            return DefWindowProcW(w, msg, wp, lp);
        case WM_KEYUP:
            if ((wp & 0xFF) == VK_SHIFT) grid_shift_key(n, false);
            return DefWindowProcW(w, msg, wp, lp);
        case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN:
        case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
        case GRID_CANCEL_MODE:
            if (msg == WM_MOUSEMOVE && !GetCapture()) comment_hover(n, w, int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF));
            grid_mouse_message(n, w, msg, wp, lp);
            return DefWindowProcW(w, msg, wp, lp);
        case WM_SETCURSOR:
            if ((lp & 0xFFFF) == HTCLIENT && HWND(wp) == w && grid_set_cursor(n, w)) return 1;
            return DefWindowProcW(w, msg, wp, lp);
        case WM_CUT: return grid_cut(n, true);
        case WM_COPY: return grid_copy(n);
        case WM_PASTE: return grid_paste(n);
        case WM_COMMAND:
            if (lp) grid_input_notified(n, HWND(lp), int((wp >> 16) & 0xFFFF));
            return DefWindowProcW(w, msg, wp, lp);

        case GRID_TITLES: invalidate_titles(n, w, int(wp & 0xFF)); return DefWindowProcW(w, msg, wp, lp);
        case GRID_TITLES_ONCE_FIRST: case GRID_TITLES_ONCE_FIRST + 1: case GRID_TITLES_ONCE_LAST: {
            invalidate_titles(n, w, int(lp & 0xFFFF));
            MSG m;
            while (PeekMessageW(&m, w, msg, msg, PM_REMOVE)) {}
            return 1;
        }
        case GRID_COLOURS_CHANGED: {
            RECT cells = grid_cells_rect(n, w);
            InvalidateRect(w, &cells, 1);
            return DefWindowProcW(w, msg, wp, lp);
        }
        case WM_USER:
            // the focus came or went: the control over the current cell and the tint follow
            grid_place_edit_control(n, false, false, false);
            if (grid_selection* sel = grid_selection_of(n))
                for (int k = 0; k < sel->count; k++) grid_repaint_range(n, sel->r[k]);
            return 0;
        case WM_PRINTCLIENT: {
            RECT cells = grid_cells_rect(n, w), all;
            GetClientRect(w, &all);
            HDC dc = HDC(wp);
            if (!grid_double_buffering()) grid_paint_background(n, w, dc, cells);
            grid_paint(n, w, dc, all);
            comment_marks_draw(n, w, dc);
            return DefWindowProcW(w, msg, wp, lp);
        }
        case WM_SYSCOMMAND: {
            unsigned c = unsigned(wp & 0xFFF0);
            if (c == 0xF010 || c == 0xF030 || c == 0xF120) return 0;
            return DefWindowProcW(w, msg, wp, lp);
        }
        case WM_DESTROY:
            comment_hover_cancel(n);
            grid_mouse_message(n, w, msg, wp, lp);
            grid_align_cache_drop(n);
            grid_edit_destroyed(n);
            return DefWindowProcW(w, msg, wp, lp);
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

const char16_t* grid_window_class() {
    static char16_t name[64];
    const char16_t* own = instance_class_name(u"TavrelGrid");
    int k = 0;
    while (own[k] && k < 63) name[k] = own[k], k++;
    name[k] = 0;
    WNDCLASSW wc{};
    if (!GetClassInfoW(program_instance(), name, &wc)) {
        wc.lpfnWndProc = grid_window_proc;
        wc.lpszClassName = u"TavrelGrid";
        register_class_from_record(&wc);
    }
    return name;
}
