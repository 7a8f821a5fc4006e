// Tree, list and header notifications become their objects' events;
// others go on to the handler that was there before.
#include "coords.h"
#include "ctl_views.h"
#include "ctl_selection_sync.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "listview_colours.h"
#include "sysvars.h"
#include "wndproc.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/windows/window_extras.h"

namespace {

LRESULT (*next_handler)(int object, HWND w, WPARAM wp, LPARAM lp) = nullptr;
bool header_change_allowed = false;   // a ListView column's width may change once
bool list_check_state_before = false;   // an item's check box as it was before its change
std::u16string edited;   // an edited label while its event is raised

int object_of(HWND w, int cls) {
    int n = gui_object_of_handle(uintptr_t(w));
    return n && gui_head(n)[H_CLASS] == cls ? n : 0;
}

// Raises the event with the numbers given, and a text after them when one is given.
int raise(int n, int event, const int64_t* numbers, int count, const char16_t* text) {
    temps_node extra;
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, uint64_t(count + (text ? 1 : 0))));
    for (int i = 0; i < count + (text ? 1 : 0); i++) gui_items(extra.pocket)[i] = as_word(add_ref(shared_zero()));
    for (int i = 0; i < count + (text ? 1 : 0); i++) {
        pocket* v = i < count ? int_scalar_from_i64(numbers[i]) : gui_text_value(text);
        word* cell = &gui_items(extra.pocket)[i];
        release_slot(cell);
        *cell = as_word(v);
    }
    int action = gui_post_event(n, event, extra.pocket);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    return action;
}

// A view's label is edited only when the object's EditLabels is set.
bool labels_editable(int n) {
    word v = gui_other_value(n, gui_property_id(u"EditLabels"));
    bool ok;
    return v && gui_int_of(v, &ok) != 0 && ok;
}

// An info tip: GetTipText's callback, run now, gives it; without one it is empty.
void info_tip(int n, int64_t item, int64_t sub, char16_t* buffer, int size) {
    if (!buffer || size <= 0) return;
    if (item < 0 || !gui_tip_text_now(n, item, sub, buffer, size)) buffer[0] = 0;
}

int shift_state() {
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) | (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

LRESULT tree_notify(int n, HWND tree, NMHDR* h) {
    int io = current_io();
    switch (int(h->code)) {
        case TVN_ITEMEXPANDINGW: {
            auto* t = reinterpret_cast<NMTREEVIEWW*>(h);
            if (gui_quiet_change == 2) return -1;
            int64_t item = tree_position_of(tree, t->itemNew.hItem);
            if (item < 0) return -1;
            int64_t args[1] = {item + io};
            return raise(n, t->action == TVE_COLLAPSE ? 304 : 302, args, 1, nullptr) ? 1 : -1;
        }
        case TVN_SELCHANGEDW: {
            // the user's choice is read into the record now; any other at the next safe point
            unsigned by = reinterpret_cast<NMTREEVIEWW*>(h)->action;
            if ((by == TVC_BYMOUSE || by == TVC_BYKEYBOARD) && !gui_quiet_change) view_sel_items_refresh(n, tree);
            else view_selection_changed(n);
            return -1;
        }
        case TVN_BEGINLABELEDITW: {
            if (!labels_editable(n)) return 1;
            if (gui_quiet_change) return -1;
            int64_t args[1] = {tree_position_of(tree, reinterpret_cast<NMTVDISPINFOW*>(h)->item.hItem) + io};
            return raise(n, 300, args, 1, nullptr) ? 1 : -1;
        }
        case TVN_ENDLABELEDITW: {
            if (gui_quiet_change) return -1;
            auto* d = reinterpret_cast<NMTVDISPINFOW*>(h);
            int64_t item = tree_position_of(tree, d->item.hItem);
            if (item < 0) return -1;
            return label_edited(n, tree, item, d->item.pszText) ? 1 : -1;
        }
        case NM_RCLICK: {
            // a right click selects the item it is on, as a left one does
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(tree, &p);
            TVHITTESTINFO hit{p, 0, 0};
            HTREEITEM found = HTREEITEM(SendMessageW(tree, TVM_HITTEST, 0, LPARAM(&hit)));
            if (found && (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)))
                SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(found));
            return -1;
        }
        case TVN_GETINFOTIPW: {
            auto* g = reinterpret_cast<NMTVGETINFOTIPW*>(h);
            info_tip(n, tree_position_of(tree, g->hItem), 0, g->pszText, g->cchTextMax);
            return -1;
        }
        case TVN_BEGINDRAGW: case TVN_BEGINRDRAGW: {
            auto* t = reinterpret_cast<NMTREEVIEWW*>(h);
            item_drag(n, tree, tree_position_of(tree, t->itemNew.hItem), int(h->code) == TVN_BEGINRDRAGW, t->ptDrag,
                      uintptr_t(t->itemNew.hItem));
            return 0;
        }
        default: return -2;
    }
}

