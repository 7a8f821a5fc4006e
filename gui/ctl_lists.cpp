// List, Combo and ComboEx objects: Items kept whole in the control (in the
// order a sorted list shows them), SelItems and SelText read from it.
#include <cstdlib>
#include <string>
#include <vector>

#include "ctl_lists.h"
#include "utf8form.h"
#include "ctl_selection_sync.h"
#include "geometry.h"
#include "item_image_lists.h"
#include "gui_model.h"
#include "gui_class_hooks.h"
#include "gui_state.h"
#include "wndproc.h"
#include "wndproc_internal.h"
#include "hwnd_data.h"
#include "error.h"
#include "elemread.h"
#include "names.h"
#include "text.h"
#include "../platform/comctl/lists_bars.h"

namespace {

constexpr int C_LIST = 10, C_SCROLL = 12, C_RICHEDIT = 47, C_COMBO = 13, C_COMBOEX = 79, C_TRACKBAR = 46, C_PROGRESSBAR = 49,
              C_UPDOWN = 52;
constexpr int ID_ROWS = 59;
constexpr int ID_ITEMS = 13, ID_DRAGITEMS = 81, ID_COLUMNWIDTH = 311, ID_STYLE = 20, ID_VSCROLL = 133, ID_HSCROLL = 134, ID_SELITEMS = 137,
              ID_SELTEXT = 138, ID_INDEX = 174, ID_MULTICOLUMN = 310, ID_REDRAW = 387, ID_SORTITEMS = 418, ID_INDENTS = 87,
              ID_IMAGEINDEX = 95, ID_SELIMAGEINDEX = 96, ID_IMAGELIST = 91, ID_IMAGELISTOBJ = 92;
constexpr int WE_SELECT_EVENT = 30;
constexpr int WE_DROPDOWN = 45, WE_CLOSEUP = 46, WE_DRAGLISTMOVE = 15, WE_DRAGLISTCOPY = 16;

bool is_list(int cls) { return cls == C_LIST; }
bool is_combo(int cls) { return cls == C_COMBO || cls == C_COMBOEX; }
bool is_list_class(int cls) { return is_list(cls) || is_combo(cls); }

// through the class refusal, so that a value an argument list gave is named by its place
[[noreturn]] void refuse(uint32_t e, int line) { gui_class_refuse(e, line); }

// ---- values ----

bool is_char_value(word v) { return is_pocket_word(v) && gui_is_text(v); }
bool is_simple(word v) { return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY; }

// The number of items of an Items value: a character scalar or vector is
// one, a matrix one per row, a nested or numeric array one per element. The
// empty text is none: it is what a list that has none reads.
uint64_t items_count(word v) {
    if (!is_pocket_word(v)) return 0;
    pocket* p = as_pocket(v);
    if (is_char_value(v)) return pocket_rank(p) == 2 ? pocket_shape(p)[0] : pocket_element_count(p) ? 1 : 0;
    return pocket_element_count(p);
}

// The items must be texts: a character array of rank 2 at most, or a
// vector of character vectors.
void items_check(word v) {
    if (!is_pocket_word(v)) refuse(ERR_DOMAIN, __LINE__);
    pocket* p = as_pocket(v);
    if (pocket_rank(p) > 2) refuse(ERR_RANK, __LINE__);
    if (is_char_value(v)) return;
    if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY) {
        if (pocket_element_count(p)) refuse(ERR_DOMAIN, __LINE__);
        return;
    }
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY) refuse(ERR_DOMAIN, __LINE__);
    if (pocket_rank(p) > 1) refuse(ERR_RANK, __LINE__);
    for (uint64_t i = 0; i < pocket_element_count(p); i++) {
        word e = gui_items(v)[i];
        if (!is_char_value(e)) refuse(ERR_DOMAIN, __LINE__);
        if (pocket_rank(as_pocket(e)) > 1) refuse(ERR_RANK, __LINE__);
    }
}

void put_unit(std::u16string& out, uint32_t c) { utf16_append(out, c); }

// Item i's text, whole, in UTF-16 (static: an error may leave this frame).
const std::u16string& item_text(word v, uint64_t i) {
    static std::u16string text;
    text.clear();
    pocket* p = as_pocket(v);
    if (is_char_value(v)) {
        uint64_t cols = pocket_rank(p) == 2 ? pocket_shape(p)[1] : pocket_element_count(p);
        uint64_t from = pocket_rank(p) == 2 ? i * cols : 0;
        for (uint64_t k = 0; k < cols; k++) put_unit(text, pocket_char(p, from + k));
        return text;
    }
    word e = gui_items(v)[i];
    pocket* q = as_pocket(e);
    for (uint64_t k = 0; k < pocket_element_count(q); k++) put_unit(text, pocket_char(q, k));
    return text;
}

word items_of(int n) { return gui_other_value(n, ID_ITEMS); }

