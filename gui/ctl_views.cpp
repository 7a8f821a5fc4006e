// The class rows of the TreeView, ListView, RichEdit, PropertySheet and
// PropertyPage objects, and the value helpers their files share.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ctl_views.h"
#include "ctl_selection_sync.h"
#include "ctl_sheet_pages.h"
#include "coords.h"
#include "error.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "gui_texts.h"
#include "../platform/comctl/view_controls.h"

namespace {

// A property that is not given, or whose value does not read as an integer, gives the caller's
// default. Any other number than 0 counts as true, so 2 is true as well.
bool flag_given(int n, const char16_t* name, bool otherwise) {
    word v = gui_other_value(n, gui_property_id(name));
    if (!v) return otherwise;
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    return ok ? x != 0 : otherwise;
}

// Falls back as flag_given does but keeps the number itself, for properties with more than two
// settings such as HasLines.
int64_t int_given(int n, const char16_t* name, int64_t otherwise) {
    word v = gui_other_value(n, gui_property_id(name));
    if (!v) return otherwise;
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    return ok ? x : otherwise;
}

bool style_is(int n, const char* ascii) {
    return gui_given(n, PX_STYLE) && gui_text_equals(gui_value(n, REC_PROPS + PX_STYLE), ascii);
}

// Set by stage when Items is among the new values and read by commit. It stays set through commit
// until stage is called with a negative id.
bool items_staged = false;
constexpr int ID_PAGE_ACTIVE = 105, ID_PAGE_ACTIVE_OBJECT = 106;
word page_staged = 0;   // PageActive as given, held by the pending set

// The page a sheet shows now, 0 when none.
int current_page(int sheet) {
    HWND w = HWND(gui_window_handle(sheet));
    // The control is asked rather than the record, since the user can turn pages without a
    // property being set.
    HWND page = w ? HWND(SendMessageW(w, PSM_GETCURRENTPAGEHWND, 0, 0)) : 0;
    int k = page ? gui_object_of_handle(uintptr_t(page)) : 0;
    // The window found must belong to a page object whose parent is this very sheet; anything else
    // counts as no page.
    return k && gui_class_of(k) == VC_PROPERTYPAGE && gui_parent_of(k) == sheet ? k : 0;
}

// Takes the new property values one at a time, before they are in force. It is not told the
// object, so it checks what the value alone can show and leaves the rest for commit. A negative id
// forgets what an earlier set left behind.
void stage(int id, word value) {
    if (id < 0) {
        items_staged = false;
        page_staged = 0;
        return;
    }
    // Whether the page belongs to the sheet cannot be judged without the sheet's number, so the
    // value waits for commit.
    if (id == ID_PAGE_ACTIVE || id == ID_PAGE_ACTIVE_OBJECT) {
        page_staged = value;
        return;
    }
    const view_ids& ids = view_prop_ids();
    if (id == ids.items) items_staged = true;
    // The class is not known here either, so an id that no branch claims goes to rich_edit_check
    // whatever object it is meant for.
    if (id == ids.depth) tree_check_depth(value);
    else if (id == ids.item_group_metrics) group_metrics_check(value);
    else if (id == ids.item_groups) item_groups_check(value);
    else if (id == 93 || id == 94) list_view_report_check(id, value);   // ReportInfo, ColTitles
    else if (id == 255) list_view_align_check(value);                   // ColTitleAlign
    else rich_edit_check(id, value);
}

// Answers for properties whose value is made on request instead of being read from the record. A
// null result means the property is not one of those.
pocket* get(int n, int id) {
    if (gui_class_of(n) == VC_PROPERTYSHEET && (id == ID_PAGE_ACTIVE || id == ID_PAGE_ACTIVE_OBJECT)) {
        int page = current_page(n);
        // With no current page the name is an empty text, but the object form below has no such
        // empty value and signals an error instead.
        if (id == ID_PAGE_ACTIVE) return page ? gui_object_name_value(page) : gui_text_value(u"");
        pocket* ns = page ? gui_space_of_object(page) : nullptr;
        if (!ns) signal_error(ERR_NONCE, 0, 0, "qwind1", __LINE__);
        // The space goes on belonging to its page, so the result needs a reference of its own.
        return add_ref(ns);
    }
    if (gui_class_of(n) == VC_RICHEDIT) return rich_edit_get(n, id);
    if (gui_class_of(n) == VC_LISTVIEW && id == view_prop_ids().item_group_metrics) return group_metrics_value(n);
    if (gui_class_of(n) == VC_LISTVIEW && id == view_prop_ids().item_groups) return item_groups_value(n);
    return nullptr;
}

// The methods of sheets and pages: the page's own window is its sheet page.
pocket* sheet_method(int n, int event, word message, int* handled) {
    HWND w = HWND(gui_window_handle(n));
    int32_t* h = gui_head(n);
    bool page = gui_class_of(n) == VC_PROPERTYPAGE;
    // For a page, w is the page's window and the sheet is its parent's; for a sheet both are the
    // same window. The messages below go to the sheet in either case.
    HWND sheet = page && h ? HWND(gui_window_handle(h[H_PARENT])) : w;
    if (!w || !sheet) return nullptr;
    // events the sheet raised, PageApply, PageChanged and SetWizard
    if (pocket* r = sheet_page_default(n, event, message, handled); r || *handled) return r;
    // A null result with handled set means the method was carried out and has no value. With
    // handled left alone the event was not taken here, as when a page's method is called on a
    // sheet.
    switch (event) {
        case 360:
            if (!page) return nullptr;
            *handled = 1;
            // The page is picked by its window in the last argument, so the index argument stays
            // 0.
            SendMessageW(sheet, PSM_SETCURSEL, 0, LPARAM(w));
            return nullptr;
        case 353: case 354: case 355:
            if (!page) return nullptr;
            *handled = 1;
            // Moves by pressing the sheet's own button, so the sheet goes through the same steps
            // as for a user's click: 353 is back, 354 next and 355 finish.
            SendMessageW(sheet, PSM_PRESSBUTTON, event == 353 ? PSBTN_BACK : event == 354 ? PSBTN_NEXT : PSBTN_FINISH, 0);
            return nullptr;
        case 367:
            if (page) return nullptr;
            *handled = 1;
            SendMessageW(sheet, PSM_CANCELTOCLOSE, 0, 0);
            return nullptr;
        default: return nullptr;
    }
}

pocket* method(int n, int event, word message, int* handled) {
    switch (gui_class_of(n)) {
        case VC_PROPERTYSHEET: case VC_PROPERTYPAGE: return sheet_method(n, event, message, handled);
        case VC_TREEVIEW: return tree_method(n, event, message, handled);
        case VC_LISTVIEW: return list_view_method(n, event, message, handled);
        case VC_RICHEDIT: return rich_edit_method(n, event, message, handled);
        default: return nullptr;
    }
}

// Makes the checks that need the object, once stage has seen the values.
void commit(int n) {
    // the page named must be one of this sheet's own
    if (page_staged) {
        word v = page_staged;
        // Cleared before the check, because signal_error leaves the function and a refused page
        // would otherwise be checked again at the next commit.
        page_staged = 0;
        int k = gui_object_of_value(v);
        if (n <= 0 || !k || gui_class_of(k) != VC_PROPERTYPAGE || gui_parent_of(k) != n)
            signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    }
    // The Items value is taken from the pending set, as the record does not hold the new one yet.
    if (n > 0 && items_staged && gui_class_of(n) == VC_LISTVIEW)
        list_view_items_try(n, gui_class_pending_other(view_prop_ids().items));
}

// One row serves all five classes, so get, method and commit each look up the object's class for
// themselves.
const gui_class_hook row = {stage, commit, nullptr, get, method, nullptr, nullptr,
                            view_member, nullptr, nullptr, nullptr, nullptr};

}  // namespace

