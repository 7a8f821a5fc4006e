// The Object Properties sheet: opened on a name from the session, the
// editor, the Explorer or an Events page; its pages, the list of open
// sheets, and the session's current object it is opened on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Without the layer's header: a terminal's key names would clash with it.
typedef uintptr_t HWND;

// Control numbers the pages read and write.
enum : int {
    OP_NAME = 100, OP_DESCRIPTION = 101, OP_TYPE_LINE = 102, OP_SPACE = 103, OP_SIZE = 104, OP_CHANGED_ON = 105,
    OP_CHANGED_BY = 106, OP_LOCKED = 112, OP_EXTERNAL = 113, OP_SHARED = 114, OP_EXPORT = 115, OP_VALUE = 200,
    OP_PREVIEW = 201, OP_ICON = 300, OP_MONITOR_LIST = 150, OP_EVENT_LIST = 151, OP_EXPORT_CHOICE = 410, OP_EXPORTED = 411,
    OP_EXPORT_ADD = 408, OP_EXPORT_REMOVE = 409, OP_MONITOR_RESET = 16643, OP_MONITOR_ALL = 16644,
    OP_MONITOR_NONE = 16645, OP_OPEN_CALLBACK = 21,
    // an OLE member's pages: its parameters or constants, its prototype line, its help
    OP_MEMBER_LIST = 152, OP_MEMBER_PROTOTYPE = 153, OP_MEMBER_HELP = 350,
    // an exported member's settings
    OP_PROPERTY_NAME = 451, OP_HELP_ID = 453, OP_PROPERTY_GET = 455, OP_PROPERTY_PUT = 456, OP_METHOD = 457,
    OP_HELP_TEXT = 458, OP_MEMBER_ON = 459, OP_WEB_METHOD = 460, OP_STATIC = 470, OP_OVERRIDABLE = 471,
    OP_CONSTRUCTOR = 472, OP_PROTECTED = 473,
};
// Posted to a page: wParam 1 destroys the sheet, 0 only when it has no page left.
constexpr unsigned OP_REFRESH = 2209;

// Opens a sheet on the qualified name ("#.v") at the first page of
// start_kind (else the first page). False when it was not created; a name
// that names nothing gives "One of the selected object(s) does not exist."
bool show_object_properties(HWND owner, const char16_t* qualified_name, int start_kind);
// The same for a name read in the current namespace ("v", "a.b").
bool show_name_properties(HWND owner, const char32_t* name, size_t n, int start_kind);
// The session's current object: the name under the caret of the current
// window (an edit window's, else the session's).
bool show_current_object_properties(HWND owner);
// That name itself; empty when the caret is on none.
std::u32string current_object_name();
// F1's first choice: the OLE help of a member of an OLE object named as in
// the current namespace ("C.Move"); false when the name is none or has no help.
bool ole_member_help_by_name(const char32_t* name, size_t n);

// The sheets open, newest last; the name a page shows.
int properties_open_count();
HWND properties_sheet_at(int i);
std::u16string properties_page_name(HWND page);

// The window class of the Value page's GUI preview; registered once.
bool register_display_gui_class();

// For the page procedure: the sheet a page belongs to was made by the list.
void properties_register_sheet(HWND sheet, const std::u16string& name);
void properties_unregister_sheet(HWND sheet);
