// A drag list's move and copy of one item (the default action of
// DragListMove and DragListCopy): in the list box and in Items alike; and
// the mouse drag of a List with DragItems that raises them.
#include <string>

#include "ctl_lists.h"
#include "gui_model.h"
#include "sysvars.h"
#include "wndproc.h"
#include "wndproc_internal.h"
#include "../platform/windows/window_extras.h"
#include "text.h"
#include "../platform/comctl/lists_bars.h"

namespace {

constexpr int ID_ITEMS = 13, ID_DRAGITEMS = 81, ID_REDRAW = 387;
constexpr int WE_DRAGLISTMOVE = 15, WE_DRAGLISTCOPY = 16;

int dragged_from = -1;   // the item the drag under way began on
HWND dragged_list = 0;

bool redraw_on(int n) {
    word v = gui_other_value(n, ID_REDRAW);
    bool ok;
    int64_t x = v ? gui_int_of(v, &ok) : 1;
    return !v || !ok || x != 0;
}

// Items as a vector of character vectors: the only form a drag list rearranges.
bool nested_texts(word v) {
    if (!v || !is_pocket_word(v) || pocket_rank(as_pocket(v)) != 1) return false;
    return pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY;
}

int64_t message_int(word message, uint64_t at, int64_t otherwise) {
    if (!is_pocket_word(message) || pocket_kind_of(as_pocket(message)) != KIND_NESTED_ARRAY) return otherwise;
    if (gui_count(message) <= at) return otherwise;
    bool ok;
    int64_t x = gui_int_of(gui_items(message)[at], &ok);
    return ok ? x : otherwise;
}

bool drag_items_on(int n) {
    word v = gui_other_value(n, ID_DRAGITEMS);
    bool ok;
    return v && gui_int_of(v, &ok) != 0 && ok;
}

int shift_state() {
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) | (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

}  // namespace

void drag_list_make(int n, HWND w) {
    if (drag_items_on(n)) MakeDragList(w);
}

bool drag_list_dragging(HWND w) { return w && w == dragged_list; }

bool drag_list_notice_message(unsigned msg) {
    static const unsigned message = RegisterWindowMessageW(DRAGLISTMSGSTRING);
    return msg == message;
}

LRESULT drag_list_notice(WPARAM, LPARAM lp) {
    auto* info = reinterpret_cast<const DRAGLISTINFO*>(lp);
    if (!info) return 0;
    HWND list = info->hWnd;
    int n = gui_object_of_handle(uintptr_t(list));
    if (!n || !drag_items_on(n)) return 0;   // DragItems made 0 since: no drag
    bool copy = GetKeyState(VK_CONTROL) < 0;
    switch (info->uNotification) {
        case DL_BEGINDRAG:
            dragged_from = LBItemFromPt(list, info->ptCursor, 0);
            dragged_list = dragged_from >= 0 ? list : 0;
            return dragged_from >= 0;
        case DL_DRAGGING:
            DrawInsert(GetParent(list), list, LBItemFromPt(list, info->ptCursor, 1));
            return copy ? DL_COPYCURSOR : DL_MOVECURSOR;
        case DL_DROPPED: {
            DrawInsert(GetParent(list), list, -1);
            int from = dragged_from, to = LBItemFromPt(list, info->ptCursor, 0);
            dragged_from = -1, dragged_list = 0;
            // dropped outside the list: nothing moves
            if (from < 0 || to < 0) return 0;
            int io = current_io();
            int event = copy ? WE_DRAGLISTCOPY : WE_DRAGLISTMOVE;
            int action = wndproc_raise(n, event, {from + io, to + io, shift_state()});
            if (!wndproc_taken(action)) drag_list_move(n, list, from, to, copy);
            return 0;
        }
        case DL_CANCELDRAG:
            DrawInsert(GetParent(list), list, -1);
            dragged_from = -1, dragged_list = 0;
            return 0;
        default: return 0;
    }
}

bool drag_list_move(int n, HWND w, int64_t from, int64_t to, bool copy) {
    static std::u16string text;
    word v = gui_other_value(n, ID_ITEMS);
    if (!nested_texts(v)) return true;
    int64_t count = int64_t(pocket_element_count(as_pocket(v)));
    // positions are checked at both ends: nothing moves from outside the list
    if (from < 0 || from >= count || to < 0) return false;
    if (to >= count) to = count - 1;
    LRESULT len = SendMessageW(w, LB_GETTEXTLEN, WPARAM(from), 0);
    if (len < 0) return false;
    text.assign(size_t(len) + 1, 0);
    SendMessageW(w, LB_GETTEXT, WPARAM(from), LPARAM(text.data()));
    gui_quiet_change++;
    if (!copy) {
        SendMessageW(w, WM_SETREDRAW, 0, 0);
        SendMessageW(w, LB_DELETESTRING, WPARAM(from), 0);
        if (redraw_on(n)) SendMessageW(w, WM_SETREDRAW, 1, 0);
    }
    // the item ends up right after the one that was at position to
    int64_t at = copy || to < from ? to + 1 : to;
    SendMessageW(w, LB_INSERTSTRING, WPARAM(at), LPARAM(text.c_str()));
    gui_quiet_change--;
    // Items the same way: the moved item follows the one that was at to
    temps_node list;
    temps_push(&list, pocket_alloc(ET_NESTED, 1, uint64_t(count + (copy ? 1 : 0))));
    uint64_t k = 0;
    for (int64_t i = 0; i < count; i++) {
        word old = gui_other_value(n, ID_ITEMS);
        if (i != from || copy) gui_items(list.pocket)[k++] = as_word(add_ref(as_pocket(gui_items(old)[i])));
        if (i == to) gui_items(list.pocket)[k++] = as_word(add_ref(as_pocket(gui_items(old)[from])));
    }
    temps_pop(&list);
    gui_other_store(n, ID_ITEMS, as_pocket(list.pocket));
    return true;
}

bool drag_list_default(int n, int event, word message, HWND w) {
    // message items 2 and 3 in ⎕IO; a missing one is -1, which moves nothing
    int io = current_io();
    int64_t from = message_int(message, 2, -1 + io) - io, to = message_int(message, 3, -1 + io) - io;
    return drag_list_move(n, w, from, to, event == 16);
}
