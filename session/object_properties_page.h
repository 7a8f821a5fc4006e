// What the Object Properties page files share: a page's state, a few text
// helpers, and the export pages' entry points the page procedure calls.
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
// "#.a.v" gives "v".
std::u16string properties_last_part(const std::u16string& full);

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

// ---- members of OLE objects ----
// A qualified name whose last part is no workspace name but a member of the
// OLE object whose namespace the rest names: that object and the member.
bool properties_ole_member_at(const std::u16string& full, int* object, std::u16string* member);
// That member's description, read under a recovery point; false when there is none.
struct ole_member_view;
bool properties_ole_member_view(const std::u16string& full, ole_member_view* v);
// The OLE Member (5) and Enumeration (11) pages, and their Help button.
void properties_ole_member_init(HWND page, int kind);
// Their controls placed for a page of that size.
void properties_ole_member_layout(HWND page, int kind, int w, int h);
void properties_ole_member_help(HWND page);
// The General page of such a member: its name, namespace and kind.
void properties_ole_member_general(HWND page);

// ---- export pages ----
void export_pages_init(HWND page, pocket* node, int kind);
void export_add_name(HWND page, pocket* node, int kind);
void export_remove_name(HWND page, pocket* node, int kind);
bool export_show_member(HWND page, const std::u16string& name);
// False when the export layer refuses the shown member's settings (its warning shown).
bool export_apply_current(HWND page, properties_page* st);
void export_mark_changed(HWND page);
// The member's settings enabled by its on switch (459), the help text also by its kind.
void export_enable_all(HWND page);
void export_clear_changed(HWND page, properties_page* st);
