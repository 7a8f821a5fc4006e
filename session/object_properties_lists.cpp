// The Object Properties pages that are report lists: the Monitor page's
// counts of the monitored lines with its three buttons, and the Events
// page's handlers, whose callback opens a sheet of its own.
#include <cstdio>
#include <string>
#include <vector>

#include "editobj.h"
#include "fnbody.h"
#include "linemarks.h"
#include "names.h"
#include "explorer_ops.h"
#include "explorer_workspace.h"
#include "object_properties_page.h"
#include "object_properties_sheet.h"
#include "../gui/gui_model.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/windows/controls.h"

// Fills the two report lists of the property sheet and answers their commands. Each page's init
// function sizes its list, adds the columns and then the rows through op_add_column and
// op_add_row. The Monitor list can be refilled at any time from the function's line marks and
// counter table, which properties_monitor_button does after each change. The Events list is filled
// once, and its second column doubles as the name that properties_open_callback looks up.
void op_add_column(HWND list, int i, const char16_t* title, int width, int format) {
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    c.fmt = format;
    c.cx = width;
    c.pszText = const_cast<char16_t*>(title);
    SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(i), LPARAM(&c));
}

// Appends a row; its cells must follow the order of the columns. Inserting sets only the first
// cell, so the others are set afterwards on the row index the list returned. With no cells, a
// blank row is added.
void op_add_row(HWND list, const std::vector<std::u16string>& cells) {
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.iItem = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    it.pszText = const_cast<char16_t*>(cells.empty() ? u"" : cells[0].c_str());
    int row = int(SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&it)));
    for (size_t k = 1; k < cells.size(); k++) {
        LVITEMW s{};
        s.iSubItem = int(k);
        s.pszText = const_cast<char16_t*>(cells[k].c_str());
        SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(row), LPARAM(&s));
    }
}

namespace {

// The page fills itself; the list takes what is left above its buttons.
void fit(HWND page, int id, int below) {
    RECT r;
    GetClientRect(page, &r);
    // A page 200 pixels high with 30 kept below gives a list of 170; a page too low for the
    // buttons gives height 0 rather than a negative one.
    if (HWND c = GetDlgItem(page, id)) MoveWindow(c, 0, 0, r.right, r.bottom > below ? r.bottom - below : 0, 1);
}

pocket* function_record(pocket* node) {
    pocket* p = op_value_pocket(node);
    return p && is_function_record(p) ? p : nullptr;
}

// Rebuilds the list from nothing, so it can be called repeatedly. A null node, or one whose value
// is no function record, leaves it empty.
void monitor_fill(HWND page, pocket* node) {
    HWND list = GetDlgItem(page, OP_MONITOR_LIST);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    pocket* fn = node ? function_record(node) : nullptr;
    if (!fn) return;
    word table = pword(fn, FR_MONITOR);
    // Without a counter table there are 0 rows to read, and the monitored lines are still listed,
    // with zero counts.
    uint64_t have = is_pocket_word(table) ? pocket_shape(as_pocket(table))[0] : 0;
    pocket* body = record_body(fn);
    uint64_t row = 0;
    char text[32];
    for (unsigned i = 0, n = body_line_count(body); i < n; i++) {
        if (!(body_line_marks(body, i) & BL_MONITOR)) continue;
        // The first three of the four numbers in a table row, so the second monitored line reads
        // elements 4 to 6.
        int32_t c[3] = {0, 0, 0};
        // the table may be read after the marks changed: rows past it count nothing
        if (row < have)
            for (int k = 0; k < 3; k++) c[k] = static_cast<const int32_t*>(pocket_data(as_pocket(table)))[row * 4 + k];
        row++;
        std::vector<std::u16string> cells;
        snprintf(text, sizeof text, "%i", int(i));
        cells.push_back(op_ascii(text));
        for (int k = 0; k < 3; k++) {
            snprintf(text, sizeof text, "%i", c[k]);
            cells.push_back(op_ascii(text));
        }
        op_add_row(list, cells);
    }
}

}  // namespace

void properties_monitor_init(HWND page, pocket* node) {
    fit(page, OP_MONITOR_LIST, 30);
    HWND list = GetDlgItem(page, OP_MONITOR_LIST);
    op_add_column(list, 0, u"Line Number", 100, LVCFMT_RIGHT);
    op_add_column(list, 1, u"Count", 50, LVCFMT_RIGHT);
    op_add_column(list, 2, u"CPU time (ms)", 100, LVCFMT_RIGHT);
    op_add_column(list, 3, u"Elapsed time (ms)", 100, LVCFMT_RIGHT);
    monitor_fill(page, node);
}

