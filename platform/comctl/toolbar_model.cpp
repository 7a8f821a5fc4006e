// The ToolbarWindow32 class: buttons with images and texts from a string
// pool, laid out in rows; clicks check, group and report them, drop-down
// buttons and the hot button are told to the parent, and its tooltip asks
// the parent for a button's tip.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bar_controls.h"
#include "../resources/resources.h"

// Runs toolbar windows from one record per window, kept in a map by handle from WM_NCCREATE to
// WM_NCDESTROY. Changes that affect sizes go through layout, which measures the buttons and stores
// a rectangle in each; painting, hit-testing and the rectangle queries read those. Mouse and key
// messages move the hot and pressed indices, switch check states and report to the parent by
// WM_COMMAND or a notification. Images are drawn only through the toolbar_image_painter pointer,
// which starts null, so until it is set buttons show no picture.
void (*toolbar_image_painter)(uintptr_t list, int index, HDC dc, int x, int y, bool disabled) = nullptr;

namespace {

unsigned LOWORD(LPARAM v) { return unsigned(v & 0xFFFF); }
unsigned HIWORD(LPARAM v) { return unsigned((v >> 16) & 0xFFFF); }
int GET_X_LPARAM(LPARAM lp) { return int(int16_t(lp & 0xFFFF)); }
int GET_Y_LPARAM(LPARAM lp) { return int(int16_t((lp >> 16) & 0xFFFF)); }

// The caller names a button by its id in some messages and by its position in others. The
// rectangle is layout's result and is stale until layout has run after a change.
struct button {
    int image = -1, id = 0;
    uint8_t state = 0, style = 0;
    uintptr_t data = 0;
    intptr_t string = -1;      // a pool index; -1 none
    std::u16string own;        // text given to the button itself
    bool has_own = false;
    int cx = 0;                // a width given by TBIF_SIZE, 0 by its content
    RECT rect{0, 0, 0, 0};
};

// The fields hot, pressed and tip_for are positions in buttons, with -1 for none.
struct toolbar {
    std::vector<button> buttons;
    std::vector<std::u16string> pool;
    int bitmap_w = 16, bitmap_h = 15;
    int button_w = 0, button_h = 0;   // TB_SETBUTTONSIZE
    int min_w = 0, max_w = 0;         // TB_SETBUTTONWIDTH
    uintptr_t lists[4] = {0, 0, 0, 0};   // normal, hot, disabled, pressed
    uint32_t ex_style = 0;
    unsigned draw_flags = 0;
    int hot = -1, pressed = -1;
    HFONT font = 0;
    int tip_for = -1;
    std::u16string tip;
    // Set while layout runs, so a message that reaches the bar in between cannot start a second
    // layout inside the first.
    bool laying_out = false;
    int system_images = 0;   // images of the standard sets and bitmaps added so far
};
std::map<HWND, toolbar> bars;

uint32_t style_of(HWND w) { return uint32_t(GetWindowLongPtrW(w, GWL_STYLE)); }

// The button's own text wins over the pool, even when it is empty. The pointer leads into the
// button or the pool, so it must not be kept across a change of either; null means no text.
const std::u16string* text_of(const toolbar& t, const button& b) {
    if (b.has_own) return &b.own;
    if (b.string >= 0 && size_t(b.string) < t.pool.size()) return &t.pool[size_t(b.string)];
    return nullptr;
}

// The text as shown: "&&" is one "&", a single "&" marks the next character.
std::u16string shown(const std::u16string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); i++) {
        // Skips the '&' and copies what follows unread, which covers both cases: "&File" gives
        // "File" and "A && B" gives "A & B". A lone '&' at the end has nothing to mark and is
        // kept.
        if (s[i] == u'&' && i + 1 < s.size()) i++;
        out += s[i];
    }
    return out;
}

SIZE measure(HWND w, const toolbar& t, const std::u16string& s) {
    HDC dc = GetDC(w);
    HGDIOBJ old = t.font ? SelectObject(dc, t.font) : 0;
    SIZE z{0, 0};
    // An empty string is measured as "X" and its width set to 0 afterwards, so the caller still
    // learns the height of a line.
    std::u16string x = s.empty() ? std::u16string(u"X") : shown(s);
    GetTextExtentPoint32W(dc, x.c_str(), int(x.size()), &z);
    if (old) SelectObject(dc, old);
    ReleaseDC(w, dc);
    if (s.empty()) z.cx = 0;
    return z;
}

// How many images a standard set holds. An unknown set counts 0 and leaves the numbering where it
// was.
int standard_set_size(unsigned set) {
    switch (set) {
        case IDB_STD_SMALL_COLOR: case IDB_STD_LARGE_COLOR: return 15;
        case IDB_VIEW_SMALL_COLOR: case IDB_VIEW_LARGE_COLOR: return 12;
        case IDB_HIST_SMALL_COLOR: case IDB_HIST_LARGE_COLOR: return 5;
        default: return 0;
    }
}

