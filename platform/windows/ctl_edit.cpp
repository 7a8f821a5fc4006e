// The EDIT class: one text with a selection, a limit, typing, and the
// notifications EN_CHANGE, EN_UPDATE, EN_MAXTEXT and the focus ones. Lines
// of a multi-line edit are separated by CR LF.
#include <algorithm>
#include <cstring>
#include <map>

#include "window_rec.h"
#include "ctl_colour_paint.h"
#include "print_messages.h"
#include "../gdi/gdi.h"

namespace {

// Keeps an edit control's text and selection in a per-window record and changes them from
// messages. edit_proc wraps edit_messages: it notes the selection before, copies the text to the
// window's own record after, and calls the input hook when user input had an effect. Typing,
// deleting and EM_REPLACESEL go through replace_selection, which checks the limit and notifies the
// parent, while a whole new text goes through set_text. Line starts are not stored but worked out
// from the text when needed. Caret placing and mouse hits share a fixed cell of 8 by 16.
struct edit_state {
    std::u16string text;
    // Offsets in UTF-16 units from 0 to the text's size. The caret is the end that moves and may
    // lie before the anchor; equal values mean no selection.
    unsigned anchor = 0, caret = 0;
    unsigned limit = EDIT_DEFAULT_LIMIT;
    bool modified = false;
    char16_t password = 0;
    bool has_rect = false;
    RECT format{0, 0, 0, 0};
};
std::map<HWND, edit_state> edits;

uint32_t style_of(HWND w) { return uint32_t(GetWindowLongPtrW(w, GWL_STYLE)); }
bool multi(HWND w) { return style_of(w) & ES_MULTILINE; }

void notify(HWND w, unsigned code) {
    HWND parent = GetParent(w);
    if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(unsigned(GetWindowLongPtrW(w, GWLP_ID)), code), LPARAM(w));
}

unsigned sel_start(const edit_state& s) { return std::min(s.anchor, s.caret); }
unsigned sel_end(const edit_state& s) { return std::max(s.anchor, s.caret); }

// Line starts of the text (multi-line: after each CR LF).
std::vector<unsigned> line_starts(const std::u16string& t) {
    // The list starts with 0 even for an empty text, so a search for the line of an offset finds
    // one. "ab", CR LF, "cd" gives 0 and 4; a CR or LF alone breaks no line.
    std::vector<unsigned> out{0};
    for (size_t i = 0; i + 1 < t.size(); i++)
        if (t[i] == u'\r' && t[i + 1] == u'\n') out.push_back(unsigned(i + 2));
    return out;
}

void place_caret(HWND w, const edit_state& s) {
    HWND owner = platform_caret(nullptr, nullptr);
    // There is one caret to place, and it may belong to another window, which must not have it
    // moved.
    if (owner != w) return;
    auto starts = line_starts(s.text);
    size_t line = std::upper_bound(starts.begin(), starts.end(), s.caret) - starts.begin() - 1;
    // char_at_point divides by the same 8 and 16; change them together, or clicks and caret drift
    // apart.
    int cell = 8, height = 16;
    SetCaretPos(int(s.caret - starts[line]) * cell, int(line) * height);
}

// Replaces the selection as the user would; false (EN_MAXTEXT sent) when
// the result would pass the limit.
bool replace_selection(HWND w, const std::u16string& with) {
    edit_state& s = edits[w];
    unsigned a = sel_start(s), b = sel_end(s);
    // The selection goes before the new text counts: 8 units with 3 selected and 5 put in make 10,
    // which a limit of 10 allows. One more is refused and nothing changes.
    size_t next = s.text.size() - (b - a) + with.size();
    if (next > s.limit) {
        notify(w, EN_MAXTEXT);
        return false;
    }
    s.text.replace(a, b - a, with);
    // Text, selection and flag are final before the parent is told, so a handler that asks for
    // them gets the new ones. Nothing here uses the record after the notifications.
    s.anchor = s.caret = unsigned(a + with.size());
    s.modified = true;
    place_caret(w, s);
    InvalidateRect(w, nullptr, 1);
    notify(w, EN_UPDATE);
    notify(w, EN_CHANGE);
    return true;
}

