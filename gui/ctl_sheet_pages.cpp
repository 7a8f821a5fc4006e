// PropertySheet and PropertyPage objects at work: the sheet's notifications
// turned into page events, the changed mark, wizard buttons, page captions
// kept on the sheet's tabs, and the sheet going when it is closed.
#include "ctl_sheet_pages.h"

#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>

#include "ctl_views.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "gui_texts.h"
#include "wndproc_internal.h"
#include "../platform/comctl/tab_model.h"
#include "../platform/comctl/view_controls.h"

namespace {

enum : int {
    WE_PAGEAPPLY = 350, WE_PAGECANCEL = 351, WE_PAGEHELP = 352, WE_PAGEBACK = 353, WE_PAGENEXT = 354,
    WE_PAGEFINISH = 355, WE_PAGECHANGED = 356, WE_PAGEACTIVATE = 360, WE_PAGEDEACTIVATE = 361, WE_SETWIZARD = 365,
};
constexpr unsigned GM_SHEET_GO = 2209;   // the sheet's object goes (posted: never inside its own notification)

std::unordered_map<HWND, WNDPROC> before;   // the procedure each attached window had
std::set<int> changed_pages;
// Events raised for what the sheet has already done: their default
// processing must not press the sheet's buttons again.
std::map<std::pair<int, int>, int> done_by_sheet;

LRESULT pass_on(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    auto it = before.find(w);
    return it == before.end() ? DefWindowProcW(w, msg, wp, lp) : CallWindowProcW(it->second, w, msg, wp, lp);
}

int object_of(HWND w) { return gui_wndproc_object(w); }

HWND sheet_of_page(HWND page) {
    HWND s = GetParent(page);
    return s && gui_class_of(object_of(s)) == VC_PROPERTYSHEET ? s : 0;
}

// Raises an event whose default the sheet has already carried out.
int raise_done(int n, int event, std::initializer_list<int64_t> args = {}) {
    int action = wndproc_raise(n, event, args);
    if (wndproc_taken(action)) done_by_sheet[{n, event}]++;
    return action;
}

// An object gone: events of it still counted will never run.
void forget_done(int n) {
    for (auto it = done_by_sheet.begin(); it != done_by_sheet.end();)
        it = it->first.first == n ? done_by_sheet.erase(it) : std::next(it);
}

int page_count(HWND sheet) {
    int k = 0;
    while (SendMessageW(sheet, PSM_INDEXTOHWND, WPARAM(k), 0)) k++;
    return k;
}

bool is_wizard(HWND sheet) { return GetWindowLongPtrW(sheet, GWL_STYLE) & PSH_WIZARD; }

// Back, Next or Finish as the page's place asks, unless SetWizard is taken.
void wizard_buttons_update(HWND sheet, HWND page) {
    int at = int(SendMessageW(sheet, PSM_HWNDTOINDEX, WPARAM(page), 0));
    if (at < 0) return;
    bool back = at > 0, next = at + 1 < page_count(sheet);
    int s = object_of(sheet);
    if (wndproc_taken(wndproc_raise(s, WE_SETWIZARD, {back, next, !next}))) return;
    SendMessageW(sheet, PSM_SETWIZBUTTONS, 0, LPARAM((back ? PSWIZB_BACK : 0) | (next ? PSWIZB_NEXT : PSWIZB_FINISH)));
}

// The sheet closes (Close's default), unless a handler takes Close: then its default does.
bool sheet_close(HWND sheet) {
    int s = object_of(sheet);
    if (wndproc_taken(wndproc_raise(s, WE_CLOSE, {}))) return false;
    PostMessageW(sheet, GM_SHEET_GO, 0, 0);
    return true;
}

LRESULT page_notify(HWND w, int page, HWND sheet, const PSHNOTIFY* n) {
    switch (n->hdr.code) {
        case unsigned(PSN_QUERYCANCEL): raise_done(page, WE_PAGECANCEL); return 0;
        case unsigned(PSN_WIZFINISH): raise_done(page, WE_PAGEFINISH); return 1;   // the sheet stays till it is closed
        case unsigned(PSN_WIZNEXT): raise_done(page, WE_PAGENEXT); return 0;
        case unsigned(PSN_WIZBACK): raise_done(page, WE_PAGEBACK); return 0;
        case unsigned(PSN_HELP): raise_done(page, WE_PAGEHELP); return 0;
        case unsigned(PSN_RESET):
            // every page hears Cancel; the sheet closes once
            if (HWND(SendMessageW(sheet, PSM_INDEXTOHWND, 0, 0)) == w) sheet_close(sheet);
            return 0;
        case unsigned(PSN_APPLY): {
            if (page_is_changed(page) && !wndproc_taken(wndproc_raise(page, WE_PAGEAPPLY, {})))
                page_set_changed(page, false);
            bool last = HWND(SendMessageW(sheet, PSM_INDEXTOHWND, WPARAM(page_count(sheet) - 1), 0)) == w;
            // OK on the last page closes the sheet; a Close handler decides later
            if (n->lParam && last && !sheet_close(sheet)) return PSNRET_INVALID_NOCHANGEPAGE;
            return PSNRET_NOERROR;
        }
        case unsigned(PSN_KILLACTIVE): raise_done(page, WE_PAGEDEACTIVATE); return 0;
        case unsigned(PSN_SETACTIVE):
            raise_done(page, WE_PAGEACTIVATE);
            if (is_wizard(sheet)) wizard_buttons_update(sheet, w);
            return 0;
        default: return -1;
    }
}

bool change_code(unsigned code) {
    // EN_CHANGE, BN_CLICKED, and the selection changes of lists and combo boxes
    return code == 0x300 || code == 0 || code == 1;
}

LRESULT page_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    int page = object_of(w);
    switch (msg) {
        case WM_NOTIFY: {
            auto* n = reinterpret_cast<const PSHNOTIFY*>(lp);
            HWND sheet = sheet_of_page(w);
            if (!n || !sheet || n->hdr.hwndFrom != sheet || !page) break;
            LRESULT r = page_notify(w, page, sheet, n);
            if (r != -1) return r;
            break;
        }
        case WM_COMMAND:
            if (lp && change_code(unsigned(wp >> 16))) {
                LRESULT r = pass_on(w, msg, wp, lp);
                if (int child = object_of(HWND(lp))) page_mark_changed_from_child(child);
                return r;
            }
            break;
        case WM_HSCROLL: {
            LRESULT r = pass_on(w, msg, wp, lp);
            if (page) page_mark_changed_from_child(lp ? object_of(HWND(lp)) : page);
            return r;
        }
        case WM_SETTEXT: {
            LRESULT r = pass_on(w, msg, wp, lp);
            if (page) page_tab_text_set(page, lp ? reinterpret_cast<const char16_t*>(lp) : u"");
            return r;
        }
        case WM_NCDESTROY: {
            changed_pages.erase(page);
            forget_done(page);
            LRESULT r = pass_on(w, msg, wp, lp);
            before.erase(w);
            return r;
        }
        default: break;
    }
    return pass_on(w, msg, wp, lp);
}

