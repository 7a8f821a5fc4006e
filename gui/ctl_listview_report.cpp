// ListView report columns from ColTitles and ReportInfo, the View set after
// creation, and the item texts and images the list asks its parent for.
#include <cstdio>
#include <cstring>

#include "ctl_views.h"
#include "error.h"
#include "gui_model.h"
#include "../platform/comctl/comctl_notify.h"
#include "../platform/comctl/view_controls.h"

namespace {

enum : int { ID_VIEW = 82, ID_REPORTINFO = 93, ID_COLTITLES = 94, ID_IMAGEINDEX = 95, ID_REPORTIMAGEINDEX = 98,
             ID_REPORTBCOL = 99, ID_COLTITLEALIGN = 255 };
constexpr int DEFAULT_WIDTH = 100;   // tuned: pixels of a column nobody sized
constexpr int HEADER_TEXT_MAX = 260;

std::vector<std::u16string> titles, cells;
std::vector<int> widths;

bool is_matrix(word v) { return is_pocket_word(v) && pocket_rank(as_pocket(v)) == 2; }
uint64_t rows_of(word v) { return is_matrix(v) ? as_pocket(v)->w[0] : 0; }
uint64_t cols_of(word v) { return is_matrix(v) ? as_pocket(v)->w[1] : 0; }

// The report matrix, when it has columns.
word report_info(int n) {
    word v = gui_other_value(n, ID_REPORTINFO);
    return cols_of(v) ? v : 0;
}

// The text of item k of a value: a text, or a number by its digits.
std::u16string text_of_item(word v, uint64_t k) {
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) {
        view_item_texts(gui_items(v)[k], &cells);
        return cells.empty() ? std::u16string() : cells[0];
    }
    if (gui_is_text(v)) {
        unsigned t = pocket_type(p);
        uint32_t c = t == ET_WCHAR16   ? static_cast<const uint16_t*>(pocket_data(p))[k]
                     : t == ET_WCHAR32 ? static_cast<const uint32_t*>(pocket_data(p))[k]
                                       : static_cast<const uint8_t*>(pocket_data(p))[k];
        return c < 0x10000 ? std::u16string(1, char16_t(c)) : std::u16string();
    }
    char buf[40];
    snprintf(buf, sizeof buf, "%.10g", gui_num_at(v, k));
    return std::u16string(buf, buf + strlen(buf));
}