// A bitmap size of 0 in either direction turns images off for the whole bar.
bool with_image(const toolbar& t, const button& b) {
    return t.bitmap_w > 0 && t.bitmap_h > 0 && b.image >= 0;
}

// A separate arrow needs both the button's drop-down style and the bar's extended style; without
// the latter the button has no part of its own for it.
bool arrow_part(const toolbar& t, const button& b) {
    return (b.style & BTNS_DROPDOWN) && (t.ex_style & TBSTYLE_EX_DRAWDDARROWS);
}
constexpr int ARROW_WIDTH = 14;   // the drop-down arrow's part of a button

// Works in two passes, because the common width and height are known only after each button has
// been measured. It finds the record by itself and does nothing for a window that has none.
void layout(HWND w) {
    auto it = bars.find(w);
    if (it == bars.end() || it->second.laying_out) return;
    toolbar& t = it->second;
    t.laying_out = true;
    uint32_t style = style_of(w);
    bool list = style & TBSTYLE_LIST, vert = style & CCS_VERT;
    int text_h = measure(w, t, u"").cy;
    if (!text_h) text_h = measure(w, t, u"X").cy;
    // each button's own size first
    std::vector<SIZE> sizes(t.buttons.size(), SIZE{0, 0});
    int height = 0, uniform = 0;
    for (size_t i = 0; i < t.buttons.size(); i++) {
        const button& b = t.buttons[i];
        // A hidden button keeps size 0 and has no say in the common width and height.
        if (b.state & TBSTATE_HIDDEN) continue;
        if (b.style & BTNS_SEP) {
            // For a separator the image field holds its width; zero or less gives the standard
            // one.
            sizes[i] = SIZE{b.image > 0 ? b.image : TOOLBAR_SEPARATOR, 0};
            continue;
        }
        const std::u16string* s = text_of(t, b);
        SIZE tx = s && !s->empty() ? measure(w, t, *s) : SIZE{0, 0};
        // a button with neither text nor image keeps an image's room
        bool img = with_image(t, b) || !tx.cx;
        int bw, bh;
        if (list) {
            // Text stands beside the image here, with 4 pixels between if both exist: image 16 and
            // text 30 make 50, plus the padding and 1.
            bw = (img ? t.bitmap_w : 0) + (img && tx.cx ? 4 : 0) + tx.cx + TOOLBAR_PAD + 1;
            bh = std::max(img ? t.bitmap_h : 0, tx.cx ? text_h : 0) + TOOLBAR_PAD - 1;
        } else {
            // Text stands under the image, so the wider of the two counts for the width and the
            // heights add up, with 2 pixels between.
            bw = std::max(img ? t.bitmap_w : 0, tx.cx) + TOOLBAR_PAD + 1;
            bh = (img ? t.bitmap_h : 0) + (tx.cx ? text_h + (img ? 2 : 0) : 0) + TOOLBAR_PAD - 1;
        }
        if (!img && !tx.cx) bh = std::max(bh, text_h + TOOLBAR_PAD - 1);
        if (arrow_part(t, b)) bw += ARROW_WIDTH;
        // A width given to the button itself replaces the measured one, the arrow's share
        // included.
        if (b.cx) bw = b.cx;
        sizes[i] = SIZE{bw, bh};
        height = std::max(height, bh);
        // Buttons with a width of their own or with automatic size do not widen the others.
        if (!b.cx && !(b.style & BTNS_AUTOSIZE)) uniform = std::max(uniform, bw);
    }
    if (t.button_h) height = t.button_h;
    if (t.button_w) uniform = std::max(uniform, t.button_w);
    if (t.min_w) uniform = std::max(uniform, t.min_w);
    // Applied last, so the maximum wins over the minimum: widest button 60, minimum 70 and maximum
    // 50 give 50. A limit of 0 is no limit.
    if (t.max_w) uniform = std::min(uniform, t.max_w);
    RECT client;
    GetClientRect(w, &client);
    int x = 0, y = 0;   // the divider is drawn above the client area
    for (size_t i = 0; i < t.buttons.size(); i++) {
        button& b = t.buttons[i];
        // Clears the old place first, so a button that has been hidden leaves no rectangle behind.
        b.rect = RECT{0, 0, 0, 0};
        if (b.state & TBSTATE_HIDDEN) continue;
        int bw = sizes[i].cx;
        if (!(b.style & (BTNS_SEP | BTNS_AUTOSIZE)) && !b.cx) bw = uniform;
        bool sep = b.style & BTNS_SEP;
        if (vert) {
            // a standing bar: one button under the other
            int bh = sep ? sizes[i].cx : height;
            // On a standing bar a separator's width serves as its height, and the buttons are at
            // least as wide as the common width.
            b.rect = RECT{0, y, sep ? uniform : std::max(bw, uniform), y + bh};
            y += bh;
            continue;
        }
        // The test for x > 0 keeps a button wider than the bar on the row it starts, instead of
        // leaving an empty row above it.
        if ((style & TBSTYLE_WRAPABLE) && x > 0 && x + bw > client.right - client.left) {
            x = 0;
            y += height;
        }
        b.rect = RECT{x, y, x + bw, y + height};
        x += bw;
        // This state breaks the row after the button whether or not the bar has the wrapping
        // style.
        if (b.state & TBSTATE_WRAP) {
            x = 0;
            y += height;
        }
    }
    t.laying_out = false;
    InvalidateRect(w, nullptr, 1);
}