LRESULT sheet_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case GM_SHEET_GO:
            if (int s = object_of(w)) gui_destroy_object(s, 0);
            return 0;
        case WM_SIZE: {
            // the children were moved with the sheet; the pages fill the tab area again
            LRESULT r = pass_on(w, msg, wp, lp);
            SendMessageW(w, PSM_LAYOUTPAGES, 0, 0);
            return r;
        }
        case WM_NCDESTROY: {
            forget_done(object_of(w));
            LRESULT r = pass_on(w, msg, wp, lp);
            before.erase(w);
            return r;
        }
        default: return pass_on(w, msg, wp, lp);
    }
}

void attach(HWND w, WNDPROC own) {
    if (!w || before.count(w)) return;
    before[w] = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC));
    SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(own));
}

HWND tabs_of_page(int page, int* at) {
    *at = page_tab_index(page);
    HWND p = HWND(gui_window_handle(page));
    HWND sheet = p ? sheet_of_page(p) : 0;
    return sheet && *at >= 0 ? HWND(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)) : 0;
}

bool message_flag(word message, uint64_t k, bool otherwise) { return view_message_int(message, k, otherwise) != 0; }

}  // namespace

void sheet_window_attach(int, HWND w) { attach(w, sheet_proc); }

void page_window_attach(int page, HWND w) {
    attach(w, page_proc);
    if (HWND sheet = sheet_of_page(w)) SendMessageW(sheet, PSM_LAYOUTPAGES, 0, 0);
    // the tab was made before the page had its caption
    int len = GetWindowTextLengthW(w);
    std::u16string t(size_t(len) + 1, 0);
    GetWindowTextW(w, t.data(), len + 1);
    page_tab_text_set(page, t.c_str());
}

