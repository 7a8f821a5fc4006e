// The page procedure's work on a page's controls: filling, commands, the
// dependants rule, the special rows' handlers and the apply step.
#include "config_pages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <map>

#include "config_values.h"
#include "colour_dialog.h"
#include "debugger_windows.h"
#include "print_pages.h"
#include "session_file_dialogs.h"
#include "session_fonts.h"
#include "session_log.h"
#include "session_view.h"
#include "../gui/directory_list.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/comctl/view_controls.h"
#include "../apl/dudav/src/config.h"
#include "../apl/dudav/src/options.h"
#include "../platform/settings/listview_columns.h"
#include "../platform/settings/registry_store.h"
#include "../platform/registry/registry.h"
#include "../platform/comctl/hotkey_model.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/dialogs/questions.h"
#include "../platform/windows/controls.h"
#include "utf8form.h"

// Connects the rows of parameter_table with the controls of a page: a row's id is both its
// control's id and the key of its config_slot. config_page_init prepares the controls and calls
// config_page_fill, which shows the slot values and runs the rows' handlers with code -1.
// config_page_command marks a slot changed and runs the same handler with the real code, and
// config_page_apply takes back only changed slots. Rows whose control is not on the page are
// skipped, so one table serves different pages. Two maps keyed by window hold the saved procedures
// of the subclassed edits.
std::string dotnet_config_path_override;
int config_dialog_mode = 0;
bool config_selection_available = false;

namespace {

// The match is exact, case included, and the first row with the name wins; -1 means that no row
// has it.
int id_of(const char16_t* name) {
    for (int i = 0; i < parameter_count; i++)
        if (parameter_table[i].name && std::u16string(parameter_table[i].name) == name) return parameter_table[i].id;
    return -1;
}

// Only the fully checked state counts; an indeterminate box reads as false.
bool checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// A control that is not on this page is passed over, so a handler may name the ids of other rows
// without testing for them.
void enable(HWND page, int id, bool on) {
    if (HWND c = GetDlgItem(page, id)) EnableWindow(c, on ? 1 : 0);
}

// The buffer has one unit more than the text for the terminating null that GetWindowTextW writes,
// and is cut back afterwards. An absent control gives an empty text.
std::u16string text_of(HWND page, int id) {
    HWND c = GetDlgItem(page, id);
    int n = c ? GetWindowTextLengthW(c) : 0;
    std::u16string t(size_t(n) + 1, 0);
    if (c) GetWindowTextW(c, t.data(), n + 1);
    t.resize(size_t(n));
    return t;
}

// std::to_string gives only ASCII digits and perhaps a leading "-", so widening char by char is
// exact: -5 becomes u"-5".
std::u16string decimal(int32_t v) {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

bool is(const parameter_record& r, const char16_t* name) { return r.name && std::u16string(r.name) == name; }

// The template's control id when it is of the class (named in capitals),
// with its rectangle's top-left in the page and its size; 0 otherwise.
HWND placeholder_of(HWND page, int id, const char16_t* upper_class, POINT* tl, SIZE* size) {
    HWND c = GetDlgItem(page, id);
    char16_t cls[32] = {};
    if (!c || !GetClassNameW(c, cls, 32)) return 0;
    std::u16string name = cls;
    // Folding to capitals lets a class reported as "Edit" match the caller's u"EDIT".
    for (char16_t& ch : name) ch = ch >= u'a' && ch <= u'z' ? char16_t(ch - 32) : ch;
    if (name != upper_class) return 0;
    RECT r;
    GetWindowRect(c, &r);
    *tl = POINT{r.left, r.top};
    // GetWindowRect answers in screen coordinates, while a child window is created at coordinates
    // of its parent's client area.
    ScreenToClient(page, tl);
    *size = SIZE{r.right - r.left, r.bottom - r.top};
    return c;
}

// The hot-key placeholders of the template: buttons become hot-key controls.
void hotkey_controls_replace(HWND page) {
    // The new control takes over the id, so later lookups by id reach it. On a second run the
    // class is no longer BUTTON and the control is left alone. A hot key sent to the button before
    // this point would be lost with it.
    for (int id = 407; id <= 412; id++) {
        POINT tl;
        SIZE size;
        HWND c = placeholder_of(page, id, u"BUTTON", &tl, &size);
        if (!c) continue;
        DestroyWindow(c);
        CreateWindowExW(WS_EX_STATICEDGE, u"msctls_hotkey32", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, tl.x, tl.y,
                        size.cx, size.cy, page, uintptr_t(id), 0, nullptr);
    }
}

// A folder list's edit becomes a directory list with its place and text.
void folder_list_replace(HWND page, int id) {
    POINT tl;
    SIZE size;
    HWND c = placeholder_of(page, id, u"EDIT", &tl, &size);
    if (!c) return;
    // Text and enabled state are read while the edit still exists; after DestroyWindow there is
    // nothing left to copy them from.
    std::u16string t = text_of(page, id);
    bool on = IsWindowEnabled(c) != 0;
    DestroyWindow(c);
    HWND d = directory_list_create(page, id, WS_VISIBLE | WS_TABSTOP, tl.x, tl.y, size.cx, size.cy);
    if (!d) return;
    SetWindowTextW(d, t.c_str());
    if (!on) EnableWindow(d, 0);
}

// A file dialog's choice into a field.
void file_into(HWND page, int command, int field) {
    char32_t path[DIALOG_PATH_CHARS] = {};
    workspace_file_dialog(page, path, command);
    // An empty path means that nothing was chosen: the field and its changed mark stay as they
    // were.
    if (!path[0]) return;
    std::u16string t;
    // A code point above U+FFFF does not fit one UTF-16 unit and is put as "?".
    for (const char32_t* p = path; *p; p++) t += *p < 0x10000 ? char16_t(*p) : u'?';
    SetDlgItemTextW(page, field, t.c_str());
    // The command came from the button's row, so the field's own slot is marked here;
    // config_page_apply skips slots that are not marked.
    if (config_slot* s = config_slot_of(field)) s->changed = true;
}

// Where the saved-responses list keeps its column layout.
const char16_t* const SAVED_RESPONSES_LAYOUT = u"SAVEDRESPONSES";

// The saved answers under "Confirmations", one item per value name.
void saved_responses_fill(HWND page) {
    HWND list = GetDlgItem(page, 520);
    if (!list) return;
    // Emptied before the registry is looked at, so that an inactive registry form or a missing key
    // shows an empty list and not stale names.
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    HKEY root;
    const char16_t* base = registry_form_base(&root);
    if (!registry_form_active() || !base) return;
    HKEY k;
    std::u16string path = std::u16string(base) + u"\\Confirmations";
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return;
    for (DWORD i = 0;; i++) {
        char16_t name[256];
        // n is the buffer's size going in and the name's length coming out, so it has to be set
        // again for each value.
        DWORD n = 256, type = 0;
        if (RegEnumValueW(k, i, name, &n, &type, nullptr, nullptr) != ERROR_SUCCESS) break;
        LVITEMW it{};
        it.mask = LVIF_TEXT;
        it.iItem = int(i);
        it.pszText = name;
        SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&it));
    }
    RegCloseKey(k);
}