void set_selection(edit_state& s, long start, long end) {
    long n = long(s.text.size());
    // Only -1 drops the selection; other negative starts mean the end of the text. Start 0 with
    // end -1 selects everything, and a start past the end is kept, leaving the caret in front.
    if (start == -1) {  // no selection: the caret stays where it is
        s.anchor = s.caret;
        return;
    }
    if (start < 0) start = n;
    if (end < 0) end = n;
    start = std::min(start, n), end = std::min(end, n);
    s.anchor = unsigned(start);
    s.caret = unsigned(end);
}

LRESULT set_text(HWND w, const char16_t* t) {
    edit_state& s = edits[w];
    // Copied first, so the source may be the text being replaced. Null gives an empty text.
    std::u16string text = t ? t : u"";
    bool fits = true;
    // Only a multi-line edit holds to its limit for a whole new text.
    if (multi(w) && text.size() > s.limit) {
        text.resize(s.limit);
        fits = false;
    }
    s.text = text;
    s.anchor = s.caret = 0;
    s.modified = false;
    place_caret(w, s);
    InvalidateRect(w, nullptr, 1);
    if (!fits) notify(w, EN_MAXTEXT);
    notify(w, EN_UPDATE);
    notify(w, EN_CHANGE);
    // 0 tells that the text was cut, yet the part that fits has been stored.
    return fits ? 1 : 0;
}

void move_caret(HWND w, edit_state& s, unsigned to, bool extend) {
    s.caret = std::min<unsigned>(to, unsigned(s.text.size()));
    if (!extend) s.anchor = s.caret;
    place_caret(w, s);
}

LRESULT key_down(HWND w, WPARAM vk) {
    edit_state& s = edits[w];
    bool shift = GetKeyState(VK_SHIFT) < 0;
    auto starts = line_starts(s.text);
    size_t line = std::upper_bound(starts.begin(), starts.end(), s.caret) - starts.begin() - 1;
    // A line ends before its CR LF, two units short of the next start; the last one ends with the
    // text.
    unsigned line_end = line + 1 < starts.size() ? starts[line + 1] - 2 : unsigned(s.text.size());
    switch (vk) {
        // Steps back over a line break in one move: from 4 in "ab", CR LF, "cd" the caret goes to
        // 2, never between CR and LF. VK_RIGHT does the reverse, and move_caret clamps it at the
        // end.
        case VK_LEFT: move_caret(w, s, s.caret ? s.caret - 1 - (s.caret >= 2 && s.text[s.caret - 1] == u'\n' ? 1 : 0) : 0, shift); break;
        case VK_RIGHT:
            move_caret(w, s, s.caret + (s.caret + 1 < s.text.size() && s.text[s.caret] == u'\r' ? 2 : 1), shift);
            break;
        case VK_HOME: move_caret(w, s, starts[line], shift); break;
        case VK_END: move_caret(w, s, line_end, shift); break;
        case VK_UP:
        case VK_DOWN: {
            if (!multi(w)) break;
            // The column comes from the present caret and is cut to the target line. With "abcd"
            // above "x", down from column 3 lands after "x", and up again gives column 1. On the
            // first or last line the caret stays.
            size_t to = vk == VK_UP ? (line ? line - 1 : 0) : std::min(line + 1, starts.size() - 1);
            unsigned col = s.caret - starts[line];
            unsigned to_end = to + 1 < starts.size() ? starts[to + 1] - 2 : unsigned(s.text.size());
            move_caret(w, s, std::min(starts[to] + col, to_end), shift);
            break;
        }
        case VK_DELETE:
            if (style_of(w) & ES_READONLY) break;
            if (s.anchor == s.caret) {
                if (s.caret >= s.text.size()) break;
                // With nothing selected the next unit, or the whole CR LF, is selected first, so
                // replace_selection has one way to delete. Backspace does the same towards the
                // front.
                s.anchor = s.caret + (s.text[s.caret] == u'\r' && s.caret + 1 < s.text.size() ? 2 : 1);
            }
            replace_selection(w, u"");
            break;
        default: return DefWindowProcW(w, WM_KEYDOWN, vk, 0);
    }
    return 0;
}

