// The property sheet: pages (windows added to it) shown one at a time, its
// buttons, and the PSN_ notifications its pages answer by return value.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tab_model.h"
#include "view_controls.h"

namespace {

// Keeps one state record per sheet window in a map keyed by its handle, made at WM_NCCREATE and
// erased at WM_NCDESTROY, and drives it from sheet_proc. A page is brought up by show_page, which
// asks the old and new page first; buttons go through press to apply or cancel, and closing hides
// the sheet rather than destroying it. The page list, the changed flags and the tab items share
// one index, so adding or removing a page must touch all three. Notifications are sent
// synchronously and a page may message the sheet from inside one, so loops that notify pages walk
// a copy of the list.
struct sheet_state {
    std::vector<HWND> pages;
    std::vector<bool> changed;
    // Index into pages, or -1 while none is shown; page_at turns -1 into a null handle, so callers
    // need no separate test.
    int current = -1;
    unsigned wizard_buttons = 0;
    bool cancel_to_close = false;
    int result = 0;  // 1 after a change was applied, as the sheet reports it
    std::u16string finish_text;
    HWND tabs = 0;   // a standard sheet's tab control: one tab per page
    std::u16string ok_text = u"OK", cancel_text = u"Cancel";
};
std::map<HWND, sheet_state> sheets;

// Read from the window style on each call, so the flag has to be in the style the sheet was
// created with for make_tabs to skip the tab control.
bool wizard(HWND w) { return GetWindowLongPtrW(w, GWL_STYLE) & PSH_WIZARD; }

// The record can live on the stack because SendMessageW returns only after the page has answered.
// A null or destroyed page yields 0, which callers take as consent, so a sheet without a current
// page can still be applied or cancelled.
LRESULT tell(HWND sheet, HWND page, int code, LPARAM lp = 0) {
    if (!page || !IsWindow(page)) return 0;
    PSHNOTIFY n{};
    n.hdr.hwndFrom = sheet;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lParam = lp;
    return SendMessageW(page, WM_NOTIFY, 0, LPARAM(&n));
}

// The bounds check every index from a message or a page's answer relies on: -1 and indexes past
// the end both give 0.
HWND page_at(sheet_state& s, int i) { return i >= 0 && size_t(i) < s.pages.size() ? s.pages[size_t(i)] : 0; }

// The page area: the tab control's display area, above the buttons (a
// wizard's pages start at the top).
RECT page_rect(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    if (HWND tabs = sheets[w].tabs) {
        RECT t;
        GetWindowRect(tabs, &t);
        // A RECT is two POINTs in a row, so a count of 2 converts both corners from screen to
        // sheet coordinates.
        MapWindowPoints(0, w, reinterpret_cast<POINT*>(&t), 2);
        // With wParam 0 the tab control shrinks its window rectangle to the display area below its
        // tabs.
        SendMessageW(tabs, TCM_ADJUSTRECT, 0, LPARAM(&t));
        // A very small sheet can turn the adjusted rectangle inside out; clamping gives a zero
        // size instead of a negative one.
        if (t.right < t.left) t.right = t.left;
        if (t.bottom < t.top) t.bottom = t.top;
        return t;
    }
    // Used whenever there is no tab control. A client width of 300 gives left 4 and right 296; a
    // width of 6 gives max(4, 2) = 4, an empty width but not a negative one.
    return RECT{4, 4, std::max(4, int(r.right) - 4), std::max(8, int(r.bottom) - SHEET_BUTTON_ROW)};
}

// The tab control spans the sheet above the button row.
void place_tabs(HWND w) {
    HWND tabs = sheets[w].tabs;
    if (!tabs) return;
    RECT r;
    GetClientRect(w, &r);
    // The control reaches 4 pixels into the button row and keeps at least the height of one row of
    // tabs, however low the sheet is.
    MoveWindow(tabs, 0, 0, std::max(0, int(r.right)), std::max(SHEET_TAB_HEIGHT, int(r.bottom) - SHEET_BUTTON_ROW + 4), 1);
}

// Every page keeps filling the page area.
void layout_pages(HWND w) {
    RECT pr = page_rect(w);
    // A copy, because MoveWindow sends size messages to the page, and a page that adds or removes
    // pages in answer would invalidate the loop's iterators.
    std::vector<HWND> pages = sheets[w].pages;
    for (HWND p : pages) MoveWindow(p, pr.left, pr.top, pr.right - pr.left, pr.bottom - pr.top, 1);
}

void make_tabs(HWND w) {
    if (wizard(w)) return;
    HWND tabs = CreateWindowExW(0, u"SysTabControl32", u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_FIXEDWIDTH,
                                0, 0, 10, 10, w, SHEET_TAB_ID, 0, nullptr);
    // The first attempt fails if the tab class is not registered yet; registering it here and
    // retrying spares callers any set-up order. If this fails too, tabs stays 0 and the users of
    // the handle test for that.
    if (!tabs && comctl_more_register(u"SysTabControl32"))
        tabs = CreateWindowExW(0, u"SysTabControl32", u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_FIXEDWIDTH,
                               0, 0, 10, 10, w, SHEET_TAB_ID, 0, nullptr);
    if (!tabs) return;
    // Width goes in the low word and height in the high word. The click test in WM_LBUTTONDOWN
    // divides by the same width, so the two must stay in step.
    SendMessageW(tabs, TCM_SETITEMSIZE, 0, LPARAM(SHEET_TAB_WIDTH | (SHEET_TAB_HEIGHT << 16)));
    // Stored before the call below, since place_tabs finds the control through the map.
    sheets[w].tabs = tabs;
    place_tabs(w);
}

// Shows page i; the page being left may refuse (non-zero to PSN_KILLACTIVE),
// and the one shown may send the sheet elsewhere (-1 refuses, else an index).
bool show_page(HWND w, int i) {
    sheet_state& s = sheets[w];
    if (!page_at(s, i)) return false;
    // Asking for the page already shown succeeds without any notification, so the page is not made
    // to validate or reinitialise itself.
    if (i == s.current) return true;
    if (HWND old = page_at(s, s.current)) {
        if (tell(w, old, PSN_KILLACTIVE)) return false;
    }
    // Sent while the old page is still visible and current, so a refusal leaves the display as it
    // was.
    LRESULT r = tell(w, page_at(sheets[w], i), PSN_SETACTIVE);
    sheet_state& t = sheets[w];
    if (r == -1) return false;
    // Zero means accepted, so a page cannot redirect to index 0 this way. An answer of 3 with five
    // pages shows page 3, while 7 is out of range and the requested page is kept. The page
    // redirected to gets no PSN_SETACTIVE of its own.
    if (r > 0 && size_t(r) < t.pages.size() && int(r) != i) i = int(r);
    if (HWND old = page_at(t, t.current)) ShowWindow(old, SW_HIDE);
    t.current = i;
    // Setting the selection by message raises no TCN_SELCHANGE, so this does not come back through
    // WM_NOTIFY. It also corrects the tab after a redirect.
    if (t.tabs) SendMessageW(t.tabs, TCM_SETCURSEL, WPARAM(i), 0);
    RECT pr = page_rect(w);
    HWND now = t.pages[size_t(i)];
    MoveWindow(now, pr.left, pr.top, pr.right - pr.left, pr.bottom - pr.top, 1);
    // Shows the page without activating it; it was moved first so that it does not appear at its
    // old place.
    ShowWindow(now, SW_SHOWNA);
    InvalidateRect(w, nullptr, 1);
    return true;
}

// OK or Apply: every page must let the current one go, then each applies.
bool apply(HWND w, bool closing) {
    // The lParam of PSN_APPLY tells pages whether the sheet is closing (1 for OK) or staying open
    // (0 for Apply). The first refusal ends the round: pages before it have already applied, later
    // ones are not asked, and all changed flags stay set. PSNRET_INVALID also brings the refusing
    // page up, while PSNRET_INVALID_NOCHANGEPAGE leaves the current page in view.
    sheet_state& s = sheets[w];
    if (HWND cur = page_at(s, s.current))
        if (tell(w, cur, PSN_KILLACTIVE)) return false;
    std::vector<HWND> pages = sheets[w].pages;
    for (size_t k = 0; k < pages.size(); k++) {
        LRESULT r = tell(w, pages[k], PSN_APPLY, closing ? 1 : 0);
        if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
            if (r == PSNRET_INVALID) show_page(w, int(k));
            return false;
        }
    }
    sheet_state& t = sheets[w];
    for (size_t k = 0; k < t.changed.size(); k++) {
        // The result turns to 1 only if some page had reported a change, so pressing OK on an
        // untouched sheet leaves it 0. A later apply without changes does not take it back.
        if (t.changed[k]) t.result = 1;
        t.changed[k] = false;
    }
    return true;
}