void saved_responses_init(HWND page) {
    HWND list = GetDlgItem(page, 520);
    if (!list) return;
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    // The width the column has until a stored layout is loaded below.
    col.cx = 150;
    char16_t title[] = u"Title";
    col.pszText = title;
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, LPARAM(&col));
    listview_load_columns(list, SAVED_RESPONSES_LAYOUT);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    saved_responses_fill(page);
}

// Button 521 selects all items and deletes nothing; 522 deletes the saved answer of each selected
// item. The list is refilled only after the loop, so the item numbers stay valid while it walks
// them.
void saved_responses_command(HWND page, int id) {
    HWND list = GetDlgItem(page, 520);
    if (!list) return;
    int n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    if (id == 521) {
        LVITEMW on{};
        on.stateMask = on.state = LVIS_SELECTED;
        for (int i = 0; i < n; i++) SendMessageW(list, LVM_SETITEMSTATE, WPARAM(i), LPARAM(&on));
        return;
    }
    for (int i = 0; i < n; i++) {
        if (!(SendMessageW(list, LVM_GETITEMSTATE, WPARAM(i), LVIS_SELECTED) & LVIS_SELECTED)) continue;
        char16_t name[256] = {};
        LVITEMW it{};
        it.pszText = name;
        it.cchTextMax = 256;
        SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), LPARAM(&it));
        confirmation_delete(name);
    }
    saved_responses_fill(page);
}

// The layer has one keyboard layout, in use or not.
void keyboard_layout_fill(HWND page) {
    HWND list = GetDlgItem(page, 600);
    if (!list) return;
    // Read first, because resetting the combo box also clears the text it shows. When nothing was
    // shown yet, the slot's stored text is looked for instead.
    std::u16string shown = text_of(page, 600);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    SendMessageW(list, CB_ADDSTRING, 0, LPARAM(u"US"));
    config_slot* s = config_slot_of(600);
    if (shown.empty() && s) shown = s->text;
    // Starting at -1 searches the whole list. A layout that is not in it gives -1 again, and
    // selecting -1 leaves the box without a selection.
    SendMessageW(list, CB_SETCURSEL, WPARAM(SendMessageW(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(shown.c_str()))), 0);
}

// Builds the text shown in edit 701, which is also where dotnet_config_write takes the file's
// contents from. The version goes in as given, cut to 4000 units.
std::u16string dotnet_config_text(const std::u16string& version) {
    return u"<configuration>\r\n\t<startup useLegacyV2RuntimeActivationPolicy=\"true\">\r\n\t\t<supportedRuntime version=\"" +
           version.substr(0, 4000) +
           u"\"/>\r\n\t</startup>\r\n\t<runtime>\r\n\t\t<NetFx40_LegacySecurityPolicy enabled=\"true\"/>\r\n\t</runtime>\r\n"
           u"</configuration>\r\n";
}

}  // namespace

// Appends to the list without clearing it, so the caller resets it first. When the key cannot be
// opened nothing is added.
void dotnet_versions_fill(HWND list) {
    HKEY k = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP", 0, KEY_READ, &k) !=
        ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; i++) {
        char16_t name[256];
        // Set anew for each key, since the call replaces the buffer size with the length of the
        // name.
        DWORD length = 256;
        if (RegEnumKeyExW(k, i, name, &length) != ERROR_SUCCESS) break;
        std::u16string v(name, length);
        // the version 4 runtimes; "v4.0" is the one "v4" stands for
        if (v.rfind(u"v4", 0) == 0 && v != u"v4.0") SendMessageW(list, CB_ADDSTRING, 0, LPARAM(v.c_str()));
    }
    RegCloseKey(k);
}

