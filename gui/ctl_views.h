// The TreeView, ListView, RichEdit, PropertySheet and PropertyPage objects:
// window classes, styles, contents, and the helpers their files share.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pocket.h"
#include "../platform/windows/winapi.h"

enum : int { VC_RICHEDIT = 47, VC_TREEVIEW = 50, VC_LISTVIEW = 51, VC_PROPERTYSHEET = 55, VC_PROPERTYPAGE = 56 };

const char16_t* view_window_class(int cls);
uint32_t view_object_style(int n, int cls);
// The window is made: it gets the contents the record holds.
void view_object_made(int n, HWND w);
// A property kept as given (by id) was set: the window follows.
void view_object_synced(int n, int id);
// A PropertyPage that is not its sheet's current page: its window stays
// hidden when the windows waiting to be shown are shown.
bool view_page_hidden(int n);

// ---- shared by the files of these objects ----
// Properties by id, looked up once.
struct view_ids {
    int items, depth, image_index, sel_image_index, item_group_metrics, rtf_text, char_format, para_format, item_groups;
};
const view_ids& view_prop_ids();
// Item k of a message (0 the object, 1 the event), not counted; 0 when absent.
word view_message_item(word message, uint64_t k);
// RTFPrint: the range of message item 3 printed on the Printer of item 2, else
// on the default printer (ctl_rtf_print.cpp); 1.
int rich_edit_print(int n, HWND w, word message);
int64_t view_message_int(word message, uint64_t k, int64_t otherwise);
// Whether v is a number or a simple numeric vector, each whole and at least lo.
bool view_whole_numbers(word v, int64_t lo);
// The texts of an Items value into out: a text is one item, a nested vector
// one per item (a number by its digits). Nothing is allocated in the heap.
void view_item_texts(word v, std::vector<std::u16string>* out);
// A number or numeric vector into out (empty for none).
void view_ints(word v, std::vector<int32_t>* out);
// Values made from those (counted).
pocket* view_texts_value(const std::vector<std::u16string>& texts);
pocket* view_ints_value(const std::vector<int32_t>& v);

// TreeView (ctl_tree.cpp).
void tree_items_write(int n, HWND w);
pocket* tree_method(int n, int event, word message, int* handled);
void tree_check_depth(word v);   // DOMAIN ERROR for a depth below 0
// ListView (ctl_listview.cpp).
// Items (the record's unless given) into the list; false when the list refused one.
bool list_view_items_write(int n, HWND w, word items = 0);
// A new Items tried in the list before the record takes it: refused, the
// list gets the record's items back and LIMIT ERROR is signalled.
void list_view_items_try(int n, word items);
pocket* list_view_method(int n, int event, word message, int* handled);
void group_metrics_check(word v);
void group_metrics_apply(int n, HWND w);
pocket* group_metrics_value(int n);
void item_groups_check(word v);
void item_groups_apply(int n, HWND w);
pocket* item_groups_value(int n);
// Both: the folded item state (ctl_tree.cpp).
pocket* item_state_method(int n, int event, word message);
// EndEditLabel: the item's new text into Items and the control.
pocket* label_method(int n, word message);
void label_set_text(int n, HWND w, bool tree, int64_t item, const char16_t* text);
// An edited label's event (ctl_view_notify.cpp); whether it was taken.
bool label_edited(int n, HWND w, int64_t item, const char16_t* text);
int64_t tree_position_of(HWND w, uintptr_t item);   // -1 for none
std::u16string view_item_text_now(HWND w, bool tree, int64_t item);
void view_notify_install();
// The next width change of a ListView's column goes ahead (SetColSize's default).
void header_change_allow();
// Methods used as members (ctl_view_members.cpp): the function a method's
// name stands for (counted), nullptr for no method of the class.
pocket* view_member(pocket* ns, int n, pocket* node);
void view_members_install();
// ListView report columns, view and supplied texts (ctl_listview_report.cpp).
struct NMLVDISPINFOW;
int list_view_columns_write(int n, HWND w, const int* widths, int width_count);   // the column count
void list_view_columns_refresh(int n, HWND w);
void list_view_display_info(int n, NMLVDISPINFOW* d);
bool list_view_report_synced(int n, HWND w, int id);
void list_view_report_check(int id, word v);   // ReportInfo and ColTitles
void list_view_align_check(word v);             // ColTitleAlign
void list_view_column_align(int n, HWND w);
// RichEdit (ctl_richedit.cpp).
void rich_edit_made(int n, HWND w);
void rich_edit_synced(int n, HWND w, int id);
pocket* rich_edit_get(int n, int id);
pocket* rich_edit_method(int n, int event, word message, int* handled);
void rich_edit_check(int id, word v);

// An item's drag begun by its control (ctl_item_drag.cpp): 1 when it runs,
// 0 when DragItems is off or a drag runs already; pressed in client pixels.
int item_drag(int n, HWND w, int64_t item, bool right, POINT pressed, uintptr_t tree_item = 0);
bool item_drag_running();

// A mouse press, release or double click over an item of a TreeView or
// ListView raises ItemDown, ItemUp or ItemDblClick (ctl_item_mouse.cpp); the item, -1 for none.
int64_t view_item_mouse(int object, int cls, HWND w, unsigned msg, WPARAM wp, LPARAM lp);

// A ListView's header images (ctl_listview_header.cpp): HeaderImageIndex
// as images or sort arrows on the columns, and the HeaderImageList's handle
// given to the header; synced answers whether the id was one of them.
void listview_header_images(int n, HWND w);
void listview_header_list(int n, HWND w);
bool listview_header_synced(int n, HWND w, int id);

// Calls fn for each item of a TreeView window in depth-first order, with its level.
void tree_items_in_order(HWND w, void (*fn)(uintptr_t item, int level, void* data), void* data);