// True when both windows exist and the sheet shows something other than this page. A page without
// a window, or one whose sheet has none, is not reported as hidden.
bool view_page_hidden(int n) {
    int32_t* h = gui_head(n);
    if (!h || h[H_CLASS] != VC_PROPERTYPAGE) return false;
    HWND w = HWND(gui_window_handle(n)), sheet = HWND(gui_window_handle(h[H_PARENT]));
    return w && sheet && HWND(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) != w;
}

// A second call sets the same rows again and does no harm to the notification chain, since
// view_notify_install chains itself once.
void view_objects_install() {
    for (int cls : {int(VC_RICHEDIT), int(VC_TREEVIEW), int(VC_LISTVIEW), int(VC_PROPERTYSHEET), int(VC_PROPERTYPAGE)})
        gui_class_hook_set(cls, &row);
    view_notify_install();
    view_members_install();
}

// The names are looked up at the first call and the numbers kept, so later calls cost no search by
// name.
const view_ids& view_prop_ids() {
    static view_ids ids{};
    static bool made = false;
    if (!made) {
        // The numbers go into the fields by position, so this order must follow the declaration of
        // view_ids. A swapped pair would still compile.
        ids = view_ids{gui_property_id(u"Items"),           gui_property_id(u"Depth"),
                       gui_property_id(u"ImageIndex"),      gui_property_id(u"SelImageIndex"),
                       gui_property_id(u"ItemGroupMetrics"), gui_property_id(u"RTFText"),
                       gui_property_id(u"CharFormat"),      gui_property_id(u"ParaFormat"),
                       gui_property_id(u"ItemGroups")};
        made = true;
    }
    return ids;
}