// Rebuilds the edit's text from the selected version and returns true; without a selection it
// empties the edit and returns false. Text typed into the edit is replaced on each call.
bool dotnet_config_text_show(HWND list, HWND edit) {
    intptr_t at = list ? intptr_t(SendMessageW(list, CB_GETCURSEL, 0, 0)) : -1;
    if (at < 0) {
        if (edit) SetWindowTextW(edit, u"");
        return false;
    }
    char16_t text[256] = {};
    intptr_t length = intptr_t(SendMessageW(list, CB_GETLBTEXTLEN, WPARAM(at), 0));
    // An entry of 256 units or more would not fit with its null, so it is not fetched and the
    // version stays empty.
    if (length > 0 && length < 256) SendMessageW(list, CB_GETLBTEXT, WPARAM(at), LPARAM(text));
    std::u16string version = text;
    // The list offers "v4", while the configuration text names that runtime "v4.0".
    if (version == u"v4") version = u"v4.0";
    if (edit) SetWindowTextW(edit, dotnet_config_text(version).c_str());
    return true;
}

namespace {

// Serves both the version list and the use-file box. The fill work is tied to id 700, so the list
// is built once even though two rows lead here; the enabling and the text at the end are brought
// up to date on each call.
void dotnet_page(HWND page, const parameter_record& r, bool fill) {
    if (fill && r.id == 700) {
        if (HWND list = GetDlgItem(page, 700)) {
            SendMessageW(list, CB_RESETCONTENT, 0, 0);
            dotnet_versions_fill(list);
            if (SendMessageW(list, CB_GETCURSEL, 0, 0) < 0 && SendMessageW(list, CB_GETCOUNT, 0, 0) > 0)
                SendMessageW(list, CB_SETCURSEL, 0, 0);
        }
        // Opening the file for reading is the test for its presence: box 702 is ticked when that
        // succeeds.
        FILE* f = fopen(dotnet_config_path().c_str(), "rb");
        CheckDlgButton(page, 702, f ? BST_CHECKED : BST_UNCHECKED);
        if (f) fclose(f);
    }
    // A command on either row marks slot 702, so choosing another version without touching the box
    // still brings that row to config_page_apply.
    if (!fill)
        if (config_slot* s = config_slot_of(702)) s->changed = true;
    bool on = checked(page, 702);
    for (int id : {700, 701, 703}) enable(page, id, on);
    if (GetDlgItem(page, 701)) dotnet_config_text_show(GetDlgItem(page, 700), GetDlgItem(page, 701));
}

// The list index is the stored value: 0 for "Only Functions", 1 for "Everything". A stored value
// other than 0 selects the second entry.
void full_script(HWND page, const parameter_record& r, bool fill) {
    HWND list = GetDlgItem(page, r.id);
    config_slot* s = config_slot_of(r.id);
    if (!list || !s) return;
    if (fill) {
        SendMessageW(list, CB_RESETCONTENT, 0, 0);
        SendMessageW(list, CB_ADDSTRING, 0, LPARAM(u"Only Functions"));
        SendMessageW(list, CB_ADDSTRING, 0, LPARAM(u"Everything"));
        SendMessageW(list, CB_SETCURSEL, WPARAM(s->value ? 1 : 0), 0);
        return;
    }
    LRESULT at = SendMessageW(list, CB_GETCURSEL, 0, 0);
    // A negative index means no selection, and then the old value is kept.
    if (at >= 0) s->value = int32_t(at);
    s->changed = true;
}

// The number fields' keystroke filter: digits and a leading sign; a
// two-valued field takes only 0 and 1, a real one decimal point.
struct number_field {
    WNDPROC previous;
    int kind;
};
// Windows whose procedure is number_edit_proc, each with the procedure it had before. An entry
// lives from number_filters until the window's WM_NCDESTROY.
std::map<HWND, number_field> number_fields;

LRESULT number_edit_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    auto it = number_fields.find(w);
    if (it == number_fields.end()) return DefWindowProcW(w, msg, wp, lp);
    // A copy, because the entry is erased on WM_NCDESTROY while the saved procedure still has to
    // be called below.
    number_field f = it->second;
    // Codes below 0x20, such as Backspace, are not characters of the number and pass unfiltered.
    if (msg == WM_CHAR && wp >= 0x20) {
        char16_t c = char16_t(wp);
        int n = GetWindowTextLengthW(w);
        std::u16string t(size_t(n) + 1, 0);
        GetWindowTextW(w, t.data(), n + 1);
        t.resize(size_t(n));
        DWORD from = 0, to = 0;
        SendMessageW(w, EM_GETSEL, WPARAM(&from), LPARAM(&to));
        bool digit = c >= u'0' && c <= u'9';
        // A sign is taken only with the selection starting at 0 and no sign in the text yet: in
        // "12" a "-" is accepted before the 1 and refused after it. The high minus counts as a
        // sign too.
        bool ok = digit || ((c == u'-' || c == u'¯') && from == 0 && t.find_first_of(u"-¯") == std::u16string::npos);
        if (f.kind == PK_TWO_VALUED && digit && c > u'1') ok = false;
        // A point is accepted while the text has none: "1.5" refuses a second one.
        if (f.kind == PK_REAL && c == u'.') ok = t.find(u'.') == std::u16string::npos;
        // Returning 0 without calling the saved procedure swallows the key, so the edit never sees
        // it.
        if (!ok) return 0;
    }
    if (msg == WM_NCDESTROY) {
        // the saved procedure goes back before the field goes
        SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(f.previous));
        number_fields.erase(it);
    }
    return CallWindowProcW(f.previous, w, msg, wp, lp);
}

