// TabControl and TabButton objects: one tab of the control per visible
// TabButton, the SubForm pages tied to them by TabObj shown and hidden by
// the selected tab and laid out in the display area, and TabSize.
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "coords.h"
#include "ctl_more.h"
#include "docking_drag.h"
#include "error.h"
#include "gui_docking.h"
#include "gui_model.h"
#include "gui_texts.h"
#include "splitter_service.h"
#include "window_classes.h"
#include "wndproc.h"
#include "wndproc_internal.h"
#include "../platform/comctl/tab_model.h"

namespace {

// Values under these ids are read in this file with gui_other_value, while the PX_ properties sit
// in the object's record at REC_PROPS plus their number and are tested with gui_given first.
constexpr int ID_IMAGEINDEX = 95, ID_TABOBJ = 216, ID_TABSIZE = 347;
constexpr int WE_TAB_SELECT = 30;
constexpr int CAPTION_MAX = 254;   // characters of a caption a tab shows

std::u16string class_name_kept;

// Where each TabButton's tab was inserted: the place it returns to.
struct kept_place {
    // The object's H_SERIAL when the entry was stored. The position is used again only while the
    // two still match, so an entry kept for another object under the same number counts as none.
    int32_t serial;
    int position;
};
// Keyed by object number. Hiding a button deletes its tab but leaves its entry here, since the way
// back needs it; tab_button_destroyed is what removes it.
std::map<int, kept_place> places;

WNDPROC model_proc() {
    WNDCLASSW wc{};
    return GetClassInfoW(0, u"SysTabControl32", &wc) ? wc.lpfnWndProc : DefWindowProcW;
}

// The text comes back in an allocated buffer that is freed here. An object without a path, or a
// null buffer, gives an empty string.
std::u16string path_of(int n) {
    word p = gui_value(n, REC_PATH);
    uint64_t len = 0;
    char16_t* t = p ? gui_text16_alloc(p, &len) : nullptr;
    std::u16string s = t ? std::u16string(t, len) : std::u16string();
    free(t);
    return s;
}

std::u16string text_of(word v) {
    uint64_t len = 0;
    char16_t* t = gui_text16_alloc(v, &len);
    std::u16string s = t ? std::u16string(t, len) : std::u16string();
    free(t);
    return s;
}

// A linear search that builds the path of each object, so its cost grows with the number of
// objects. 0 stands for no match.
int object_with_path(const std::u16string& p) {
    for (int k = 2; k < gui_object_limit(); k++)
        if (gui_record(k) && path_of(k) == p) return k;
    return 0;
}

// A TabObj name held by object n: a full name, or one under n's owners.
int resolve(int n, word v) {
    if (!v) return 0;
    // A value that is not text is taken as a reference to the object itself and needs no search.
    if (!gui_is_text(v)) return gui_object_of_value(v);
    std::u16string name = text_of(v);
    while (!name.empty() && name.back() == u' ') name.pop_back();
    if (name.empty()) return 0;
    if (name.rfind(u"#.", 0) == 0) return object_with_path(name);
    // The nearest owner wins. With n's parent at #.F.T and the name B, the paths tried are
    // #.F.T.B, then #.F.B, and at last #.B after the loop.
    for (int a = gui_parent_of(n); a > 1; a = gui_parent_of(a))
        if (int k = object_with_path(path_of(a) + u"." + name)) return k;
    return object_with_path(u"#." + name);
}

// The index of a tab shifts whenever one before it is inserted or deleted, so it is looked up
// again by the object number that insert_button put in lParam. The result is -1 for a button that
// has no tab, such as a hidden one.
int tab_index_of_param(HWND tab, int n) {
    for (int i = int(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)) - 1; i >= 0; i--) {
        TCITEMW it{};
        it.mask = TCIF_PARAM;
        if (SendMessageW(tab, TCM_GETITEMW, WPARAM(i), LPARAM(&it)) && it.lParam == n) return i;
    }
    return -1;
}

