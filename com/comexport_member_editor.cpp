// The export page's member editor: a report list showing the rows of one
// member, its cells set under their input rules (names typed, types and
// modifiers chosen from the offered names, Optional checked), and the
// OlePopup commands run on the current row.
#include "comexport_member_editor.h"

#include <map>

#include "vt_names.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/menu.h"

// Keeps the truth in a page_rows model behind a subclassed SysListView32: an edit goes into the
// rows of the window's editor record, and the list is then emptied and refilled from them. A cell
// message passes through set_cell, which asks the page rules what the cell may take; a popup
// command passes through run_command to page_command_enabled and page_command_run. A change that
// was taken ends with show_rows and a notification to the parent, while loading rows and choosing
// a row send none. The records sit in one map keyed by window handle, entered in
// comexport_page_new and removed at WM_NCDESTROY.
const char16_t* const MEMBER_EDITOR_TITLES[PAGE_COLUMNS] = {u"Param Name", u"Type", u"Modifier", u"Optional"};
const int MEMBER_EDITOR_WIDTHS[PAGE_COLUMNS] = {70, 114, 80, 50};

namespace {

// Owned by its window: made in comexport_page_new, deleted at WM_NCDESTROY. base is the window
// procedure found before subclassing, and current counts the result as row 0.
struct editor {
    int n = 0;
    WNDPROC base = nullptr;
    uint32_t current = 0;
    page_rows rows{};
};
std::map<HWND, editor*> editors;

editor* editor_of(HWND w) {
    auto it = editors.find(w);
    return it == editors.end() ? nullptr : it->second;
}

// Serves columns 0 to 2 only; Optional is a number in the row and is set through
// page_set_optional.
char16_t* cell_text(page_row* r, int c) { return c == 0 ? r->name : c == 1 ? r->type : r->modifier; }

void set_text(HWND list, int row, int column, const char16_t* text) {
    LVITEMW s{};
    s.iSubItem = column;
    s.pszText = const_cast<char16_t*>(text);
    SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(row), LPARAM(&s));
}

// The list shows the rows as they stand, the current one selected.
void show_rows(HWND list, editor* e) {
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    for (uint32_t r = 0; r < e->rows.count; r++) {
        page_row* row = &e->rows.rows[r];
        LVITEMW it{};
        it.mask = LVIF_TEXT;
        it.iItem = int(r);
        it.pszText = row->name;
        SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&it));
        set_text(list, int(r), 1, row->type);
        set_text(list, int(r), 2, row->modifier);
        set_text(list, int(r), 3, row->optional == OPTIONAL_EMPTY ? u"" : row->optional ? u"1" : u"0");
    }
    // Deleting can leave current past the end: with 4 rows and current 3, a delete leaves 3 rows
    // and current becomes 2. Without rows it is 0 and nothing is selected.
    if (e->current >= e->rows.count) e->current = e->rows.count ? e->rows.count - 1 : 0;
    LVITEMW st{};
    st.state = st.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    if (e->rows.count) SendMessageW(list, LVM_SETITEMSTATE, WPARAM(e->current), LPARAM(&st));
}

// The parent gets the usual control notification: id in the low word, code in the high word, the
// list's handle in lParam.
void changed(HWND list) {
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(MEMBER_EDITOR_ID, MEMBER_EDITOR_CHANGED), LPARAM(list));
}

uint32_t length(const char16_t* s) {
    uint32_t k = 0;
    while (s && s[k]) k++;
    return k;
}

// The offered name spelt as the table spells it, or null: the type combo
// offers element types, the modifier combo an empty item and the array
// (and for events the by-reference) modifier.
const char16_t* offered(const char16_t* text, uint32_t mask) {
    uint32_t n = length(text);
    // Empty text is a valid choice only where mask has bit 2, the modifier column; an empty type
    // is refused.
    if (!n) return mask & 2 ? u"" : nullptr;
    int32_t code = vt_code_of_name(text, n);
    if (code < 0) return nullptr;
    for (int i = 0; i < vt_names_count; i++)
        if (vt_names[i].code == uint32_t(code) && (vt_names[i].offer & mask)) return vt_names[i].name;
    return nullptr;
}

// False leaves the rows untouched, so the caller neither redraws nor notifies. Optional takes
// exactly "0" or "1", and one such edit can alter other rows as well.
bool set_cell(editor* e, uint32_t r, int c, const char16_t* text) {
    if (r >= e->rows.count || c < 0 || c >= PAGE_COLUMNS) return false;
    int type = page_cell_type(e->rows.kind, r, c);
    if (type == CELL_LABEL) return false;
    page_row* row = &e->rows.rows[r];
    if (type == CELL_CHECK) {
        bool on = text && text[0] == u'1' && !text[1];
        if (!on && !(text && text[0] == u'0' && !text[1])) return false;
        page_set_optional(&e->rows, r, on);
        return true;
    }
    const char16_t* take = text ? text : u"";
    if (!e->rows.net && type == CELL_TYPE) take = offered(take, 1);
    // Mask 6 is 2 + 4, so events are offered the modifiers marked 4 besides those marked 2. With
    // net set, type and modifier are taken as typed.
    if (!e->rows.net && type == CELL_MODIFIER) take = offered(take, e->rows.kind == EXPORT_EVENTS ? 6 : 2);
    if (!take || length(take) >= PAGE_TEXT) return false;
    char16_t* out = cell_text(row, c);
    uint32_t k = 0;
    for (; take[k]; k++) out[k] = take[k];
    out[k] = 0;
    return true;
}

