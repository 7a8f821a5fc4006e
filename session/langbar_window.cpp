// The language bar window: its elements laid out by the bar's font, a click
// typing the element's display text into the session, and the sizes the
// docking layer asks for. It never takes the activation.
#include "langbar_window.h"
#include "langbar_commands.h"
#include "key_queue.h"
#include "session_frame.h"
#include "../gui/window_classes.h"
#include "../platform/gdi/gdi.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"
#include "../platform/windows/print_messages.h"
#include "../platform/comctl/tooltip_model.h"

// Runs the bar's window around one bar_state, which langbar_create makes, WM_CREATE attaches to
// the window and WM_DESTROY deletes. No rectangles are kept in that state: painting, hit testing,
// tooltips and the size request each call layout, which measures the font and runs langbar_layout,
// so they agree with each other. The tooltip control does hold copies of the rectangles, and
// langbar_tooltips must therefore run after a change of list, size, font or direction. Presses on
// an element end in type_text or langbar_drag, and the right button leads to the menu commands.
HWND langbar_window = 0;
// Asked when a bar is made and again after a revert; null gives an empty bar.
std::vector<langbar_element> (*langbar_source)() = langbar_load;

namespace {

constexpr int PICTURE_W = 16, PICTURE_H = 16;   // the keyboard picture when no bitmap is loaded

struct bar_state {
    std::vector<langbar_element> list;
    // Uses the results of langbar_hit: an index, -1 for the keyboard picture, -2 for nothing.
    int hot = -2;
    bool vertical = false;
    HWND tip = 0;
    std::u16string balloon;   // the text last asked for, kept until the next request
};

constexpr int BALLOON_WIDTH = 600, BALLOON_SHOWN_MS = 32767;
constexpr unsigned MSG_FONT_CHANGED = 2220;
bar_state* pending = nullptr;   // handed to the window being made
// The pointer lies in the window's extra bytes, so the window class needs room for it there. It is
// null before WM_CREATE and after WM_DESTROY, which is why callers test the result.
bar_state* state_of(HWND w) { return w ? reinterpret_cast<bar_state*>(GetWindowLongPtrW(w, 0)) : nullptr; }

// A context from GetDC does not carry the window's font, so the font is selected before measuring
// and the old one put back before the release. The width of one X serves as the cell width for
// every character.
void cell_size(HWND w, int* cx, int* cy) {
    HDC dc = GetDC(w);
    HGDIOBJ font = HGDIOBJ(SendMessageW(w, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : 0;
    SIZE s{};
    GetTextExtentPoint32W(dc, u"X", 1, &s);
    if (old) SelectObject(dc, old);
    ReleaseDC(w, dc);
    *cx = s.cx;
    *cy = s.cy;
}

// The window must have its state already: bar is used here without a test, and the callers make
// that test.
void layout(HWND w, std::vector<langbar_rect>* out, langbar_rect* keys) {
    bar_state* bar = state_of(w);
    int cx, cy;
    cell_size(w, &cx, &cy);
    RECT c;
    GetClientRect(w, &c);
    langbar_layout(bar->list, cx, cy, langbar_rect{c.left, c.top, c.right, c.bottom}, PICTURE_W, PICTURE_H,
                   bar->vertical, out, keys);
}

// The right and bottom edges lie outside, and an empty rectangle contains no point, so elements
// that found no room cannot be hit.
bool inside(const langbar_rect& r, POINT p) {
    return r.right > r.left && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void type_text(const std::u16string& text) {
    for (char16_t c : text) {
        // A text that does not fit the queue is cut off here; the characters already queued stay.
        if (key_queue_count >= KEY_QUEUE_SIZE) break;
        // In ASCII these are backspace, tab, line feed, return and escape; an element types none
        // of them.
        if (c == 8 || c == 9 || c == 10 || c == 13 || c == 27) continue;
        session_queue_char(c);
    }
}

// The keyboard picture: a key board outline with two rows of keys and a
// space bar, in the button-text colour.
void keyboard_picture(HDC dc, const langbar_rect& r) {
    // The outline is 16 - 6 = 10 pixels high, so the 3 added centres it in the picture's height:
    // (16 - 10) / 2.
    int x = (r.left + r.right - PICTURE_W) / 2, y = (r.top + r.bottom - PICTURE_H) / 2 + 3;
    Rectangle(dc, x, y, x + PICTURE_W, y + PICTURE_H - 6);
    for (int row = 0; row < 2; row++)
        for (int k = 0; k < 4; k++) {
            // The keys start 2, 5, 8 and 11 pixels in, with the rows at 2 and 4 and the space bar
            // at 6.
            int kx = x + 2 + k * 3, ky = y + 2 + row * 2;
            Rectangle(dc, kx, ky, kx + 2, ky + 1);
        }
    Rectangle(dc, x + 4, y + 6, x + PICTURE_W - 4, y + 7);
}

LRESULT bar_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    bar_state* bar = state_of(w);
    switch (msg) {
        case WM_CREATE:
            // CreateWindowExW sends this message before it returns, so the state cannot be
            // attached afterwards and waits in pending. The steps below already need it.
            SetWindowLongPtrW(w, 0, intptr_t(pending));
            pending = nullptr;
            langbar_window = w;
            if (bar_state* made = state_of(w)) {
                made->tip = CreateWindowExW(WS_EX_TOPMOST, u"tooltips_class32", u"",
                                            WS_POPUP | TTS_BALLOON | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0, w, 0, 0,
                                            nullptr);
                if (made->tip) SendMessageW(made->tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, BALLOON_SHOWN_MS);
            }
            langbar_tooltips(w);
            return 0;
        case WM_SIZE:
        case MSG_FONT_CHANGED:
            langbar_tooltips(w);
            InvalidateRect(w, nullptr, 1);
            return 0;
        case WM_NOTIFY: {
            auto* h = reinterpret_cast<NMHDR*>(lp);
            // The tools ask for their text through this message, and idFrom is the list index that
            // langbar_tooltips gave them. The range check covers a list that has become shorter
            // since.
            if (!bar || !h || h->hwndFrom != bar->tip || h->code != TTN_GETDISPINFOW || h->idFrom >= bar->list.size())
                return 0;
            const langbar_element& e = bar->list[h->idFrom];
            // Without a maximum width a tooltip shows its text on one line and does not break it
            // at CR LF.
            SendMessageW(bar->tip, TTM_SETMAXTIPWIDTH, 0, BALLOON_WIDTH);
            SendMessageW(bar->tip, TTM_SETTITLEW, TTI_INFO, LPARAM(e.description.c_str()));
            // The tooltip reads the text through the pointer after this handler has returned, so a
            // local string would be gone by then.
            bar->balloon = langbar_tooltip_text(e);
            reinterpret_cast<NMTTDISPINFOW*>(lp)->lpszText = bar->balloon.data();
            return 0;
        }
        case WM_DESTROY:
            // Left alone when another bar has since taken the variable over.
            if (langbar_window == w) langbar_window = 0;
            if (bar && bar->tip) DestroyWindow(bar->tip);
            delete bar;
            // Messages that still arrive after this one find no state instead of a deleted one.
            SetWindowLongPtrW(w, 0, 0);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            langbar_paint(w, dc);
            EndPaint(w, &ps);
            return 0;
        }
        // The background is filled here because no BeginPaint, which has it erased for WM_PAINT,
        // comes before this drawing.
        case WM_PRINT: {
            RECT c;
            GetClientRect(w, &c);
            HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
            FillRect(HDC(wp), &c, face);
            DeleteObject(face);
            langbar_paint(w, HDC(wp));
            return 0;
        }
        case WM_MOUSEACTIVATE: return 3;   // never activated
        case WM_LBUTTONDOWN: {
            // The halves are taken as signed, because the pointer can be left of or above the
            // client area: 0xFFFF is -1, not 65535.
            POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            int i = langbar_hit(w, p);
            POINT start = p;
            // DragDetect wants screen coordinates, while langbar_hit above wants client ones.
            ClientToScreen(w, &start);
            // pressed and moved, an element is dragged to a new place; else it is a click
            if (i >= 0 && bar && DragDetect(w, start)) {
                langbar_drag(w, i);
                return 0;
            }
            if (i >= 0 && bar && !(bar->list[size_t(i)].flags & LB_BLANK)) type_text(bar->list[size_t(i)].display);
            return 0;
        }
        case WM_MOUSEMOVE: {
            int i = langbar_hit(w, POINT{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)});
            if (bar && i != bar->hot) {
                bar->hot = i;
                InvalidateRect(w, nullptr, 1);
            }
            return 0;
        }
        case 2177:
            if (bar) bar->hot = -2;
            return 0;
        case DKM_SHOWN:
            // A bar that is not a child window lies horizontally whatever side the request names;
            // without a request the direction stays as it was.
            if (bar && wp) bar->vertical = is_child_window(w) && (reinterpret_cast<const dock_request*>(wp)->side & 4);
            langbar_tooltips(w);
            InvalidateRect(w, nullptr, 1);
            return DefWindowProcW(w, msg, wp, lp);
        case DKM_MIN_SIZE: {
            int cx, cy;
            cell_size(w, &cx, &cy);
            auto* size = reinterpret_cast<int32_t*>(lp);
            // One row needs the cell and 4 for the element, with 2 above and 2 below: a cell 16
            // high gives 24.
            if (size) size[0] = 0, size[1] = cy + 8;
            return 1;
        }
        case DKM_MAX_SIZE: {
            if (!bar) return 0;
            // The direction asked about is kept in the bar, so later layouts follow it too.
            bar->vertical = wp & 1;
            std::vector<langbar_rect> rects;
            langbar_rect keys;
            layout(w, &rects, &keys);
            // The union starts from the picture's rectangle, so a bar without elements still gets
            // a size.
            langbar_rect u = keys;
            for (const langbar_rect& r : rects) {
                // An element without room has its rectangle at 0, 0 and would stretch the union to
                // that corner.
                if (r.right <= r.left) continue;
                if (r.left < u.left) u.left = r.left;
                if (r.top < u.top) u.top = r.top;
                if (r.right > u.right) u.right = r.right;
                if (r.bottom > u.bottom) u.bottom = r.bottom;
            }
            auto* size = reinterpret_cast<int32_t*>(lp);
            if (size) size[0] = u.right - u.left + 2, size[1] = u.bottom - u.top + 2;
            return 1;
        }
        case WM_RBUTTONUP: {
            // the context menu acts on the element under the pointer
            int i = langbar_hit(w, POINT{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)});
            // Off the elements i is -1 or -2, and the menu still opens with its items greyed.
            HMENU m = langbar_popup_menu(w, i);
            if (!m) return 0;
            POINT at{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            ClientToScreen(w, &at);
            // TPM_RETURNCMD hands the choice back here instead of sending WM_COMMAND; 0 means the
            // menu was closed without one.
            int chosen = TrackPopupMenu(m, TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, w, nullptr);
            DestroyMenu(m);
            if (chosen == LANGBAR_CMD_BLANK || chosen == LANGBAR_CMD_DELETE || chosen == LANGBAR_CMD_HELP ||
                chosen == LANGBAR_CMD_REVERT)
                langbar_command(w, unsigned(chosen), i);
            else if (chosen) SendMessageW(w, WM_COMMAND, WPARAM(chosen), 0);
            return 0;
        }
        case DKM_BEGIN_DRAG: {
            POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            // The point arrives in screen coordinates, unlike those of the mouse messages above.
            ScreenToClient(w, &p);
            return langbar_hit(w, p) != -2 ? -1 : 1;
        }
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

intptr_t bar_class_proc(HWND w, unsigned msg, uintptr_t wp, intptr_t lp) { return bar_proc(w, msg, wp, lp); }

}  // namespace

int langbar_hit(HWND w, POINT p) {
    if (!state_of(w)) return -2;
    std::vector<langbar_rect> rects;
    langbar_rect keys;
    layout(w, &rects, &keys);
    // Neighbours overlap by their shared border pixel, and the first match gives that pixel to the
    // lower index.
    for (size_t i = 0; i < rects.size(); i++)
        if (inside(rects[i], p)) return int(i);
    return inside(keys, p) ? -1 : -2;
}

void langbar_tooltips(HWND w) {
    bar_state* bar = state_of(w);
    if (!bar || !bar->tip) return;
    // Index 0 is asked for each time, since a deletion moves the remaining tools down; the count
    // taken at the start bounds the loop.
    for (LRESULT n = SendMessageW(bar->tip, TTM_GETTOOLCOUNT, 0, 0); n > 0; n--) {
        TOOLINFOW t{};
        t.cbSize = sizeof t;
        if (!SendMessageW(bar->tip, TTM_ENUMTOOLSW, 0, LPARAM(&t))) break;
        SendMessageW(bar->tip, TTM_DELTOOLW, 0, LPARAM(&t));
    }
    std::vector<langbar_rect> rects;
    langbar_rect keys;
    layout(w, &rects, &keys);
    // one tool over each element that shows something; blanks have no balloon
    for (size_t i = 0; i < rects.size() && i < bar->list.size(); i++) {
        if ((bar->list[i].flags & LB_BLANK) || rects[i].right <= rects[i].left) continue;
        TOOLINFOW t{};
        t.cbSize = sizeof t;
        // The tooltip then watches the bar's mouse messages by itself, and bar_proc need not pass
        // them on.
        t.uFlags = TTF_SUBCLASS;
        t.hwnd = w;
        // The list index serves as the id by which WM_NOTIFY finds the element again.
        t.uId = i;
        t.rect = RECT{rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
        t.lpszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(bar->tip, TTM_ADDTOOLW, 0, LPARAM(&t));
    }
    // A tooltip does not take over its owner's font, so the bar's font is handed on at each
    // rebuild.
    SendMessageW(bar->tip, WM_SETFONT, SendMessageW(w, WM_GETFONT, 0, 0), 0);
}

void langbar_paint(HWND w, HDC dc) {
    bar_state* bar = state_of(w);
    if (!bar || !dc) return;
    std::vector<langbar_rect> rects;
    langbar_rect keys;
    layout(w, &rects, &keys);
    HGDIOBJ font = HGDIOBJ(SendMessageW(w, WM_GETFONT, 0, 0));
    HGDIOBJ old_font = font ? SelectObject(dc, font) : 0;
    // Rectangle fills with the current brush; the null brush leaves the background and makes it
    // draw the outline alone.
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    COLORREF old_colour = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int old_mode = SetBkMode(dc, TRANSPARENT);
    // without visual styles each button is an outline (doubled while hot)
    // with its text centred
    for (size_t i = 0; i < rects.size() && i < bar->list.size(); i++) {
        const langbar_rect& e = rects[i];
        if ((bar->list[i].flags & LB_BLANK) || e.right <= e.left) continue;
        Rectangle(dc, e.left, e.top, e.right, e.bottom);
        if (int(i) == bar->hot) Rectangle(dc, e.left + 1, e.top + 1, e.right - 1, e.bottom - 1);
        RECT t{e.left, e.top, e.right, e.bottom};
        const std::u16string& text = bar->list[i].display;
        DrawTextW(dc, text.data(), int(text.size()), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (keys.right > keys.left) keyboard_picture(dc, keys);
    SetBkMode(dc, old_mode);
    SetTextColor(dc, old_colour);
    // The pen has to be out of the context before it is deleted.
    SelectObject(dc, old_pen);
    DeleteObject(pen);
    SelectObject(dc, old_brush);
    if (old_font) SelectObject(dc, old_font);
}

HWND langbar_tooltip_window(HWND w) {
    bar_state* bar = IsWindow(w) ? state_of(w) : nullptr;
    return bar ? bar->tip : 0;
}

// When it returns false, out is untouched; the drag code relies on this by passing a rectangle
// already set to zeros.
bool langbar_element_rect(HWND w, int i, langbar_rect* out) {
    if (!state_of(w) || i < 0) return false;
    std::vector<langbar_rect> rects;
    langbar_rect keys;
    layout(w, &rects, &keys);
    if (size_t(i) >= rects.size() || rects[size_t(i)].right <= rects[size_t(i)].left) return false;
    *out = rects[size_t(i)];
    return true;
}

HWND langbar_create(uint32_t, dock_create_request* c) {
    if (!c) return 0;
    bar_state* made = new bar_state;
    made->list = langbar_source ? langbar_source() : std::vector<langbar_element>{};
    // Settled before the window exists, as the layout made during WM_CREATE already uses it.
    made->vertical = (c->style & WS_CHILD) && c->request && (c->request->side & 4);
    pending = made;
    HWND w = CreateWindowExW(0, instance_class_name(u"TavrelLanguageBar"), u"Language Bar", c->style | WS_CLIPCHILDREN,
                             c->x == DOCK_DEFAULT ? 100 : c->x, c->y == DOCK_DEFAULT ? 100 : c->y,
                             c->width == DOCK_DEFAULT ? 700 : c->width, c->height == DOCK_DEFAULT ? 40 : c->height,
                             c->parent, 0, 0, nullptr);
    if (!w) delete made;
    pending = nullptr;
    return w;
}

// The pointer leads into the window's state and ends with the window, so callers fetch it again
// after anything that may run messages.
std::vector<langbar_element>* langbar_elements(HWND w) {
    bar_state* bar = IsWindow(w) ? state_of(w) : nullptr;
    return bar ? &bar->list : nullptr;
}

void langbar_window_install() { set_session_class_proc(u"TavrelLanguageBar", bar_class_proc); }

int langbar_hot(HWND w) {
    bar_state* bar = IsWindow(w) ? state_of(w) : nullptr;
    return bar ? bar->hot : -2;
}
