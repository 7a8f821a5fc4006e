// The Object Properties pages the COM layer makes: those of a member of an
// OLE object (object_properties_ole.cpp) and the export pages of an
// exported namespace and its members (object_properties_export.cpp).
#pragma once
#include <cstddef>
#include <string>

#include "pocket.h"
#include "../platform/windows/winapi.h"

struct properties_page;
struct properties_name_facts;
struct ole_member_view;

// ---- members of OLE objects ----
// A qualified name whose last part is no workspace name but a member of the
// OLE object whose namespace the rest names: that object and the member.
bool properties_ole_member_at(const std::u16string& full, int* object, std::u16string* member);
// That member's description, read under a recovery point; false when there is none.
bool properties_ole_member_view(const std::u16string& full, ole_member_view* v);
// Such a member's pages (an OLE member, an enumerated one) and its icon.
bool properties_ole_member_facts(const char16_t* full, properties_name_facts* f, int* icon);
// The General (0), OLE Member (5) or Enumeration (11) page of the member the
// page shows; false when its name is no such member.
bool properties_ole_member_page(HWND page, const std::u16string& full, int kind);
// The OLE Member (5) and Enumeration (11) pages, and their Help button.
void properties_ole_member_init(HWND page, int kind);
// Their controls placed for a page of that size.
void properties_ole_member_layout(HWND page, int kind, int w, int h);
void properties_ole_member_help(HWND page);
// The General page of such a member: its name, namespace and kind.
void properties_ole_member_general(HWND page);
// F1's first choice: the OLE help of a member of an OLE object named as in
// the current namespace ("C.Move"); false when the name is none or has no help.
bool properties_ole_member_help_by_name(const char32_t* name, size_t n);

// ---- export pages ----
// "#.a.v" gives "v".
std::u16string properties_last_part(const std::u16string& full);
// The export page of the kind made for the node named full; other kinds are left.
void properties_export_page(HWND page, pocket* node, const std::u16string& full, int kind);
// A command of an OLE member's or an export page's controls; false when it is none of them.
bool properties_com_page_command(HWND page, int id, int code, int kind);
// OK or Apply: the shown member's changes applied; false when the export
// layer refuses them (its warning shown).
bool properties_export_apply(HWND page, properties_page* st);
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