// State image 2 is the ticked box.
bool checked_in(unsigned state) { return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2; }

// A check box the user ticked or cleared: Select with the item and its new
// check state. APL's own changes (SetItemState, Items) are not told back.
void list_check_changed(int n, HWND list, int item, bool checked) {
    if (gui_quiet_change || item < 0 || !IsWindowVisible(list)) return;
    int64_t args[2] = {item + current_io(), checked ? 1 : 0};
    raise(n, 30, args, 2, nullptr);
}

LRESULT list_notify(int n, HWND list, NMHDR* h) {
    int io = current_io();
    switch (int(h->code)) {
        case LVN_ITEMCHANGING: {
            auto* v = reinterpret_cast<NMLISTVIEW*>(h);
            if (v->uChanged & LVIF_STATE) list_check_state_before = checked_in(v->uOldState);
            return -1;
        }
        case LVN_ITEMCHANGED: {
            auto* v = reinterpret_cast<NMLISTVIEW*>(h);
            if ((v->uChanged & LVIF_STATE) && ((v->uOldState ^ v->uNewState) & LVIS_SELECTED)) view_selection_changed(n);
            if ((v->uChanged & LVIF_STATE) && checked_in(v->uNewState) != list_check_state_before)
                list_check_changed(n, list, v->iItem, checked_in(v->uNewState));
            return -1;
        }
        case LVN_GETDISPINFOW: list_view_display_info(n, reinterpret_cast<NMLVDISPINFOW*>(h)); return 0;
        case NM_CUSTOMDRAW: return list_view_custom_draw(n, list, reinterpret_cast<NMLVCUSTOMDRAW*>(h));
        case LVN_BEGINLABELEDITW: {
            if (!labels_editable(n)) return 1;
            if (gui_quiet_change) return -1;
            int64_t args[1] = {reinterpret_cast<NMLVDISPINFOW*>(h)->item.iItem + io};
            return raise(n, 300, args, 1, nullptr) ? 1 : -1;
        }
        case LVN_ENDLABELEDITW: {
            if (gui_quiet_change) return -1;
            auto* d = reinterpret_cast<NMLVDISPINFOW*>(h);
            if (d->item.iItem < 0) return -1;
            return label_edited(n, list, d->item.iItem, d->item.pszText) ? 1 : -1;
        }
        case LVN_GETINFOTIPW: {
            auto* g = reinterpret_cast<NMLVGETINFOTIPW*>(h);
            if (!g->pszText || g->cchTextMax <= 0) return -1;
            if (g->dwFlags & LVGIT_UNFOLDED) {
                info_tip(n, g->iItem, g->iSubItem, g->pszText, g->cchTextMax);
                return -1;
            }
            // a cut label shows whole, with a blank after it
            int k = 0;
            while (k + 1 < g->cchTextMax && g->pszText[k]) k++;
            if (k + 1 < g->cchTextMax) g->pszText[k] = u' ', g->pszText[k + 1] = 0;
            return -1;
        }
        case LVN_BEGINDRAG: case LVN_BEGINRDRAG: {
            auto* v = reinterpret_cast<NMLISTVIEW*>(h);
            item_drag(n, list, v->iItem, int(h->code) == LVN_BEGINRDRAG, v->ptAction);
            return 0;
        }
        default: return -2;
    }
}

// A width from the header in the ListView's own units, whole.
int64_t width_in_units(int n, int pixels) {
    coord_frame f;
    gui_coord_frame(gui_coord_reference(n), &f);
    double x = pixels, y = 0;
    pixel_size_to_coords_in(pixels, 0, f, gui_effective_coord(n), &x, &y);
    return int64_t(x < 0 ? x - 0.5 : x + 0.5);
}