// Only the current page can veto, by a non-zero answer; after that each page is told to drop its
// edits. The sheet is merely hidden, so its pages and result can still be queried.
void cancel(HWND w) {
    sheet_state& s = sheets[w];
    if (tell(w, page_at(s, s.current), PSN_QUERYCANCEL)) return;
    std::vector<HWND> pages = sheets[w].pages;
    for (HWND p : pages) tell(w, p, PSN_RESET);
    ShowWindow(w, SW_HIDE);
}

// Returns 1 when the button is one this kind of sheet handles, even if a page then refused, and 0
// for unknown buttons or wizard buttons on a standard sheet.
LRESULT press(HWND w, unsigned button) {
    sheet_state& s = sheets[w];
    HWND cur = page_at(s, s.current);
    switch (button) {
        case PSBTN_OK:
            if (apply(w, true)) ShowWindow(w, SW_HIDE);
            return 1;
        case PSBTN_APPLYNOW: apply(w, false); return 1;
        case PSBTN_CANCEL: cancel(w); return 1;
        case PSBTN_HELP: tell(w, cur, PSN_HELP); return 1;
        case PSBTN_BACK:
        case PSBTN_NEXT: {
            if (!wizard(w)) return 0;
            LRESULT r = tell(w, cur, button == PSBTN_BACK ? PSN_WIZBACK : PSN_WIZNEXT);
            if (r == -1) return 1;
            // A positive answer names the page to go to; zero means the neighbour. From page 2,
            // Next with answer 0 goes to 3 and with answer 5 goes to 5. Back on page 0 gives -1,
            // which show_page rejects, so nothing moves.
            int to = r > 0 ? int(r) : s.current + (button == PSBTN_BACK ? -1 : 1);
            show_page(w, to);
            return 1;
        }
        case PSBTN_FINISH:
            if (!wizard(w)) return 0;
            // Finish does not run apply: the current page alone decides, and a non-zero answer
            // keeps the wizard open.
            if (!tell(w, cur, PSN_WIZFINISH)) ShowWindow(w, SW_HIDE);
            return 1;
        default: return 0;
    }
}