const char16_t* view_window_class(int cls) {
    switch (cls) {
        case VC_RICHEDIT: return RICHEDIT_CLASSW;
        case VC_TREEVIEW: return WC_TREEVIEWW;
        case VC_LISTVIEW: return WC_LISTVIEWW;
        case VC_PROPERTYSHEET: return WC_PROPSHEETW;
        case VC_PROPERTYPAGE: return u"TavrelPropPage";
        default: return nullptr;
    }
}

// Works from the object's properties alone and never reads the window. That lets restyle call it
// again later and take just the bits it wants.
uint32_t view_object_style(int n, int cls) {
    uint32_t s = WS_CLIPSIBLINGS;
    switch (cls) {
        case VC_TREEVIEW: {
            s |= WS_TABSTOP | TVS_EDITLABELS | TVS_INFOTIP | TVS_SHOWSELALWAYS;
            // HasLines has three settings: 0 draws no lines, 1 draws them between items, and 2,
            // the default, draws them at the root as well.
            int64_t lines = int_given(n, u"HasLines", 2);
            if (flag_given(n, u"HasButtons", true)) s |= TVS_HASBUTTONS;
            if (lines >= 1) s |= TVS_HASLINES;
            if (lines == 2) s |= TVS_LINESATROOT;
            if (flag_given(n, u"CheckBoxes", false)) s |= TVS_CHECKBOXES;
            break;
        }
        case VC_LISTVIEW: {
            s |= WS_TABSTOP | LVS_EDITLABELS | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS;
            // Without a View, or with a name not listed here, no bit is added and the list shows
            // icons, as LVS_ICON is zero.
            word view = gui_other_value(n, gui_property_id(u"View"));
            if (view && gui_text_equals(view, "Report")) s |= LVS_REPORT;
            else if (view && gui_text_equals(view, "SmallIcon")) s |= LVS_SMALLICON;
            else if (view && gui_text_equals(view, "List")) s |= LVS_LIST;
            if (flag_given(n, u"AutoArrange", false)) s |= LVS_AUTOARRANGE;
            // Header and Wrap are on by default while their style bits mean the opposite, so a bit
            // is set when the property is 0.
            if (!flag_given(n, u"Header", true)) s |= LVS_NOCOLUMNHEADER;
            if (!flag_given(n, u"Wrap", true)) s |= LVS_NOLABELWRAP;
            if (style_is(n, "Single")) s |= LVS_SINGLESEL;
            break;
        }
        case VC_RICHEDIT:
            s |= WS_TABSTOP | ES_NOHIDESEL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
            if (gui_given(n, PX_READONLY)) {
                bool ok;
                if (gui_int_of(gui_value(n, REC_PROPS + PX_READONLY), &ok)) s |= ES_READONLY;
            }
            break;
        case VC_PROPERTYSHEET:
            // the layer's sheet has one wizard look for both generations
            if (style_is(n, "Wizard") || style_is(n, "Wizard97")) s |= PSH_WIZARD;
            s |= WS_CLIPCHILDREN;
            break;
        case VC_PROPERTYPAGE: s |= WS_CLIPCHILDREN; break;
        default: break;
    }
    return s;
}