void number_filters(HWND page) {
    for (int i = 0; i < parameter_count; i++) {
        const parameter_record& r = parameter_table[i];
        // Relies on the order of the kinds: those after PK_REAL get no filter. Rows without a name
        // are passed over as well.
        if (r.kind > PK_REAL || !r.name || !*r.name) continue;
        HWND c = GetDlgItem(page, r.id);
        char16_t cls[16] = {};
        if (!c || !GetClassNameW(c, cls, 16) || (std::u16string(cls) != u"EDIT" && std::u16string(cls) != u"Edit"))
            continue;
        // An edit that is already filtered must not be wrapped again: the saved procedure would
        // then be number_edit_proc itself, and each message would call it without end.
        if (number_fields.count(c)) continue;
        WNDPROC old = WNDPROC(GetWindowLongPtrW(c, GWLP_WNDPROC));
        // The entry is made before the procedure is switched, so that the first message to arrive
        // finds it.
        number_fields[c] = {old, r.kind};
        SetWindowLongPtrW(c, GWLP_WNDPROC, intptr_t(number_edit_proc));
    }
}

// Box 800 counts 2 and box 801 counts 1, so both ticked give 3 and neither gives 0.
int dmx_value(HWND page) { return (checked(page, 800) ? 2 : 0) + (checked(page, 801) ? 1 : 0); }

// A row's own handler, at fill (code -1) or on a command.
void handler(HWND page, const parameter_record& r, int code) {
    // config_page_fill passes -1, while config_page_command lets through only codes of 0 and
    // above, so the sign alone tells the two uses apart. In the chain below the first matching
    // test wins, and print rows are tested before all others.
    bool fill = code < 0;
    if ((r.name && std::u16string(r.name).rfind(u"Printing\\", 0) == 0) || r.id == 246 || r.id == 268 ||
        r.id == 276) {
        print_page_handler(page, r.id, code, config_dialog_mode, config_selection_available);
    } else if (is(r, u"MorvaneMode")) {
        bool on = checked(page, r.id);
        // the live option follows the box at once; the Debugger's windows
        // do not exist in Morvane mode
        if (on && !options().morvane_mode) debugger_windows_close();
        set_morvane_mode(on);
        enable(page, id_of(u"DockableEditWindows"), !on);
        for (const char16_t* n : {u"SingleTrace", u"SessionOnTop", u"MorvaneModeSavePosition"}) enable(page, id_of(n), on);
    } else if (is(r, u"SingleTrace") && !fill) {
        enable(page, 202, !checked(page, r.id));
    } else if (is(r, u"ValueTips\\Enabled")) {
        bool on = checked(page, r.id);
        enable(page, id_of(u"ValueTips\\Delay"), on);
        enable(page, id_of(u"ValueTips\\ColorScheme"), on);
    } else if (is(r, u"DMXOutputOnError")) {
        config_slot* s = config_slot_of(r.id);
        if (fill) {
            // The boxes are set from the parameter lookup, not from the slot. Without a value 2 is
            // assumed, which ticks 800 and leaves 801 clear; "3" ticks both.
            const char16_t* v = config_value(u"DMXOutputOnError");
            int bits = v && *v ? option_text_int(v) : 2;
            CheckDlgButton(page, 800, bits & 2 ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(page, 801, bits & 1 ? BST_CHECKED : BST_UNCHECKED);
        } else if (s) {
            s->changed = true;
        }
        // Done at fill as well as on a command, so the slot agrees with the two boxes from the
        // start.
        if (s) s->value = dmx_value(page);
    } else if (is(r, u"inifile") && fill) {
        HWND c = GetDlgItem(page, r.id);
        if (c) SendMessageW(c, EM_SETREADONLY, 1, 0);
        std::u16string t = text_of(page, r.id);
        // The root is put in front only when the text does not already start with "HKEY_", so
        // filling again does not add it twice.
        if (t.rfind(u"HKEY_", 0) != 0) SetDlgItemTextW(page, r.id, (u"HKEY_CURRENT_USER\\" + t).c_str());
    } else if (is(r, u"AutoComplete\\Enabled") && fill) {
        hotkey_controls_replace(page);
    } else if (is(r, u"log_file_inuse")) {
        bool on = checked(page, r.id);
        enable(page, 300, on);
        enable(page, 306, on);
    } else if ((is(r, u"wspath") || is(r, u"QOLT\\SourceFolder") || is(r, u"QOLT\\CommandFolder")) && fill) {
        folder_list_replace(page, r.id);
    } else if (is(r, u"auto_pw")) {
        bool on = checked(page, r.id);
        enable(page, 173, !on);
        session_auto_pw = on;
        // The print width follows the session's columns but does not go below 42: 100 columns give
        // 100, 30 give 42.
        if (on && session_set_print_width) session_set_print_width(session.cols > 42 ? session.cols : 42);
    } else if (r.id == 181 && !fill) {
        file_into(page, 16397, 177);
    } else if (r.id == 306 && !fill) {
        file_into(page, 16485, 300);
    } else if ((r.id == 521 || r.id == 522) && !fill) {
        saved_responses_command(page, r.id);
    } else if (is(r, u"InitialKeyboardLayoutInUse") && !fill) {
        enable(page, 600, checked(page, r.id));
        enable(page, 602, checked(page, r.id));
    } else if (is(r, u"InitialKeyboardLayout") && fill) {
        keyboard_layout_fill(page);
    } else if (is(r, u"InitialKeyboardLayoutShowAll") && !fill) {
        keyboard_layout_fill(page);
    } else if (r.id == 603 && !fill) {
        // no input method on this system: configuring a layout fails
        MessageBoxW(page, u"Could not configure selected layout.", CONFIG_CAPTION, MB_OK);
    } else if (is(r, u"DotNetVer") || is(r, u"DotNetUseConfig")) {
        dotnet_page(page, r, fill);
    } else if (is(r, u"Editor\\InitFullScriptNormal") || is(r, u"Editor\\InitFullScriptSusp")) {
        full_script(page, r, fill);
    } else if (is(r, u"AutoDPI")) {
        enable(page, id_of(u"TAVREL_PIXEL_TYPE"), checked(page, r.id));
    } else if (is(r, u"ValueTips\\ColorScheme") && fill) {
        config_slot* s = config_slot_of(r.id);
        scheme_combo_fill(page, r.id, s && s->has_text ? s->text.c_str() : u"");
        // This row's own fill sets its state from the ValueTips\Enabled box, besides the handler
        // of that box, so the list is right whichever of them ran last.
        enable(page, r.id, checked(page, id_of(u"ValueTips\\Enabled")));
    }
}

}  // namespace