// The reverse of tab_index_of_param. An index of -1, which TCM_GETCURSEL gives when nothing is
// selected, yields 0, so callers can pass its answer straight in.
int item_object(HWND tab, int i) {
    TCITEMW it{};
    it.mask = TCIF_PARAM;
    return i >= 0 && SendMessageW(tab, TCM_GETITEMW, WPARAM(i), LPARAM(&it)) ? int(it.lParam) : 0;
}

bool visible(int n) {
    if (!gui_given(n, PX_VISIBLE)) return true;
    bool ok;
    return gui_int_of(gui_value(n, REC_PROPS + PX_VISIBLE), &ok) != 0;
}

std::u16string caption_of(int n) {
    std::u16string c = gui_given(n, PX_CAPTION) ? text_of(gui_value(n, REC_PROPS + PX_CAPTION)) : std::u16string();
    if (c.size() > CAPTION_MAX) c.resize(CAPTION_MAX);
    return c;
}

// A missing value, one that is not numeric and an empty one all give -1, which means no image to
// the tab control.
int image_of(int n) {
    word v = gui_other_value(n, ID_IMAGEINDEX);
    double x[1];
    uint64_t k;
    return v && more_numbers(v, x, 1, &k) && k ? int(x[0]) : -1;
}

uint32_t state_of(int n) {
    if (!gui_given(n, PX_STATE)) return 0;
    bool ok;
    int64_t x = gui_int_of(gui_value(n, REC_PROPS + PX_STATE), &ok);
    return ok ? uint32_t(x) : 0;
}

// Gives 0 unless the parent is a TabControl. The functions below rely on this to leave buttons
// under other parents alone.
HWND control_of(int button) {
    int parent = gui_parent_of(button);
    return parent && gui_class_of(parent) == MC_TABCONTROL ? HWND(gui_window_handle(parent)) : 0;
}

// Every SubForm child of the control is placed in the display area.
void layout(HWND w) {
    int n = gui_wndproc_object(w);
    if (!n || gui_class_of(n) != MC_TABCONTROL) return;
    RECT c;
    GetClientRect(w, &c);
    // An empty client area has no room for a display area, so the pages keep the place they had.
    if (c.right <= c.left || c.bottom <= c.top) return;
    RECT area = c;
    // With a wParam of 0 the message turns the control's rectangle into the display area inside
    // it.
    SendMessageW(w, TCM_ADJUSTRECT, 0, LPARAM(&area));
    uint32_t st = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
    bool vertical = st & TCS_VERTICAL, bottom = !vertical && (st & TCS_BOTTOM);
    // Tabs at the bottom or at a side have their edge worked out from the tab rectangles. With a
    // client bottom of 300, a margin of 4 and tabs that begin at 276, the reach is 24 and the area
    // ends at 272.
    if (vertical || bottom) {
        // the display area starts past the widest reach of the tabs
        int margin = area.top - c.top, reach = 0;
        int count = int(SendMessageW(w, TCM_GETITEMCOUNT, 0, 0));
        // In a single row the first tab tells the reach for all; with TCS_MULTILINE the tabs lie
        // in several rows, so every one is measured.
        int last = (st & TCS_MULTILINE) ? count : count > 0 ? 1 : 0;
        for (int i = 0; i < last; i++) {
            RECT r;
            if (!SendMessageW(w, TCM_GETITEMRECT, WPARAM(i), LPARAM(&r))) continue;
            // The distance from the edge the tabs stand on to the far side of this tab: the bottom
            // edge, the right edge or the left edge.
            int e = !vertical ? c.bottom - r.top : (st & TCS_RIGHT) ? c.right - r.left : r.right - c.left;
            if (e > reach) reach = e;
        }
        if (!vertical) area.bottom = c.bottom - margin - reach;
        else if (st & TCS_RIGHT) area.right = c.right - margin - reach;
        else area.left = c.left + margin + reach;
    }
    // A counter, not a flag, so raises can nest. It has to be lowered again on every way out,
    // which is why nothing returns from inside the loop.
    gui_quiet_change++;
    for (int k = 2; k < gui_object_limit(); k++) {
        if (gui_parent_of(k) != n || gui_class_of(k) != GC_SUBFORM) continue;
        if (HWND p = HWND(gui_window_handle(k)))
            MoveWindow(p, area.left, area.top, area.right - area.left, area.bottom - area.top, 1);
    }
    gui_quiet_change--;
}