LRESULT typed(HWND w, char16_t ch) {
    edit_state& s = edits[w];
    uint32_t st = style_of(w);
    if (st & ES_READONLY) return 0;
    if (ch == 8) {  // backspace
        if (s.anchor == s.caret) {
            if (!s.caret) return 0;
            s.anchor = s.caret - (s.caret >= 2 && s.text[s.caret - 1] == u'\n' && s.text[s.caret - 2] == u'\r' ? 2 : 1);
        }
        replace_selection(w, u"");
        return 0;
    }
    if (ch == u'\r') {
        // Enter costs two units of the limit. A single-line edit drops it.
        if (multi(w)) replace_selection(w, u"\r\n");
        return 0;
    }
    if (ch == u'\t' && !multi(w)) return 0;
    // Control characters other than tab are dropped, so Ctrl combinations that arrive as WM_CHAR
    // insert nothing.
    if (ch < 32 && ch != u'\t') return 0;
    // These style filters act on typed units only; EM_REPLACESEL and WM_SETTEXT put text in as it
    // is. The case change covers a to z and A to Z and leaves accented letters alone.
    if ((st & ES_NUMBER) && (ch < u'0' || ch > u'9')) return 0;
    if ((st & ES_UPPERCASE) && ch >= u'a' && ch <= u'z') ch = char16_t(ch - 32);
    if ((st & ES_LOWERCASE) && ch >= u'A' && ch <= u'Z') ch = char16_t(ch + 32);
    replace_selection(w, std::u16string(1, ch));
    return 0;
}

unsigned char_at_point(HWND w, const edit_state& s, LPARAM lp) {
    int x = int16_t(lp & 0xFFFF), y = int16_t((lp >> 16) & 0xFFFF);
    auto starts = line_starts(s.text);
    // A drag may leave the window, so the row is clamped: y = -20 gives row 0, and a y below the
    // text gives the last line.
    size_t line = multi(w) ? size_t(std::clamp(y / 16, 0, int(starts.size()) - 1)) : 0;
    unsigned end = line + 1 < starts.size() ? starts[line + 1] - 2 : unsigned(s.text.size());
    // Adding half a cell picks the nearer gap between characters: x = 11 gives column 1, x = 12
    // gives column 2.
    unsigned at = starts[line] + unsigned(std::max(0, (x + 4) / 8));
    return std::min(at, end);
}

// The edit's text (its password character for each unit when it has one)
// in its parent's colours.
void paint_into(HWND w, HDC dc) {
    bool grey = (style_of(w) & ES_READONLY) || !IsWindowEnabled(w);
    const edit_state& e = edits[w];
    // One password character per unit, so the length shown equals the real one.
    std::u16string shown = e.password ? std::u16string(e.text.size(), e.password) : e.text;
    uint32_t st = style_of(w);
    unsigned format = (st & ES_RIGHT) ? DT_RIGHT : (st & ES_CENTER) ? DT_CENTER : DT_LEFT;
    if (!(st & ES_MULTILINE)) format |= DT_SINGLELINE | DT_VCENTER;
    control_paint_coloured(w, dc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, grey ? COLOR_BTNFACE : COLOR_WINDOW,
                           shown.data(), int(shown.size()), format);
}