// Row i governs the r.dependants rows after it, and each of those applies its own rule in turn.
// With 2 dependants at row 10, row 12 is set first and then row 11; if row 11 has a dependant of
// its own, it sets row 12 again, so the nearest governing row decides last. The recursion ends
// because it moves only to higher rows, and rows past the table's end are skipped.
void config_dependants_enable(HWND page, int i) {
    const parameter_record& r = parameter_table[i];
    bool on = checked(page, r.id);
    for (int k = r.dependants; k >= 1; k--) {
        if (i + k >= parameter_count) continue;
        enable(page, parameter_table[i + k].id, on);
        config_dependants_enable(page, i + k);
    }
}

void config_page_fill(HWND page) {
    // cleared first: a handler may mark a later row of its group changed
    for (int i = 0; i < parameter_count; i++)
        if (config_slot* s = config_slot_of(parameter_table[i].id); s && GetDlgItem(page, parameter_table[i].id))
            s->changed = false;
    // A second pass, after all marks are cleared. For each row the value is shown first, then the
    // handler runs and then the dependants rule, because both of these read the state of the
    // control.
    for (int i = 0; i < parameter_count; i++) {
        const parameter_record& r = parameter_table[i];
        config_slot* s = config_slot_of(r.id);
        HWND c = GetDlgItem(page, r.id);
        if (!c || !s) continue;
        // a row without a name only binds its control: it has no value to show
        switch (r.name && *r.name ? r.kind : PK_CONTROL_ONLY) {
            case PK_NUMBER: case PK_TWO_VALUED: SetDlgItemTextW(page, r.id, decimal(s->value).c_str()); break;
            // A slot without text leaves the control with what the template gave it.
            case PK_REAL: case PK_TEXT: case PK_FILE:
                // the field holds the whole text, however long
                if (s->has_text) SetDlgItemTextW(page, r.id, s->text.c_str());
                break;
            case PK_CHECK: case PK_CHECK_PLAIN: case PK_DOTNET_CHECK:
                CheckDlgButton(page, r.id, s->value ? BST_CHECKED : BST_UNCHECKED);
                break;
            case PK_HOT_KEY: SendMessageW(c, HKM_SETHOTKEY, WPARAM(s->value), 0); break;
            default: break;
        }
        if (r.kind != PK_CONTROL_ONLY) handler(page, r, -1);
        config_dependants_enable(page, i);
    }
    // Control 269 gets its fill call outside the loop, after the rows have been shown.
    if (GetDlgItem(page, 269)) print_page_handler(page, 269, -1, config_dialog_mode, config_selection_available);
}