// While a new Items is tried in the control before it is stored, the
// control's texts come from the value being set.
int trying_items_of = 0;
word items_source(int n) { return n == trying_items_of ? gui_class_pending_other(ID_ITEMS) : items_of(n); }

bool other_flag(int n, int id, bool otherwise) {
    word v = gui_other_value(n, id);
    bool ok;
    int64_t x = v ? gui_int_of(v, &ok) : 0;
    return v && ok ? x != 0 : otherwise;
}

bool style_is(int n, const char* ascii) {
    word v = gui_other_value(n, ID_STYLE);
    return v && gui_text_equals(v, ascii);
}

bool multi_select(HWND w) { return GetWindowLongPtrW(w, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }

// ---- Items into the control ----

HWND list_part(HWND w, int cls);
int64_t control_count(HWND w, int cls);

HWND combo_edit(HWND w, int cls) {
    if (cls == C_COMBOEX) return HWND(SendMessageW(w, CBEM_GETEDITCONTROL, 0, 0));
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowLongPtrW(c, GWLP_ID) == LPARAM(COMBO_EDIT_ID)) return c;
    return 0;
}

void list_reset(HWND w, int cls) {
    if (is_list(cls)) {
        SendMessageW(w, LB_RESETCONTENT, 0, 0);
        return;
    }
    if (cls == C_COMBOEX) SendMessageW(w, CB_SETCURSEL, WPARAM(-1), 0);
    SendMessageW(w, CB_RESETCONTENT, 0, 0);
}

bool list_add_item(HWND w, int cls, const char16_t* text, int at) {
    if (is_list(cls)) return SendMessageW(w, LB_ADDSTRING, 0, LPARAM(text)) >= 0;
    if (cls == C_COMBO) return SendMessageW(w, CB_ADDSTRING, 0, LPARAM(text)) >= 0;
    // a ComboEx asks for its texts and indents (and, with an image list, its images) when it shows them
    COMBOBOXEXITEMW it{};
    it.mask = CBEIF_TEXT | CBEIF_INDENT;
    it.iItem = at;
    it.pszText = LPSTR_TEXTCALLBACKW;
    it.iIndent = I_INDENTCALLBACK;
    if (SendMessageW(w, CBEM_GETIMAGELIST, 0, 0)) {
        it.mask |= CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
        it.iImage = it.iSelectedImage = I_IMAGECALLBACK;
    }
    return SendMessageW(w, CBEM_INSERTITEMW, 0, LPARAM(&it)) != -1;
}

// The order a sorted list shows, given back to Items: each entry is the
// given item of the same text (the first such), or the entry's own text.
void items_follow_sort(int n, HWND w, uint64_t count) {
    static std::vector<int64_t> found;
    static std::u16string entry;
    found.assign(count, -1);
    for (uint64_t i = 0; i < count; i++) {
        LRESULT len = SendMessageW(w, LB_GETTEXTLEN, WPARAM(i), 0);
        entry.assign(size_t(len > 0 ? len : 0) + 1, 0);
        if (len >= 0) SendMessageW(w, LB_GETTEXT, WPARAM(i), LPARAM(entry.data()));
        entry.resize(size_t(len > 0 ? len : 0));
        word v = items_of(n);
        for (uint64_t j = 0; j < count && v; j++)
            if (item_text(v, j) == entry) {
                found[i] = int64_t(j);
                break;
            }
    }
    word v = items_of(n);
    if (!v) return;
    bool matrix = is_char_value(v) && pocket_rank(as_pocket(v)) == 2;
    if (matrix) {
        uint64_t cols = pocket_shape(as_pocket(v))[1];
        for (uint64_t i = 0; i < count; i++)
            if (found[i] < 0) return;   // every row is there: the list cuts nothing
        pocket* m = pocket_alloc_matrix(ET_WCHAR32, count, cols);
        pocket* old = as_pocket(items_of(n));
        auto* d = static_cast<char32_t*>(pocket_data(m));
        for (uint64_t i = 0; i < count; i++)
            for (uint64_t k = 0; k < cols; k++) d[i * cols + k] = pocket_char(old, uint64_t(found[i]) * cols + k);
        gui_other_store(n, ID_ITEMS, m);
        return;
    }
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY) return;
    temps_node list;
    temps_push(&list, pocket_alloc(ET_NESTED, 1, count));
    for (uint64_t i = 0; i < count; i++) gui_items(list.pocket)[i] = as_word(add_ref(shared_zero()));
    for (uint64_t i = 0; i < count; i++) {
        pocket* e;
        if (found[i] >= 0) {
            e = add_ref(as_pocket(gui_items(items_of(n))[found[i]]));
        } else {
            LRESULT len = SendMessageW(w, LB_GETTEXTLEN, WPARAM(i), 0);
            entry.assign(size_t(len > 0 ? len : 0) + 1, 0);
            if (len >= 0) SendMessageW(w, LB_GETTEXT, WPARAM(i), LPARAM(entry.data()));
            e = wide_string_array(entry.c_str());
        }
        word* cell = &gui_items(list.pocket)[i];
        release_slot(cell);
        *cell = as_word(e);
    }
    temps_pop(&list);
    gui_other_store(n, ID_ITEMS, as_pocket(list.pocket));
}