// Brings a new window into line with what the record already holds. Items go in before the
// selection, because SelItems is matched to them by position.
void view_object_made(int n, HWND w) {
    switch (gui_class_of(n)) {
        case VC_TREEVIEW:
            tree_items_write(n, w);
            view_sel_items_write(n, w);
            // Selection changes made by view_sel_items_write are not noted while it runs, so the
            // record is read back here. A Single list given 1 1 0, for example, holds fewer
            // selected items than were asked for.
            view_sel_items_refresh(n, w);
            break;
        case VC_LISTVIEW:
            // The first pair of bits is the mask, so other extended styles keep their state.
            SendMessageW(w, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_INFOTIP | LVS_EX_SUBITEMIMAGES,
                         LVS_EX_INFOTIP | LVS_EX_SUBITEMIMAGES);
            list_view_items_write(n, w);
            list_view_columns_refresh(n, w);
            item_groups_apply(n, w);
            group_metrics_apply(n, w);
            view_sel_items_write(n, w);
            view_sel_items_refresh(n, w);
            break;
        case VC_RICHEDIT: rich_edit_made(n, w); break;
        case VC_PROPERTYPAGE: {
            // a page joins its sheet
            int32_t* h = gui_head(n);
            HWND sheet = h ? HWND(gui_window_handle(h[H_PARENT])) : 0;
            // The page's own window serves as the page handle. A parent that is not a
            // PropertySheet gets no such message.
            if (sheet && gui_class_of(h[H_PARENT]) == VC_PROPERTYSHEET) SendMessageW(sheet, PSM_ADDPAGE, 0, LPARAM(w));
            page_window_attach(n, w);
            break;
        }
        case VC_PROPERTYSHEET: sheet_window_attach(n, w); break;
        default: break;
    }
}

// The style bits that properties set after the window is made: a tree's
// lines and buttons, a list's arranging, header and wrapping.
constexpr uint32_t TREE_RESTYLED = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
constexpr uint32_t LIST_RESTYLED = LVS_AUTOARRANGE | LVS_NOCOLUMNHEADER | LVS_NOLABELWRAP;
// SelItems is stored under the same number in ctl_view_selection.cpp, so the two constants must
// stay equal.
enum : int { ID_AUTOARRANGE = 83, ID_HEADER = 84, ID_WRAP = 85, ID_HASLINES = 88, ID_HASBUTTONS = 89, ID_SELITEMS = 137 };

// Bits outside the mask stay as the window has them and bits inside are worked out anew. When
// HasLines goes from 2 to 1, TVS_LINESATROOT is cleared, TVS_HASLINES stays, and TVS_CHECKBOXES is
// not touched.
void restyle(int n, int cls, HWND w, uint32_t mask) {
    auto style = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
    SetWindowLongPtrW(w, GWL_STYLE, intptr_t((style & ~mask) | (view_object_style(n, cls) & mask)));
    InvalidateRect(w, nullptr, 1);
}

// Carries a changed property from the record into the window. Without a window there is nothing to
// do, since view_object_made writes from the record when one is made.
void view_object_synced(int n, int id) {
    int cls = gui_class_of(n);
    HWND w = HWND(gui_window_handle(n));
    if (!w || cls < 0) return;
    if (cls == VC_PROPERTYSHEET && (id == ID_PAGE_ACTIVE || id == ID_PAGE_ACTIVE_OBJECT)) {
        // the page becomes current; what is kept is what the sheet shows
        int k = gui_object_of_value(gui_other_value(n, id));
        HWND page = k ? HWND(gui_window_handle(k)) : 0;
        if (page) SendMessageW(w, PSM_SETCURSEL, 0, LPARAM(page));
        // The stored value is dropped so that it cannot go stale when the user turns the page; get
        // asks the sheet instead.
        gui_other_drop(n, id);
        return;
    }
    if (cls == VC_TREEVIEW && (id == ID_HASLINES || id == ID_HASBUTTONS)) restyle(n, cls, w, TREE_RESTYLED);
    if (cls == VC_LISTVIEW && (id == ID_AUTOARRANGE || id == ID_HEADER || id == ID_WRAP)) restyle(n, cls, w, LIST_RESTYLED);
    const view_ids& ids = view_prop_ids();
    if ((cls == VC_TREEVIEW || cls == VC_LISTVIEW) && id == ID_SELITEMS) {
        view_sel_items_write(n, w);
        view_sel_items_refresh(n, w);   // as the control holds it
    } else if (cls == VC_TREEVIEW && (id == ids.items || id == ids.depth || id == ids.image_index || id == ids.sel_image_index)) {
        tree_items_write(n, w);
        // SelItems has one element for each item, so its old value may no longer fit the new items
        // and is read again.
        view_sel_items_refresh(n, w);
    } else if (cls == VC_LISTVIEW && id == ids.items) {
        // Writing the items is followed by applying the groups again, in the same order as when
        // the window is made.
        list_view_items_write(n, w), item_groups_apply(n, w);
        view_sel_items_refresh(n, w);
    }
    else if (cls == VC_LISTVIEW && id == ids.item_groups) item_groups_apply(n, w);
    else if (cls == VC_LISTVIEW && id == ids.item_group_metrics) group_metrics_apply(n, w);
    else if (cls == VC_LISTVIEW && list_view_report_synced(n, w, id)) {}
    else if (cls == VC_RICHEDIT) rich_edit_synced(n, w, id);
}