int column_count(HWND w) {
    HWND h = HWND(SendMessageW(w, LVM_GETHEADER, 0, 0));
    return h ? int(SendMessageW(h, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

// The alignment names by their codes, 0 to 10, matched in any case.
const char* const ALIGN_NAMES[] = {"None",    "Top",      "Left",       "Right",       "Bottom", "Center",
                                   "Centre",  "TopLeft",  "TopRight",   "BottomLeft",  "BottomRight", nullptr};
const char* const ALIGN_REFUSAL = "Invalid align type: ";
constexpr int32_t MSG_TEXT = 37;   // "%ls": the message as given

int align_code_of(word t) {
    for (int k = 0; ALIGN_NAMES[k]; k++)
        if (gui_text_equals_any_case(t, ALIGN_NAMES[k])) return k;
    return -1;
}

void align_name_check(word t) {
    // an empty alignment is None, as for a Grid's titles
    if (is_pocket_word(t) && pocket_is_array(as_pocket(t)) && !pocket_element_count(as_pocket(t))) return;
    int k;
    int e = gui_keyword_check_any_case(t, ALIGN_NAMES, &k, ALIGN_REFUSAL);
    if (!e) return;
    static char16_t said[GUI_REFUSAL_UNITS];   // outlives the jump
    const char16_t* r = gui_value_refusal();
    uint64_t n = 0;
    for (; r && r[n]; n++) said[n] = r[n];
    said[n] = 0;
    if (!n) signal_error(uint32_t(e), 0, 0, "qwind1", __LINE__);
    signal_error(uint32_t(e), MSG_TEXT, 0, "qwind1", __LINE__, said);
}

// Column i's format by ColTitleAlign: the first column is always left.
int column_format(int n, int i) {
    word v = gui_other_value(n, ID_COLTITLEALIGN);
    if (i == 0 || !v || !is_pocket_word(v)) return LVCFMT_LEFT;
    word t = 0;
    if (pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY) t = uint64_t(i) < gui_count(v) ? gui_items(v)[i] : 0;
    else t = v;   // one name, as for a Grid's titles, stands for every column
    switch (t ? align_code_of(t) : -1) {
        case 1: case 4: case 5: case 6: return LVCFMT_CENTER;
        case 3: case 8: case 10: return LVCFMT_RIGHT;
        default: return LVCFMT_LEFT;
    }
}

}  // namespace

// Builds or retitles the columns: one more than ReportInfo has, else one a
// title, else one; widths given for the first ones, the others the default.
int list_view_columns_write(int n, HWND w, const int* given, int given_count) {
    word info = report_info(n);
    view_item_texts(gui_other_value(n, ID_COLTITLES), &titles);
    int wanted = info ? int(cols_of(info)) + 1 : titles.empty() ? 1 : int(titles.size());
    bool rebuild = column_count(w) != wanted;
    if (rebuild)
        while (SendMessageW(w, LVM_DELETECOLUMN, 0, 0)) {}
    for (int i = 0; i < wanted; i++) {
        char16_t text[HEADER_TEXT_MAX] = {};
        if (size_t(i) < titles.size()) {
            size_t k = titles[size_t(i)].size() < HEADER_TEXT_MAX - 1 ? titles[size_t(i)].size() : HEADER_TEXT_MAX - 1;
            memcpy(text, titles[size_t(i)].data(), k * 2);
        }
        LVCOLUMNW c{};
        c.mask = LVCF_FMT | LVCF_TEXT | LVCF_SUBITEM | (rebuild ? LVCF_WIDTH : 0);
        c.fmt = column_format(n, i);
        c.cx = i < given_count ? given[i] : DEFAULT_WIDTH;
        c.pszText = text;
        c.iSubItem = i;
        SendMessageW(w, rebuild ? LVM_INSERTCOLUMNW : LVM_SETCOLUMNW, WPARAM(i), LPARAM(&c));
    }
    listview_header_list(n, w);
    listview_header_images(n, w);
    return wanted;
}

// ColTitleAlign on the columns there are (and those it names), the first left.
void list_view_column_align(int n, HWND w) {
    word v = gui_other_value(n, ID_COLTITLEALIGN);
    bool nested = v && is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY;
    int named = nested ? int(gui_count(v)) : 0, columns = column_count(w);
    for (int i = 0; i < columns || i < named; i++) {
        LVCOLUMNW c{};
        c.mask = LVCF_FMT;
        if (!SendMessageW(w, LVM_GETCOLUMNW, WPARAM(i), LPARAM(&c))) continue;
        // the header's image and sort marks stay
        c.fmt = (c.fmt & ~(LVCFMT_RIGHT | LVCFMT_CENTER)) | column_format(n, i);
        SendMessageW(w, LVM_SETCOLUMNW, WPARAM(i), LPARAM(&c));
    }
    InvalidateRect(w, nullptr, 1);
}

// ColTitleAlign: one alignment name, or a vector of them (one a column).
void list_view_align_check(word v) {
    if (!v || !is_pocket_word(v)) return;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY) {
        align_name_check(v);
        return;
    }
    if (pocket_rank(p) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
    for (uint64_t i = 0; i < pocket_element_count(p); i++) align_name_check(gui_items(v)[i]);
}

// The columns again with the widths they have, and every report cell's
// text asked for when shown.
void list_view_columns_refresh(int n, HWND w) {
    int k = column_count(w);
    widths.assign(size_t(k), 0);
    bool any = false;
    for (int i = 0; i < k; i++) any |= (widths[size_t(i)] = int(SendMessageW(w, LVM_GETCOLUMNWIDTH, WPARAM(i), 0))) != 0;
    if (!any)
        for (int& x : widths) x = DEFAULT_WIDTH;
    list_view_columns_write(n, w, widths.data(), k);
    word info = report_info(n);
    if (!info) return;
    int items = int(SendMessageW(w, LVM_GETITEMCOUNT, 0, 0));
    int rows = int(rows_of(info)) > items ? int(rows_of(info)) : items;
    for (int j = 0; j < rows; j++)
        for (int s = 1; s <= int(cols_of(info)); s++) {
            LVITEMW it{};
            it.mask = LVIF_TEXT;
            it.iItem = j;
            it.iSubItem = s;
            it.pszText = LPSTR_TEXTCALLBACKW;
            SendMessageW(w, LVM_SETITEMW, 0, LPARAM(&it));
        }
}

// The view by its name: Icon, SmallIcon, List or Report.
void list_view_view_write(int n, HWND w) {
    word v = gui_other_value(n, ID_VIEW);
    unsigned code = LV_VIEW_ICON;
    if (v && gui_text_equals(v, "Report")) code = LV_VIEW_DETAILS;
    else if (v && gui_text_equals(v, "SmallIcon")) code = LV_VIEW_SMALLICON;
    else if (v && gui_text_equals(v, "List")) code = LV_VIEW_LIST;
    SendMessageW(w, LVM_SETVIEW, code, 0);
    list_view_columns_refresh(n, w);
}

// LVN_GETDISPINFOW: column 0 the item's entry of Items, others ReportInfo
// (row, column - 1); images from ReportImageIndex (row, column), -1 where it
// has none, and for column 0 without one the item's ImageIndex.
void list_view_display_info(int n, NMLVDISPINFOW* d) {
    int row = d->item.iItem, col = d->item.iSubItem;
    if (row < 0 || col < 0) return;
    if ((d->item.mask & LVIF_TEXT) && d->item.pszText && d->item.cchTextMax > 0) {
        std::u16string t;
        if (col == 0) {
            // only the item asked for is converted: a list shows its items one request each
            word items = gui_other_value(n, view_prop_ids().items);
            bool nested = items && is_pocket_word(items) && pocket_kind_of(as_pocket(items)) == KIND_NESTED_ARRAY;
            if (nested && uint64_t(row) < pocket_element_count(as_pocket(items)))
                view_item_texts(gui_items(items)[row], &cells);
            else if (!nested && row == 0)
                view_item_texts(items, &cells);
            else
                cells.clear();
            if (!cells.empty()) t = cells[0];
        } else if (word info = report_info(n); info && uint64_t(row) < rows_of(info) && uint64_t(col - 1) < cols_of(info)) {
            t = text_of_item(info, uint64_t(row) * cols_of(info) + uint64_t(col - 1));
        }
        size_t k = t.size() < size_t(d->item.cchTextMax - 1) ? t.size() : size_t(d->item.cchTextMax - 1);
        memcpy(d->item.pszText, t.data(), k * 2);
        d->item.pszText[k] = 0;
    }
    if (d->item.mask & LVIF_IMAGE) {
        int image = -1;
        word ri = gui_other_value(n, ID_REPORTIMAGEINDEX);
        bool in_report = is_matrix(ri) && uint64_t(row) < rows_of(ri) && uint64_t(col) < cols_of(ri) &&
                         pocket_kind_of(as_pocket(ri)) == KIND_SIMPLE_ARRAY && !gui_is_text(ri);
        if (in_report) image = int(gui_num_at(ri, uint64_t(row) * cols_of(ri) + uint64_t(col)));
        else if (col == 0) {
            word ii = gui_other_value(n, ID_IMAGEINDEX);
            bool one = ii && pocket_kind_of(as_pocket(ii)) == KIND_SIMPLE_ARRAY && !gui_is_text(ii);
            image = one && uint64_t(row) < gui_count(ii) ? int(gui_num_at(ii, uint64_t(row))) : 0;
        }
        d->item.iImage = image;
    }
}

// ReportInfo must be a matrix; ColTitles an empty text, or a vector of texts.
void list_view_report_check(int id, word v) {
    if (!v || !is_pocket_word(v)) return;
    pocket* p = as_pocket(v);
    if (id == ID_REPORTINFO && pocket_rank(p) != 2) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
    if (id != ID_COLTITLES) return;
    if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY) {
        if (!gui_is_text(v) || pocket_element_count(p)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
        return;
    }
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (pocket_rank(p) != 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
    for (uint64_t i = 0; i < pocket_element_count(p); i++) {
        word t = gui_items(v)[i];
        bool text = is_pocket_word(t) && gui_is_text(t) && pocket_rank(as_pocket(t)) <= 1;
        bool number = is_pocket_word(t) && pocket_kind_of(as_pocket(t)) == KIND_SIMPLE_ARRAY && !gui_is_text(t) &&
                      gui_count(t) == 1 && pocket_rank(as_pocket(t)) <= 1;
        if (!text && !number) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    }
}

// A ListView property kept as given changed: whether it was one of these.
bool list_view_report_synced(int n, HWND w, int id) {
    switch (id) {
        case ID_VIEW: list_view_view_write(n, w); return true;
        case ID_COLTITLES: list_view_columns_write(n, w, nullptr, 0); return true;
        case ID_COLTITLEALIGN: list_view_column_align(n, w); return true;
        case ID_REPORTINFO: list_view_columns_refresh(n, w); return true;
        case ID_IMAGEINDEX: case ID_REPORTIMAGEINDEX: case ID_REPORTBCOL: InvalidateRect(w, nullptr, 0); return true;
        default: return listview_header_synced(n, w, id);
    }
}