// Items into the control; false when the control refused one.
bool list_items_write(int n, HWND w, int cls) {
    static std::u16string kept, text;
    bool combo = is_combo(cls);
    if (combo) {
        int len = GetWindowTextLengthW(w);
        kept.assign(size_t(len) + 1, 0);
        GetWindowTextW(w, kept.data(), len + 1);
        kept.resize(size_t(len));
    }
    list_reset(w, cls);
    uint64_t count = items_count(items_source(n));
    bool redraw = other_flag(n, ID_REDRAW, true);
    if (count > 1) SendMessageW(w, WM_SETREDRAW, 0, 0);
    bool ok = true;
    for (uint64_t i = 0; i < count && ok; i++) {
        word v = items_source(n);
        if (!v || items_count(v) != count) break;   // a handler changed them meanwhile
        text = item_text(v, i);
        if (count > 1 && i + 1 == count && redraw) SendMessageW(w, WM_SETREDRAW, 1, 0);
        ok = list_add_item(w, cls, text.c_str(), int(i));
    }
    if (combo) SetWindowTextW(w, kept.c_str());
    return ok;
}

// A sorted list's order given back to the stored Items.
void items_follow(int n, HWND w, int cls) {
    uint64_t count = items_count(items_of(n));
    if (is_list(cls) && (GetWindowLongPtrW(w, GWL_STYLE) & LBS_SORT) && count > 1 &&
        control_count(w, cls) == int64_t(count))
        items_follow_sort(n, w, count);
}

void items_apply(int n, HWND w, int cls) {
    gui_quiet_change++;
    bool ok = list_items_write(n, w, cls);
    gui_quiet_change--;
    if (!ok) refuse(ERR_LIMIT, __LINE__);
    items_follow(n, w, cls);
}

// The selection and first row shown, kept across a refused Items.
struct shown_state {
    std::vector<int> selected;
    int64_t top = 0;
    std::u16string text;   // a combo's edit text, which a selection would replace
};

void shown_keep(HWND w, int cls, shown_state& s) {
    s.selected.clear();
    int64_t count = control_count(w, cls);
    if (is_list(cls) && multi_select(w)) {
        for (int64_t i = 0; i < count; i++)
            if (SendMessageW(w, LB_GETSEL, WPARAM(i), 0) > 0) s.selected.push_back(int(i));
    } else if (LRESULT at = SendMessageW(w, is_list(cls) ? LB_GETCURSEL : CB_GETCURSEL, 0, 0); at >= 0) {
        s.selected.push_back(int(at));
    }
    HWND l = list_part(w, cls);
    s.top = l ? SendMessageW(l, LB_GETTOPINDEX, 0, 0) : 0;
    int len = is_combo(cls) ? GetWindowTextLengthW(w) : 0;
    s.text.assign(size_t(len) + 1, 0);
    if (len) GetWindowTextW(w, s.text.data(), len + 1);
    s.text.resize(size_t(len));
}

void shown_restore(HWND w, int cls, const shown_state& s) {
    for (int i : s.selected) {
        if (is_list(cls) && multi_select(w)) SendMessageW(w, LB_SETSEL, 1, LPARAM(i));
        else SendMessageW(w, is_list(cls) ? LB_SETCURSEL : CB_SETCURSEL, WPARAM(i), 0);
    }
    if (HWND l = list_part(w, cls)) SendMessageW(l, LB_SETTOPINDEX, WPARAM(s.top), 0);
    if (is_combo(cls)) SetWindowTextW(w, s.text.c_str());
}

// The object whose control already holds the Items about to be stored.
int written_ahead = 0;

// A new Items goes into the control before the record takes it: one the
// control refuses leaves control and record as they were (LIMIT ERROR).
void items_try(int n) {
    static shown_state before;
    HWND w = HWND(gui_window_handle(n));
    int cls = gui_head(n)[H_CLASS];
    if (!w || !is_list_class(cls)) return;
    shown_keep(w, cls, before);
    gui_quiet_change++;
    trying_items_of = n;
    bool ok = list_items_write(n, w, cls);
    trying_items_of = 0;
    if (!ok) {
        list_items_write(n, w, cls);
        shown_restore(w, cls, before);
    }
    gui_quiet_change--;
    if (!ok) refuse(ERR_LIMIT, __LINE__);
    written_ahead = n;
}

// ---- Index: the first row shown ----