LRESULT header_notify(HWND header, NMHDR* h) {
    int code = int(h->code);
    bool sizing = code == HDN_ITEMCHANGINGW || code == HDN_DIVIDERDBLCLICKW || code == HDN_ENDTRACKW;
    if (code != HDN_ITEMCLICKW && code != HDN_ITEMDBLCLICKW && !sizing) return -2;
    int n = object_of(GetParent(header), VC_LISTVIEW);
    if (!n) return -2;
    auto* hn = reinterpret_cast<NMHEADERW*>(h);
    int io = current_io();
    switch (code) {
        case HDN_ITEMCHANGINGW:
            // a width changes only as SetColSize lets it: once for each time it was let
            if (!hn->pitem || !(hn->pitem->mask & HDI_WIDTH)) return -1;
            if (!header_change_allowed) return 1;
            header_change_allowed = false;
            return -1;
        case HDN_DIVIDERDBLCLICKW: {
            int64_t args[2] = {hn->iItem + io, -3};
            if (raise(n, 176, args, 2, nullptr)) return -1;
            header_change_allowed = true;
            SendMessageW(GetParent(header), LVM_SETCOLUMNWIDTH, WPARAM(hn->iItem), LVSCW_AUTOSIZE_USEHEADER);
            return -1;
        }
        case HDN_ENDTRACKW: {
            HWND list = GetParent(header);
            int before = int(SendMessageW(list, LVM_GETCOLUMNWIDTH, WPARAM(hn->iItem), 0));
            if (!hn->pitem || !(hn->pitem->mask & HDI_WIDTH) || hn->pitem->cxy == before) return -1;
            int64_t args[2] = {hn->iItem + io, width_in_units(n, hn->pitem->cxy)};
            if (!raise(n, 176, args, 2, nullptr)) header_change_allowed = true;
            return -1;
        }
        default: break;
    }
    int64_t args[3] = {hn->iItem + current_io(), hn->iButton == 1 ? 2 : hn->iButton == 2 ? 4 : 1, shift_state()};
    return raise(n, int(h->code) == HDN_ITEMCLICKW ? 320 : 321, args, 3, nullptr) ? 1 : -1;
}

// A user's change of protected text in a RichEdit is refused and raises
// Protected with the range as SelText gives it; format changes pass.
LRESULT rich_notify(int n, NMHDR* h) {
    if (h->code != EN_PROTECTED) return -2;
    auto* p = reinterpret_cast<ENPROTECTED*>(h);
    if (p->msg == EM_SETCHARFORMAT || p->msg == EM_SETPARAFORMAT) return 0;
    int64_t args[2] = {p->chrg.cpMin + 1, p->chrg.cpMax + 1};
    raise(n, 470, args, 2, nullptr);
    return 1;
}

LRESULT view_notify(int object, HWND w, WPARAM wp, LPARAM lp) {
    auto* h = reinterpret_cast<NMHDR*>(lp);
    LRESULT r = -2;
    if (h && h->hwndFrom) {
        if (int t = object_of(h->hwndFrom, VC_TREEVIEW)) r = tree_notify(t, h->hwndFrom, h);
        else if (int l = object_of(h->hwndFrom, VC_LISTVIEW)) r = list_notify(l, h->hwndFrom, h);
        else if (int e = object_of(h->hwndFrom, VC_RICHEDIT)) r = rich_notify(e, h);
        else r = header_notify(h->hwndFrom, h);
    }
    if (r != -2) return r;
    return next_handler ? next_handler(object, w, wp, lp) : -1;
}

}  // namespace

void header_change_allow() { header_change_allowed = true; }

// An edited label: EndEditLabel with the item and its text (the present
// text when the edit was cancelled); not taken, a new text goes in at once.
bool label_edited(int n, HWND w, int64_t item, const char16_t* text) {
    bool tree = gui_head(n)[H_CLASS] == VC_TREEVIEW;
    edited = text ? text : u"";
    if (!text) edited = view_item_text_now(w, tree, item);
    int64_t args[1] = {item + current_io()};
    if (raise(n, 301, args, 1, edited.c_str())) return true;
    if (text) label_set_text(n, w, tree, item, edited.c_str());
    return false;
}

void view_notify_install() {
    // chained once: installing again must not make the chain a loop
    static bool chained = false;
    if (chained) return;
    chained = true;
    next_handler = gui_notify_handler;
    gui_notify_handler = view_notify;
}