// Gives 0 when the message is not nested or is too short. In a message from method_call, item 0 is
// the object and item 1 the method's name, so the arguments start at 2. The result carries no
// reference of its own.
word view_message_item(word message, uint64_t k) {
    if (!is_pocket_word(message) || pocket_kind_of(as_pocket(message)) != KIND_NESTED_ARRAY) return 0;
    return k < pocket_element_count(as_pocket(message)) ? gui_items(message)[k] : 0;
}

// A missing item gives the default, but one that is there and is not an integer is an error. This
// is stricter than int_given, which falls back in both cases.
int64_t view_message_int(word message, uint64_t k, int64_t otherwise) {
    word v = view_message_item(message, k);
    if (!v) return otherwise;
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    if (!ok) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    return x;
}

// Accepts a numeric scalar or vector with every element from lo up to the largest 32-bit integer.
// An empty numeric vector passes; text, nested arrays and matrices do not.
bool view_whole_numbers(word v, int64_t lo) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_rank(p) > 1 || gui_is_text(v)) return false;
    uint64_t n = gui_count(v);
    for (uint64_t i = 0; i < n; i++) {
        if (int64_t x; !gui_whole_at(v, i, double(lo), 2147483647.0, &x)) return false;
    }
    return true;
}

// A nested array gives one text for each item, while a simple value gives a single text. A lone
// empty text gives none, though an empty text inside a nested array keeps its place.
void view_item_texts(word v, std::vector<std::u16string>* out) {
    out->clear();
    if (!is_pocket_word(v)) return;
    auto one = [&](word item) {
        if (gui_is_text(item)) {
            uint64_t len = 0;
            char16_t* t = gui_text16_alloc(item, &len);
            out->push_back(t ? std::u16string(t, len) : std::u16string());
            // The buffer belongs to this function once it is returned, and it has been copied by
            // now.
            free(t);
        } else if (is_pocket_word(item) && pocket_kind_of(as_pocket(item)) == KIND_SIMPLE_ARRAY && gui_count(item) == 1) {
            char buf[40];
            // Ten significant digits are kept, so 3 gives 3, 0.5 gives 0.5 and 1234567890123 gives
            // 1.23456789e+12.
            snprintf(buf, sizeof buf, "%.10g", gui_num_at(item, 0));
            out->push_back(std::u16string(buf, buf + strlen(buf)));
        } else {
            // An item that is neither text nor a single number still adds an empty text, so that
            // later texts keep their positions.
            out->push_back(std::u16string());
        }
    };
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
        uint64_t n = pocket_element_count(p);
        for (uint64_t i = 0; i < n; i++) one(gui_items(v)[i]);
    } else if (gui_is_text(v)) {
        if (pocket_element_count(p)) one(v);
    } else {
        one(v);
    }
}

// Fractions are cut off, so 2.7 gives 2. The numbers must already lie in the 32-bit range, because
// the conversion does not test it.
void view_ints(word v, std::vector<int32_t>* out) {
    out->clear();
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY || gui_is_text(v)) return;
    uint64_t n = gui_count(v);
    for (uint64_t i = 0; i < n; i++) out->push_back(int32_t(gui_num_at(v, i)));
}

pocket* view_texts_value(const std::vector<std::u16string>& texts) {
    temps_node list;
    temps_push(&list, pocket_alloc(ET_NESTED, 1, texts.size()));
    // Each cell gets a valid value first, since making the texts below allocates and the array
    // must not be seen half filled.
    for (uint64_t i = 0; i < texts.size(); i++) gui_items(list.pocket)[i] = as_word(add_ref(shared_zero()));
    for (uint64_t i = 0; i < texts.size(); i++) {
        // The text is made before its cell is located, because the allocation may move the list.
        pocket* t = gui_text_value(texts[i].c_str());
        word* cell = &gui_items(list.pocket)[i];
        release_slot(cell);
        *cell = as_word(t);
    }
    // The list leaves the temporaries without being released, so its reference passes to the
    // caller.
    temps_pop(&list);
    return as_pocket(list.pocket);
}

pocket* view_ints_value(const std::vector<int32_t>& v) {
    pocket* p = pocket_alloc_unsqueezable(ET_INT32, 1, v.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!v.empty()) memcpy(pocket_data(p), v.data(), v.size() * sizeof(int32_t));
    return p;
}
