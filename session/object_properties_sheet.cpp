// The Object Properties sheet's making: the facts of a name that choose its
// pages, the sheet with one page per aspect, the list of open sheets, and
// the current object of the session or an edit window it is opened on.
#include "object_properties_sheet.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "describe.h"
#include "names.h"
#include "nspath.h"
#include "edit_buffer.h"
#include "editor.h"
#include "explorer_ops.h"
#include "explorer_tree.h"
#include "explorer_workspace.h"
#include "object_properties_pages.h"
#include "session_log.h"
#include "object_properties_page.h"
#include "../gui/gui_model.h"
#include "../gui/object_preview.h"
#include "../gui/resource_loaders.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/dialogs/form_view.h"
#include "../platform/dialogs/questions.h"

// The page templates and procedure (object_properties_page.cpp).
HWND properties_page_create(HWND sheet, int kind, bool scope);

namespace {

struct open_sheet {
    HWND sheet;
    std::u16string name;   // held by name: heap pointers move while the sheet is open
};
std::vector<open_sheet> open_sheets;

constexpr int SHEET_WIDTH = 420, SHEET_HEIGHT = 440;   // tuned: room for the General page's rows

int exporting_object(pocket* ns) { return properties_com.exporting_object ? properties_com.exporting_object(ns) : 0; }

// What the page list asks of a name, read without signalling.
properties_name_facts facts_of(pocket* node) {
    properties_name_facts f;
    unsigned c = explorer_node_class(node);
    f.name_class = int(c);
    f.system_variable = c == NC_SYSTEM;
    f.gui_placeholder = c == NC_PROPERTY;
    if (c == NC_NAMESPACE) {
        pocket* ns = explorer_space_of_node(node);
        int n = ns ? gui_object_of_space(ns) : 0;
        int cls = n ? gui_class_of(n) : -1;
        if (n > 0 && cls >= 0) {
            f.gui_drawable = object_previewable(n);
            word h = gui_value(n, REC_HANDLERS);
            f.gui_has_events = is_pocket_word(h) && pocket_element_count(as_pocket(h)) > 0;
            int e = exporting_object(ns);
            f.net_type = e && gui_class_of(e) == GC_NETTYPE;
            f.ole_server = e && !f.net_type;
        }
    }
    // members of an exported namespace get the single-member export page
    if (c == NC_FUNCTION || c == NC_OPERATOR || c == NC_VARIABLE) {
        int e = exporting_object(node_owner_space(node));
        f.in_net_type = e && gui_class_of(e) == GC_NETTYPE;
        f.in_ole_server = e && !f.in_net_type;
    }
    return f;
}

// A member of an OLE object, which is no workspace name: its pages and icon.
bool ole_member_facts(const char16_t* full, properties_name_facts* f, int* icon) {
    return properties_com.ole_member_facts && properties_com.ole_member_facts(full, f, icon);
}

}  // namespace

bool register_display_gui_class() {
    WNDCLASSW st{};
    if (GetClassInfoW(0, u"TavrelDisplayGui", &st)) return true;
    if (!system_class_register(u"STATIC") || !GetClassInfoW(0, u"STATIC", &st)) return false;
    WNDCLASSW wc = st;
    wc.style &= ~uint32_t(0x80);   // no parent DC: the preview paints into its own
    wc.lpszClassName = u"TavrelDisplayGui";
    return RegisterClassW(&wc) != 0;
}

bool show_object_properties(HWND owner, const char16_t* qualified_name, int start_kind) {
    register_display_gui_class();
    if (!qualified_name) return false;
    if (!explorer_scope_lock(false, explorer_scope_global)) return false;
    pocket* node = explorer_node_at(qualified_name);
    properties_name_facts facts;
    int icon = 0;
    if (node && explorer_node_class(node) != 0) {
        facts = facts_of(node);
        icon = name_class_icon(node);
    } else if (!ole_member_facts(qualified_name, &facts, &icon)) {
        explorer_scope_lock(true, explorer_scope_global);
        MessageBoxW(owner, u"One of the selected object(s) does not exist.", u"Error", MB_OK | MB_ICONHAND);
        return false;
    }
    std::vector<int> kinds = properties_page_kinds(facts);
    explorer_scope_lock(true, explorer_scope_global);
    view_controls_register(WC_PROPSHEETW);
    HWND sheet = CreateWindowExW(0, WC_PROPSHEETW, u"Object Properties", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                 CW_USEDEFAULT, CW_USEDEFAULT, SHEET_WIDTH, SHEET_HEIGHT, owner, 0, 0, nullptr);
    if (!sheet) return false;
    properties_register_sheet(sheet, qualified_name);
    constexpr WPARAM ICON_SMALL_SLOT = 0, ICON_BIG_SLOT = 1;
    SendMessageW(sheet, WM_SETICON, ICON_BIG_SLOT, LPARAM(load_icon_either(name_class_icon_name(icon, false))));
    SendMessageW(sheet, WM_SETICON, ICON_SMALL_SLOT, LPARAM(load_icon_either(name_class_icon_name(icon, true))));
    int start = 0;
    for (size_t i = 0; i < kinds.size(); i++) {
        HWND page = properties_page_create(sheet, kinds[i], false);
        if (!page) continue;
        SendMessageW(sheet, PSM_ADDPAGE, 0, LPARAM(page));
        if (kinds[i] == start_kind && !start) start = int(SendMessageW(sheet, PSM_HWNDTOINDEX, WPARAM(page), 0));
    }
    if (!SendMessageW(sheet, PSM_INDEXTOHWND, 0, 0)) {
        DestroyWindow(sheet);
        return false;
    }
    if (start > 0) SendMessageW(sheet, PSM_SETCURSEL, WPARAM(start), 0);
    ShowWindow(sheet, SW_SHOW);
    // a terminal has no second window: the sheet is answered as a form view
    // with its pages as sections until it closes
    if (form_view_answerer()) {
        form_view_run_modeless(sheet);
        // OK or Cancel hid it: its pages' request to close it is not waited for
        if (IsWindow(sheet) && !(GetWindowLongPtrW(sheet, GWL_STYLE) & WS_VISIBLE)) DestroyWindow(sheet);
    }
    return true;
}

