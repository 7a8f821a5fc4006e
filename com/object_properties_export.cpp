// The export pages of the Object Properties sheet: the members an exported
// namespace lists, adding and removing them, and one member's settings shown,
// marked when changed and applied through the export layer; the commands of
// the COM layer's pages.
#include <cstdio>
#include <string>
#include <vector>

#include "editobj.h"
#include "elemread.h"
#include "fnattr.h"
#include "fnbody.h"
#include "names.h"
#include "nspath.h"
#include "../session/explorer_ops.h"
#include "../session/explorer_workspace.h"
#include "../session/object_properties_page.h"
#include "../session/object_properties_pages.h"
#include "../session/object_properties_sheet.h"
#include "object_properties_com.h"
#include "comexport.h"
#include "comexport_member_editor.h"
#include "comexport_page.h"
#include "../gui/gui_model.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/dialogs/questions.h"
#include "../platform/windows/controls.h"

// Runs the export pages from their controls and a shared properties_page state. Choosing or adding
// a name leads to export_show_member, which first stores pending edits of the member being left,
// then fills the settings and, for a COM object, the row editor. User edits arrive through
// properties_com_page_command and set the changed mark. Apply and a change of member both use
// export_apply_current, which writes a .NET function's attribute record or calls page_apply. The
// showing flag is up while code fills the settings, so that its own changes do not count as edits.
static int object_of_name(pocket* node) {
    pocket* ns = node ? explorer_space_of_node(node) : nullptr;
    return ns ? gui_object_of_space(ns) : 0;
}

static void combo_add(HWND combo, const std::u16string& s) { SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(s.c_str())); }

// The namespace pages of an exported object: the exported members of the
// page's kind, and the namespace's other names that could be.
void export_pages_init(HWND page, pocket* node, int kind) {
    int member_kind = properties_export_member_kind(kind);
    HWND exported = GetDlgItem(page, OP_EXPORTED), choice = GetDlgItem(page, OP_EXPORT_CHOICE);
    int n = object_of_name(node);
    std::vector<std::u16string> listed;
    if (export_member_list* l = n > 0 ? comexport_list(n, member_kind) : nullptr)
        for (export_member* m = l->first_member; m; m = m->next)
            if (!(m->export_flags & EXPORT_HIDDEN)) listed.emplace_back(m->name, m->name_length);
    for (const std::u16string& s : listed) combo_add(exported, s);
    // A member kind other than 0 or 2 gives 0, which keeps the loop below from running, so such a
    // page offers no further names.
    unsigned wanted = member_kind == 0 ? unsigned(NC_FUNCTION) : member_kind == 2 ? unsigned(NC_VARIABLE) : 0u;
    pocket* ns = explorer_space_of_node(node);
    for (pocket* k = ns ? explorer_next_name(ns, nullptr) : nullptr; k && wanted; k = explorer_next_name(ns, k)) {
        unsigned c = explorer_node_class(k);
        // Operators are offered along with functions, though their class differs from the wanted
        // one.
        if (c != wanted && !(wanted == NC_FUNCTION && c == NC_OPERATOR)) continue;
        // The first call only measures, terminator included. For "#.a.v" need is 6, the string is
        // cut back to 5 units after the second call, and the text after the last dot is "v".
        uint64_t need = write_qualified_name(k, nullptr, 0);
        std::u16string full(size_t(need), 0);
        write_qualified_name(k, full.data(), need);
        full.resize(need ? size_t(need) - 1 : 0);
        std::u16string name = full.substr(full.rfind(u'.') + 1);
        bool already = false;
        for (const std::u16string& s : listed) already |= s == name;
        if (!already) combo_add(choice, name);
    }
    if (!listed.empty()) {
        SendMessageW(exported, CB_SETCURSEL, 0, 0);
        // This selects the member again by its exact text, so the selection matches listed[0] even
        // if the combo orders its items differently from the vector.
        export_show_member(page, listed[0]);
    }
}

