// A drag list's move and copy of one item (the default action of
// DragListMove and DragListCopy): in the list box and in Items alike.
#include <string>

#include "ctl_lists.h"
#include "gui_model.h"
#include "sysvars.h"
#include "wndproc.h"
#include "text.h"
#include "../platform/comctl/lists_bars.h"

namespace {

constexpr int ID_ITEMS = 13, ID_REDRAW = 387;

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

}  // namespace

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