// The first button with the id wins when several share it.
int index_of(const toolbar& t, int id) {
    for (size_t i = 0; i < t.buttons.size(); i++)
        if (t.buttons[i].id == id) return int(i);
    return -1;
}

// A separator comes back as its position negated less one, and a miss as one below the last such
// value. With 5 buttons a separator at 2 gives -3 and a miss -6, so callers that want a real
// button test for a negative result.
int hit(const toolbar& t, POINT p) {
    for (size_t i = 0; i < t.buttons.size(); i++) {
        const button& b = t.buttons[i];
        if ((b.state & TBSTATE_HIDDEN) || p.x < b.rect.left || p.x >= b.rect.right || p.y < b.rect.top ||
            p.y >= b.rect.bottom)
            continue;
        return (b.style & BTNS_SEP) ? -int(i) - 1 : int(i);
    }
    return -1 - int(t.buttons.size());
}

button make_button(const TBBUTTON& v) {
    button b;
    b.image = v.iBitmap;
    b.id = v.idCommand;
    b.state = v.fsState;
    b.style = v.fsStyle;
    b.data = v.dwData;
    // a string index, or the text itself
    if (v.iString >= 0 && v.iString < 0x10000) {
        b.string = v.iString;
    } else if (v.iString >= 0x10000) {
        // Values from 0x10000 up are a pointer to the text, as with resource names. The text is
        // copied, so the caller may free it after the call. Other negative values leave the button
        // without a string.
        b.own = reinterpret_cast<const char16_t*>(v.iString);
        b.has_own = true;
    }
    return b;
}

void fill_button(const toolbar& t, const button& b, TBBUTTON& v) {
    v = TBBUTTON{};
    v.iBitmap = b.image;
    v.idCommand = b.id;
    v.fsState = b.state;
    v.fsStyle = b.style;
    v.dwData = b.data;
    // Hands out a pointer into the button's own text, good only until that text changes or the
    // button is moved or deleted.
    v.iString = b.has_own ? intptr_t(b.own.c_str()) : b.string;
    (void)t;
}

// True if the caller's cbSize reaches the end of the field, so a shorter record is not read or
// written past its end.
#define FITS(v, field) ((v).cbSize >= offsetof(TBBUTTONINFOW, field) + sizeof((v).field))