// The search starts at the parent, so a page does not count as inside itself, and a page nested
// several levels deep still counts.
bool inside(int page, int tabs) {
    for (int a = gui_parent_of(page); a > 0; a = gui_parent_of(a))
        if (a == tabs) return true;
    return false;
}

// The page of the selected tab shows; the other pages of the control hide.
void show_page(HWND w) {
    int n = gui_wndproc_object(w);
    if (!n) return;
    int button = item_object(w, int(SendMessageW(w, TCM_GETCURSEL, 0, 0)));
    int page = button ? tab_obj_of(button) : 0;
    // A selected tab without a SubForm tied to it changes nothing here, so what was showing stays.
    if (!page || gui_class_of(page) != GC_SUBFORM) return;
    HWND pw = HWND(gui_window_handle(page));
    // Other pages are hidden only when the new page lies inside the control. A page that stands
    // elsewhere is shown without touching the rest.
    if (inside(page, n)) {
        for (int k = 2; k < gui_object_limit(); k++) {
            if (k == page || gui_class_of(k) != GC_SUBFORM) continue;
            int tied = tab_obj_of(k);
            // Two kinds belong to this control: its own SubForm children, tied or not, and
            // SubForms with another parent whose TabObj names one of its buttons.
            bool ours = gui_parent_of(k) == n || (tied && gui_parent_of(tied) == n);
            if (HWND o = ours ? HWND(gui_window_handle(k)) : 0) ShowWindow(o, SW_HIDE);
        }
    }
    // SW_SHOWNA shows the page without activating it; moving the focus is left to the steps below.
    if (pw) ShowWindow(pw, SW_SHOWNA);
    // the focus goes onto the page unless the tab row keeps it
    uint32_t st = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
    if (GetFocus() == w && !(st & TCS_FOCUSNEVER)) return;
    HWND f = GetFocus();
    // The focus moves only if it sits on a descendant of the control outside the new page, for
    // instance in the page just hidden. It then goes to the page under TCS_FOCUSNEVER and to the
    // tab row otherwise. A focus outside the control is not pulled in.
    bool on_page = f == pw || IsChild(pw, f);
    if (pw && (f == w || !on_page) && f && IsChild(w, f))
        SetFocus((st & TCS_FOCUSNEVER) ? pw : w);
}

// A dragged object over the control: one it takes fills the display area,
// whatever side the drag proposed; no DockMove is raised for it.
LRESULT drop_target(HWND w, HWND dragged, splitter_drop_record* target) {
    // The answer is -1 when either window has no object, when there is no record to fill, or when
    // dock_host_takes declines the pair.
    int n = gui_wndproc_object(w), o = gui_object_of_handle(uintptr_t(dragged));
    if (!n || !o || !target || !dock_host_takes(n, o)) return -1;
    RECT r;
    // The rectangle stays in screen coordinates, unlike in layout, which works in the client area
    // because MoveWindow wants that for the pages.
    GetWindowRect(w, &r);
    SendMessageW(w, TCM_ADJUSTRECT, 0, LPARAM(&r));
    target->rect = r;
    // a page has no edge; the side only has to be one the docked object can keep
    if (target->side != 3 && target->side != 6 && target->side != 9 && target->side != 12) target->side = 3;
    return 1;
}