LRESULT edit_messages(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_NCCREATE: {
            edit_state s;
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            // A name value below 0x10000 is not a string pointer and must not be read as one. The
            // initial text is taken without a limit check or notifications.
            if (cs && cs->lpszName && uintptr_t(cs->lpszName) >= 0x10000) s.text = cs->lpszName;
            if (cs && (cs->style & ES_PASSWORD)) s.password = u'*';
            edits[w] = s;
            break;
        }
        case WM_NCDESTROY: edits.erase(w); break;
        case WM_SETTEXT: return set_text(w, reinterpret_cast<const char16_t*>(lp));
        case WM_GETTEXT: {
            if (!wp) return 0;
            const std::u16string& t = edits[w].text;
            // wp counts the closing zero: a text of 5 units with wp 4 copies 3 and returns 3.
            size_t n = std::min(t.size(), size_t(wp) - 1);
            memcpy(reinterpret_cast<char16_t*>(lp), t.data(), n * 2);
            reinterpret_cast<char16_t*>(lp)[n] = 0;
            return LRESULT(n);
        }
        case WM_GETTEXTLENGTH: return LRESULT(edits[w].text.size());
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (multi(w) ? DLGC_WANTALLKEYS : 0);
        case EM_GETSEL: {
            edit_state& s = edits[w];
            if (wp) *reinterpret_cast<uint32_t*>(wp) = sel_start(s);
            if (lp) *reinterpret_cast<uint32_t*>(lp) = sel_end(s);
            // The full offsets go through the pointers; the packed result has 16 bits for each and
            // stops at 65535.
            return LRESULT(MAKELPARAM(int(std::min(sel_start(s), 0xFFFFu)), int(std::min(sel_end(s), 0xFFFFu))));
        }
        case EM_SETSEL:
            // Going through int makes a 32-bit -1 (0xFFFFFFFF) in a 64-bit wp count as -1 too.
            set_selection(edits[w], long(intptr_t(wp) == -1 ? -1 : long(int(wp))), long(int(lp)));
            place_caret(w, edits[w]);
            return 0;
        case EM_REPLACESEL:
            // ES_READONLY is not checked here: it stops the user's typing and deleting, not the
            // program.
            replace_selection(w, lp ? reinterpret_cast<const char16_t*>(lp) : u"");
            return 0;
        // 0 asks for the largest limit of the kind. Text already longer is not cut.
        case EM_SETLIMITTEXT: edits[w].limit = wp ? unsigned(wp) : multi(w) ? EDIT_MULTI_MAX : EDIT_SINGLE_MAX; return 0;
        case EM_GETLIMITTEXT: return LRESULT(edits[w].limit);
        case EM_GETMODIFY: return edits[w].modified;
        case EM_SETMODIFY: edits[w].modified = wp != 0; return 0;
        case EM_SETREADONLY: {
            intptr_t st = GetWindowLongPtrW(w, GWL_STYLE);
            SetWindowLongPtrW(w, GWL_STYLE, wp ? st | ES_READONLY : st & ~intptr_t(ES_READONLY));
            return 1;
        }
        case EM_SETPASSWORDCHAR: edits[w].password = char16_t(wp); return 0;
        case EM_GETPASSWORDCHAR: return edits[w].password;
        case EM_GETLINECOUNT: return multi(w) ? LRESULT(line_starts(edits[w].text).size()) : 1;
        case EM_LINEINDEX: {
            auto starts = line_starts(edits[w].text);
            if (intptr_t(wp) == -1) {
                unsigned c = edits[w].caret;
                return LRESULT(*(std::upper_bound(starts.begin(), starts.end(), c) - 1));
            }
            return wp < starts.size() ? LRESULT(starts[wp]) : -1;
        }
        case EM_LINEFROMCHAR: {
            auto starts = line_starts(edits[w].text);
            unsigned c = intptr_t(wp) == -1 ? edits[w].caret : unsigned(wp);
            return LRESULT(std::upper_bound(starts.begin(), starts.end(), c) - starts.begin() - 1);
        }
        case EM_LINELENGTH: {
            const std::u16string& t = edits[w].text;
            auto starts = line_starts(t);
            size_t line = std::upper_bound(starts.begin(), starts.end(), unsigned(wp)) - starts.begin() - 1;
            unsigned end = line + 1 < starts.size() ? starts[line + 1] - 2 : unsigned(t.size());
            return LRESULT(end - starts[line]);
        }
        case EM_GETLINE: {
            const std::u16string& t = edits[w].text;
            auto starts = line_starts(t);
            if (wp >= starts.size() || !lp) return 0;
            unsigned end = wp + 1 < starts.size() ? starts[wp + 1] - 2 : unsigned(t.size());
            auto* out = reinterpret_cast<char16_t*>(lp);
            // The size must be read before the copy overwrites it. No closing zero is written, so
            // the caller has to use the returned count.
            unsigned room = *reinterpret_cast<uint16_t*>(out);  // the buffer's size in its first unit
            unsigned n = std::min(room, end - starts[wp]);
            memcpy(out, t.data() + starts[wp], n * 2);
            return LRESULT(n);
        }
        case EM_GETRECT: {
            if (!lp) return 0;
            edit_state& s = edits[w];
            RECT r;
            if (s.has_rect) r = s.format;
            else GetClientRect(w, &r);
            *reinterpret_cast<RECT*>(lp) = r;
            return 0;
        }
        case EM_SETRECT:
        case EM_SETRECTNP: {
            edit_state& s = edits[w];
            s.has_rect = lp != 0;
            if (lp) s.format = *reinterpret_cast<const RECT*>(lp);
            if (msg == EM_SETRECT) InvalidateRect(w, nullptr, 1);
            return 0;
        }
        case EM_SCROLLCARET:
        case EM_SETMARGINS: return 0;
        case EM_CANUNDO: return 0;
        case WM_CHAR: return typed(w, char16_t(wp));
        case WM_KEYDOWN: return key_down(w, wp);
        case WM_CLEAR:
        case WM_CUT:
            if (!(style_of(w) & ES_READONLY) && edits[w].anchor != edits[w].caret) replace_selection(w, u"");
            return 0;
        case WM_LBUTTONDOWN: {
            // The focus comes first because WM_SETFOCUS creates the caret that move_caret then
            // places. The capture keeps a drag coming here outside the window.
            SetFocus(w);
            edit_state& s = edits[w];
            move_caret(w, s, char_at_point(w, s, lp), GetKeyState(VK_SHIFT) < 0);
            SetCapture(w);
            return 0;
        }
        case WM_MOUSEMOVE:
            // Extending leaves the anchor where the press put it, so the selection runs from there
            // to the mouse.
            if (GetCapture() == w) move_caret(w, edits[w], char_at_point(w, edits[w], lp), true);
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() == w) ReleaseCapture();
            return 0;
        case WM_SETFOCUS:
            // The caret must exist and belong to w before place_caret, which otherwise does
            // nothing.
            CreateCaret(w, 0, 1, 16);
            place_caret(w, edits[w]);
            ShowCaret(w);
            notify(w, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            // Another window may have made its own caret by now; only this one's is destroyed.
            if (platform_caret(nullptr, nullptr) == w) DestroyCaret();
            notify(w, EN_KILLFOCUS);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            paint_into(w, dc);
            EndPaint(w, &ps);
            return 0;
        }
        case WM_PRINTCLIENT: paint_into(w, HDC(wp)); return 0;
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

