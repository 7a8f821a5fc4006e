// The Object Properties pages of a member of an OLE object, which is no
// workspace name but resolved when referenced: the name that finds it, the
// General page's few fields, the OLE Member page's parameters under its
// prototype line, the Enumeration page's constants, and their Help button.
#include <string>
#include <string_view>
#include <vector>

#include "editobj.h"
#include "names.h"
#include "nspath.h"
#include "../session/explorer_ops.h"
#include "../session/explorer_tree.h"
#include "../session/explorer_workspace.h"
#include "../session/object_properties_page.h"
#include "../session/object_properties_sheet.h"
#include "object_properties_com.h"
#include "ole_member_pages.h"
#include "../session/object_properties_pages.h"
#include "../gui/gui_model.h"
#include "../gui/resource_loaders.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/windows/controls.h"

namespace {

constexpr int HELP_W = 85, HELP_H = 25;           // tuned: the Help button
constexpr int MEMBER_LIST_TOP = 50, MEMBER_LIST_BELOW = 100, PROTOTYPE_TOP = 10;

// The description read trapped: nothing here owns what a jump would skip.
struct member_read {
    int object;
    const char16_t* name;
    uint64_t len;
    // Null when help is set, since the step then never reaches the view.
    ole_member_view* view;
    bool found;
    bool help;   // show the help instead
};
// Runs under edit_run_trapped, which passes on a single pointer, so arguments and result both
// travel in the record. An error leaves found as the caller set it, false.
void member_read_step(void* p) {
    member_read* r = static_cast<member_read*>(p);
    r->found = r->help ? ole_member_show_help(r->object, r->name, r->len)
                       : ole_member_view_of(r->object, r->name, r->len, r->view);
}

// The view of the page's member; an error is reported on the page.
bool page_view(HWND page, ole_member_view* v) {
    int n = 0;
    std::u16string member;
    // A name that resolves to no OLE member fails silently; only an error trapped during the read
    // is reported.
    if (!properties_ole_member_at(properties_page_name(page), &n, &member)) return false;
    // The record borrows the member's characters, so the string has to stay alive and unchanged in
    // this frame until the trapped call is over.
    member_read r{n, member.c_str(), member.size(), v, false, false};
    if (uint32_t e = edit_run_trapped(member_read_step, &r)) {
        op_report_error(page, e);
        return false;
    }
    return r.found;
}

// Sizes below zero become 0, as the layout subtracts fixed margins from a page that may be tiny: a
// width of 15 less 20 gives -5, placed as 0. A control the page lacks is skipped.
HWND place(HWND page, int id, int x, int y, int w, int h) {
    HWND c = GetDlgItem(page, id);
    if (c) MoveWindow(c, x, y, w > 0 ? w : 0, h > 0 ? h : 0, 1);
    return c;
}

}  // namespace

// Splits at the last dot, so "a.b.Count" means member "Count" of the space "a.b". Both outputs are
// written only on success.
bool properties_ole_member_at(const std::u16string& full, int* object, std::u16string* member) {
    size_t dot = full.rfind(u'.');
    // Refuses a name with no dot, one whose only dot comes first, and one that ends in a dot:
    // either half would be empty.
    if (dot == std::u16string::npos || dot == 0 || dot + 1 == full.size()) return false;
    std::u16string space = full.substr(0, dot);
    pocket* ns = explorer_space_at(space.c_str());
    int n = ns ? gui_object_of_space(ns) : 0;
    if (!ole_member_object(n)) return false;
    *object = n;
    *member = full.substr(dot + 1);
    return true;
}

// The same read as page_view for callers without a page: a trapped error has nowhere to be shown
// and becomes false.
bool properties_ole_member_view(const std::u16string& full, ole_member_view* v) {
    int n = 0;
    std::u16string member;
    if (!properties_ole_member_at(full, &n, &member)) return false;
    member_read r{n, member.c_str(), member.size(), v, false, false};
    return !edit_run_trapped(member_read_step, &r) && r.found;
}

void properties_ole_member_general(HWND page) {
    ole_member_view v;
    if (!page_view(page, &v)) return;
    std::u16string full = properties_page_name(page);
    // The dot is sure to be there, because page_view succeeded only after splitting this same
    // name.
    size_t dot = full.rfind(u'.');
    op_set_text(page, OP_NAME, full.substr(dot + 1));
    op_set_text(page, OP_SPACE, full.substr(0, dot));
    op_set_text(page, OP_DESCRIPTION, v.kind == 1 ? u"OLE method" : u"OLE property");
    // a member has no workspace object to measure
    op_set_text(page, OP_SIZE, u"N/A");
    op_set_text(page, OP_TYPE_LINE, v.prototype);
    for (int id : {int(OP_LOCKED), int(OP_EXTERNAL), int(OP_SHARED), int(OP_EXPORT), 120})
        if (HWND b = GetDlgItem(page, id)) EnableWindow(b, 0);
    constexpr int METHOD_ICON = 10, PROPERTY_ICON = 11;
    int icon = v.kind == 1 ? METHOD_ICON : PROPERTY_ICON;
    SendMessageW(GetDlgItem(page, OP_ICON), STM_SETICON, WPARAM(load_icon_either(name_class_icon_name(icon, false))), 0);
}