bool page_is_changed(int page) { return changed_pages.count(page) != 0; }

void page_set_changed(int page, bool on) {
    if (on) changed_pages.insert(page);
    else changed_pages.erase(page);
    HWND p = HWND(gui_window_handle(page));
    if (HWND sheet = p ? sheet_of_page(p) : 0) SendMessageW(sheet, on ? PSM_CHANGED : PSM_UNCHANGED, WPARAM(p), 0);
}

void page_mark_changed_from_child(int n) {
    int page = n;
    for (int depth = 0; page > 1 && gui_class_of(page) != VC_PROPERTYPAGE && depth < 1 << 16; depth++)
        page = gui_parent_of(page);
    if (page <= 1 || gui_class_of(page) != VC_PROPERTYPAGE || page_is_changed(page)) return;
    // a handler's PageChanged marks it by its default processing
    if (!wndproc_taken(wndproc_raise(page, WE_PAGECHANGED, {}))) page_set_changed(page, true);
}

int page_tab_index(int page) {
    HWND p = HWND(gui_window_handle(page));
    HWND sheet = p ? sheet_of_page(p) : 0;
    return sheet ? int(SendMessageW(sheet, PSM_HWNDTOINDEX, WPARAM(p), 0)) : -1;
}

std::u16string page_tab_text_get(int page) {
    int at;
    HWND tabs = tabs_of_page(page, &at);
    if (!tabs) return std::u16string();
    char16_t buf[513] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = buf;
    item.cchTextMax = 513;
    SendMessageW(tabs, TCM_GETITEMW, WPARAM(at), LPARAM(&item));
    return std::u16string(buf);
}

void page_tab_text_set(int page, const char16_t* text) {
    int at;
    HWND tabs = tabs_of_page(page, &at);
    if (!tabs) return;
    std::u16string t(text ? text : u"");
    if (t.size() > 512) t.resize(512);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = t.data();
    SendMessageW(tabs, TCM_SETITEMW, WPARAM(at), LPARAM(&item));
}

void wizard_set_buttons(int sheet, bool back, bool next, bool finish, const char16_t* finish_text) {
    HWND w = HWND(gui_window_handle(sheet));
    if (!w) return;
    SendMessageW(w, PSM_SETWIZBUTTONS, 0, LPARAM((back ? PSWIZB_BACK : 0) | (next ? PSWIZB_NEXT : 0) | (finish ? PSWIZB_FINISH : 0)));
    if (finish_text && *finish_text) SendMessageW(w, PSM_SETFINISHTEXTW, 0, LPARAM(finish_text));
}

pocket* sheet_page_default(int n, int event, word message, int* handled) {
    *handled = 0;
    auto done = done_by_sheet.find({n, event});
    if (done != done_by_sheet.end()) {
        if (--done->second == 0) done_by_sheet.erase(done);
        *handled = 1;
        return nullptr;
    }
    int cls = gui_class_of(n);
    if (cls == VC_PROPERTYPAGE && (event == WE_PAGEAPPLY || event == WE_PAGECHANGED)) {
        *handled = 1;
        page_set_changed(n, event == WE_PAGECHANGED && message_flag(message, 2, true));
        return nullptr;
    }
    if (cls == VC_PROPERTYSHEET && event == WE_SETWIZARD) {
        // the numbers first: a bad one signals before anything is held
        bool back = message_flag(message, 2, false), next = message_flag(message, 3, false),
             finish = message_flag(message, 4, false);
        *handled = 1;
        char16_t* text = nullptr;
        if (word t = view_message_item(message, 5); t && gui_is_text(t)) {
            uint64_t len = 0;
            text = gui_text16_alloc(t, &len);
        }
        wizard_set_buttons(n, back, next, finish, text);
        free(text);
        return nullptr;
    }
    return nullptr;
}