namespace {

// The folder's table files into the list; how many.
int list_tables(HWND list, const std::string& dir, const char* ext) {
    // A folder that cannot be opened gives -1, while one without matching files gives 0;
    // search_path_double_click reports only the first as an invalid path.
    DIR* d = opendir(dir.c_str());
    if (!d) return -1;
    int n = 0;
    while (dirent* e = readdir(d)) {
        std::string f = e->d_name;
        // At least one character must stand before the four of the extension, so a file named just
        // ".tin" is not listed. This also keeps the substr below in range.
        if (f.size() <= 4) continue;
        std::string tail = f.substr(f.size() - 4);
        // The tail is folded to capitals, so callers pass the extension in capitals: "a.tin"
        // matches ".TIN". The cast matters because toupper is undefined for negative values.
        for (char& c : tail) c = char(toupper(static_cast<unsigned char>(c)));
        if (tail != ext) continue;
        std::u16string u(f.begin(), f.end());
        SendMessageW(list, CB_ADDSTRING, 0, LPARAM(u.c_str()));
        n++;
    }
    closedir(d);
    return n;
}

std::string narrow_path(const std::u16string& s) {
    std::string n;
    for (char16_t c : s) n += char(c < 0x80 ? c : '?');
    return n;
}

// The search-path edits: a double click chooses the line's folder; a
// request to select the whole text is ignored.
struct search_edit {
    WNDPROC previous;
    std::u16string folder;  // the folder listed last
};
// Search-path edits with their saved procedure and the folder last listed from them; an entry goes
// when its window does.
std::map<HWND, search_edit> search_edits;

LRESULT search_path_edit_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    auto it = search_edits.find(w);
    if (it == search_edits.end()) return DefWindowProcW(w, msg, wp, lp);
    // Copied out, since erasing the entry on WM_NCDESTROY makes the iterator invalid before the
    // last call.
    WNDPROC previous = it->second.previous;
    // An end of -1 in EM_SETSEL asks for a selection up to the end of the text; it is dropped
    // here. The selection made by search_path_double_click has a real end and passes.
    if (msg == EM_SETSEL && lp == -1) return 0;
    if (msg == WM_LBUTTONDBLCLK) {
        // Handled as a plain button press first, which puts the caret where the user clicked;
        // search_path_double_click then reads the caret to find the line.
        CallWindowProcW(previous, w, WM_LBUTTONDOWN, wp, lp);
        search_path_double_click(GetParent(w), GetDlgCtrlID(w));
        return 0;
    }
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(previous));
        search_edits.erase(it);
    }
    return CallWindowProcW(previous, w, msg, wp, lp);
}

}  // namespace

// Prepares a page once its controls exist. Labels, number filters and list columns come first,
// then config_page_fill shows the values, and the steps after it work on the filled controls:
// stored list entries are selected and the translate tables listed.
void config_page_init(HWND page) {
    // a label numbered 199 names a system variable with "%" for the quad
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(c) != 199) continue;
        int n = GetWindowTextLengthW(c);
        std::u16string t(size_t(n) + 1, 0);
        GetWindowTextW(c, t.data(), n + 1);
        t.resize(size_t(n));
        // The font is set before the "%" is looked for, so a label without one gets it too.
        if (session_font_set[0]) SendMessageW(c, WM_SETFONT, WPARAM(session_font_set[0]), 0);
        size_t at = t.find(u'%');
        if (at == std::u16string::npos) continue;
        // Only the first "%" is replaced: "%IO" is shown as "⎕IO".
        t[at] = u'⎕';
        SetWindowTextW(c, t.c_str());
    }
    number_filters(page);
    saved_responses_init(page);
    // the sheet's OK button prints
    if (config_dialog_mode >= 10 && config_dialog_mode <= 12)
        SendMessageW(GetParent(page), PSM_SETBUTTONTEXTW, PSBTN_OK, LPARAM(u"Print"));
    config_page_fill(page);
    // PK_LIST rows select their stored entry as a selection change would
    for (int i = 0; i < parameter_count; i++) {
        const parameter_record& r = parameter_table[i];
        config_slot* s = config_slot_of(r.id);
        HWND c = GetDlgItem(page, r.id);
        if (r.kind != PK_LIST || !c || !s || !s->has_text) continue;
        LRESULT at = SendMessageW(c, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(s->text.c_str()));
        // A stored entry that the list does not have leaves the selection as it is, and no command
        // is run for it.
        if (at < 0) continue;
        SendMessageW(c, CB_SETCURSEL, WPARAM(at), 0);
        // config_page_command marks the slot changed, but here no user has chosen anything. The
        // old mark is put back, so that accepting an untouched page does not save this row.
        bool was = s->changed;
        config_page_command(page, r.id, 1);
        s->changed = was;
    }
    for (int edit : {163, 164}) {
        HWND c = GetDlgItem(page, edit);
        if (!c) continue;
        // Wrapped only once: a second time would save search_path_edit_proc as its own predecessor
        // and recurse without end.
        if (!search_edits.count(c)) {
            search_edits[c] = {WNDPROC(GetWindowLongPtrW(c, GWLP_WNDPROC)), u""};
            SetWindowLongPtrW(c, GWLP_WNDPROC, intptr_t(search_path_edit_proc));
        }
        translate_list_fill(page, edit == 163);
    }
}

void config_page_close(HWND page) {
    if (HWND list = GetDlgItem(page, 520)) listview_save_columns(list, SAVED_RESPONSES_LAYOUT);
}