// With h = 400, kind 5 puts the list from 50 to 300 and the button at 310; other kinds give the
// list 365 and put the button at 370, ending 5 above the bottom.
void properties_ole_member_layout(HWND page, int kind, int w, int h) {
    if (kind == 5) {
        place(page, OP_MEMBER_PROTOTYPE, 10, PROTOTYPE_TOP, w - 20, MEMBER_LIST_TOP - PROTOTYPE_TOP - 5);
        place(page, OP_MEMBER_LIST, 0, MEMBER_LIST_TOP, w, h - MEMBER_LIST_BELOW - MEMBER_LIST_TOP);
        place(page, OP_MEMBER_HELP, 10, h - MEMBER_LIST_BELOW + 10, HELP_W, HELP_H);
    } else {
        place(page, OP_MEMBER_LIST, 0, 0, w, h - HELP_H - 10);
        place(page, OP_MEMBER_HELP, 10, h - HELP_H - 5, HELP_W, HELP_H);
    }
}

void properties_ole_member_init(HWND page, int kind) {
    RECT r;
    GetClientRect(page, &r);
    properties_ole_member_layout(page, kind, r.right, r.bottom);
    HWND list = GetDlgItem(page, OP_MEMBER_LIST);
    if (kind == 5) {
        op_add_column(list, 0, u"Parameter", 100, LVCFMT_LEFT);
        op_add_column(list, 1, u"Type", 150, LVCFMT_LEFT);
        op_add_column(list, 2, u"Optional", 80, LVCFMT_LEFT);
    } else {
        op_add_column(list, 0, u"Name", 150, LVCFMT_LEFT);
        op_add_column(list, 1, u"Value", 100, LVCFMT_RIGHT);
    }
    // Disabled before the read, so a page whose member can't be read keeps its headed, empty list
    // and a dead button.
    EnableWindow(GetDlgItem(page, OP_MEMBER_HELP), 0);
    ole_member_view v;
    if (!page_view(page, &v)) return;
    if (kind == 5) {
        std::u16string line = v.prototype;
        // The help text follows the prototype after a colon, or stands alone when there is no
        // prototype.
        if (!v.help.empty()) line += (line.empty() ? u"" : u": ") + v.help;
        op_set_text(page, OP_MEMBER_PROTOTYPE, line);
        for (const auto& p : v.params) op_add_row(list, {p[0], p[1], p[2]});
    } else {
        for (const auto& c : v.constants) op_add_row(list, {c[0], c[1]});
    }
    EnableWindow(GetDlgItem(page, OP_MEMBER_HELP), !v.help_file.empty());
}

// Handles a name given as UTF-32 with a length. For "xl.Quit", n is 7 and dot is 2: the first two
// characters are looked up as the space and indexes 3 to 6 become the member.
bool properties_ole_member_help_by_name(const char32_t* name, size_t n) {
    size_t dot = std::u32string_view(name, n).rfind(U'.');
    if (dot == std::u32string_view::npos || dot == 0 || dot + 1 >= n) return false;
    pocket* whole = lookup_name_text(name, n, ET_WCHAR32, 0);
    if (whole && sn_class(whole) != NC_UNDEFINED) return false;   // a workspace name has its own help
    pocket* space = lookup_name_text(name, dot, ET_WCHAR32, 0);
    pocket* ns = space && sn_class(space) == NC_NAMESPACE ? explorer_space_of_node(space) : nullptr;
    int object = ns ? gui_object_of_space(ns) : 0;
    if (!ole_member_object(object)) return false;
    std::u16string member;
    for (size_t i = dot + 1; i < n; i++) {
        // Each character must fit one UTF-16 unit; a larger one is refused, not split into a
        // surrogate pair.
        if (name[i] > 0xFFFF) return false;
        member += char16_t(name[i]);
    }
    if (!ole_member_has_help(object, member.c_str(), member.size())) return false;
    member_read r{object, member.c_str(), member.size(), nullptr, false, true};
    return !edit_run_trapped(member_read_step, &r) && r.found;
}

void properties_ole_member_help(HWND page) {
    int n = 0;
    std::u16string member;
    if (!properties_ole_member_at(properties_page_name(page), &n, &member)) return;
    member_read r{n, member.c_str(), member.size(), nullptr, false, true};
    if (uint32_t e = edit_run_trapped(member_read_step, &r)) op_report_error(page, e);
}

// On failure neither f nor icon is touched; on success only the two OLE fields of f are set.
bool properties_ole_member_facts(const char16_t* full, properties_name_facts* f, int* icon) {
    ole_member_view v;
    if (!properties_ole_member_view(full, &v)) return false;
    f->ole_member = true;
    f->ole_enumeration = v.enumeration;
    // The same numbers as on the General page, so both show one icon for a member.
    constexpr int METHOD_ICON = 10, PROPERTY_ICON = 11;
    *icon = v.kind == 1 ? METHOD_ICON : PROPERTY_ICON;
    return true;
}

// Kind 0 fills the General page, 5 the parameters, any other the constants. The fillers take the
// name from the page again, so full must be the page's own name. True means the name resolved,
// even if the later read failed.
bool properties_ole_member_page(HWND page, const std::u16string& full, int kind) {
    int n = 0;
    std::u16string member;
    if (!properties_ole_member_at(full, &n, &member)) return false;
    if (kind == 0) properties_ole_member_general(page);
    else properties_ole_member_init(page, kind);
    return true;
}
