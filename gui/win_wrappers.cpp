// Small routines over the window layer shared by the GUI code: style bits,
// creation with the per-instance class name, rectangles, wheel scrolling,
// file-name extensions and the common-controls version check.
#include "win_wrappers.h"
#include <cstring>
#include "../platform/clipboard/clipboard.h"
#include <cstdlib>
#include "status.h"
#include "window_classes.h"

namespace {

// Helpers that mostly stand alone and are called from the rest of the GUI code. The style
// functions all go through one pair that reads a window long, changes it only if needed and
// reports whether the bit was there before. State is kept in just two places: the wheel movement
// not yet turned into lines, and the common-controls version that need_common_controls checks. The
// point conversions share one rounding helper.
constexpr unsigned WM_VSCROLL_MSG = 0x0115;
constexpr int SB_LINEUP_CODE = 0, SB_LINEDOWN_CODE = 1, SB_ENDSCROLL_CODE = 8;
constexpr int WHEEL_DELTA_UNIT = 120;

// Shared by all windows: movement smaller than a notch waits here for the next wheel message,
// whichever window that goes to.
int wheel_accumulated = 0;
uint32_t controls_major = 6, controls_minor = 0;   // the layer's controls behave as version 6

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

}  // namespace

int wheel_scroll_lines = 3;   // the system's default

// Returns true when the bit was already set. One bit found set counts as all of them, so a mask of
// several adds nothing if it is partly present; pass one bit at a time.
bool window_long_set_bits(HWND w, int index, uint32_t bits) {
    auto v = uint32_t(GetWindowLongPtrW(w, index));
    if (v & bits) return true;
    SetWindowLongPtrW(w, index, intptr_t(v | bits));
    return false;
}

// Like its counterpart, returns whether the bit was set before. A caller can thus undo exactly
// what it changed, as upkeep_ranges_changed does with WS_CLIPCHILDREN.
bool window_long_clear_bits(HWND w, int index, uint32_t bits) {
    auto v = uint32_t(GetWindowLongPtrW(w, index));
    if (!(v & bits)) return false;
    SetWindowLongPtrW(w, index, intptr_t(v & ~bits));
    return true;
}

bool window_add_style(HWND w, uint32_t bits) { return window_long_set_bits(w, GWL_STYLE, bits); }
bool window_remove_style(HWND w, uint32_t bits) { return window_long_clear_bits(w, GWL_STYLE, bits); }
bool window_set_client_edge(HWND w) { return window_long_set_bits(w, GWL_EXSTYLE, WS_EX_CLIENTEDGE); }
bool window_clear_client_edge(HWND w) { return window_long_clear_bits(w, GWL_EXSTYLE, WS_EX_CLIENTEDGE); }