namespace {

// A simple value as text: characters as they are, numbers with blanks.
std::u16string simple_text(word v) {
    if (!is_pocket_word(v)) return u"";
    pocket* p = as_pocket(v);
    if (gui_is_text(v)) {
        char32_t buf[256];
        // The result may report more characters than fit, so the loop is bounded by the buffer as
        // well as by n.
        uint64_t n = gui_text(v, buf, 255);
        std::u16string out;
        // A character above U+FFFF becomes a question mark, so each character stays one UTF-16
        // unit.
        for (uint64_t i = 0; i < n && i < 255; i++) out += buf[i] < 0x10000 ? char16_t(buf[i]) : u'?';
        return out;
    }
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return u"...";
    std::u16string out;
    uint64_t n = pocket_element_count(p);
    char text[40];
    // Stops once 255 characters are reached; the last number may overshoot, and the return cuts it
    // off.
    for (uint64_t i = 0; i < n && out.size() < 255; i++) {
        const void* d = pocket_data(p);
        switch (pocket_type(p)) {
            case ET_INT8: snprintf(text, sizeof text, "%d", static_cast<const int8_t*>(d)[i]); break;
            case ET_INT16: snprintf(text, sizeof text, "%d", static_cast<const int16_t*>(d)[i]); break;
            case ET_INT32: snprintf(text, sizeof text, "%d", static_cast<const int32_t*>(d)[i]); break;
            case ET_INT64: snprintf(text, sizeof text, "%lld", static_cast<long long>(static_cast<const int64_t*>(d)[i])); break;
            case ET_FLOAT64: snprintf(text, sizeof text, "%.10g", static_cast<const double*>(d)[i]); break;
            // Bits are packed from the high end of each byte: element 10 is in byte 1, shifted
            // down by 5.
            case ET_BOOLEAN: snprintf(text, sizeof text, "%d", (static_cast<const uint8_t*>(d)[i / 8] >> (7 - i % 8)) & 1); break;
            default: return u"...";
        }
        if (i) out += u' ';
        std::u16string t = op_ascii(text);
        // Negative numbers are shown with APL's high minus, in exponents too, so -5 reads ¯5.
        for (char16_t& ch : t)
            if (ch == u'-') ch = u'\u00AF';
        out += t;
    }
    return out.size() > 255 ? out.substr(0, 255) : out;
}

}  // namespace

void properties_events_init(HWND page, pocket* node) {
    fit(page, OP_EVENT_LIST, 0);
    HWND list = GetDlgItem(page, OP_EVENT_LIST);
    op_add_column(list, 0, u"Event", 100, LVCFMT_LEFT);
    op_add_column(list, 1, u"Action", 150, LVCFMT_LEFT);
    op_add_column(list, 2, u"Left Argument", 100, LVCFMT_LEFT);
    pocket* ns = explorer_space_of_node(node);
    // A node that is no GUI object leaves the list with its headings only.
    int n = ns ? gui_object_of_space(ns) : 0;
    if (n <= 0) return;
    word handlers = gui_value(n, REC_HANDLERS);
    uint64_t m = is_pocket_word(handlers) ? pocket_element_count(as_pocket(handlers)) : 0;
    for (uint64_t i = 0; i < m; i++) {
        word e = gui_items(gui_value(n, REC_HANDLERS))[i];
        word d = gui_entry_designation(e);
        std::u16string event = simple_text(d);
        // A designation that is a single number is shown by its event name. The number is read
        // back from its printed digits, 4 and then 1 giving 41, and one without a name stays a
        // number.
        if (!gui_is_text(d) && is_pocket_word(d) && pocket_element_count(as_pocket(d)) == 1) {
            int number = 0;
            std::u16string t = simple_text(d);
            for (char16_t ch : t)
                if (ch >= u'0' && ch <= u'9') number = number * 10 + (ch - u'0');
            if (const char16_t* named = gui_event_name(number)) event = named;
        }
        std::vector<std::u16string> cells{event, simple_text(gui_entry_value(e))};
        word extra;
        // A handler without this part leaves the third column blank.
        if (gui_entry_extra(e, &extra)) cells.push_back(simple_text(extra));
        op_add_row(list, cells);
    }
}


// The callback of the Events list's chosen row, looked up in the current namespace.
void properties_open_callback(HWND page) {
    HWND list = GetDlgItem(page, OP_EVENT_LIST);
    // Searches from the top for the selected row; with no list or no selection nothing opens.
    int row = list ? int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)) : -1;
    if (row < 0) return;
    // Large enough for any cell, since simple_text gives at most 255 characters and the rest is
    // the closing null.
    char16_t buf[256] = {};
    LVITEMW it{};
    it.iSubItem = 1;
    it.pszText = buf;
    it.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&it));
    std::u32string name;
    for (const char16_t* c = buf; *c; c++) name += char32_t(*c);
    show_name_properties(GetParent(page), name.data(), name.size(), -1);
}


namespace {

// The Monitor buttons' change, trapped: a new counter table may not fit.
struct monitor_change {
    // Borrowed from the caller's string, which must outlive the trapped run.
    const char16_t* name;
    int id;
};
void monitor_step(void* p) {
    monitor_change* m = static_cast<monitor_change*>(p);
    // The name is looked up again at each press, and nothing changes if it no longer leads to a
    // function.
    pocket* node = explorer_node_at(m->name);
    if (!node || !function_record(node)) return;
    if (m->id == OP_MONITOR_RESET) monitor_reset(node);
    else if (m->id == OP_MONITOR_ALL) monitor_all(node);
    else monitor_none(node);
}

}  // namespace

void properties_monitor_button(HWND page, int id) {
    // Paired with the call at the end, so no path may return in between.
    explorer_scope_lock(false, explorer_scope_global);
    std::u16string full = properties_page_name(page);
    monitor_change m{full.c_str(), id};
    // A page without a name skips the change. After an error the list is still refilled, so it
    // shows the function's actual state.
    if (uint32_t e = full.empty() ? 0 : edit_run_trapped(monitor_step, &m)) op_report_error(page, e);
    // The node is looked up afresh after the change rather than carried over from the trapped
    // step.
    monitor_fill(page, full.empty() ? nullptr : explorer_node_at(full.c_str()));
    explorer_scope_lock(true, explorer_scope_global);
}

