// What the Object Properties page files share: a page's state, a few text
// helpers, and the table of the COM layer's pages the page procedure calls.
#pragma once
#include <string>
#include <vector>

#include "pocket.h"
#include "../platform/windows/winapi.h"

struct properties_page {
    int kind = 0;
    bool scope = false;
    bool changed = false;   // unapplied changes
    int preview = 0;        // the GUI object drawn on the Value page
    std::u16string member;  // the exported member whose settings show
    bool showing = false;   // a member is being shown: its own changes mark nothing
    HWND editor = 0;        // the member editor of an export page
};
// The state of a page window; null when it is no page.
properties_page* properties_page_state(HWND page);

void op_set_text(HWND page, int id, const std::u16string& t);
std::u16string op_ascii(const char* s);
std::u16string op_window_text(HWND c);
// The node's value when it is a pocket, else null.
pocket* op_value_pocket(pocket* node);

// A failed step of a page: its message (WS FULL has its own), and the page keeps the error text.
void op_report_error(HWND page, uint32_t error);

// ---- report lists ----
void op_add_column(HWND list, int i, const char16_t* title, int width, int format);
void op_add_row(HWND list, const std::vector<std::u16string>& cells);
void properties_monitor_init(HWND page, pocket* node);
void properties_monitor_button(HWND page, int id);
void properties_events_init(HWND page, pocket* node);
// The sheet of the callback in the Events list's chosen row.
void properties_open_callback(HWND page);

// ---- the COM layer's pages ----
// The pages of members of OLE objects and of exported namespaces are the
// COM layer's: it fills this table (before main, and on the program's road).
struct properties_name_facts;
struct properties_com_pages {
    // A qualified name that names a member of an OLE object: its pages and icon; false for none.
    bool (*ole_member_facts)(const char16_t* full, properties_name_facts* f, int* icon);
    // The OLEServer, ActiveXControl or NetType that exports the namespace; 0 for none.
    int (*exporting_object)(pocket* space);
    // The General, OLE Member or Enumeration page of such a member; false when the name is none.
    bool (*ole_member_page)(HWND page, const std::u16string& full, int kind);
    void (*ole_member_layout)(HWND page, int kind, int w, int h);
    // An export page of the kind made for the node named full (other kinds are left).
    void (*export_page)(HWND page, pocket* node, const std::u16string& full, int kind);
    // A command of those pages' controls; false when it is none of them.
    bool (*command)(HWND page, int id, int code, int kind);
    // OK or Apply; false keeps the sheet on the page.
    bool (*apply)(HWND page, properties_page* st);
    bool (*ole_member_help_by_name)(const char32_t* name, size_t n);
};
extern properties_com_pages properties_com;