bool show_name_properties(HWND owner, const char32_t* name, size_t n, int start_kind) {
    if (!name || !n) return false;
    pocket* node = lookup_name_text(name, n, ET_WCHAR32, 0);
    std::u16string member;
    if (!node || sn_class(node) == NC_UNDEFINED) {
        // "C.Twice": a member of the OLE object C is found through C's own name
        size_t dot = std::u32string_view(name, n).rfind(U'.');
        pocket* space = dot != std::u32string_view::npos && dot > 0 ? lookup_name_text(name, dot, ET_WCHAR32, 0) : nullptr;
        if (space && sn_class(space) == NC_NAMESPACE) {
            node = space;
            for (size_t i = dot; i < n; i++) member += char16_t(name[i]);
        } else {
            MessageBoxW(owner, u"One of the selected object(s) does not exist.", u"Error", MB_OK | MB_ICONHAND);
            return false;
        }
    }
    uint64_t need = write_qualified_name(node, nullptr, 0);
    std::u16string full(size_t(need), 0);
    write_qualified_name(node, full.data(), need);
    full.resize(need ? size_t(need) - 1 : 0);
    return show_object_properties(owner, (full + member).c_str(), start_kind);
}

std::u32string current_object_name() {
    std::u32string name;
    if (edit_window* w = editor_current()) {
        const edit_text* t = &w->text;
        name = edit_name_at(edit_line_at(t, t->cursor_row), t->cursor_column);
        // no name under the cursor: the object the window holds
        if (name.empty() && !w->file) name = w->name;
    } else {
        size_t n = 0;
        const char32_t* line = session_line_text(session.current_line, &n);
        if (line) {
            long c = session.caret_column;
            // just past a name's end still names it
            if (c > 0 && (size_t(c) >= n || line[c] == U' ')) c--;
            name = edit_name_at(std::u32string(line, n), c);
        }
    }
    return name;
}

bool ole_member_help_by_name(const char32_t* name, size_t n) {
    return properties_com.ole_member_help_by_name && properties_com.ole_member_help_by_name(name, n);
}

bool show_current_object_properties(HWND owner) {
    std::u32string name = current_object_name();
    if (name.empty()) return false;
    return show_name_properties(owner, name.data(), name.size(), -1);
}

void properties_register_sheet(HWND sheet, const std::u16string& name) {
    for (open_sheet& s : open_sheets)
        if (s.sheet == sheet) return;
    open_sheets.push_back({sheet, name});
}

void properties_unregister_sheet(HWND sheet) {
    open_sheets.erase(std::remove_if(open_sheets.begin(), open_sheets.end(),
                                     [sheet](const open_sheet& s) { return s.sheet == sheet; }),
                      open_sheets.end());
}

namespace {
// A sheet whose window went without its pages telling (the layer reset) leaves the list.
void prune() {
    open_sheets.erase(std::remove_if(open_sheets.begin(), open_sheets.end(),
                                     [](const open_sheet& s) { return !IsWindow(s.sheet); }),
                      open_sheets.end());
}
}  // namespace

int properties_open_count() {
    prune();
    return int(open_sheets.size());
}

HWND properties_sheet_at(int i) {
    prune();
    return i >= 0 && i < int(open_sheets.size()) ? open_sheets[size_t(i)].sheet : 0;
}

std::u16string properties_page_name(HWND page) {
    HWND sheet = GetParent(page);
    for (const open_sheet& s : open_sheets)
        if (s.sheet == sheet || s.sheet == page) return s.name;
    return u"";
}
