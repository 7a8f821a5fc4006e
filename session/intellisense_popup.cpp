// The completion pop-up: the host's subclass that routes keys and answers
// the pop-up's messages, the pop-up window with its sorted list, its place
// beside the caret and its size from the candidates.
#include "intellisense_popup.h"
#include <cstdlib>
#include "../gui/hwnd_data.h"
#include "../gui/window_classes.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/gdi/gdi.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

// Attaching creates a hidden pop-up with a sorted list box, hangs a record on the host window and
// puts host_proc in front of the host's own window procedure. The keyboard focus normally stays in
// the host: host_proc passes movement keys on to the list and turns the configured keys into
// accept, hide, common part or refill. A refill empties the list and asks the host for candidates
// with ISN_FILL; a chosen text goes back with ISN_INSERT. Attach must come first, since the other
// calls find the pop-up through the host's record.
intellisense_keys intellisense_key_settings = {};

namespace {

constexpr int32_t SLOT_RECORD = 73, SLOT_LIST_PROC = 105;
constexpr int LIST_ID = 100;
constexpr int MIN_WIDTH = 6;   // characters the list is wide at least
const char16_t CLASS[] = u"TavrelIntellisense";

// One record for each host, kept in the host's SLOT_RECORD. The context is the host's own number,
// set by ISM_CONTEXT, cleared at each refill and handed back with the inserted text.
struct intellisense_record {
    WNDPROC previous;
    HWND popup;
    uint32_t context;
    int32_t rows, width;
    bool refill;
};

intellisense_record* record_of(HWND w) { return reinterpret_cast<intellisense_record*>(hwnd_data_find(w, SLOT_RECORD)); }
HWND list_of(HWND popup) { return popup ? GetDlgItem(popup, LIST_ID) : 0; }
HWND host_of(HWND popup) { return HWND(GetWindowLongPtrW(popup, 0)); }

// The modifiers must match exactly, not just include the wanted ones: 0x0120 is Shift with key
// 0x20, so held must be 1, and with Ctrl down as well it is 3 and fails. A zero code matches
// nothing, which leaves an unset key without effect.
bool matches(uint32_t code) {
    if (!code || !(GetKeyState(int(code & 0xFF)) & 0x8000)) return false;
    uint32_t held = ((GetKeyState(VK_SHIFT) & 0x8000) ? 1u : 0u) | ((GetKeyState(VK_CONTROL) & 0x8000) ? 2u : 0u) |
                    ((GetKeyState(VK_MENU) & 0x8000) ? 4u : 0u);
    return held == ((code >> 8) & 7);
}

std::u16string item_text(HWND list, int i) {
    LRESULT n = SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0);
    if (n < 0) return u"";
    // One unit more than the length, because LB_GETTEXT also writes the terminating null; the
    // resize below cuts it off again.
    std::u16string t(size_t(n) + 1, 0);
    SendMessageW(list, LB_GETTEXT, WPARAM(i), LPARAM(t.data()));
    t.resize(size_t(n));
    return t;
}

// Folds A to Z only; other characters must be identical. Both texts must end together, so "ab" and
// "ABC" differ.
bool same_but_case(const std::u16string& a, const char16_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; i++) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return false;
    }
    return i == a.size() && !b[i];
}

LRESULT add_candidate(HWND list, const intellisense_candidate* c) {
    if (!c || !c->text) return 0;
    // With bit 0 set, the first entry equal but for case decides: if "Abc" is listed, another
    // "Abc" is refused with 0, while "ABC" is added beside it.
    if (c->flags & 1) {
        int n = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; i++) {
            std::u16string t = item_text(list, i);
            if (!same_but_case(t, c->text)) continue;
            if (t == c->text) return 0;
            break;
        }
    }
    LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, LPARAM(c->text));
    if (at < 0) return 0;
    // LB_ADDSTRING returns the index after sorting, so the data lands on the right entry. A new
    // entry's data is already 0 and needs no message.
    if (c->data) SendMessageW(list, LB_SETITEMDATA, WPARAM(at), LPARAM(c->data));
    return 1;
}