void export_add_name(HWND page, pocket* node, int kind) {
    HWND choice = GetDlgItem(page, OP_EXPORT_CHOICE), exported = GetDlgItem(page, OP_EXPORTED);
    // Typed text wins. The selected list item is read only when the box's own text is empty.
    std::u16string name = op_window_text(choice);
    LRESULT sel = SendMessageW(choice, CB_GETCURSEL, 0, 0);
    if (name.empty() && sel >= 0) {
        LRESULT len = SendMessageW(choice, CB_GETLBTEXTLEN, WPARAM(sel), 0);
        // One unit more than the length leaves room for the terminator that the message writes;
        // the resize afterwards takes it off again. A failed length query is negative and counts
        // as 0.
        name.assign(size_t(len > 0 ? len : 0) + 1, 0);
        SendMessageW(choice, CB_GETLBTEXT, WPARAM(sel), LPARAM(name.data()));
        name.resize(size_t(len > 0 ? len : 0));
    }
    if (!export_name_acceptable(std::u32string(name.begin(), name.end()))) {
        std::u16string why = op_ascii(EXPORT_NAME_REFUSED);
        MessageBoxW(page, why.c_str(), u"Object Properties", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    int n = object_of_name(node);
    // Both lists stay as they are when there is no object or the export layer does not add the
    // member, so they do not show an export that was not made.
    if (n <= 0 || !comexport_add_member(n, name.c_str(), uint32_t(name.size()), properties_export_member_kind(kind)))
        return;
    // The message answers the index where the item landed, which need not be the end of the list,
    // so that index is what gets selected.
    LRESULT at = SendMessageW(exported, CB_ADDSTRING, 0, LPARAM(name.c_str()));
    SendMessageW(exported, CB_SETCURSEL, WPARAM(at), 0);
    // The search starts before the first item and covers the whole list. A typed name may not be
    // among the choices, and then there is nothing to delete.
    LRESULT was = SendMessageW(choice, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name.c_str()));
    if (was >= 0) SendMessageW(choice, CB_DELETESTRING, WPARAM(was), 0);
    SetWindowTextW(choice, u"");
    export_show_member(page, name);
}

// The text of item sel of the Exported list.
static std::u16string exported_item_text(HWND exported, LRESULT sel) {
    LRESULT len = SendMessageW(exported, CB_GETLBTEXTLEN, WPARAM(sel), 0);
    std::u16string name(size_t(len > 0 ? len : 0) + 1, 0);
    SendMessageW(exported, CB_GETLBTEXT, WPARAM(sel), LPARAM(name.data()));
    name.resize(size_t(len > 0 ? len : 0));
    return name;
}

void export_remove_name(HWND page, pocket* node, int kind) {
    HWND exported = GetDlgItem(page, OP_EXPORTED), choice = GetDlgItem(page, OP_EXPORT_CHOICE);
    LRESULT sel = SendMessageW(exported, CB_GETCURSEL, 0, 0);
    if (sel < 0) return;
    // The name must be read before the item is deleted, since it is needed for the export layer
    // and for the choice list below.
    std::u16string name = exported_item_text(exported, sel);
    int n = object_of_name(node);
    if (n > 0) comexport_remove_member(n, name.c_str(), uint32_t(name.size()), properties_export_member_kind(kind));
    SendMessageW(exported, CB_DELETESTRING, WPARAM(sel), 0);
    LRESULT at = SendMessageW(choice, CB_ADDSTRING, 0, LPARAM(name.c_str()));
    SendMessageW(choice, CB_SETCURSEL, WPARAM(at), 0);
    // nothing shows until another member is chosen
    if (properties_page* st = properties_page_state(page)) {
        // With the member name empty, export_mark_changed and export_apply_current both do
        // nothing, so pending edits are not stored for a member that has just been removed.
        st->member.clear(), st->changed = false;
        if (st->editor) ShowWindow(st->editor, SW_HIDE);
    }
}

// These kinds show one member named by the page itself. On the other export pages the page names
// the namespace and st->member holds the member chosen in it.
static bool member_page(int kind) { return kind == 6 || kind == 7 || kind == 13 || kind == 14; }

// The object that exports the page's members: the namespace's own, or for a
// single member the one of the namespace holding it.
static int export_object(pocket* node, int kind) {
    // For a single-member page on "#.a.v" this is the space a that holds v; for a list page on
    // "#.a" it is the space of a itself.
    pocket* ns = member_page(kind) ? node_owner_space(node) : explorer_space_of_node(node);
    return ns ? gui_object_of_space(ns) : 0;
}

// Without a dot rfind gives npos, and npos + 1 wraps to 0, so the whole name is returned.
std::u16string properties_last_part(const std::u16string& full) { return full.substr(full.rfind(u'.') + 1); }

void export_mark_changed(HWND page) {
    properties_page* st = properties_page_state(page);
    // Filling a field from code also raises change notifications; showing keeps those from marking
    // the page. Without a member there is nothing that could be applied.
    if (!st || st->showing || st->member.empty()) return;
    st->changed = true;
    // The sheet keeps its own record of changed pages, so it must be told whenever the flag here
    // changes.
    SendMessageW(GetParent(page), PSM_CHANGED, WPARAM(page), 0);
}

void export_clear_changed(HWND page, properties_page* st) {
    st->changed = false;
    SendMessageW(GetParent(page), PSM_UNCHANGED, WPARAM(page), 0);
}

// The range test comes first, so the class is looked up only for a real object number.
static bool net_object(int n) { return n > 0 && gui_class_of(n) == GC_NETTYPE; }

// .NET attribute flags and the controls that show them.
constexpr uint32_t NET_PUBLIC = 0x01, NET_CONSTRUCTOR = 0x02, NET_METHOD = 0x04, NET_PROPERTY_SET = 0x08,
                   NET_PROPERTY_GET = 0x10, NET_STATIC = 0x40, NET_PROTECTED = 0x80, NET_WEB_METHOD = 0x100,
                   NET_OVERRIDABLE = 0x8000;
// net_show_settings and net_apply both walk this table, so a flag added here is shown and stored
// alike.
constexpr struct {
    int id;
    uint32_t bit;
} NET_CHECKS[] = {{OP_STATIC, NET_STATIC}, {OP_OVERRIDABLE, NET_OVERRIDABLE}, {OP_CONSTRUCTOR, NET_CONSTRUCTOR},
                  {OP_PROTECTED, NET_PROTECTED}};
// export_show_settings shows these for a .NET object and hides them for any other, which also
// decides how export_enable_all treats the on switch.
constexpr int NET_ONLY[] = {OP_MEMBER_ON, OP_WEB_METHOD, OP_STATIC, OP_OVERRIDABLE, OP_CONSTRUCTOR, OP_PROTECTED};

// The node of the member the page shows.
static pocket* member_node_of(HWND page, properties_page* st);

// The function's attribute record (not counted), or null.
static pocket* net_attributes(pocket* member) {
    // Only functions are asked for a record. A null answer covers a missing member, another kind
    // of name and a function without a record.
    return member && explorer_node_class(member) == NC_FUNCTION ? function_attributes_of(member) : nullptr;
}

void export_enable_all(HWND page) {
    HWND on = GetDlgItem(page, OP_MEMBER_ON);
    // A switch that is missing or not visible counts as on. COM members have no such switch in
    // view, and their fields would otherwise be disabled for good.
    bool enabled = !on || !IsWindowVisible(on) || IsDlgButtonChecked(page, OP_MEMBER_ON) == BST_CHECKED;
    for (int id : {int(OP_PROPERTY_NAME), int(OP_HELP_ID), int(OP_PROPERTY_GET), int(OP_PROPERTY_PUT), int(OP_METHOD),
                   int(OP_WEB_METHOD), int(OP_STATIC), int(OP_OVERRIDABLE), int(OP_CONSTRUCTOR), int(OP_PROTECTED)})
        if (HWND c = GetDlgItem(page, id)) EnableWindow(c, enabled);
    // Help text needs both conditions: the member switched on and the Method choice not set. The
    // loop above therefore leaves this control out.
    EnableWindow(GetDlgItem(page, OP_HELP_TEXT), enabled && IsDlgButtonChecked(page, OP_METHOD) != BST_CHECKED);
}

// A .NET member's settings from its attribute record: a function without
// one is a plain method, any other member shows nothing.
static void net_show_settings(HWND page, properties_page* st) {
    pocket* member = member_node_of(page, st);
    pocket* a = net_attributes(member);
    uint32_t flags = a ? uint32_t(pword(a, FS_FLAGS)) : 0;
    word help = a ? pword(a, FS_SLOT3) : 0;
    char16_t text[256] = {};
    if (is_pocket_word(help) && gui_is_text(help)) {
        pocket* t = as_pocket(help);
        uint64_t count = pocket_element_count(t);
        // At most 255 units are copied, so the last element keeps the zero from the initializer
        // and the text stays terminated.
        for (uint64_t i = 0; i < count && i + 1 < 256; i++) {
            uint32_t c = element_char(pocket_data(t), pocket_type(t), i);
            text[i] = c < 0x10000 ? char16_t(c) : u'?';
        }
    }
    op_set_text(page, OP_HELP_ID, u"");
    SetDlgItemTextW(page, OP_HELP_TEXT, text);
    bool function = member && explorer_node_class(member) == NC_FUNCTION;
    // The tests run in order, so a record with both property bits shows as a getter. Without a
    // record a function shows as a method, and for other names no choice is set.
    int radio = !a ? (function ? int(OP_METHOD) : 0)
                : flags & NET_PROPERTY_GET ? int(OP_PROPERTY_GET)
                : flags & NET_PROPERTY_SET ? int(OP_PROPERTY_PUT)
                : flags & NET_WEB_METHOD   ? int(OP_WEB_METHOD)
                                           : int(OP_METHOD);
    for (int id : {int(OP_PROPERTY_GET), int(OP_PROPERTY_PUT), int(OP_WEB_METHOD), int(OP_METHOD)})
        CheckDlgButton(page, id, id == radio ? BST_CHECKED : BST_UNCHECKED);
    for (const auto& c : NET_CHECKS) CheckDlgButton(page, c.id, flags & c.bit ? BST_CHECKED : BST_UNCHECKED);
    // A member without a record shows as switched on; with one, the public bit decides.
    CheckDlgButton(page, OP_MEMBER_ON, !a || (flags & NET_PUBLIC) ? BST_CHECKED : BST_UNCHECKED);
}

// The member's export settings into the page's fields.
static void export_show_settings(HWND page, properties_page* st, int n) {
    // Must be set before the first field is filled and dropped only after the last, or the fill
    // would mark the page as changed.
    st->showing = true;
    bool net = net_object(n);
    // The switch's visibility has to be settled before export_enable_all runs, because that
    // function reads it.
    for (int id : NET_ONLY) ShowWindow(GetDlgItem(page, id), net ? SW_SHOW : SW_HIDE);
    if (net) {
        net_show_settings(page, st);
        export_enable_all(page);
        st->showing = false;
        export_clear_changed(page, st);
        return;
    }
    export_member* m = nullptr;
    // If the member is not found, m stays null and the fields fall back to empty texts and the
    // Method choice.
    comexport_find_member(comexport_list(n, properties_export_member_kind(st->kind)), st->member.c_str(),
                          uint32_t(st->member.size()), &m);
    SetDlgItemTextW(page, OP_PROPERTY_NAME, m && m->property_name ? m->property_name : u"");
    char number[32] = "";
    // A help id of -1 stands for none and is shown as an empty field; export_apply_current turns
    // an empty field back into -1.
    if (m && m->help && m->help->help_id != -1) snprintf(number, sizeof number, "%i", int(m->help->help_id));
    op_set_text(page, OP_HELP_ID, op_ascii(number));
    SetDlgItemTextW(page, OP_HELP_TEXT, m && m->help && m->help->text ? m->help->text : u"");
    // The low four bits hold the kind: 2 is a getter, 4 a setter, and other values show as a
    // method. export_apply_current writes the same codes.
    unsigned k = m ? unsigned(m->export_flags & 0xF) : 1;
    CheckDlgButton(page, OP_PROPERTY_GET, k == 2 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, OP_PROPERTY_PUT, k == 4 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, OP_METHOD, k != 2 && k != 4 ? BST_CHECKED : BST_UNCHECKED);
    // Matches the rule of export_enable_all: help text can be edited for the property kinds only.
    EnableWindow(GetDlgItem(page, OP_HELP_TEXT), k == 2 || k == 4);
    st->showing = false;
    export_clear_changed(page, st);
}

constexpr int EDITOR_TOP_EXPORT = 250, EDITOR_TOP_MEMBER = 175;   // tuned: below the settings' rows

static page_rows member_rows;   // large: one set, filled per apply

// The header bits of the function a member names; a name that is no
// function is taken as giving and taking a value.
static uint32_t member_header_bits(pocket* member_node) {
    // A function that takes an argument but gives no result yields just the argument bit. Both
    // bits are the fallback for a missing node or a value that is no function.
    pocket* fn = member_node ? op_value_pocket(member_node) : nullptr;
    return fn && is_function_record(fn) ? record_header_flags(fn) & (PAGE_TAKES_RIGHT | PAGE_GIVES_RESULT)
                                        : PAGE_TAKES_RIGHT | PAGE_GIVES_RESULT;
}

static pocket* member_node_of(HWND page, properties_page* st) {
    std::u16string full = properties_page_name(page);
    pocket* node = full.empty() ? nullptr : explorer_node_at(full.c_str());
    // On a single-member page the named node is the member. On a list page it is the namespace, so
    // the member is looked up by name inside it, and null comes back when none is chosen.
    if (!node || member_page(st->kind)) return node;
    pocket* ns = explorer_space_of_node(node);
    return ns && !st->member.empty() ? explorer_name_in(ns, st->member.c_str()) : nullptr;
}

// A new attribute record for a .NET function: the flags and help text from
// the page, the signatures the function was given kept. Runs trapped.
struct net_write {
    pocket* member;
    uint32_t flags;
    const char16_t* help;
};
static void net_write_step(void* p) {
    auto* w = static_cast<net_write*>(p);
    // Both values are held on the temporaries list while further allocation can happen, and they
    // are popped in the reverse order of the pushes.
    temps_node record, text;
    temps_push(&record, alloc_function_attributes());
    // An empty help text makes no value, so the slot gets 0 and net_show_settings later shows a
    // blank field.
    temps_push(&text, w->help[0] ? gui_text_value(w->help) : nullptr);
    pocket* r = as_pocket(record.pocket);
    pword(r, FS_FLAGS) = w->flags;
    pword(r, FS_SLOT3) = text.pocket;
    // The text's reference now belongs to the record, so the slot is cleared to leave a single
    // owner.
    text.pocket = 0;
    // The new record replaces the old one as a whole. The signatures are carried over with a
    // reference of their own, and this has to happen before the new record is set, while the old
    // one can still be found.
    if (pocket* old = function_attributes_of(w->member)) {
        word signatures = pword(old, FS_SLOT2);
        pword(r, FS_SLOT2) = is_pocket_word(signatures) ? as_word(add_ref(as_pocket(signatures))) : 0;
    }
    function_attributes_set(w->member, record.pocket);
    temps_pop(&text);
    temps_pop(&record);
    // The local reference is given up last, once the record has been handed to the function and
    // both temporaries are popped.
    release_slot(&record.pocket);
}

static bool net_apply(HWND page, properties_page* st) {
    pocket* member = member_node_of(page, st);
    // False here means that the member has no place for an attribute record, not that its settings
    // were refused; the caller then goes on to the export layer.
    if (!member || explorer_node_class(member) != NC_FUNCTION || !function_attributes_slot(member)) return false;
    // The flags are built anew from the controls. A static public getter gives 0x10 + 0x01 + 0x40
    // = 0x51.
    uint32_t flags = 0;
    const struct {
        int id;
        uint32_t bit;
    } radios[] = {{OP_PROPERTY_GET, NET_PROPERTY_GET}, {OP_PROPERTY_PUT, NET_PROPERTY_SET}, {OP_METHOD, NET_METHOD},
                  {OP_WEB_METHOD, NET_WEB_METHOD}, {OP_MEMBER_ON, NET_PUBLIC}};
    for (const auto& r : radios)
        if (IsDlgButtonChecked(page, r.id) == BST_CHECKED) flags |= r.bit;
    for (const auto& c : NET_CHECKS)
        if (IsDlgButtonChecked(page, c.id) == BST_CHECKED) flags |= c.bit;
    std::u16string help = op_window_text(GetDlgItem(page, OP_HELP_TEXT));
    // The structure only borrows the help text, so the string must outlive the trapped call below.
    net_write w{member, flags, help.c_str()};
    if (uint32_t e = edit_run_trapped(net_write_step, &w)) {
        op_report_error(page, e);
        return true;   // not refused: the sheet may close
    }
    export_clear_changed(page, st);
    return true;
}

// The shown member's settings stored by the export layer: false when it
// refuses them (its warning shown).
bool export_apply_current(HWND page, properties_page* st) {
    // A page without exported members has nothing to store. This and the next early exits answer
    // true because false is kept for a refusal, which holds the user on the member.
    if (!member_page(st->kind) && properties_export_member_kind(st->kind) < 0) return true;
    if (st->member.empty()) return true;
    std::u16string full = properties_page_name(page);
    pocket* node = full.empty() ? nullptr : explorer_node_at(full.c_str());
    int n = node ? export_object(node, st->kind) : 0;
    if (n <= 0) return true;
    // Only .NET functions take this route. When net_apply answers false, the work continues below
    // as for other members.
    if (net_object(n) && properties_export_member_kind(st->kind) == 0 ? net_apply(page, st) : false) return true;
    int kind = properties_export_member_kind(st->kind);
    // the rows as the member editor holds them; without one, as the member has them
    const page_rows* rows = comexport_page_rows(st->editor);
    if (!rows) {
        page_rows_for_member(&member_rows, n, st->member.c_str(), uint32_t(st->member.size()), kind,
                             member_header_bits(member_node_of(page, st)));
        rows = &member_rows;
    }
    // These are the kind codes that export_show_settings reads from the low bits; anything but a
    // getter or setter is stored as 1, a method.
    uint64_t flags = IsDlgButtonChecked(page, OP_PROPERTY_GET) == BST_CHECKED   ? 2
                     : IsDlgButtonChecked(page, OP_PROPERTY_PUT) == BST_CHECKED ? 4
                                                                                : 1;
    std::u16string property = op_window_text(GetDlgItem(page, OP_PROPERTY_NAME));
    std::u16string help = op_window_text(GetDlgItem(page, OP_HELP_TEXT));
    std::u16string id = op_window_text(GetDlgItem(page, OP_HELP_ID));
    // An empty field means no help id and stays -1. Otherwise the digits build the number from the
    // left: "42" goes from 0 to 4 to 42.
    int64_t help_id = -1;
    if (!id.empty()) {
        help_id = 0;
        for (char16_t c : id)
            if (c >= u'0' && c <= u'9') help_id = help_id * 10 + (c - u'0');
    }
    char16_t caption[300], text[600];
    if (page_apply(n, st->member.c_str(), rows, flags, property.c_str(), help.c_str(), help_id, caption, text,
                   300) == PAGE_REFUSED) {
        // The caption and text come from page_apply. The changed mark stays set on this path, so
        // the edits remain pending.
        MessageBoxW(page, text, caption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    export_clear_changed(page, st);
    return true;
}

// The member editor below the member's settings, made on first use and
// loaded with the member's rows.
static void export_show_editor(HWND page, properties_page* st, int n) {
    int kind = properties_export_member_kind(st->kind);
    uint32_t bits = member_header_bits(member_node_of(page, st));
    // A stored handle may outlive its window, so the editor is also made again when the window is
    // gone.
    if (!st->editor || !IsWindow(st->editor)) {
        st->editor = comexport_page_new(n, page, st->member.c_str(), kind, bits);
        // The page goes on without an editor; export_apply_current then takes the rows from the
        // member itself.
        if (!st->editor) return;
        RECT r{};
        GetClientRect(page, &r);
        int top = member_page(st->kind) ? EDITOR_TOP_MEMBER : EDITOR_TOP_EXPORT;
        // A client area of 400 by 500 on a list page gives a width of 390 and a height of 500 -
        // 250 - 25 = 225. Where the page is too small, the size is 0 instead of negative.
        MoveWindow(st->editor, 5, top, r.right > 10 ? r.right - 10 : 0, r.bottom > top + 25 ? r.bottom - top - 25 : 0, 1);
    } else {
        comexport_page_load(st->editor, st->member.c_str(), kind, bits);
    }
    ShowWindow(st->editor, SW_SHOW);
}

bool export_show_member(HWND page, const std::u16string& name) {
    properties_page* st = properties_page_state(page);
    // A call that arrives while the fields are being filled is turned away, so filling cannot
    // start a second change of member.
    if (!st || st->showing) return false;
    // the member left has its changes applied first; refused, it stays
    if (st->changed && !export_apply_current(page, st)) return false;
    // The new name may be stored only after the apply above, which uses st->member to know whose
    // settings it writes.
    st->member = name;
    std::u16string full = properties_page_name(page);
    pocket* node = full.empty() ? nullptr : explorer_node_at(full.c_str());
    int n = node ? export_object(node, st->kind) : 0;
    if (!member_page(st->kind)) {
        // Guards the combo changes against notifications they may raise. The flag is lowered
        // before export_show_settings, which raises and lowers it itself.
        st->showing = true;
        SetDlgItemTextW(page, OP_EXPORT_CHOICE, name.c_str());
        HWND exported = GetDlgItem(page, OP_EXPORTED);
        LRESULT at = SendMessageW(exported, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name.c_str()));
        if (at >= 0) SendMessageW(exported, CB_SETCURSEL, WPARAM(at), 0);
        st->showing = false;
    }
    // Without an exporting object the name is still taken over, but the settings fields are left
    // as they were.
    if (n > 0) export_show_settings(page, st, n);
    // the rows of a .NET member are its .NET description: no COM rows for it
    if (n > 0 && !net_object(n)) export_show_editor(page, st, n);
    return true;
}

void properties_export_page(HWND page, pocket* node, const std::u16string& full, int kind) {
    // List pages fill their combos and then show their first exported member. Single-member pages
    // go straight to the name's last part, so "#.a.v" shows v.
    switch (kind) {
        case 8: case 9: case 10: case 15: case 16: case 17: export_pages_init(page, node, kind); break;
        case 13: case 14:
            // a .NET member has no COM fields
            for (int id = 450; id <= 453; id++) ShowWindow(GetDlgItem(page, id), SW_HIDE);
            export_show_member(page, properties_last_part(full));
            break;
        case 6: case 7: export_show_member(page, properties_last_part(full)); break;
        default: break;
    }
}

bool properties_export_apply(HWND page, properties_page* st) {
    if (st->changed && !export_apply_current(page, st)) return false;
    // Sent even when nothing was pending, so the sheet's own mark for the page agrees with the
    // flag.
    export_clear_changed(page, st);
    return true;
}

namespace {

// The name chosen in the Exported list, shown.
void show_chosen(HWND page) {
    HWND exported = GetDlgItem(page, OP_EXPORTED);
    LRESULT sel = SendMessageW(exported, CB_GETCURSEL, 0, 0);
    // A negative index means no selection, so the shown member stays.
    if (sel < 0) return;
    std::u16string name = exported_item_text(exported, sel);
    export_show_member(page, name);
}

void add_or_remove(HWND page, int id, int kind) {
    // The two lock calls bracket the node lookup and the list change. A return placed between them
    // would skip the second call.
    explorer_scope_lock(false, explorer_scope_global);
    std::u16string full = properties_page_name(page);
    pocket* node = full.empty() ? nullptr : explorer_node_at(full.c_str());
    // Only the add and remove buttons lead here, so any other id in the next branch is the remove
    // button.
    if (node && id == OP_EXPORT_ADD) export_add_name(page, node, kind);
    else if (node) export_remove_name(page, node, kind);
    explorer_scope_lock(true, explorer_scope_global);
}

}  // namespace

bool properties_com_page_command(HWND page, int id, int code, int kind) {
    // Notifications with their own codes are settled first; everything after the BN_CLICKED test
    // is a button. False tells the caller that the command belongs to someone else.
    if (code == int(EN_CHANGE) && (id == OP_PROPERTY_NAME || id == OP_HELP_ID || id == OP_HELP_TEXT)) {
        export_mark_changed(page);
        return true;
    }
    if (code == MEMBER_EDITOR_CHANGED && id == MEMBER_EDITOR_ID) {
        export_mark_changed(page);
        return true;
    }
    if (code == int(CBN_SELCHANGE) && id == OP_EXPORTED) {
        show_chosen(page);
        return true;
    }
    if (code != BN_CLICKED) return false;
    switch (id) {
        case OP_MEMBER_HELP: properties_ole_member_help(page); return true;
        case OP_PROPERTY_GET: case OP_PROPERTY_PUT: case OP_METHOD: case OP_WEB_METHOD: case OP_CONSTRUCTOR:
            // The on switch is not tested here: when it is off, export_enable_all has disabled
            // these buttons, so they cannot be clicked.
            EnableWindow(GetDlgItem(page, OP_HELP_TEXT), IsDlgButtonChecked(page, OP_METHOD) != BST_CHECKED);
            export_mark_changed(page);
            return true;
        case OP_MEMBER_ON:
            // Runs after the box has changed its state, so the other controls follow the new
            // setting.
            export_enable_all(page);
            export_mark_changed(page);
            return true;
        case OP_STATIC: case OP_OVERRIDABLE: case OP_PROTECTED: export_mark_changed(page); return true;
        case OP_EXPORT_ADD: case OP_EXPORT_REMOVE: add_or_remove(page, id, kind); return true;
        default: return false;
    }
}