HWND list_part(HWND w, int cls) {
    if (is_list(cls)) return w;
    if (cls == C_COMBOEX) w = HWND(SendMessageW(w, CBEM_GETCOMBOCONTROL, 0, 0));
    for (HWND c = w ? GetWindow(w, GW_CHILD) : 0; c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowLongPtrW(c, GWLP_ID) == LPARAM(COMBO_LIST_ID)) return c;
    return 0;
}

void index_write(int n, HWND w, int cls) {
    bool ok;
    word v = gui_other_value(n, ID_INDEX);
    int64_t top = v ? gui_int_of(v, &ok) : 0;
    if (HWND l = list_part(w, cls); l && v && ok) SendMessageW(l, LB_SETTOPINDEX, WPARAM(top), 0);
}

// ---- SelItems ----

int64_t control_count(HWND w, int cls) { return SendMessageW(w, is_list(cls) ? LB_GETCOUNT : CB_GETCOUNT, 0, 0); }

// The selection value's kind: 1 the scalar 1, 0 nothing to set (the scalar
// 0, an empty value), 2 a vector.
int sel_kind(word v) {
    if (!v || !is_pocket_word(v) || !pocket_element_count(as_pocket(v))) return 0;
    if (pocket_rank(as_pocket(v)) == 0 && pocket_element_count(as_pocket(v)) == 1) {
        bool ok;
        return gui_int_of(v, &ok) == 1 ? 1 : 0;
    }
    return 2;
}

bool sel_at(word v, uint64_t i) {
    if (i >= gui_count(v)) return false;
    return gui_num_at(v, i) == 1.0;
}

void sel_items_write(int n, HWND w, int cls) {
    word v = gui_other_value(n, ID_SELITEMS);
    int kind = sel_kind(v);
    uint64_t count = uint64_t(std::max<int64_t>(0, control_count(w, cls)));
    gui_quiet_change++;
    if (is_list(cls) && multi_select(w)) {
        SendMessageW(w, LB_SETSEL, kind == 1, -1);
        for (uint64_t i = 0; kind == 2 && i < count; i++)
            if (sel_at(gui_other_value(n, ID_SELITEMS), i)) SendMessageW(w, LB_SETSEL, 1, LPARAM(i));
    } else {
        unsigned set = is_list(cls) ? LB_SETCURSEL : CB_SETCURSEL;
        SendMessageW(w, set, kind == 1 ? 0 : WPARAM(-1), 0);
        for (uint64_t i = 0; kind == 2 && i < count; i++)
            if (sel_at(gui_other_value(n, ID_SELITEMS), i)) {
                SendMessageW(w, set, WPARAM(i), 0);
                break;
            }
    }
    gui_quiet_change--;
}

pocket* sel_items_read(int n, HWND w, int cls) {
    int64_t count = control_count(w, cls);
    if (count <= 0) return add_ref(shared_empty_numeric());
    pocket* r = pocket_alloc(ET_INT8, 1, uint64_t(count));
    auto* d = static_cast<int8_t*>(pocket_data(r));
    for (int64_t i = 0; i < count; i++) d[i] = 0;
    if (is_list(cls) && multi_select(w)) {
        for (int64_t i = 0; i < count; i++) d[i] = SendMessageW(w, LB_GETSEL, WPARAM(i), 0) > 0;
    } else {
        LRESULT at = SendMessageW(w, is_list(cls) ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
        if (at >= 0 && at < count) d[at] = 1;
    }
    return r;
}

// The record keeps the control's selection, as the user's choice is kept:
// a saved workspace holds it, and a window made again takes it.
void selection_kept(int n, HWND w, int cls) { gui_other_store(n, ID_SELITEMS, sel_items_read(n, w, cls)); }

// A SelItems value: a scalar, an empty value or a Boolean vector.
void sel_items_check(word v) {
    if (!is_pocket_word(v)) return;
    pocket* p = as_pocket(v);
    if (pocket_rank(p) == 0 || !pocket_element_count(p)) return;
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || is_char_value(v)) refuse(ERR_DOMAIN, __LINE__);
    for (uint64_t i = 0; i < pocket_element_count(p); i++) {
        double x = gui_num_at(v, i);
        if (x != 0.0 && x != 1.0) refuse(ERR_DOMAIN, __LINE__);
    }
}

// ---- SelText of Combo and ComboEx ----