// The list's size for rows shown and the candidates' longest text.
void size_list(HWND list, int rows, int max_width, RECT* out) {
    int n = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    int longest = 0;
    for (int i = 0; i < n; i++) {
        int k = int(SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0));
        if (k > longest) longest = k;
    }
    int shown = rows < n ? rows : n;
    int chars = longest < max_width ? longest : max_width;
    // Applied after the upper limit, so the minimum wins: a longest text of 3 gives 6 characters,
    // one of 55 with a limit of 40 gives 40.
    if (chars < MIN_WIDTH) chars = MIN_WIDTH;
    int item = int(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    HDC dc = GetDC(list);
    HGDIOBJ font = HGDIOBJ(SendMessageW(list, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : 0;
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(list, dc);
    int width = chars * tm.tmAveCharWidth + 6 + (shown < n ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    // Half a row is added below the rows shown: 8 rows of 16 pixels give 136.
    int height = shown * item + item / 2;
    *out = RECT{0, 0, width, height};
}

void hide(intellisense_record* r) {
    if (r->popup && IsWindowVisible(r->popup)) ShowWindow(r->popup, SW_HIDE);
}

// Puts the pop-up 20 pixels right of the caret, in screen coordinates. Without a refill it keeps
// its size and returns early if nothing would move; with one, the host fills the list first and
// the size follows from the entries.
void place(HWND host, intellisense_record* r, bool refill, int eval) {
    HWND list = list_of(r->popup);
    POINT caret{};
    GetCaretPos(&caret);
    ClientToScreen(host, &caret);
    RECT now;
    GetWindowRect(r->popup, &now);
    intellisense_placement p{1, RECT{caret.x + 20, caret.y, caret.x + 20 + now.right - now.left,
                                    caret.y + now.bottom - now.top}};
    if (!refill && p.rect.left == now.left && p.rect.top == now.top && p.rect.right == now.right &&
        p.rect.bottom == now.bottom)
        return;
    if (refill) {
        // Cleared before ISN_FILL, so that a context the host sets while filling survives.
        r->context = 0;
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        p.place = SendMessageW(host, ISN_FILL, WPARAM(r->popup), eval) ? 1 : 0;
        RECT size;
        size_list(list, r->rows, r->width, &size);
        MoveWindow(list, 0, 0, size.right, size.bottom, 1);
        // The 2 pixels are the pop-up's border, one on each side, so the list fills the inside
        // exactly.
        p.rect.right = p.rect.left + size.right + 2;
        p.rect.bottom = p.rect.top + size.bottom + 2;
    }
    if (p.place) SendMessageW(host, ISN_ADJUST, WPARAM(&p), LPARAM(&p.rect));
    if (p.place) {
        MoveWindow(r->popup, p.rect.left, p.rect.top, p.rect.right - p.rect.left, p.rect.bottom - p.rect.top, 1);
        // Selects the first entry when none is selected, as accept does nothing without a
        // selection.
        if (SendMessageW(list, LB_GETCURSEL, 0, 0) < 0) SendMessageW(list, LB_SETCURSEL, 0, 0);
    }
    // SW_SHOWNA shows without activating, so the host keeps the focus and its caret. An empty list
    // is hidden instead.
    if (SendMessageW(list, LB_GETCOUNT, 0, 0) > 0) ShowWindow(r->popup, SW_SHOWNA);
    else hide(r);
}

void accept(HWND host, intellisense_record* r) {
    HWND list = list_of(r->popup);
    LRESULT i = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (i < 0) return;
    std::u16string t = item_text(list, int(i));
    // The text pointer belongs to the local string and is good only until the SendMessage returns.
    intellisense_choice c{t.c_str(), r->context, uint32_t(SendMessageW(list, LB_GETITEMDATA, WPARAM(i), 0))};
    SendMessageW(host, ISN_INSERT, 0, LPARAM(&c));
    hide(r);
}

// Inserts what the selected entry and the one after it begin with: "print" and "printf" give
// "print". The sorted list makes the neighbour the useful one to compare; on the last entry
// nothing happens. The pop-up stays open.
void common_part(HWND host, intellisense_record* r) {
    HWND list = list_of(r->popup);
    LRESULT i = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (i < 0 || i + 1 >= SendMessageW(list, LB_GETCOUNT, 0, 0)) return;
    std::u16string a = item_text(list, int(i)), b = item_text(list, int(i) + 1);
    size_t k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k]) k++;
    a.resize(k);
    intellisense_choice c{a.c_str(), r->context, 0};
    SendMessageW(host, ISN_INSERT, 0, LPARAM(&c));
}

void detach(HWND host, intellisense_record* r) {
    if (r->popup) DestroyWindow(r->popup);
    if (GetWindowLongPtrW(host, GWLP_WNDPROC) != reinterpret_cast<intptr_t>(r->previous))
        SetWindowLongPtrW(host, GWLP_WNDPROC, reinterpret_cast<intptr_t>(r->previous));
    // Comes last, because the record is read until here.
    hwnd_slot_remove(host, SLOT_RECORD);
}

LRESULT host_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    intellisense_record* r = record_of(w);
    if (!r) return DefWindowProcW(w, msg, wp, lp);
    // Copied now, because detach gives up the record while the message still has to be passed on.
    WNDPROC previous = r->previous;
    bool shown = r->popup && IsWindowVisible(r->popup);
    switch (msg) {
        case ISM_DETACH:
        case WM_DESTROY: {
            detach(w, r);
            return CallWindowProcW(previous, w, msg, wp, lp);
        }
        case ISM_ADD: return add_candidate(list_of(r->popup), reinterpret_cast<const intellisense_candidate*>(lp));
        case ISM_SHOW:
            if (wp) ShowWindow(r->popup, SW_SHOWNA);
            else hide(r);
            return 0;
        case ISM_CONTEXT: r->context = uint32_t(lp); return 0;
        case ISM_ACCEPT: accept(w, r); return 0;
        case ISM_PLACE: place(w, r, wp != 0, 0); return 0;
        case ISM_SELECT: return SendMessageW(list_of(r->popup), LB_SELECTSTRING, WPARAM(-1), lp);
        case ISM_LIMITS:
            // The high word is the rows and the low word the characters: 0x00080028 is 8 rows of
            // 40, the values a new record starts with.
            r->rows = int32_t((uint32_t(lp) >> 16) & 0xFFFF);
            r->width = int32_t(uint32_t(lp) & 0xFFFF);
            return 0;
        // The same number as KEY_KEEP_QUERY in key_pretranslate.h: a non-zero answer keeps the key
        // here instead of letting it become a session command. A hidden pop-up claims no key.
        case ISM_KEY_CLASS: return shown ? intellisense_key_class() : 0;
        case WM_KEYDOWN: {
            if (!shown) break;
            // Tested before the configured keys, so while the pop-up is shown these four always
            // move in the list, whatever modifiers are held.
            if (wp == VK_PRIOR || wp == VK_NEXT || wp == VK_UP || wp == VK_DOWN) {
                SendMessageW(list_of(r->popup), msg, wp, lp);
                return 0;
            }
            switch (intellisense_key_class()) {
                case 1: accept(w, r); return 0;
                case 2: hide(r); return 0;
                case 3: common_part(w, r); return 0;
                case 4: place(w, r, true, 1); return 0;
                default: break;
            }
            break;
        }
        case WM_MOVE:
        case WM_SIZE:
        case WM_SYSKEYDOWN:
        case WM_SYSCOMMAND: hide(r); break;
        case WM_KILLFOCUS:
            // A click in the list can take the focus from the host; hiding then would close the
            // list before the click has chosen anything.
            if (HWND(wp) != r->popup && HWND(wp) != list_of(r->popup)) hide(r);
            break;
        default: break;
    }
    return CallWindowProcW(previous, w, msg, wp, lp);
}