// Finds the line that holds the caret, selects it, and fills the table list from the folder it
// names. Edit 163 goes with list 161 and .TIN files, any other with list 165 and .TOT files.
void search_path_double_click(HWND page, int edit) {
    HWND c = GetDlgItem(page, edit);
    if (!c) return;
    int n = GetWindowTextLengthW(c);
    std::u16string t(size_t(n) + 1, 0);
    GetWindowTextW(c, t.data(), n + 1);
    t.resize(size_t(n));
    DWORD from = 0, to = 0;
    SendMessageW(c, EM_GETSEL, WPARAM(&from), LPARAM(&to));
    size_t at = std::min<size_t>(from, t.size());
    // Looks back from the unit before the caret for the end of the previous line. In "/a\r\n/b"
    // with the caret at 5 the newline is found at 3, so the line starts at 4 and ends at 6, giving
    // "/b".
    size_t start = t.rfind(u'\n', at ? at - 1 : 0);
    start = start == std::u16string::npos || start >= at ? 0 : start + 1;
    if (at == 0) start = 0;
    // Lines end in "\r\n", so the line stops at the "\r"; the last line has none and runs to the
    // end of the text.
    size_t end = t.find(u'\r', start);
    if (end == std::u16string::npos) end = t.size();
    std::u16string line = t.substr(start, end - start);
    SendMessageW(c, EM_SETSEL, WPARAM(start), LPARAM(end));
    // The check has already told the user why the folder was refused; the table list keeps its
    // contents then.
    if (!config_search_path_chosen(page, edit, line)) return;
    bool input = edit == 163;
    HWND list = GetDlgItem(page, input ? 161 : 165);
    if (!list) return;
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    int listed = list_tables(list, narrow_path(line), input ? ".TIN" : ".TOT");
    if (listed < 0) {
        MessageBoxW(0, (u"Invalid Search Path:  " + line + u"\r\n").c_str(), CONFIG_CAPTION, MB_SYSTEMMODAL);
        return;
    }
    auto it = search_edits.find(c);
    // A folder other than the one listed last puts its first table into the box as the new choice
    // and marks it for saving. An empty folder, or the same one again, chooses nothing.
    if (it != search_edits.end() && it->second.folder != line && listed > 0) {
        LRESULT k = SendMessageW(list, CB_GETLBTEXTLEN, 0, 0);
        // One unit is added for the null, and a failed length (-1) is taken as an empty text.
        std::u16string first(size_t(k < 0 ? 0 : k) + 1, 0);
        SendMessageW(list, CB_GETLBTEXT, 0, LPARAM(first.data()));
        first.resize(size_t(k < 0 ? 0 : k));
        SetWindowTextW(list, first.c_str());
        if (config_slot* s = config_slot_of(input ? 161 : 165)) s->changed = true;
    }
    // Remembered even when the folder held no tables; only an unreadable one, left above, does not
    // count as listed.
    if (it != search_edits.end()) it->second.folder = line;
}

// Lists the tables of the first folder on the search path that holds the current table file.
// Without a current name, or when no folder has the file, the list stays empty.
void translate_list_fill(HWND page, bool input) {
    HWND list = GetDlgItem(page, input ? 161 : 165);
    config_slot* path = config_slot_of(input ? 163 : 164);
    config_slot* name = config_slot_of(input ? 161 : 165);
    if (!list || !path) return;
    const char* ext = input ? ".TIN" : ".TOT";
    std::u16string current = name ? name->text : std::u16string();
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    const std::u16string& lines = path->text;
    // Folders are separated by "\r\n", hence the step of 2 past the "\r". For "/a\r\n/b" the
    // starts are 0 and 4; the next would be 8, past the size of 6, and ends the loop.
    for (size_t at = 0; at <= lines.size();) {
        size_t end = lines.find(u'\r', at);
        if (end == std::u16string::npos) end = lines.size();
        std::u16string folder = lines.substr(at, end - at);
        at = end + 2;
        if (folder.empty()) continue;
        std::string dir;
        for (char16_t c : folder) dir += char(c < 0x80 ? c : '?');
        std::string probe = dir + "/";
        for (char16_t c : current) probe += char(c < 0x80 ? c : '?');
        // The name is tested with "/" between folder and file; folders without the file are passed
        // over until one has it.
        if (current.empty() || access(probe.c_str(), F_OK) != 0) continue;
        // the folder's tables, the current name kept shown
        list_tables(list, dir, ext);
        SetWindowTextW(list, current.c_str());
        // Notes this folder as already listed for the matching edit, so that a double click on the
        // same line does not count as a new folder and mark another table as chosen.
        for (auto& [edit, st] : search_edits)
            if (GetParent(edit) == page && GetDlgCtrlID(edit) == (input ? 163 : 164)) st.folder = folder;
        break;
    }
}

void config_page_command(HWND page, int id, int code) {
    // Lets through clicks (0), selection changes (1), edits of the text (768) and the few other
    // codes named. Other notifications, such as an edit gaining the focus, must not mark a slot
    // changed.
    if (code != 0 && code != 1 && code != 5 && code != 6 && code != 768 && code != 1001) return;
    if (id == 801) id = 800;  // the second DMX box changes the same value
    for (int i = 0; i < parameter_count; i++) {
        const parameter_record& r = parameter_table[i];
        if (r.id != id) continue;
        // Marked before the handler runs, and only then are the dependants set, since the handler
        // may change what is enabled. The first row with the id is the only one acted on.
        if (config_slot* s = config_slot_of(id)) s->changed = true;
        handler(page, r, code);
        config_dependants_enable(page, i);
        return;
    }
}