bool input_message(unsigned msg) {
    switch (msg) {
        case WM_CHAR: case WM_KEYDOWN: case WM_LBUTTONDOWN: case WM_MOUSEMOVE: case WM_CUT: case WM_CLEAR: return true;
        default: return false;
    }
}

// The window's own text follows the control's, for those who read it there.
LRESULT edit_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    bool input = edit_selection_input_hook && input_message(msg);
    unsigned anchor = 0, caret = 0;
    size_t length = 0;
    if (auto it = edits.find(w); input && it != edits.end())
        anchor = it->second.anchor, caret = it->second.caret, length = it->second.text.size();
    else input = false;
    LRESULT r = edit_messages(w, msg, wp, lp);
    // Searched again, since the message may have been WM_NCDESTROY or a parent's handler may have
    // destroyed the window; then neither the text copy nor the hook runs.
    auto it = edits.find(w);
    if (it == edits.end()) return r;
    if (window_rec* rec = window_of(w)) rec->text = it->second.text;
    const edit_state& s = it->second;
    // a typed unit that replaces one of a selection keeps the length: the caret tells
    if (input && (s.anchor != anchor || s.caret != caret || s.text.size() != length || msg == WM_CHAR) &&
        edit_selection_input_hook)
        edit_selection_input_hook(w);
    return r;
}

}  // namespace

// While null, edit_proc takes no snapshot. It is tested again just before the call, as a handler
// may clear it during the message.
void (*edit_selection_input_hook)(HWND w) = nullptr;

WNDPROC edit_class_proc() { return edit_proc; }