// Two whole numbers (or, where Multi allows, two pairs).
void sel_text_check(word v, bool multi) {
    if (!is_pocket_word(v)) refuse(ERR_DOMAIN, __LINE__);
    pocket* p = as_pocket(v);
    if (is_char_value(v)) refuse(ERR_DOMAIN, __LINE__);
    if (pocket_rank(p) != 1) refuse(ERR_RANK, __LINE__);
    if (pocket_element_count(p) != 2) refuse(ERR_LENGTH, __LINE__);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
        if (!multi) refuse(ERR_DOMAIN, __LINE__);
        for (int i = 0; i < 2; i++) {
            word e = gui_items(v)[i];
            if (!is_simple(e) || is_char_value(e)) refuse(ERR_DOMAIN, __LINE__);
            if (gui_count(e) != 2) refuse(ERR_LENGTH, __LINE__);
            for (int k = 0; k < 2; k++)
                if (int64_t x; !gui_whole_at(e, uint64_t(k), INT32_MIN, INT32_MAX, &x)) refuse(ERR_DOMAIN, __LINE__);
        }
        return;
    }
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) refuse(ERR_DOMAIN, __LINE__);
    for (int i = 0; i < 2; i++)
        if (int64_t x; !gui_whole_at(v, uint64_t(i), INT32_MIN, INT32_MAX, &x)) refuse(ERR_DOMAIN, __LINE__);
}

void combo_sel_text_write(int n, HWND w, int cls) {
    word v = gui_other_value(n, ID_SELTEXT);
    if (!v || gui_count(v) != 2 || !is_simple(v)) return;
    int s = int(gui_num_at(v, 0)), e = int(gui_num_at(v, 1));
    // positions are 1-origin: 0 and 1 both mean the first character
    s = s >= 2 ? s - 1 : 0;
    e = e >= 2 ? e - 1 : 0;
    if (HWND edit = cls == C_COMBOEX ? combo_edit(w, cls) : 0) SendMessageW(edit, EM_SETSEL, WPARAM(s), LPARAM(e));
    else SendMessageW(w, CB_SETEDITSEL, 0, MAKELPARAM(s, e));
}

pocket* combo_sel_text_read(HWND w) {
    uint32_t s = 0, e = 0;
    if (SendMessageW(w, CB_GETEDITSEL, WPARAM(&s), LPARAM(&e)) == CB_ERR) return nullptr;
    pocket* r = pocket_alloc(ET_INT32, 1, 2);
    static_cast<int32_t*>(pocket_data(r))[0] = int32_t(s + 1);
    static_cast<int32_t*>(pocket_data(r))[1] = int32_t(e + 1);
    return r;
}

// ---- the class's rows for the object model ----

struct staged_values {
    bool items = false, sel_items = false, sel_text = false, sort = false;
    bool rows = false, style = false, simple = false;   // a combo's Rows, and its Style given with them
    uint64_t items_count = 0, sel_count = 0;
    int sel_kind = 0;
} staged;
int staging_class = 0;

// Rows of a combo: one number, -32767 to 32767, not negative.
void rows_check(word v) {
    if (!is_pocket_word(v) || !is_simple(v) || is_char_value(v) || gui_count(v) != 1 || pocket_rank(as_pocket(v)) > 1)
        refuse(ERR_DOMAIN, __LINE__);
    double x = gui_num_at(v, 0);
    if (x < -32767 || x > 32767) refuse(ERR_LIMIT, __LINE__);
    if (x < 0) refuse(ERR_DOMAIN, __LINE__);
}

void stage(int id, word value) {
    if (id < 0) {
        staged = staged_values{};
        written_ahead = 0;
        scroll_stage(id, value);
        bars_stage(id, value);   // a Thumb checked for one call is not checked again in the next
        return;
    }
    switch (id) {
        case ID_ITEMS:
            items_check(value);
            staged.items = true;
            staged.items_count = items_count(value);
            break;
        case ID_SELITEMS:
            sel_items_check(value);
            staged.sel_items = true;
            staged.sel_kind = sel_kind(value);
            staged.sel_count = is_pocket_word(value) && pocket_rank(as_pocket(value)) ? gui_count(value) : 0;
            break;
        case ID_SELTEXT:
            sel_text_check(value, false);
            staged.sel_text = true;
            break;
        case ID_ROWS:
            if (is_combo(gui_class_pending_class())) rows_check(value), staged.rows = true;
            break;
        case ID_STYLE:
            staged.style = true;
            staged.simple = gui_text_equals(value, "Simple");
            break;
        case ID_COLUMNWIDTH:
            // one whole number of pixels, not negative
            if (!is_pocket_word(value) || !is_simple(value) || is_char_value(value) || gui_count(value) != 1 ||
                pocket_rank(as_pocket(value)) > 1)
                refuse(ERR_DOMAIN, __LINE__);
            if (double x = gui_num_at(value, 0); x < 0 || x > INT32_MAX || x != double(int64_t(x)))
                refuse(ERR_DOMAIN, __LINE__);
            break;
        case ID_SORTITEMS: {
            bool ok;
            int64_t x = gui_int_of(value, &ok);
            if (!ok || (x != 0 && x != 1)) refuse(ERR_DOMAIN, __LINE__);
            staged.sort = true;
            break;
        }
        default: break;
    }
    if (gui_class_pending_class() == C_SCROLL) {
        scroll_stage(id, value);
        if (id >= 0) return;
    }
    bars_stage(id, value);
}