// Takes the changed controls into the settings in table order. The first text that
// config_apply_text refuses ends the run with false; rows before it have been applied by then,
// rows after it have not.
bool config_page_apply(HWND page) {
    for (int i = 0; i < parameter_count; i++) {
        const parameter_record& r = parameter_table[i];
        config_slot* s = config_slot_of(r.id);
        HWND c = GetDlgItem(page, r.id);
        if (!c || !s || !s->changed) continue;
        switch (r.kind) {
            case PK_NUMBER: case PK_TWO_VALUED: case PK_REAL: case PK_TEXT: case PK_FILE: case PK_LIST:
                if (!config_apply_text(r.id, text_of(page, r.id))) return false;
                break;
            case PK_CHECK: case PK_CHECK_PLAIN: config_apply_value(r.id, checked(page, r.id)); break;
            case PK_HOT_KEY: config_apply_value(r.id, int32_t(SendMessageW(c, HKM_GETHOTKEY, 0, 0))); break;
            case PK_DOTNET_CHECK:
                config_apply_value(r.id, checked(page, r.id));
                // The file is dealt with whichever way the box stands: unticked,
                // dotnet_config_write still removes an existing file after asking.
                dotnet_config_write(page, checked(page, r.id));
                break;
            default: break;
        }
    }
    return true;
}

bool config_search_path_chosen(HWND page, int edit, const std::u16string& line) {
    std::string narrow;
    for (char16_t c : line) narrow += char(c < 0x80 ? c : '?');
    // A path that starts with two backslashes names a network share; it is refused with a message
    // of its own before the file system is asked.
    if (line.rfind(u"\\\\", 0) == 0) {
        std::u16string t = u"Unable to resolve network path:  " + line +
                           u"\r\nPlease map this network drive onto a drive letter.";
        MessageBoxW(0, t.c_str(), CONFIG_CAPTION, MB_SYSTEMMODAL);
        return false;
    }
    // Both rights are needed on a folder: reading to list its names and execute to reach the files
    // in it.
    if (access(narrow.c_str(), R_OK | X_OK) != 0) {
        std::u16string t = u"Invalid Search Path:  " + line + u"\r\n";
        MessageBoxW(0, t.c_str(), CONFIG_CAPTION, MB_SYSTEMMODAL);
        return false;
    }
    (void)page;
    (void)edit;
    return true;
}

std::string dotnet_config_path() {
    if (!dotnet_config_path_override.empty()) return dotnet_config_path_override;
    char path[4096];
    // readlink writes no terminating null, so one byte is held back for the one set below.
    ssize_t k = readlink("/proc/self/exe", path, sizeof path - 1);
    if (k <= 0) return std::string();
    path[k] = 0;
    // The name is added to the full program name: /opt/x/app gives /opt/x/app.config.
    return std::string(path) + ".config";
}

// Replaces or removes the configuration file. An existing file is deleted only after a yes, given
// now or saved earlier; any other answer returns false and leaves it. With use_file false the work
// ends after the deletion, and that counts as success.
bool dotnet_config_write(HWND page, bool use_file) {
    std::string path = dotnet_config_path();
    if (access(path.c_str(), F_OK) == 0) {
        // the answer may have been saved by the box's don't-ask-again choice
        int a = 0;
        if (!confirmation_load(u"IgnoreConfigFileOverwrite", &a)) {
            bool ticked = false;
            a = MessageBoxCheckW(0, u"The configuration file exists. OK to overwrite?", CONFIG_CAPTION, MB_YESNO,
                                 &ticked);
            // The answer is saved whether it was yes or no, so a saved no keeps the file without
            // asking again.
            if (ticked) confirmation_save(u"IgnoreConfigFileOverwrite", a);
        }
        if (a != IDYES) return false;
        if (unlink(path.c_str()) != 0) {
            MessageBoxW(0, u"Could not delete config file", CONFIG_CAPTION, MB_OK);
            return false;
        }
    }
    if (!use_file) return true;
    // UTF-8 of the code points: a surrogate pair is one character
    std::u16string t = text_of(page, 701).substr(0, CONFIG_TEXT_UNITS);
    std::string bytes;
    // utf16_next moves i past the one or two units it has read, so the loop has no step of its
    // own.
    for (uint64_t i = 0; i < t.size();) {
        char b[4];
        bytes.append(b, utf8_encode_scalar(utf16_next(t.data(), t.size(), &i), b));
    }
    FILE* f = fopen(path.c_str(), "wb");
    int error = f ? 0 : errno;
    // The size is tested again in bytes, because the cut above counted UTF-16 units and one unit
    // can take up to three bytes in UTF-8.
    bool written = f && bytes.size() <= CONFIG_TEXT_UNITS && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && !written && !error) error = bytes.size() > CONFIG_TEXT_UNITS ? EFBIG : errno;
    // Buffered data may reach the disk only at fclose, so a failure there turns an apparently good
    // write into a failed one.
    if (f && fclose(f) != 0 && written) written = false, error = errno;
    if (written) return true;
    if (f) unlink(path.c_str());  // a failed write leaves no file behind
    std::string why = strerror(error);
    std::u16string m = u"There was a problem writing configuration information to \"" +
                       std::u16string(path.begin(), path.end()) +
                       u"\".\r\nPlease check the file and its location.\r\nThe error returned was " +
                       decimal(error) + u" (\"" + std::u16string(why.begin(), why.end()) + u"\")";
    MessageBoxW(0, m.c_str(), CONFIG_CAPTION, MB_OK);
    return false;
}
