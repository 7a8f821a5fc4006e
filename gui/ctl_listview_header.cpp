// A ListView's column headers: the HeaderImageList the header draws from,
// and per column the HeaderImageIndex image or sort arrow.
#include "ctl_views.h"
#include "image_index.h"
#include "gui_model.h"
#include "image_list.h"
#include "sysvars.h"
#include "../platform/comctl/view_controls.h"

namespace {

constexpr int ID_HEADERIMAGELIST = 100, ID_HEADERIMAGEINDEX = 101;
constexpr int GC_IMAGELIST = 54;
constexpr int HEADER_MARKS = 0x0E00;   // the sort arrows and the image flag
constexpr int64_t NO_MARK = -10;       // a column HeaderImageIndex does not reach

// The first ImageList the value names: a name or reference, or a vector of them.
uintptr_t header_list_handle(int n) {
    word v = gui_other_value(n, ID_HEADERIMAGELIST);
    if (!v || !is_pocket_word(v) || !pocket_element_count(as_pocket(v))) return 0;
    word first = pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY ? gui_items(v)[0] : v;
    int k = gui_object_of_value(first);
    return k && gui_class_of(k) == GC_IMAGELIST ? imagelist_handle(k) : 0;
}

int column_count(HWND w) {
    HWND h = HWND(SendMessageW(w, LVM_GETHEADER, 0, 0));
    return h ? int(SendMessageW(h, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

}  // namespace

void listview_header_images(int n, HWND w) {
    word v = gui_other_value(n, ID_HEADERIMAGEINDEX);
    bool numbers = v && is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY && !gui_is_text(v);
    uint64_t given = numbers ? gui_count(v) : 0;
    int io = gui_index_origin();
    int columns = column_count(w);
    for (int i = 0; i < columns || uint64_t(i) < given; i++) {
        LVCOLUMNW c{};
        c.mask = LVCF_FMT;
        if (!SendMessageW(w, LVM_GETCOLUMNW, WPARAM(i), LPARAM(&c))) continue;
        c.fmt &= ~HEADER_MARKS;
        // the values are given in ⎕IO: ¯1 and ¯2 are arrows whatever ⎕IO
        int64_t shown = NO_MARK + io;
        // a number past 32 bits reaches no image
        if (uint64_t(i) < given && !gui_whole_at(v, uint64_t(i), INT32_MIN, INT32_MAX, &shown)) shown = NO_MARK + io;
        int64_t image = shown - io;
        if (shown == -2) c.fmt |= HDF_SORTDOWN;
        else if (shown == -1) c.fmt |= HDF_SORTUP;
        else if (image >= 0) c.fmt |= LVCFMT_IMAGE, c.mask |= LVCF_IMAGE, c.iImage = int(image);
        SendMessageW(w, LVM_SETCOLUMNW, WPARAM(i), LPARAM(&c));
    }
}

void listview_header_list(int n, HWND w) {
    if (HWND h = HWND(SendMessageW(w, LVM_GETHEADER, 0, 0)))
        SendMessageW(h, HDM_SETIMAGELIST, 0, LPARAM(header_list_handle(n)));
}

bool listview_header_synced(int n, HWND w, int id) {
    if (id == ID_HEADERIMAGELIST) listview_header_list(n, w);
    else if (id == ID_HEADERIMAGEINDEX) listview_header_images(n, w);
    else return false;
    return true;
}