void commit(int n) {
    // a list sorts itself or not from the start
    if (n > 0 && staged.sort) refuse(ERR_NONCE, __LINE__);
    // a Simple combo shows its list always: it has no drop-down rows
    if (staged.rows && (staged.style ? staged.simple : n > 0 && style_is(n, "Simple"))) refuse(ERR_NONCE, __LINE__);
    if (staged.sel_items && staged.sel_kind == 2) {
        if (staged.items && staged.sel_count != staged.items_count) refuse(ERR_LENGTH, __LINE__);
        HWND w = n > 0 ? HWND(gui_window_handle(n)) : 0;
        if (!staged.items && w && int64_t(staged.sel_count) != control_count(w, gui_head(n)[H_CLASS]))
            refuse(ERR_LENGTH, __LINE__);
    }
    if (gui_class_pending_class() == C_SCROLL) scroll_commit(n);
    else bars_commit(n);
    if (n > 0 && staged.items) items_try(n);
}

// ColumnWidth: the width of a multi-column list's columns, in pixels.
void column_width_write(int n, HWND w) {
    word v = gui_other_value(n, ID_COLUMNWIDTH);
    bool ok;
    int64_t x = v ? gui_int_of(v, &ok) : 0;
    if (v && ok && x >= 0 && x <= INT32_MAX) SendMessageW(w, LB_SETCOLUMNWIDTH, WPARAM(x), 0);
}

// A window made for the object (by ⎕WC, or for a loaded workspace) takes
// what the record holds.
void window_filled(int n, HWND w, int cls) {
    if (cls == C_SCROLL) {
        scroll_made(n, w);
        return;
    }
    if (is_comctl_bar_class(cls)) {
        bars_created(n, w);
        return;
    }
    // a ComboEx's items are asked for their images only when it has a list
    if (cls == C_COMBOEX) SendMessageW(w, CBEM_SETIMAGELIST, 0, LPARAM(gui_image_list_handle(n, 0)));
    if (items_of(n)) items_apply(n, w, cls);
    if (is_list(cls)) drag_list_make(n, w), column_width_write(n, w);
    if (gui_other_value(n, ID_SELITEMS)) sel_items_write(n, w, cls);
    if (is_list_class(cls)) selection_kept(n, w, cls);
    if (is_combo(cls) && gui_other_value(n, ID_SELTEXT)) combo_sel_text_write(n, w, cls);
    if (gui_other_value(n, ID_INDEX)) index_write(n, w, cls);
}

pocket* method(int n, int event, word message, int* handled) {
    *handled = 0;
    int cls = gui_head(n)[H_CLASS];
    if (is_comctl_bar_class(cls)) {
        *handled = bars_default(n, event, message) ? 1 : 0;
        return nullptr;
    }
    if (cls == C_SCROLL) {
        *handled = scroll_default(n, event, message) ? 1 : 0;
        return nullptr;
    }
    if (is_list(cls) && (event == WE_DRAGLISTMOVE || event == WE_DRAGLISTCOPY)) {
        if (HWND w = HWND(gui_window_handle(n))) drag_list_default(n, event, message, w);
        *handled = 1;
    }
    return nullptr;
}

// the bars' and the Scroll's values are checked as the argument list meets them
void check(int id, word value) {
    int cls = gui_class_pending_class();
    if (cls == C_SCROLL) scroll_check(id, value);
    else if (is_comctl_bar_class(cls)) bars_check(id, value);
}

const gui_class_hook lists_row = {stage, commit, nullptr, nullptr, method, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, check};

LRESULT (*previous_notify)(int object, HWND w, WPARAM wp, LPARAM lp) = nullptr;

// Item i of a kept numeric vector, or otherwise.
int kept_number(int n, int id, uint64_t i, int otherwise) {
    word v = gui_other_value(n, id);
    if (!v || !is_simple(v) || is_char_value(v) || i >= gui_count(v)) return otherwise;
    return int(gui_num_at(v, i));
}