// A right click makes the clicked row current before the page shows the popup.
void click_current(HWND list, editor* e, LPARAM at) {
    // A context menu asked for from the keyboard carries -1 instead of a point, and the current
    // row then stays.
    if (at == -1) return;
    LVHITTESTINFO hit{};
    // The halves are signed 16-bit screen coordinates; without the int16_t step a point on a
    // monitor left of or above the primary one would come out large and positive.
    hit.pt = {int(int16_t(at & 0xFFFF)), int(int16_t((at >> 16) & 0xFFFF))};
    ScreenToClient(list, &hit.pt);
    int row = int(SendMessageW(list, LVM_HITTEST, 0, LPARAM(&hit)));
    if (row >= 0 && uint32_t(row) < e->rows.count) e->current = uint32_t(row);
}

void run_command(HWND list, editor* e, int command) {
    // Asked again here because a WM_COMMAND can arrive without the popup having greyed its items.
    if (!page_command_enabled(&e->rows, command, e->current, false)) return;
    uint32_t before = e->rows.count;
    page_command_run(&e->rows, command, e->current);
    // A full table inserts nothing, hence the count test before following the new row. Down and up
    // need no such test: the enabled check has already ruled out the moves that page_move_row
    // refuses.
    if (command == PAGE_INSERT && e->rows.count > before) e->current++;
    else if (command == PAGE_DOWN) e->current++;
    else if (command == PAGE_UP) e->current--;
    show_rows(list, e);
    changed(list);
}

LRESULT editor_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    editor* e = editor_of(w);
    if (!e) return DefWindowProcW(w, msg, wp, lp);
    // Copied out now because WM_NCDESTROY deletes e before the base procedure is called.
    WNDPROC base = e->base;
    switch (msg) {
        case MEMBER_EDITOR_SET_CELL: {
            uint32_t row = uint32_t(wp >> 16);
            int column = int(wp & 0xFFFF);
            if (!set_cell(e, row, column, reinterpret_cast<const char16_t*>(lp))) return 0;
            e->current = row;
            show_rows(w, e);
            changed(w);
            return 1;
        }
        case MEMBER_EDITOR_CURRENT:
            // A row out of range changes nothing, so such a wParam simply asks for the current
            // row.
            if (wp < e->rows.count) {
                e->current = uint32_t(wp);
                show_rows(w, e);
            }
            return LRESULT(e->current);
        case WM_CONTEXTMENU:
            click_current(w, e, lp);
            // Redrawn first so that the clicked row shows as selected while the parent, which gets
            // the message next, puts up its popup.
            show_rows(w, e);
            return SendMessageW(GetParent(w), WM_CONTEXTMENU, WPARAM(w), lp);
        case WM_INITMENUPOPUP: {
            for (int c = PAGE_INSERT; c <= PAGE_DELETE_PARAMS; c++)
                EnableMenuItem(HMENU(wp), unsigned(c),
                               MF_BYCOMMAND | (page_command_enabled(&e->rows, c, e->current, false) ? MF_ENABLED : MF_GRAYED));
            return 0;
        }
        case WM_COMMAND: {
            int id = int(wp & 0xFFFF);
            if (id >= PAGE_INSERT && id <= PAGE_DELETE_PARAMS) {
                run_command(w, e, id);
                return 0;
            }
            break;
        }
        // The last message a window gets. The record leaves the map and the old procedure goes
        // back before base runs, so nothing can reach the deleted record.
        case WM_NCDESTROY:
            editors.erase(w);
            SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(base));
            delete e;
            return CallWindowProcW(base, w, msg, wp, lp);
        default: break;
    }
    return CallWindowProcW(base, w, msg, wp, lp);
}

}  // namespace

HWND comexport_page_new(int n, HWND parent, const char16_t* member, int kind, uint32_t header_bits) {
    // Made with no size and without WS_VISIBLE, so the caller must place and show it.
    HWND list = CreateWindowExW(0, u"SysListView32", u"",
                                WS_CHILD | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                                0, 0, 0, 0, parent, MEMBER_EDITOR_ID, 0, nullptr);
    if (!list) return 0;
    for (int c = 0; c < PAGE_COLUMNS; c++) {
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.cx = MEMBER_EDITOR_WIDTHS[c];
        col.pszText = const_cast<char16_t*>(MEMBER_EDITOR_TITLES[c]);
        SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(c), LPARAM(&col));
    }
    if (LRESULT font = SendMessageW(parent, WM_GETFONT, 0, 0)) SendMessageW(list, WM_SETFONT, WPARAM(font), 0);
    auto* e = new editor;
    e->n = n;
    e->base = WNDPROC(GetWindowLongPtrW(list, GWLP_WNDPROC));
    // The record must be in the map before the procedure is swapped; until it is, editor_proc
    // would send the list's messages to DefWindowProcW.
    editors[list] = e;
    SetWindowLongPtrW(list, GWLP_WNDPROC, intptr_t(editor_proc));
    comexport_page_load(list, member, kind, header_bits);
    return list;
}

void comexport_page_load(HWND list, const char16_t* member, int kind, uint32_t header_bits) {
    editor* e = editor_of(list);
    if (!e) return;
    // Overwrites the rows, so edits not yet applied are lost. The parent is not notified.
    page_rows_for_member(&e->rows, e->n, member, length(member), kind, header_bits);
    e->current = 0;
    show_rows(list, e);
}

// The pointer leads into the live record: later edits show through it, and it dies with the
// window.
const page_rows* comexport_page_rows(HWND list) {
    editor* e = editor_of(list);
    return e ? &e->rows : nullptr;
}
