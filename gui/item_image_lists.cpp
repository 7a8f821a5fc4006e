// Image lists of item controls: TreeView, ListView and ComboEx windows get the
// handles (image_list.h) of the ImageLists in ImageListObj, when made or set.
#include "item_image_lists.h"

#include "ctl_views.h"
#include "gui_model.h"
#include "image_list.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/comctl/view_controls.h"

namespace {

constexpr int GC_IMAGELIST = 54, GC_COMBOEX = 79;
enum : int { ID_IMAGELIST = 91, ID_IMAGELISTOBJ = 92, ID_IMAGEINDEX = 95, ID_SELIMAGEINDEX = 96 };

word image_lists_value(int n) {
    word v = gui_other_value(n, ID_IMAGELISTOBJ);
    return v ? v : gui_other_value(n, ID_IMAGELIST);
}

// The ImageList object at place 0-2 of the object's value: a single
// reference or name stands at place 0, a vector has one a place. 0 when
// there is none. (Finding one by name may move the heap: nothing is held.)
int list_at_place(int n, int place) {
    word v = image_lists_value(n);
    if (!v || !is_pocket_word(v)) return 0;
    word at = v;
    if (pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY) {
        if (uint64_t(place) >= pocket_element_count(as_pocket(v))) return 0;
        at = gui_items(v)[place];
    } else if (place) {
        return 0;
    }
    int k = gui_object_of_value(at);
    return k && gui_class_of(k) == GC_IMAGELIST ? k : 0;
}

int image_of(word v, uint64_t i, int otherwise) {
    if (!v || !is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY || gui_is_text(v)) return otherwise;
    return i < gui_count(v) ? int(gui_num_at(v, i)) : otherwise;
}

// Items numbered depth first from 0 take ImageIndex and SelImageIndex (a
// walk without recursion: a tree may be as deep as it has items).
void tree_images(int n, HWND w) {
    auto step = [w](unsigned how, uintptr_t item) { return uintptr_t(SendMessageW(w, TVM_GETNEXTITEM, how, LPARAM(item))); };
    uint64_t i = 0;
    for (uintptr_t item = step(TVGN_ROOT, 0); item;) {
        TVITEMW it{};
        it.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        it.hItem = HTREEITEM(item);
        it.iImage = image_of(gui_other_value(n, ID_IMAGEINDEX), i, 0);
        it.iSelectedImage = image_of(gui_other_value(n, ID_SELIMAGEINDEX), i, it.iImage);
        i++;
        SendMessageW(w, TVM_SETITEMW, 0, LPARAM(&it));
        if (uintptr_t child = step(TVGN_CHILD, item)) {
            item = child;
            continue;
        }
        while (item) {
            if (uintptr_t next = step(TVGN_NEXT, item)) {
                item = next;
                break;
            }
            item = step(TVGN_PARENT, item);
        }
    }
}

}  // namespace

void gui_apply_image_list(int n) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return;
    switch (gui_class_of(n)) {
        case VC_TREEVIEW: SendMessageW(w, TVM_SETIMAGELIST, TVSIL_NORMAL, LPARAM(imagelist_handle(list_at_place(n, 0)))); break;
        case GC_COMBOEX: SendMessageW(w, CBEM_SETIMAGELIST, 0, LPARAM(imagelist_handle(list_at_place(n, 0)))); break;
        case VC_LISTVIEW: {
            // the check boxes own the state list: they step aside while the lists go in
            uint32_t ex = uint32_t(SendMessageW(w, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
            if (ex & LVS_EX_CHECKBOXES) SendMessageW(w, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, 0);
            for (unsigned place : {LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE})
                SendMessageW(w, LVM_SETIMAGELIST, place, LPARAM(imagelist_handle(list_at_place(n, int(place)))));
            if (ex & LVS_EX_CHECKBOXES) SendMessageW(w, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
            SendMessageW(w, LVM_UPDATE, 0, 0);
            break;
        }
        default: break;
    }
}

uintptr_t gui_image_list_handle(int n, int place) { return imagelist_handle(list_at_place(n, place)); }

int gui_image_list_object(int n, int place) { return list_at_place(n, place); }

void gui_refresh_item_images(int n) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return;
    switch (gui_class_of(n)) {
        case VC_TREEVIEW: tree_images(n, w); break;
        case VC_LISTVIEW: InvalidateRect(w, nullptr, 0); break;
        default: break;
    }
}

void item_image_lists_synced(int n, int id) {
    if (id != -1 && id != ID_IMAGELIST && id != ID_IMAGELISTOBJ) return;
    int cls = gui_class_of(n);
    if (cls != VC_TREEVIEW && cls != VC_LISTVIEW && cls != GC_COMBOEX) return;
    gui_apply_image_list(n);
    if (id != -1) gui_refresh_item_images(n);
}