// The ComboEx asks for an item's text and indent: from Items and Indents.
LRESULT lists_notify(int object, HWND w, WPARAM wp, LPARAM lp) {
    auto* h = reinterpret_cast<NMHDR*>(lp);
    if (h && h->code == CBEN_GETDISPINFOW) {
        // the object hangs on its window from the start: items go in while it is made
        int n = int(hwnd_data_find(h->hwndFrom, HWD_OBJECT));
        if (n && (!gui_head(n) || (gui_window_handle(n) && gui_window_handle(n) != uintptr_t(h->hwndFrom)))) n = 0;
        auto* nm = reinterpret_cast<NMCOMBOBOXEXW*>(lp);
        if (n && gui_head(n)[H_CLASS] == C_COMBOEX) {
            uint64_t i = uint64_t(nm->ceItem.iItem);
            word v = items_source(n);
            if ((nm->ceItem.mask & CBEIF_TEXT) && nm->ceItem.pszText && nm->ceItem.cchTextMax > 0) {
                nm->ceItem.pszText[0] = 0;
                if (v && nm->ceItem.iItem >= 0 && i < items_count(v)) {
                    const std::u16string& t = item_text(v, i);
                    size_t k = std::min(t.size(), size_t(nm->ceItem.cchTextMax - 1));
                    for (size_t j = 0; j < k; j++) nm->ceItem.pszText[j] = t[j];
                    nm->ceItem.pszText[k] = 0;
                }
            }
            if (nm->ceItem.mask & (CBEIF_IMAGE | CBEIF_SELECTEDIMAGE)) {
                // the images the record keeps for the item, else the first and the same selected
                int image = kept_number(n, ID_IMAGEINDEX, i, 0);
                if (nm->ceItem.mask & CBEIF_IMAGE) nm->ceItem.iImage = image;
                if (nm->ceItem.mask & CBEIF_SELECTEDIMAGE)
                    nm->ceItem.iSelectedImage = kept_number(n, ID_SELIMAGEINDEX, i, image);
            }
            if (nm->ceItem.mask & CBEIF_INDENT) {
                word ind = gui_other_value(n, ID_INDENTS);
                nm->ceItem.iIndent = 0;
                if (ind && is_simple(ind) && !is_char_value(ind) && i < gui_count(ind))
                    nm->ceItem.iIndent = int(gui_num_at(ind, i));
            }
            return -1;
        }
    }
    if (h && h->code == UDN_DELTAPOS) {
        LRESULT r = bars_delta(h->hwndFrom, h);
        if (r != -1) return r;
    }
    return previous_notify ? previous_notify(object, w, wp, lp) : -1;
}

}  // namespace

const char16_t* ctl_lists_window_class(int cls) {
    switch (cls) {
        case C_LIST: return u"ListBox";
        case C_SCROLL: return u"SCROLLBAR";
        case C_COMBO: return u"ComboBox";
        case C_COMBOEX: return u"ComboBoxEx32";
        case C_TRACKBAR: return u"msctls_trackbar32";
        case C_PROGRESSBAR: return u"msctls_progress32";
        case C_UPDOWN: return u"msctls_updown32";
        default: return nullptr;
    }
}

uint32_t ctl_lists_style(int n, int cls) {
    uint32_t s = 0;
    bool ok;
    auto scroll = [&](int id, int64_t otherwise) {
        word v = gui_other_value(n, id);
        int64_t x = v ? gui_int_of(v, &ok) : otherwise;
        return v && !ok ? otherwise : x;
    };
    if (is_list(cls)) {
        s = WS_TABSTOP | LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT;
        if (style_is(n, "Multi")) s |= LBS_MULTIPLESEL | LBS_EXTENDEDSEL;
        if (other_flag(n, ID_MULTICOLUMN, false)) s |= LBS_MULTICOLUMN | WS_HSCROLL;
        if (other_flag(n, ID_SORTITEMS, false)) s |= LBS_SORT;
    } else if (is_combo(cls)) {
        s = WS_TABSTOP;
        s |= style_is(n, "Simple") ? CBS_SIMPLE : style_is(n, "DropEdit") ? CBS_DROPDOWN : CBS_DROPDOWNLIST;
        if (scroll(ID_HSCROLL, -2)) s |= CBS_AUTOHSCROLL;
    }
    if (is_list_class(cls)) {
        if (scroll(ID_VSCROLL, -1)) s |= WS_VSCROLL;
        int64_t h = scroll(ID_HSCROLL, is_combo(cls) ? -2 : 0);
        if (h == -1 || h > 0) s |= WS_HSCROLL;
    }
    if (is_comctl_bar_class(cls)) {
        s = bars_style(n, cls);
    }
    if (cls == C_SCROLL) s = scroll_style(n);
    return s;
}

void ctl_lists_other_set(int n, int id) {
    HWND w = HWND(gui_window_handle(n));
    int32_t* h = gui_head(n);
    if (!w || !h) return;
    int cls = h[H_CLASS];
    if ((cls == GC_EDIT || cls == C_RICHEDIT) && id == ID_SELTEXT) {
        edit_sel_text_write(n, w);
        sel_text_refresh(n);   // as the control limited it
    }
    if (is_comctl_bar_class(cls)) {
        bars_other_set(n, id);
        return;
    }
    if (cls == C_SCROLL) {
        scroll_other_set(n, id);
        return;
    }
    if (!is_list_class(cls)) return;
    if (id == ID_DRAGITEMS && is_list(cls)) drag_list_make(n, w);
    if (id == ID_COLUMNWIDTH && is_list(cls)) column_width_write(n, w);
    if (id == ID_ITEMS) {
        if (written_ahead == n) items_follow(n, w, cls);
        else items_apply(n, w, cls);
        written_ahead = 0;
        // the old selection does not carry over to new items
        selection_kept(n, w, cls);
    }
    if (id == ID_SELITEMS) {
        sel_items_write(n, w, cls);
        selection_kept(n, w, cls);
    }
    if (id == ID_SELTEXT && is_combo(cls)) {
        combo_sel_text_write(n, w, cls);
        sel_text_refresh(n);
    }
    if (id == ID_INDEX) index_write(n, w, cls);
    if (id == ID_ROWS && is_combo(cls)) combo_set_rows(n);
    // items go in again to be asked for their images from the new list
    if ((id == ID_IMAGELIST || id == ID_IMAGELISTOBJ) && cls == C_COMBOEX && items_of(n)) items_apply(n, w, cls);
    // its edit field and rows are as high as the new images need
    if ((id == ID_IMAGELIST || id == ID_IMAGELISTOBJ) && cls == C_COMBOEX) combo_fit_images(n);
}