LRESULT tab_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    WNDPROC base = model_proc();
    switch (msg) {
        case DOCK_SHOW_WHERE: return drop_target(w, HWND(wp), reinterpret_cast<splitter_drop_record*>(lp));
        // The control's own procedure runs first, so that the tabs already stand in their new rows
        // when layout asks for their rectangles.
        case WM_SIZE: {
            LRESULT r = CallWindowProcW(base, w, msg, wp, lp);
            layout(w);
            return r;
        }
        // A selection set by message brings no TCN_SELCHANGE, so the page is switched here.
        // tabs_method and tab_page_select depend on this. The layout is redone first, because
        // choosing a tab can reorder the rows of a multiline control.
        case TCM_SETCURSEL: {
            LRESULT r = CallWindowProcW(base, w, msg, wp, lp);
            layout(w);
            show_page(w);
            return r;
        }
        // Commands from windows inside the control are handed up to its parent instead of ending
        // at the tab control's own procedure.
        case WM_COMMAND:
            if (HWND parent = GetParent(w)) return SendMessageW(parent, msg, wp, lp);
            return 0;
        default: return CallWindowProcW(base, w, msg, wp, lp);
    }
}

void insert_button(int n, int position) {
    HWND tab = control_of(n);
    if (!tab) return;
    std::u16string caption = caption_of(n);
    TCITEMW it{};
    it.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM | TCIF_STATE;
    // The item points into the local string, so caption has to live until TCM_INSERTITEMW has
    // returned.
    it.pszText = caption.data();
    it.iImage = image_of(n);
    it.lParam = n;
    it.dwStateMask = 0xFFFFFFFF;
    it.dwState = state_of(n);
    int at = int(SendMessageW(tab, TCM_INSERTITEMW, WPARAM(position), LPARAM(&it)));
    // The index the control answered is kept, not the one asked for, together with the serial that
    // guards it.
    places[n] = kept_place{gui_head(n)[H_SERIAL], at};
    layout(tab);
    show_page(tab);
}

}  // namespace

// A tab the user chose: its page shows and its TabButton reports Select.
bool tabs_notify(LPARAM lp, LRESULT* answer) {
    // True means the notification was dealt with and *answer is set; false leaves it to the
    // caller. The page is shown before Select is raised, so code run by the event finds the new
    // page in place.
    auto* h = reinterpret_cast<NMHDR*>(lp);
    if (h && h->code == TCN_SELCHANGE) {
        int n = gui_wndproc_object(h->hwndFrom);
        if (n && gui_class_of(n) == MC_TABCONTROL) {
            show_page(h->hwndFrom);
            if (int button = item_object(h->hwndFrom, int(SendMessageW(h->hwndFrom, TCM_GETCURSEL, 0, 0))))
                wndproc_raise(button, WE_TAB_SELECT, {});
            *answer = 0;
            return true;
        }
    }
    return false;
}

namespace {

// The scale comes from asking what 1000 pixels are in the object's units. If they are 50 units, a
// width of 10 becomes 10 * 1000 / 50 = 200 pixels. Where the answer is not positive, the numbers
// are taken as pixels.
void size_pixels(int n, double w, double h, int* pw, int* ph) {
    double xe = 0, ye = 0;
    gui_pixel_size_to_object(n, 1000, 1000, &xe, &ye);
    *pw = xe > 0 ? int(w * 1000 / xe + 0.5) : int(w);
    *ph = ye > 0 ? int(h * 1000 / ye + 0.5) : int(h);
}

// TabSize given with fewer than two items is kept as the pair it stands for.
void tab_size_settled(int n) {
    word v = gui_other_value(n, ID_TABSIZE);
    double x[2] = {-1, -1};
    uint64_t k;
    // An empty value is stored as -1 -1 and a single 20 as 20 -1. A value that already has two
    // items is left alone.
    if (v && more_numbers(v, x, 2, &k) && k < 2) gui_other_store(n, ID_TABSIZE, gui_float_pair(k ? x[0] : -1, -1));
}

void set_size(int n, HWND w) {
    word v = gui_other_value(n, ID_TABSIZE);
    double x[2];
    uint64_t k;
    // Anything but a pair is ignored, so tab_size_settled has to run before this for a shorter
    // TabSize to take effect.
    if (!v || !more_numbers(v, x, 2, &k) || k != 2) return;
    uint32_t st = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
    // With neither side fixed, the style bit goes and the item size returns to 0 by 0, which hands
    // the sizing back to the control.
    if (x[0] == -1 && x[1] == -1) {
        SetWindowLongPtrW(w, GWL_STYLE, intptr_t(st & ~TCS_FIXEDWIDTH));
        SendMessageW(w, TCM_SETITEMSIZE, 0, MAKELPARAM(0, 0));
    } else {
        int pw, ph;
        // the pair is height and width, as Size gives them
        size_pixels(n, x[1], x[0], &pw, &ph);
        // a side of -1 is not fixed: the control sizes it itself
        if (x[1] == -1) pw = 0;
        if (x[0] == -1) ph = 0;
        SetWindowLongPtrW(w, GWL_STYLE, intptr_t(st | TCS_FIXEDWIDTH));
        SendMessageW(w, TCM_SETITEMSIZE, 0, MAKELPARAM(pw, ph));
    }
    // Tabs of another size move the edge of the display area, so the pages are placed again.
    layout(w);
}

}  // namespace