LRESULT sheet_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_NCCREATE: sheets[w] = sheet_state{}; break;
        case WM_CREATE: make_tabs(w); break;
        case WM_NCDESTROY: sheets.erase(w); break;
        case WM_PARENTNOTIFY:
            // a page destroyed leaves the sheet, which shows a neighbour in its place
            if ((wp & 0xFFFF) == WM_DESTROY && lp) sheet_proc(w, PSM_REMOVEPAGE, 0, lp);
            break;
        case PSM_ADDPAGE: {
            HWND page = HWND(lp);
            if (!page || !IsWindow(page)) return 0;
            sheet_state& s = sheets[w];
            // A handle may be listed once only, since lookups by handle return the first match.
            if (std::find(s.pages.begin(), s.pages.end(), page) != s.pages.end()) return 0;
            s.pages.push_back(page);
            s.changed.push_back(false);
            if (s.tabs) {
                // the tab takes the page's title
                int len = GetWindowTextLengthW(page);
                // One extra character for the terminating null that GetWindowTextW writes.
                std::u16string text(size_t(len) + 1, 0);
                GetWindowTextW(page, text.data(), len + 1);
                TCITEMW item{};
                item.mask = TCIF_TEXT;
                item.pszText = text.data();
                // The page is already in the list, so size - 1 is its own index and the new tab
                // lands at the same one.
                SendMessageW(s.tabs, TCM_INSERTITEMW, WPARAM(s.pages.size() - 1), LPARAM(&item));
            }
            if (GetParent(page) != w) SetParent(page, w);
            // Pages arrive hidden, whatever their state before; only show_page makes one visible.
            // The first page added is shown at once because current is still -1.
            ShowWindow(page, SW_HIDE);
            if (s.current < 0) show_page(w, 0);
            InvalidateRect(w, nullptr, 1);
            return 1;
        }
        case PSM_REMOVEPAGE: {
            sheet_state& s = sheets[w];
            int i = int(wp);
            // A handle in lp takes precedence over the index in wp, so the index is used only when
            // lp is 0.
            if (lp) {
                auto it = std::find(s.pages.begin(), s.pages.end(), HWND(lp));
                i = it == s.pages.end() ? -1 : int(it - s.pages.begin());
            }
            if (!page_at(s, i)) return 0;
            bool was_current = i == s.current;
            s.pages.erase(s.pages.begin() + i);
            s.changed.erase(s.changed.begin() + i);
            if (s.tabs) SendMessageW(s.tabs, TCM_DELETEITEM, WPARAM(i), 0);
            // Keeps current on the same page when one before it goes: with page 3 shown, removing
            // page 1 makes it page 2.
            if (s.current > i) s.current--;
            if (was_current) {
                // Without this reset, the page that slid into slot i would look already shown and
                // show_page would return early. It also keeps the departing page from being asked
                // for PSN_KILLACTIVE.
                s.current = -1;
                // The following page takes over, or the new last one: removing page 2 of three
                // shows min(2, 1) = 1.
                if (!s.pages.empty()) show_page(w, std::min(i, int(s.pages.size()) - 1));
            }
            InvalidateRect(w, nullptr, 1);
            return 1;
        }
        case PSM_SETCURSEL: {
            sheet_state& s = sheets[w];
            int i = int(wp);
            if (lp) {
                auto it = std::find(s.pages.begin(), s.pages.end(), HWND(lp));
                i = it == s.pages.end() ? -1 : int(it - s.pages.begin());
            }
            return show_page(w, i) ? 1 : 0;
        }
        case PSM_CHANGED:
        case PSM_UNCHANGED: {
            sheet_state& s = sheets[w];
            auto it = std::find(s.pages.begin(), s.pages.end(), HWND(wp));
            // Handles that are not pages of this sheet are ignored.
            if (it != s.pages.end()) s.changed[size_t(it - s.pages.begin())] = msg == PSM_CHANGED;
            return 0;
        }
        case PSM_QUERYAPPLYENABLED: {
            const sheet_state& s = sheets[w];
            return std::find(s.changed.begin(), s.changed.end(), true) != s.changed.end() ? 1 : 0;
        }
        case PSM_CANCELTOCLOSE: sheets[w].cancel_to_close = true; return 0;
        case PSM_APPLY: return apply(w, false) ? 1 : 0;
        case PSM_PRESSBUTTON: return press(w, unsigned(wp));
        case PSM_SETWIZBUTTONS: sheets[w].wizard_buttons = unsigned(lp); return 0;
        case PSM_GETWIZBUTTONS: return sheets[w].wizard_buttons;
        case PSM_GETCURRENTPAGEHWND: return LRESULT(page_at(sheets[w], sheets[w].current));
        case PSM_SETTITLEW: SetWindowTextW(w, lp ? reinterpret_cast<const char16_t*>(lp) : u""); return 0;
        case PSM_SETFINISHTEXTW: sheets[w].finish_text = lp ? reinterpret_cast<const char16_t*>(lp) : u""; return 0;
        case PSM_HWNDTOINDEX: {
            sheet_state& s = sheets[w];
            auto it = std::find(s.pages.begin(), s.pages.end(), HWND(wp));
            return it == s.pages.end() ? -1 : LRESULT(it - s.pages.begin());
        }
        case PSM_INDEXTOHWND: return LRESULT(page_at(sheets[w], int(wp)));
        case PSM_GETRESULT: return sheets[w].result;
        case PSM_LAYOUTPAGES: layout_pages(w); return 0;
        case PSM_SETBUTTONTEXTW:
        case PSM_GETBUTTONTEXTW: {
            sheet_state& s = sheets[w];
            std::u16string* t = wp == PSBTN_OK ? &s.ok_text : wp == PSBTN_CANCEL ? &s.cancel_text : nullptr;
            // Only the OK and Cancel captions are kept; other buttons or a null text pointer give
            // -1.
            if (!t || !lp) return -1;
            auto* text = reinterpret_cast<char16_t*>(lp);
            if (msg == PSM_SETBUTTONTEXTW) {
                *t = text;
                // Cut so that the text and its null fit in SHEET_BUTTON_TEXT characters, which is
                // the buffer size a caller of the get message should provide, as no length is
                // passed there.
                if (t->size() >= size_t(SHEET_BUTTON_TEXT)) t->resize(size_t(SHEET_BUTTON_TEXT) - 1);
                InvalidateRect(w, nullptr, 1);
                return LRESULT(t->size());
            }
            std::copy(t->begin(), t->end(), text);
            text[t->size()] = 0;
            return LRESULT(t->size());
        }
        case PSM_GETTABCONTROL: return LRESULT(sheets[w].tabs);
        case WM_NOTIFY: {
            // a tab chosen by the user shows its page, or goes back when the page stays
            auto* n = reinterpret_cast<const NMHDR*>(lp);
            sheet_state& s = sheets[w];
            if (n && s.tabs && n->hwndFrom == s.tabs && n->code == TCN_SELCHANGE) {
                int to = int(SendMessageW(s.tabs, TCM_GETCURSEL, 0, 0));
                // The tab control has already moved its selection when this notification arrives,
                // so a refused change must be undone by selecting the current page again.
                if (!show_page(w, to)) SendMessageW(s.tabs, TCM_SETCURSEL, WPARAM(sheets[w].current), 0);
                return 0;
            }
            break;
        }
        case WM_LBUTTONDOWN: {
            // a click on a tab shows its page
            int x = int16_t(lp & 0xFFFF), y = int16_t((lp >> 16) & 0xFFFF);
            // Fixed-width tabs make the index a plain division; a click beyond the last tab gives
            // an index that show_page rejects.
            if (!wizard(w) && y >= 0 && y < SHEET_TAB_HEIGHT && x >= 0) show_page(w, x / SHEET_TAB_WIDTH);
            return 0;
        }
        case WM_SIZE: {
            // Tabs first: the page area is computed from the tab control's actual rectangle, so
            // the other order would lay pages out for the old size.
            place_tabs(w);
            layout_pages(w);
            break;
        }
        // Closing acts as Cancel, veto included. Returning 0 keeps DefWindowProcW from destroying
        // the window.
        case WM_CLOSE: press(w, PSBTN_CANCEL); return 0;
        case WM_COMMAND:
            // the sheet's own buttons: OK and Cancel by their usual ids
            if (lp == 0 || HWND(lp) == w) {
                if ((wp & 0xFFFF) == 1) return press(w, PSBTN_OK);
                if ((wp & 0xFFFF) == 2) return press(w, PSBTN_CANCEL);
            }
            break;
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC propsheet_class_proc() { return sheet_proc; }