LRESULT list_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    auto old = reinterpret_cast<WNDPROC>(hwnd_data_find(w, SLOT_LIST_PROC));
    // Turns the line codes into the page codes, 0 into 2 and 1 into 3, so the scroll bar's arrows
    // move by a page.
    if (msg == WM_VSCROLL && (wp & 0xFFFF) <= SB_LINEDOWN) wp = (wp & ~WPARAM(0xFFFF)) | ((wp & 0xFFFF) + SB_PAGEUP);
    if (msg == WM_KEYDOWN && wp == VK_RETURN) {
        PostMessageW(GetParent(w), ISM_ACCEPT, 0, 0);
        return 0;
    }
    LRESULT r = old ? CallWindowProcW(old, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
    // Posted after the list's own procedure has run, so the click's selection is in place and the
    // list is done with the message when the pop-up acts on it.
    if (msg == WM_LBUTTONUP) PostMessageW(GetParent(w), ISM_ACCEPT, 0, 0);
    if (msg == WM_DESTROY) window_unsubclass(w, SLOT_LIST_PROC);
    return r;
}

LRESULT popup_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            HWND list = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_SORT | LBS_NOTIFY,
                                        0, 0, 148, 58, w, uintptr_t(LIST_ID), 0, nullptr);
            if (list) window_subclass(list, SLOT_LIST_PROC, list_proc);
            return 0;
        }
        case WM_SETFONT: SendMessageW(list_of(w), WM_SETFONT, wp, lp); return 0;
        case WM_MOUSEACTIVATE: return 3;   // MA_NOACTIVATE
        case ISM_ACCEPT: {
            HWND host = host_of(w);
            SetFocus(host);
            SendMessageW(host, ISM_ACCEPT, 0, 0);
            // Hides the pop-up even when nothing was selected, a case in which accept returns
            // before its own hide.
            SendMessageW(host, ISM_SHOW, 0, 0);
            return 0;
        }
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