// The buttons of one radio group around button i: the "Check group" buttons next to it.
void clear_group(toolbar& t, size_t i) {
    // The group is the unbroken run of such buttons: in a run from 3 to 5 with i at 4, this loop
    // clears 3 and the next one 5. Testing k before the decrement lets the unsigned counter stop
    // after position 0.
    for (size_t k = i; k-- > 0 && (t.buttons[k].style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP;)
        t.buttons[k].state &= uint8_t(~TBSTATE_CHECKED);
    for (size_t k = i + 1; k < t.buttons.size() && (t.buttons[k].style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP; k++)
        t.buttons[k].state &= uint8_t(~TBSTATE_CHECKED);
}

// Checking a group button clears its neighbours first, so one stays checked. Unchecking touches
// only the button itself.
void set_checked(toolbar& t, size_t i, bool on) {
    button& b = t.buttons[i];
    if (on && (b.style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) clear_group(t, i);
    b.state = on ? uint8_t(b.state | TBSTATE_CHECKED) : uint8_t(b.state & ~TBSTATE_CHECKED);
}

void set_hot(HWND w, toolbar& t, int i, unsigned flags) {
    // Mouse moves within one button end here and cause no notification.
    if (i == t.hot) return;
    NMTBHOTITEM nm{};
    // Both ids are taken before t.hot changes. Positions are tested against the list, and id 0
    // stands for no button.
    nm.idOld = t.hot >= 0 && size_t(t.hot) < t.buttons.size() ? t.buttons[size_t(t.hot)].id : 0;
    nm.idNew = i >= 0 && size_t(i) < t.buttons.size() ? t.buttons[size_t(i)].id : 0;
    nm.dwFlags = flags | (i < 0 ? HICF_LEAVING : 0);
    t.hot = i;
    InvalidateRect(w, nullptr, 1);
    // Sent after the new hot button is stored, so a parent that asks during the notification gets
    // the new one.
    comctl_notify(w, TBN_HOTITEMCHANGE, &nm.hdr);
}

// The tooltip asks the parent for the text of the button under the mouse.
void ask_tip(HWND w, int i) {
    auto it = bars.find(w);
    // The parent is asked once when the mouse comes to a button, not at each move over it.
    if (it == bars.end() || !(style_of(w) & TBSTYLE_TOOLTIPS) || it->second.tip_for == i) return;
    // Stored before the message is sent, so a mouse move handled in the meantime does not ask
    // again.
    it->second.tip_for = i;
    it->second.tip.clear();
    if (i < 0) return;
    NMTTDISPINFOW nm{};
    nm.hdr.hwndFrom = w;
    nm.hdr.idFrom = uintptr_t(it->second.buttons[size_t(i)].id);
    nm.hdr.code = TTN_GETDISPINFOW;
    HWND parent = GetParent(w);
    if (parent) SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, LPARAM(&nm));
    // The parent may have destroyed the bar while answering, so the record is looked up again.
    it = bars.find(w);
    if (it == bars.end()) return;
    // A pointer below 0x10000 is a resource number and not text, so szText is used then, as it is
    // for null. The structure starts zeroed: a parent that does not answer leaves an empty tip.
    const char16_t* s = nm.lpszText && uintptr_t(nm.lpszText) >= 0x10000 ? nm.lpszText : nm.szText;
    it->second.tip.assign(s);
}

void drop_down(HWND w, toolbar& t, size_t i) {
    NMTOOLBARW nm{};
    const button& b = t.buttons[i];
    nm.iItem = b.id;
    // The button's data is copied into the notification before it is sent, and b is not used
    // afterwards, since the parent may change the bar in its handler.
    fill_button(t, b, nm.tbButton);
    nm.rcButton = b.rect;
    comctl_notify(w, TBN_DROPDOWN, &nm.hdr);
}

// A bar without a parent reports nothing. The id travels in the low word of wParam and the click
// code in the high word.
void command(HWND w, int id) {
    if (HWND parent = GetParent(w)) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(unsigned(id), BN_CLICKED), LPARAM(w));
}

void paint(HWND w, toolbar& t) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    uint32_t style = style_of(w);
    if (!(style & TBSTYLE_TRANSPARENT)) {
        RECT client;
        GetClientRect(w, &client);
        HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        FillRect(dc, &client, face);
        DeleteObject(face);
    }
    HGDIOBJ old = t.font ? SelectObject(dc, t.font) : 0;
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < t.buttons.size(); i++) {
        const button& b = t.buttons[i];
        if ((b.state & TBSTATE_HIDDEN) || b.image == 999) continue;   // a child control's place draws nothing
        if (b.style & BTNS_SEP) {
            // A separator is a line one pixel wide in the middle of its space, 2 pixels short at
            // top and bottom.
            int mid = (b.rect.left + b.rect.right) / 2;
            RECT line{mid, b.rect.top + 2, mid + 1, b.rect.bottom - 2};
            HBRUSH br = CreateSolidBrush(GetSysColor(COLOR_GRAYTEXT));
            FillRect(dc, &line, br);
            DeleteObject(br);
            continue;
        }
        bool down = b.state & (TBSTATE_CHECKED | TBSTATE_PRESSED);
        // A flat bar frames only buttons that are hot, checked or pressed.
        if (down || int(i) == t.hot || !(style & TBSTYLE_FLAT))
            Rectangle(dc, b.rect.left, b.rect.top, b.rect.right, b.rect.bottom);
        bool enabled = b.state & TBSTATE_ENABLED;
        // Image and text move one pixel right and down while the button is checked or pressed.
        int x = b.rect.left + TOOLBAR_PAD / 2 + (down ? 1 : 0), y = b.rect.top + 3 + (down ? 1 : 0);
        if (with_image(t, b)) {
            // Disabled goes before hot, and where the special list is missing the normal one is
            // used. The painter also gets the disabled flag, which lets it grey an image from the
            // normal list.
            uintptr_t list = !enabled && t.lists[2] ? t.lists[2] : int(i) == t.hot && t.lists[1] ? t.lists[1] : t.lists[0];
            if (list && toolbar_image_painter) toolbar_image_painter(list, b.image, dc, x, y, !enabled);
            // The text moves on by the bitmap's size even if no image could be drawn, since layout
            // reserved that room.
            if (style & TBSTYLE_LIST) x += t.bitmap_w + 4;
            else y += t.bitmap_h + 2;
        }
        if (const std::u16string* s = text_of(t, b); s && !s->empty()) {
            SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            std::u16string text = (t.draw_flags & DT_HIDEPREFIX) ? shown(*s) : *s;
            RECT r{x, y, b.rect.right - (arrow_part(t, b) ? ARROW_WIDTH : 0), b.rect.bottom};
            DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_SINGLELINE | DT_LEFT);
        }
    }
    if (old) SelectObject(dc, old);
    EndPaint(w, &ps);
}