// The class is registered on the first call, with tab_window_proc as its procedure, and found by
// GetClassInfoW on later ones. The pointer returned leads into class_name_kept, which outlives the
// call but is assigned anew by the next one.
const char16_t* tab_class_name() {
    const char16_t* name = instance_class_name(u"TavrelTab");
    WNDCLASSW wc{};
    if (!GetClassInfoW(program_instance(), name, &wc)) {
        wc.lpfnWndProc = tab_window_proc;
        wc.style = CS_DBLCLKS;
        wc.lpszClassName = u"TavrelTab";
        register_class_from_record(&wc);
    }
    class_name_kept = instance_class_name(u"TavrelTab");
    return class_name_kept.c_str();
}

// WS_CLIPCHILDREN keeps the control from painting over the pages, which are its child windows.
uint32_t tab_control_style(int) { return WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | TCS_TOOLTIPS; }

void tab_control_made(int n, HWND w) {
    // The value is made a pair first, as set_size skips any other length. The layout at the end
    // also serves a control that has no TabSize.
    tab_size_settled(n);
    if (gui_other_value(n, ID_TABSIZE)) set_size(n, w);
    layout(w);
}

void tab_button_created(int n) {
    HWND tab = control_of(n);
    if (!tab) return;
    int count = int(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    // A button created hidden gets no tab, only a note of the index it would have had: 2 if two
    // tabs stand there already.
    if (visible(n)) insert_button(n, count);
    else places[n] = kept_place{gui_head(n)[H_SERIAL], count};
}

void tab_button_destroyed(int n) {
    // The entry goes before the control is looked up, so it is dropped even when the parent has no
    // window any more.
    places.erase(n);
    HWND tab = control_of(n);
    if (!tab) return;
    int i = tab_index_of_param(tab, n);
    if (i >= 0) SendMessageW(tab, TCM_DELETEITEM, WPARAM(i), 0);
    layout(tab);
}

void tabs_property_synced(int n, int prop) {
    HWND tab = control_of(n);
    if (!tab) return;
    int i = tab_index_of_param(tab, n);
    if (prop == PX_VISIBLE) {
        // Visibility is compared with whether a tab exists, so syncing the same value twice
        // neither deletes nor inserts a second time.
        if (!visible(n) && i >= 0) {
            SendMessageW(tab, TCM_DELETEITEM, WPARAM(i), 0);
            layout(tab);
            show_page(tab);
        } else if (visible(n) && i < 0) {
            auto at = places.find(n);
            int count = int(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
            // The kept position is used if the serial matches, otherwise the end. It is capped by
            // the tabs now present: a kept 4 with two tabs left becomes 2.
            int position = at != places.end() && at->second.serial == gui_head(n)[H_SERIAL] ? at->second.position : count;
            insert_button(n, position < count ? position : count);
        }
    } else if (prop == PX_STATE && i >= 0) {
        TCITEMW it{};
        it.mask = TCIF_STATE;
        // All bits are in the mask, so bits missing from the new state are cleared as well as the
        // given ones set.
        it.dwStateMask = 0xFFFFFFFF;
        it.dwState = state_of(n);
        SendMessageW(tab, TCM_SETITEMW, WPARAM(i), LPARAM(&it));
    } else if (prop == PX_CAPTION && i >= 0) {
        std::u16string caption = caption_of(n);
        TCITEMW it{};
        it.mask = TCIF_TEXT;
        it.pszText = caption.data();
        SendMessageW(tab, TCM_SETITEMW, WPARAM(i), LPARAM(&it));
        // A longer or shorter caption can change the rows and the width of the tabs, and with them
        // the display area.
        layout(tab);
    }
}

void tabs_synced(int n, int id) {
    int cls = gui_class_of(n);
    if (cls == MC_TABBUTTON && id == ID_IMAGEINDEX) {
        HWND tab = control_of(n);
        int i = tab ? tab_index_of_param(tab, n) : -1;
        // A hidden button has no tab to change. Its image is read afresh when insert_button makes
        // the tab.
        if (i < 0) return;
        TCITEMW it{};
        it.mask = TCIF_IMAGE;
        it.iImage = image_of(n);
        SendMessageW(tab, TCM_SETITEMW, WPARAM(i), LPARAM(&it));
    } else if (cls == MC_TABCONTROL && id == ID_TABSIZE) {
        tab_size_settled(n);
        if (HWND w = HWND(gui_window_handle(n))) set_size(n, w);
    } else if (cls == GC_SUBFORM && id == ID_TABOBJ) {
        tabbar_page_tied(n);
        // The control is found through the button that TabObj names, not through the page's
        // parent, so a page standing elsewhere is served too.
        int tied = tab_obj_of(n);
        int parent = tied ? gui_parent_of(tied) : 0;
        if (HWND w = parent && gui_class_of(parent) == MC_TABCONTROL ? HWND(gui_window_handle(parent)) : 0) {
            layout(w);
            show_page(w);
        }
    }
}

// A page made inside a TabControl takes its place and shows only when its tab is selected.
void tabs_subform_made(int n) {
    int parent = gui_parent_of(n);
    HWND w = parent && gui_class_of(parent) == MC_TABCONTROL ? HWND(gui_window_handle(parent)) : 0;
    if (!w) return;
    layout(w);
    // A new page that is not yet tied to the selected tab is hidden at once. When its TabObj is
    // synced, tabs_synced calls show_page, which can bring it up.
    int button = item_object(w, int(SendMessageW(w, TCM_GETCURSEL, 0, 0)));
    if (tab_obj_of(button) != n) ShowWindow(HWND(gui_window_handle(n)), SW_HIDE);
    else show_page(w);
}

// True only for a page inside the TabControl whose button it names, while another tab, or none, is
// selected. Pages outside the control and controls without a window give false.
bool tab_page_hidden(int n) {
    if (gui_class_of(n) != GC_SUBFORM) return false;
    int tied = tab_obj_of(n), tabs = tied ? gui_parent_of(tied) : 0;
    if (!tabs || gui_class_of(tabs) != MC_TABCONTROL || !inside(n, tabs)) return false;
    HWND w = HWND(gui_window_handle(tabs));
    return w && item_object(w, int(SendMessageW(w, TCM_GETCURSEL, 0, 0))) != tied;
}

// Goes through TCM_SETCURSEL so that tab_window_proc does the layout and the page switch. If the
// page's button has no tab, nothing happens.
void tab_page_select(int page) {
    int button = tab_obj_of(page), tabs = button ? gui_parent_of(button) : 0;
    HWND w = tabs && gui_class_of(tabs) == MC_TABCONTROL ? HWND(gui_window_handle(tabs)) : 0;
    int i = w ? tab_index_of_param(w, button) : -1;
    if (i >= 0) SendMessageW(w, TCM_SETCURSEL, WPARAM(i), 0);
}

pocket* tabs_get(int n, int id) {
    int cls = gui_class_of(n);
    HWND w = HWND(gui_window_handle(cls == MC_TABCONTROL ? n : gui_parent_of(n)));
    // For classes other than SubForm the tie is worked out by search, and none gives an empty
    // text. A SubForm gets null here.
    if (id == ID_TABOBJ && cls != GC_SUBFORM) {
        int k = tab_obj_of(n);
        return k ? gui_text_value(path_of(k).c_str()) : gui_text_value(u"");
    }
    if (id == ID_TABSIZE && cls == MC_TABCONTROL && w) {
        uint32_t st = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
        RECT r;
        // The size is measured on the first tab, so it can be told only while the width is fixed
        // and at least one tab exists. The pair is height first, matching what set_size reads.
        if (!(st & TCS_FIXEDWIDTH) || !SendMessageW(w, TCM_GETITEMCOUNT, 0, 0) ||
            !SendMessageW(w, TCM_GETITEMRECT, 0, LPARAM(&r)))
            return nullptr;
        double xe, ye;
        gui_pixel_size_to_object(n, r.right - r.left, r.bottom - r.top, &xe, &ye);
        return gui_float_pair(ye, xe);
    }
    return nullptr;
}

// The return value is null on every path; *handled alone tells the outcome, and becomes 1 only
// when the button has a tab to select.
pocket* tabs_method(int n, int event, word, int* handled) {
    *handled = 0;
    if (event != WE_TAB_SELECT || gui_class_of(n) != MC_TABBUTTON) return nullptr;
    HWND tab = control_of(n);
    int i = tab ? tab_index_of_param(tab, n) : -1;
    if (i < 0) return nullptr;
    *handled = 1;
    SendMessageW(tab, TCM_SETCURSEL, WPARAM(i), 0);
    return nullptr;
}

void tabs_stage(int id, word v) {
    if (id != ID_TABSIZE) return;
    // There is room for two numbers while k may report more, so the length is tested before the
    // loop reads x. The negated comparison in the loop also refuses a NaN, which a plain
    // greater-than test would let through.
    double x[2];
    uint64_t k;
    if (!more_numbers(v, x, 2, &k)) more_refuse(ERR_DOMAIN, __LINE__);
    // up to two: a side not given is -1, not fixed
    if (k > 2) more_refuse(ERR_LENGTH, __LINE__);
    // the control holds each as a 16-bit size
    for (uint64_t i = 0; i < k; i++)
        if (!(std::fabs(x[i]) <= 32767)) more_refuse(ERR_LIMIT, __LINE__);
}

// Answers the tie from either end: a page or TabBar gives the object its TabObj names, a
// TabControl its selected button, and a button its page.
int tab_obj_of(int n) {
    switch (gui_class_of(n)) {
        case GC_SUBFORM: case MC_TABBAR: return resolve(n, gui_other_value(n, ID_TABOBJ));
        case MC_TABCONTROL: {
            HWND w = HWND(gui_window_handle(n));
            return w ? item_object(w, int(SendMessageW(w, TCM_GETCURSEL, 0, 0))) : 0;
        }
        // Only the page stores the tie, so a button searches every SubForm for one that resolves
        // to it. The lowest object number wins if several do. Each resolve may itself walk all
        // objects, which makes this the costly direction.
        case MC_TABBUTTON: case MC_TABBTN:
            for (int k = 2; k < gui_object_limit(); k++)
                if (gui_class_of(k) == GC_SUBFORM && gui_other_value(k, ID_TABOBJ) &&
                    resolve(k, gui_other_value(k, ID_TABOBJ)) == n)
                    return k;
            return 0;
        default: return 0;
    }
}