const char16_t* popup_class() {
    WNDCLASSW wc{};
    if (GetClassInfoW(program_instance(), instance_class_name(CLASS), &wc)) return instance_class_name(CLASS);
    wc.lpfnWndProc = popup_proc;
    // Room for the host's window handle, written by intellisense_attach and read by host_of.
    wc.cbWndExtra = 8;
    wc.lpszClassName = CLASS;
    if (!register_class_from_record(&wc)) return nullptr;
    return instance_class_name(CLASS);
}

}  // namespace

int intellisense_attach(HWND host) {
    if (!host || !IsWindow(host)) return 0;
    // Attaching twice is harmless: the existing pop-up is kept and the host is not subclassed
    // again.
    if (record_of(host)) return 1;
    const char16_t* cls = popup_class();
    if (!cls) return 0;
    auto* r = static_cast<intellisense_record*>(calloc(1, sizeof(intellisense_record)));
    if (!r) return 0;
    r->rows = 8;
    r->width = 40;
    r->popup = CreateWindowExW(0, cls, u"", WS_POPUP | WS_CLIPCHILDREN | WS_BORDER, 0, 0, 150, 60, host, 0,
                               program_instance(), nullptr);
    if (!r->popup) {
        free(r);
        return 0;
    }
    SetWindowLongPtrW(r->popup, 0, intptr_t(host));
    r->previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(host, GWLP_WNDPROC));
    // The slot and the previous procedure must be set before host_proc goes in, as host_proc sends
    // everything to DefWindowProcW when it finds no record.
    hwnd_slot_set(host, SLOT_RECORD, uintptr_t(r), [](uintptr_t v) { free(reinterpret_cast<void*>(v)); });
    SetWindowLongPtrW(host, GWLP_WNDPROC, reinterpret_cast<intptr_t>(host_proc));
    return 1;
}

HWND intellisense_popup(HWND host) {
    intellisense_record* r = record_of(host);
    return r ? r->popup : 0;
}

HWND intellisense_list(HWND host) { return list_of(intellisense_popup(host)); }

void intellisense_request_refill(HWND host) {
    if (intellisense_record* r = record_of(host)) r->refill = true;
}

// Acts only when the pop-up's visibility equals the argument. A pending refill then fills and
// places it, which can open a hidden one; without a refill a shown pop-up is closed.
void intellisense_sync(HWND host, bool visible) {
    intellisense_record* r = record_of(host);
    if (!r || (IsWindowVisible(r->popup) != 0) != visible) return;
    if (r->refill) {
        // Cleared before place, so that a request made while the host fills the list is kept for
        // the next sync.
        r->refill = false;
        place(host, r, true, 0);
    } else {
        hide(r);
    }
}

// Reads the keys held at this moment, not a message. The order settles a key given two meanings:
// eval wins over common part, then complete, then cancel.
int intellisense_key_class() {
    const intellisense_keys& k = intellisense_key_settings;
    if (matches(k.eval1)) return 4;
    if (matches(k.common1)) return 3;
    if (matches(k.complete1) || matches(k.complete2)) return 1;
    if (matches(k.cancel1) || matches(k.cancel2)) return 2;
    return 0;
}