LRESULT call_previous_proc(WNDPROC previous, HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    // CallWindowProcW is needed because a stored procedure may be a handle rather than a plain
    // function address.
    return previous ? CallWindowProcW(previous, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

HWND top_level_window(HWND w) {
    // Climbs only while the window is a child, so an owned popup is its own top level. The guard
    // ends the walk after 65536 steps.
    for (int guard = 0; w && (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) && guard < 1 << 16; guard++) w = GetParent(w);
    return w;
}

bool window_is_button(HWND w) {
    char16_t name[16];
    int n = GetClassNameW(w, name, 16);
    const char16_t* want = u"button";
    // The length is checked first, so the loop below reads only characters that were filled in. A
    // longer class name, even one starting with "button", does not match.
    if (n != 6) return false;
    for (int i = 0; i < 6; i++)
        if (lower(name[i]) != want[i]) return false;
    return true;
}

bool window_is_normal(HWND w) { return !IsZoomed(w) && !IsIconic(w); }

HWND create_own_window(uint32_t ex_style, const char16_t* base_class, const char16_t* caption, uint32_t style, int x,
                       int y, int width, int height, HWND parent, uintptr_t menu_or_id, void* param) {
    return CreateWindowExW(ex_style, instance_class_name(base_class), caption, style, x, y, width, height, parent,
                           menu_or_id, program_instance(), param);
}

void window_frame_changed(HWND w) {
    // Makes the system work out the frame again, which a changed style bit alone does not do. The
    // zeros for place and size are ignored because of the flags.
    SetWindowPos(w, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int move_window_rect(HWND w, const RECT* r, int repaint) {
    // A left edge of RECT_UNSET marks a rectangle that was never filled in; the window then stays
    // where it is.
    if (!r || r->left == RECT_UNSET) return 0;
    return MoveWindow(w, r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
}

void window_rect_in_parent(HWND w, RECT* out) {
    GetWindowRect(w, out);
    HWND p = parent_if_child(w);
    if (!p || p == GetDesktopWindow()) return;
    MapWindowPoints(0, p, reinterpret_cast<POINT*>(out), 2);
}

bool child_windows_bounds(HWND w, RECT* out) {
    *out = RECT{0x8000, 0x8000, 0, 0};
    bool any = false;
    // Direct children only, hidden ones included. When the result is false, out holds just its
    // starting values and must not be used.
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r;
        window_rect_in_parent(c, &r);
        if (r.left < out->left) out->left = r.left;
        if (r.top < out->top) out->top = r.top;
        if (r.right > out->right) out->right = r.right;
        if (r.bottom > out->bottom) out->bottom = r.bottom;
        any = true;
    }
    return any;
}

uint32_t text_extent(HDC dc, const char16_t* text, int length) {
    SIZE s{};
    GetTextExtentPoint32W(dc, text, length, &s);
    // Height in the high half and width in the low half, each cut to 16 bits: 300 wide and 20 high
    // gives 20 × 65536 + 300 = 1311020. If measuring fails, the zeroed size gives 0.
    return uint32_t(s.cy & 0xFFFF) << 16 | uint32_t(s.cx & 0xFFFF);
}

int get_shift_state() {
    // GetKeyState sets the top bit while a key is down, which makes the result negative. Shift
    // with Alt gives 1 + 4 = 5.
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) | (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

bool is_modifier_vkey(int vk) { return (vk >= 16 && vk <= 18) || vk == 20 || vk == 144 || vk == 145; }

bool wheel_scroll(HWND w, WPARAM wp) {
    // The low word holds the keys and mouse buttons that are down; with any of them the message is
    // left to the caller.
    if (wp & 0xFFFF) return false;
    // The cast keeps the sign, which is negative when the wheel turns towards the user.
    wheel_accumulated += int16_t(wp >> 16 & 0xFFFF);
    if (wheel_accumulated >= WHEEL_DELTA_UNIT || wheel_accumulated <= -WHEEL_DELTA_UNIT) {
        int notches = wheel_accumulated / WHEEL_DELTA_UNIT;
        // Keeps the remainder: three movements of 50 add up to 150, which scrolls one notch and
        // leaves 30. Division cuts towards zero, so this works the same way in both directions.
        wheel_accumulated -= notches * WHEEL_DELTA_UNIT;
        int lines = notches * wheel_scroll_lines;
        // a user's wheel setting can be huge: each line is a message
        for (int i = 0; i < lines; i++) SendMessageW(w, WM_VSCROLL_MSG, SB_LINEUP_CODE, 0);
        // Downward turns give a negative count: -240 is -2 notches, and at 3 lines each sends six
        // line-down messages.
        for (int i = 0; i > lines; i--) SendMessageW(w, WM_VSCROLL_MSG, SB_LINEDOWN_CODE, 0);
    }
    // Sent even when the movement has not yet filled a notch.
    SendMessageW(w, WM_VSCROLL_MSG, SB_ENDSCROLL_CODE, 0);
    return true;
}

void wheel_scroll_reset() { wheel_accumulated = 0; }

void ensure_extension(char16_t* name, const char16_t* extension, int size) {
    int n = 0;
    while (name[n]) n++;
    // Only the last part of the path is searched, so the dot in "a.b\plan" does not count as an
    // extension, whereas a name ending in a dot does.
    for (int i = n - 1; i >= 0; i--) {
        if (name[i] == u'.') return;
        if (name[i] == u'/' || name[i] == u':' || name[i] == u'\\') break;
    }
    int e = 0;
    while (extension[e]) e++;
    // the whole extension and its terminator must fit, whatever its length
    if (n + 5 >= size || n + e >= size) return;
    // Runs to e inclusive to copy the terminator too. The extension brings its own dot, and a name
    // without enough room is left unchanged.
    for (int i = 0; i <= e; i++) name[n + i] = extension[i];
}

void common_controls_set_version(uint32_t major, uint32_t minor) {
    controls_major = major;
    controls_minor = minor;
}

namespace {

constexpr int TWIPS_PER_INCH = 1440, TWIPS_PER_POINT = 20;

int device_dpi(HDC dc) {
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    // The fallback also keeps a zero from reaching scaled_round as the divisor.
    return dpi > 0 ? dpi : 96;
}

// a × b / c, half away from zero
int scaled_round(int64_t a, int64_t b, int64_t c) {
    int64_t n = a * b;
    // Adding half of c before dividing rounds the half up; negative values are handled by their
    // size, so 5 / 2 gives 3 and -5 / 2 gives -3.
    return int(n >= 0 ? (n + c / 2) / c : -((-n + c / 2) / c));
}

}  // namespace

int pixels_to_points(int pixels, HDC dc) {
    // Rounds to twips, then cuts to whole points: at 96 dpi, 15 pixels are 225 twips and so 11
    // points. Converting back need not return the same pixels, as 13 pixels give 9 points and 9
    // points give 12 pixels.
    return scaled_round(pixels, TWIPS_PER_INCH, device_dpi(dc)) / TWIPS_PER_POINT;
}

int points_to_pixels(int points, HDC dc) {
    return scaled_round(int64_t(points) * TWIPS_PER_POINT, device_dpi(dc), TWIPS_PER_INCH);
}

int copy_windows_text(int count, const HWND* windows) {
    static const char16_t SEPARATOR[] = u"\r\n\r\n";
    constexpr size_t SEPARATOR_UNITS = 4;
    // Starts at one for the terminator.
    size_t units = 1;
    for (int i = 0; i < count; i++) units += size_t(GetWindowTextLengthW(windows[i])) + (i ? SEPARATOR_UNITS : 0);
    // The clipboard takes only movable memory, hence the lock around the writing.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, units * sizeof(char16_t));
    if (!block) return 0;
    auto* out = static_cast<char16_t*>(GlobalLock(block));
    size_t at = 0;
    for (int i = 0; i < count; i++) {
        if (i) {
            memcpy(out + at, SEPARATOR, SEPARATOR_UNITS * sizeof(char16_t));
            at += SEPARATOR_UNITS;
        }
        // what a window holds now, never more than was counted
        at += size_t(GetWindowTextW(windows[i], out + at, int(units - at)));
    }
    out[at] = 0;
    GlobalUnlock(block);
    // Opened only after the text is complete, so other programs are not kept waiting while it is
    // gathered. Until the clipboard accepts the block it is still ours to free.
    if (!OpenClipboard(0)) {
        GlobalFree(block);
        return 0;
    }
    EmptyClipboard();
    // Once accepted, the block belongs to the system and must not be freed or changed; it is freed
    // here only on failure.
    if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
    return CloseClipboard();
}

bool need_common_controls(uint32_t minor, bool report) {
    // Any major version above 4 passes whatever the minor; at 4 the minor decides, so 4.70 fails a
    // request for 71.
    if (controls_major > 4 || (controls_major == 4 && controls_minor >= minor)) return true;
    if (report) status_printf2("Version 4.71 or greater of comctl32.dll is required.\n");
    return false;
}