pocket* ctl_lists_answer(int n, int id) {
    HWND w = HWND(gui_window_handle(n));
    int32_t* h = gui_head(n);
    if (!w || !h) return nullptr;
    int cls = h[H_CLASS];
    if ((cls == GC_EDIT || cls == C_RICHEDIT) && id == ID_SELTEXT) return edit_sel_text_read(w, cls == C_RICHEDIT);
    if (is_comctl_bar_class(cls)) return bars_answer(n, id);
    if (cls == C_SCROLL) return scroll_answer(n, id);
    if (!is_list_class(cls)) return nullptr;
    if (id == ID_SELITEMS) return sel_items_read(n, w, cls);
    if (id == ID_SELTEXT && is_combo(cls)) return combo_sel_text_read(w);
    if (id == ID_INDEX) {
        HWND l = list_part(w, cls);
        return int_scalar_from_i64(l ? SendMessageW(l, LB_GETTOPINDEX, 0, 0) : 0);
    }
    return nullptr;
}

void ctl_lists_command(int object, int cls, unsigned code) {
    if (gui_quiet_change) return;
    if ((is_list(cls) && code == LBN_SELCHANGE) || (is_combo(cls) && code == CBN_SELCHANGE)) {
        // the user's choice is kept in the record too
        if (HWND w = gui_record(object) ? HWND(gui_window_handle(object)) : 0)
            gui_other_store(object, ID_SELITEMS, sel_items_read(object, w, cls));
        if (is_combo(cls)) sel_text_refresh(object);   // the choice is the edit's text, selected
        wndproc_raise(object, WE_SELECT_EVENT, {});
    }
    else if (is_combo(cls) && code == CBN_DROPDOWN) wndproc_raise(object, WE_DROPDOWN, {});
    else if (is_combo(cls) && code == CBN_CLOSEUP) {
        // the closed list is no longer the dropped one; a ComboEx then takes
        // the item its edit text names
        if (HWND w = HWND(gui_window_handle(object))) {
            if (gui_dropped_combo == w) gui_dropped_combo = 0;
            PostMessageW(w, GM_COMBOEX_FOLLOW_EDIT, 0, 0);
        }
        wndproc_raise(object, WE_CLOSEUP, {});
    }
}

int ctl_lists_other_check(int cls, int id, word v) {
    if (cls == C_SCROLL) return scroll_other_check(id, v);
    if (int e = bars_other_check(cls, id, v)) return e;
    return (cls == GC_EDIT || cls == C_RICHEDIT) && id == ID_SELTEXT ? edit_sel_text_check(v) : 0;
}

void ctl_lists_window_made(int n, HWND w) {
    int32_t* h = gui_head(n);
    if (!w || !h) return;
    int cls = h[H_CLASS];
    if ((cls == GC_EDIT || cls == C_RICHEDIT) && gui_other_value(n, ID_SELTEXT)) edit_sel_text_write(n, w);
    if (is_list_class(cls) || is_comctl_bar_class(cls) || cls == C_SCROLL) window_filled(n, w, cls);
    // the control's selection as made (the record does not know the window yet)
    pocket* sel = cls == GC_EDIT || cls == C_RICHEDIT ? edit_sel_text_read(w, cls == C_RICHEDIT)
                : is_combo(cls)                      ? combo_sel_text_read(w)
                                                     : nullptr;
    if (sel) gui_other_store(n, ID_SELTEXT, sel);
}

void ctl_lists_install() {
    selection_sync_install();
    for (int cls : {C_LIST, C_SCROLL, C_COMBO, C_COMBOEX, C_TRACKBAR, C_PROGRESSBAR, C_UPDOWN})
        gui_class_hook_set(cls, &lists_row);
    // chained once: installing again must not make the chain a loop
    static bool chained = false;
    if (!chained) {
        chained = true;
        previous_notify = gui_notify_handler;
        gui_notify_handler = lists_notify;
    }
}