LRESULT toolbar_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        bars[w] = toolbar{};
        return DefWindowProcW(w, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        bars.erase(w);
        return DefWindowProcW(w, msg, wp, lp);
    }
    auto found = bars.find(w);
    if (found == bars.end()) return DefWindowProcW(w, msg, wp, lp);
    toolbar& t = found->second;
    int count = int(t.buttons.size());
    auto by_id = [&](WPARAM id) { return index_of(t, int(id)); };
    // Shared by the four messages that switch one state bit. Checking goes through set_checked to
    // keep the group rule, and hiding needs a new layout because the others close up. An unknown
    // id returns 0.
    auto state_change = [&](WPARAM id, uint8_t bit, bool on) -> LRESULT {
        int i = by_id(id);
        if (i < 0) return 0;
        button& b = t.buttons[size_t(i)];
        if (bit == TBSTATE_CHECKED) set_checked(t, size_t(i), on);
        else b.state = on ? uint8_t(b.state | bit) : uint8_t(b.state & ~bit);
        if (bit == TBSTATE_HIDDEN) layout(w);
        InvalidateRect(w, nullptr, 1);
        return 1;
    };
    switch (msg) {
        case TB_BUTTONSTRUCTSIZE: return 0;
        case TB_ADDBUTTONSW:
        case TB_INSERTBUTTONW: {
            auto* v = reinterpret_cast<const TBBUTTON*>(lp);
            if (!v) return 0;
            size_t n = msg == TB_ADDBUTTONSW ? size_t(wp) : 1;
            // TB_ADDBUTTONSW appends; an insert position that is negative or past the end does the
            // same.
            int at = msg == TB_ADDBUTTONSW || intptr_t(wp) < 0 || intptr_t(wp) > count ? count : int(wp);
            // Each button goes one place after the one before it, so the caller's order is kept.
            for (size_t k = 0; k < n; k++) t.buttons.insert(t.buttons.begin() + at + ptrdiff_t(k), make_button(v[k]));
            layout(w);
            return 1;
        }
        case TB_DELETEBUTTON:
            if (intptr_t(wp) < 0 || intptr_t(wp) >= count) return 0;
            t.buttons.erase(t.buttons.begin() + ptrdiff_t(wp));
            if (t.hot >= int(t.buttons.size())) t.hot = -1;
            if (t.pressed >= 0) t.pressed = -1;
            layout(w);
            return 1;
        case TB_GETBUTTON: {
            auto* v = reinterpret_cast<TBBUTTON*>(lp);
            if (!v || intptr_t(wp) < 0 || intptr_t(wp) >= count) return 0;
            fill_button(t, t.buttons[wp], *v);
            return 1;
        }
        case TB_BUTTONCOUNT: return count;
        case TB_COMMANDTOINDEX: return by_id(wp);
        case TB_SETCMDID:
            if (intptr_t(wp) < 0 || intptr_t(wp) >= count) return 0;
            t.buttons[wp].id = int(lp);
            return 1;
        case TB_GETITEMRECT: case TB_GETRECT: {
            // TB_GETRECT names the button by id, TB_GETITEMRECT by position.
            int i = msg == TB_GETRECT ? by_id(wp) : int(wp);
            auto* r = reinterpret_cast<RECT*>(lp);
            if (!r || i < 0 || i >= count) return 0;
            *r = t.buttons[size_t(i)].rect;
            return 1;
        }
        case TB_GETBUTTONINFOW: case TB_SETBUTTONINFOW: {
            auto* v = reinterpret_cast<TBBUTTONINFOW*>(lp);
            // Without a size that covers the mask nothing else in the record can be read, so the
            // call fails with -1.
            if (!v || !FITS(*v, dwMask)) return -1;
            int i = (v->dwMask & TBIF_BYINDEX) ? int(wp) : by_id(wp);
            if (i < 0 || i >= count) return -1;
            button& b = t.buttons[size_t(i)];
            bool set = msg == TB_SETBUTTONINFOW;
            // Both arms are cast to void so that one conditional can hold two assignments of
            // different types.
            if ((v->dwMask & TBIF_COMMAND) && FITS(*v, idCommand)) set ? void(b.id = v->idCommand) : void(v->idCommand = b.id);
            if ((v->dwMask & TBIF_IMAGE) && FITS(*v, iImage)) set ? void(b.image = v->iImage) : void(v->iImage = b.image);
            if ((v->dwMask & TBIF_STATE) && FITS(*v, fsState)) {
                // Clears the rest of the group before the line below overwrites the whole state
                // byte.
                if (set && (v->fsState & TBSTATE_CHECKED) && !(b.state & TBSTATE_CHECKED)) set_checked(t, size_t(i), true);
                set ? void(b.state = v->fsState) : void(v->fsState = b.state);
            }
            if ((v->dwMask & TBIF_STYLE) && FITS(*v, fsStyle)) set ? void(b.style = v->fsStyle) : void(v->fsStyle = b.style);
            // Reading gives the width from the last layout, not the width set by hand, which may
            // be 0.
            if ((v->dwMask & TBIF_SIZE) && FITS(*v, cx)) set ? void(b.cx = v->cx) : void(v->cx = uint16_t(b.rect.right - b.rect.left));
            if ((v->dwMask & TBIF_LPARAM) && FITS(*v, lParam)) set ? void(b.data = v->lParam) : void(v->lParam = b.data);
            if ((v->dwMask & TBIF_TEXT) && FITS(*v, cchText)) {
                if (set) {
                    // the button's own text: the pool stays as it is
                    b.own = v->pszText ? std::u16string(v->pszText) : std::u16string();
                    b.has_own = true;
                } else if (v->pszText && v->cchText > 0) {
                    const std::u16string* s = text_of(t, b);
                    // Leaves room for the zero; a button without text gives an empty string.
                    size_t k = s ? std::min(s->size(), size_t(v->cchText - 1)) : 0;
                    for (size_t j = 0; j < k; j++) v->pszText[j] = (*s)[j];
                    v->pszText[k] = 0;
                }
            }
            // One layout after the last field is enough, whichever fields were set.
            if (set) layout(w);
            return i;
        }
        case TB_ADDSTRINGW: {
            if (wp || !lp) return -1;   // strings from resources are not kept
            auto* s = reinterpret_cast<const char16_t*>(lp);
            LRESULT first = LRESULT(t.pool.size());
            // The strings follow one another, each with its zero, and an empty one ends the list:
            // "Cut\0Copy\0\0" adds two. The result is the pool index of the first, and buttons can
            // count on from it.
            while (*s) {
                std::u16string one(s);
                s += one.size() + 1;
                t.pool.push_back(std::move(one));
            }
            return first;
        }
        case TB_GETSTRINGW: {
            // The high word is the pool index and the low word the buffer's room: 0x00020010 asks
            // for string 2 with space for 15 characters and the zero.
            size_t i = size_t(wp >> 16), cap = size_t(wp & 0xFFFF);
            if (i >= t.pool.size()) return -1;
            const std::u16string& s = t.pool[i];
            if (lp && cap) {
                auto* out = reinterpret_cast<char16_t*>(lp);
                size_t k = std::min(s.size(), cap - 1);
                for (size_t j = 0; j < k; j++) out[j] = s[j];
                out[k] = 0;
            }
            // Returns the full length even if the copy was cut or no buffer was given, so a caller
            // can ask for the size first.
            return LRESULT(s.size());
        }
        case TB_ENABLEBUTTON: return state_change(wp, TBSTATE_ENABLED, LOWORD(lp) != 0);
        case TB_CHECKBUTTON: return state_change(wp, TBSTATE_CHECKED, LOWORD(lp) != 0);
        case TB_PRESSBUTTON: return state_change(wp, TBSTATE_PRESSED, LOWORD(lp) != 0);
        case TB_HIDEBUTTON: return state_change(wp, TBSTATE_HIDDEN, LOWORD(lp) != 0);
        case TB_ISBUTTONENABLED: case TB_ISBUTTONCHECKED: case TB_ISBUTTONPRESSED: case TB_ISBUTTONHIDDEN: {
            int i = by_id(wp);
            if (i < 0) return 0;
            uint8_t bit = msg == TB_ISBUTTONENABLED ? TBSTATE_ENABLED : msg == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED
                          : msg == TB_ISBUTTONPRESSED ? TBSTATE_PRESSED : TBSTATE_HIDDEN;
            return (t.buttons[size_t(i)].state & bit) ? 1 : 0;
        }
        case TB_SETSTATE: {
            int i = by_id(wp);
            if (i < 0) return 0;
            t.buttons[size_t(i)].state = uint8_t(lp);
            layout(w);
            return 1;
        }
        case TB_GETSTATE: {
            int i = by_id(wp);
            return i < 0 ? -1 : t.buttons[size_t(i)].state;
        }
        case TB_SETBITMAPSIZE:
            t.bitmap_w = LOWORD(lp), t.bitmap_h = HIWORD(lp);
            layout(w);
            return 1;
        case TB_SETBUTTONSIZE:
            t.button_w = LOWORD(lp), t.button_h = HIWORD(lp);
            layout(w);
            return 1;
        case TB_GETBUTTONSIZE: {
            // Answers with the first visible button that is no separator. If there is none, the
            // bitmap size plus padding stands in.
            for (const button& b : t.buttons)
                if (!(b.state & TBSTATE_HIDDEN) && !(b.style & BTNS_SEP))
                    return MAKELPARAM(b.rect.right - b.rect.left, b.rect.bottom - b.rect.top);
            return MAKELPARAM(t.bitmap_w + TOOLBAR_PAD, t.bitmap_h + TOOLBAR_PAD);
        }
        case TB_SETBUTTONWIDTH:
            t.min_w = LOWORD(lp), t.max_w = HIWORD(lp);
            layout(w);
            return 1;
        case TB_AUTOSIZE: layout(w); return 0;
        case TB_LOADIMAGES: {
            // a standard set's images are numbered after those loaded before
            int first = t.system_images;
            // Loading a standard set of 15 and then a view set of 12 returns 0 and then 15, and
            // the next images start at 27.
            t.system_images += standard_set_size(unsigned(wp));
            return first;
        }
        case TB_ADDBITMAP: {
            auto* add = reinterpret_cast<const TBADDBITMAP*>(lp);
            if (!add || wp == 0 || !add->nID) return -1;
            // a module's bitmap must be one of its resources
            if (add->hInst && !FindResourceW(HMODULE(add->hInst), MAKEINTRESOURCEW(unsigned(add->nID)),
                                             reinterpret_cast<const char16_t*>(RT_BITMAP)))
                return -1;
            int first = t.system_images;
            // Only the number of images is kept, to give later ones their first index.
            t.system_images += int(wp);
            return first;
        }
        case TB_SETIMAGELIST: case TB_SETHOTIMAGELIST: case TB_SETDISABLEDIMAGELIST: case TB_SETPRESSEDIMAGELIST: {
            // The positions must match the order of lists: normal, hot, disabled, pressed.
            int k = msg == TB_SETIMAGELIST ? 0 : msg == TB_SETHOTIMAGELIST ? 1 : msg == TB_SETDISABLEDIMAGELIST ? 2 : 3;
            uintptr_t old = t.lists[k];
            t.lists[k] = uintptr_t(lp);
            layout(w);
            return LRESULT(old);
        }
        case TB_GETIMAGELIST: return LRESULT(t.lists[0]);
        case TB_GETHOTIMAGELIST: return LRESULT(t.lists[1]);
        case TB_GETDISABLEDIMAGELIST: return LRESULT(t.lists[2]);
        case TB_GETPRESSEDIMAGELIST: return LRESULT(t.lists[3]);
        // The style is stored in the window before layout runs, because layout reads it from
        // there.
        case TB_SETSTYLE: SetWindowLongPtrW(w, GWL_STYLE, lp); layout(w); return 0;
        case TB_GETSTYLE: return LRESULT(style_of(w));
        case TB_SETEXTENDEDSTYLE: {
            uint32_t old = t.ex_style;
            t.ex_style = uint32_t(lp);
            layout(w);
            return old;
        }
        case TB_GETEXTENDEDSTYLE: return t.ex_style;
        case TB_SETDRAWTEXTFLAGS: {
            unsigned old = t.draw_flags;
            // Only the bits named in wp change; the others keep their value.
            t.draw_flags = (t.draw_flags & ~unsigned(wp)) | (unsigned(lp) & unsigned(wp));
            return old;
        }
        case TB_GETHOTITEM: return t.hot;
        case TB_SETHOTITEM: {
            int old = t.hot;
            // A position outside the bar clears the hot button.
            int i = intptr_t(wp) >= 0 && intptr_t(wp) < count ? int(wp) : -1;
            set_hot(w, t, i, HICF_OTHER);
            return old;
        }
        case TB_HITTEST: {
            auto* p = reinterpret_cast<const POINT*>(lp);
            return p ? hit(t, *p) : -1;
        }
        case TB_GETTOOLTIPS: return 0;
        case TB_GETTEXTROWS: return 1;
        case WM_SETFONT:
            t.font = HFONT(wp);
            layout(w);
            return 0;
        case WM_GETFONT: return LRESULT(t.font);
        case WM_SIZE: layout(w); return 0;
        case WM_MOUSEMOVE: {
            int i = hit(t, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            // Folds hit's separator and miss values into -1, the value that set_hot and ask_tip
            // take for none. Otherwise a move from a separator to an empty spot would count as a
            // change.
            if (i < 0) i = -1;
            set_hot(w, t, i, HICF_MOUSE);
            // The parent may act on the bar during set_hot's notification, so ask_tip gets the
            // window and finds the record anew.
            ask_tip(w, i);
            return 0;
        }
        case WM_LBUTTONDOWN: {
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            int i = hit(t, p);
            if (i < 0) return 0;
            button& b = t.buttons[size_t(i)];
            if (!(b.state & TBSTATE_ENABLED)) return 0;
            // With the button's right edge at 80, the arrow takes x from 66 on.
            bool on_arrow = arrow_part(t, b) && p.x >= b.rect.right - ARROW_WIDTH;
            // The menu opens from the arrow, or from the whole button if its style says so or no
            // separate arrow is drawn. Such a click leaves the button unpressed and sends no
            // WM_COMMAND.
            if ((b.style & BTNS_DROPDOWN) && (on_arrow || (b.style & BTNS_WHOLEDROPDOWN) || !arrow_part(t, b))) {
                drop_down(w, t, size_t(i));
                return 0;
            }
            b.state |= TBSTATE_PRESSED;
            t.pressed = i;
            // With the capture the release reaches this window even if the mouse has left it, so
            // the button does not stay down.
            SetCapture(w);
            InvalidateRect(w, nullptr, 1);
            return 0;
        }
        case WM_LBUTTONUP: {
            if (t.pressed < 0) return 0;
            int i = t.pressed;
            t.pressed = -1;
            if (GetCapture() == w) ReleaseCapture();
            if (i >= count) return 0;
            button& b = t.buttons[size_t(i)];
            b.state &= uint8_t(~TBSTATE_PRESSED);
            InvalidateRect(w, nullptr, 1);
            // A release away from the button cancels the click: no check changes and no command is
            // sent.
            if (hit(t, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) != i) return 0;
            // The group style contains the plain check bit, so it must be tested first and in
            // full. A click on a checked group button leaves it checked, while a plain check
            // button toggles.
            if ((b.style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) set_checked(t, size_t(i), true);
            else if (b.style & BTNS_CHECK) set_checked(t, size_t(i), !(b.state & TBSTATE_CHECKED));
            // Sent last, after the check state has changed, so the parent sees the new state if it
            // asks.
            command(w, b.id);
            return 0;
        }
        case WM_KEYDOWN: {
            if (wp == VK_LEFT || wp == VK_RIGHT) {
                int step = wp == VK_LEFT ? -1 : 1;
                for (int k = 1; k <= count; k++) {
                    // Adding count * 2 keeps the sum from going negative before the remainder.
                    // With 5 buttons and none hot, right gives (-1 + 1 + 10) % 5 = 0 and left (0 -
                    // 1 + 10) % 5 = 4. An empty bar does not enter the loop, so there is no
                    // division by zero.
                    int i = ((t.hot < 0 ? (step > 0 ? -1 : 0) : t.hot) + step * k + count * 2) % count;
                    const button& b = t.buttons[size_t(i)];
                    // Separators, hidden and disabled buttons are passed over. After count steps
                    // the search is back where it began and gives up.
                    if (!(b.style & BTNS_SEP) && !(b.state & TBSTATE_HIDDEN) && (b.state & TBSTATE_ENABLED)) {
                        set_hot(w, t, i, HICF_OTHER);
                        break;
                    }
                }
                return 0;
            }
            // The hot button acts as the focus for the keys and takes the same check rules as a
            // mouse click.
            if ((wp == VK_RETURN || wp == VK_SPACE) && t.hot >= 0 && t.hot < count) {
                button& b = t.buttons[size_t(t.hot)];
                if ((b.style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) set_checked(t, size_t(t.hot), true);
                else if (b.style & BTNS_CHECK) set_checked(t, size_t(t.hot), !(b.state & TBSTATE_CHECKED));
                command(w, b.id);
            }
            return 0;
        }
        case WM_NOTIFY:
            // the child controls' notifications go to the bar's parent
            if (HWND parent = GetParent(w)) return SendMessageW(parent, msg, wp, lp);
            return 0;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paint(w, t); return 0;
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC toolbar_class_proc() { return toolbar_proc; }

// An unknown window gives a reference to a static empty string. Otherwise the reference leads into
// the bar's record, so it lasts only as long as the bar, and its text changes with the next tip.
const std::u16string& toolbar_tip_text(HWND toolbar) {
    static const std::u16string none;
    auto it = bars.find(toolbar);
    return it == bars.end() ? none : it->second.tip;
}
