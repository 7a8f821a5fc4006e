// The tool bar table of edit and trace frames, menu item states and key
// texts, and the frames' sizing hit test.
#include "toolbar_states.h"

#include <cstring>

#include "../platform/windows/controls.h"
#include "edit_toolbar.h"
#include "editor.h"
#include "find_highlight.h"
#include "gutters.h"
#include "key_queue.h"
#include "shortcuts.h"
#include "syntax_check.h"
#include "outline_pane.h"
#include "edit_buffer.h"
#include "debugger_windows.h"
#include "editor_by_key.h"
#include "explorer_frame.h"
#include "object_properties_sheet.h"
#include "options.h"
#include "status.h"
#include "../gui/command_checks.h"
#include "../gui/gui_model.h"
#include "../gui/gui_option_word.h"
#include "../platform/settings/registry_store.h"

namespace {

// Holds the rules and tables that tie command ids to rows, key codes and menu states for edit,
// trace and session windows. A chosen command first goes through a code table: one with a code is
// queued for the session, the others act at once on the current edit window or on an option. Tool
// bar rows come from two tables read by the same row index, so both must keep the same order. Menu
// states are set afresh from the facts the caller passes in, after the menu has been recognised by
// an item id it holds. Two further parts work on plain screen geometry: the frame's hit test and
// the test whether a window is covered.
constexpr unsigned CAPTION_UNITS = 256;

// Conditions on a window's kind (1 trace, 2 edit), its edit_kind bits and the edit-only mode;
// toolbar_row_shown spells each one out.
enum shown_when { ALWAYS, TRACE, FN_OR_SCRIPT_EDIT, EDIT, SCRIPT_OR_TRACE_NOT_EDIT_ONLY, SCRIPT_NOT_EDIT_ONLY };
// Entry i rules row i of toolbar_button_table, so a row inserted there needs its entry here at the
// same place. An entry left out at the end would read as ALWAYS, the zero value.
const shown_when row_shown_when[TOOLBAR_ROWS] = {
    TRACE, TRACE, TRACE, TRACE, TRACE, TRACE, TRACE, TRACE, TRACE, TRACE, TRACE,   // 1-11
    ALWAYS, FN_OR_SCRIPT_EDIT, FN_OR_SCRIPT_EDIT, EDIT,                               // 12-15
    ALWAYS, ALWAYS, ALWAYS, ALWAYS, ALWAYS, ALWAYS, ALWAYS, ALWAYS, ALWAYS, ALWAYS,   // 16-25
    ALWAYS, ALWAYS, ALWAYS, ALWAYS,                                                   // 26-29
    SCRIPT_OR_TRACE_NOT_EDIT_ONLY, SCRIPT_NOT_EDIT_ONLY, SCRIPT_NOT_EDIT_ONLY, SCRIPT_NOT_EDIT_ONLY,
    TRACE,                                                                            // 34
};

// Any of the three bits in 0x700 makes an edit window a script. A trace window never counts,
// whatever its edit_kind.
bool is_script(const toolbar_window& w) { return w.kind == 2 && (w.edit_kind & 0x700); }

// Codes for menu commands that are queued rather than run here. Several commands may share a code,
// as 16393 and 16424 do with -43; no entry may have code 0, which menu_command_code returns for
// "none".
const struct {
    int command;
    int32_t code;
} menu_codes[] = {
    {16387, -51}, {16393, -43}, {16424, -43}, {16394, -7},  {16395, -3},   {16404, -35},  {16405, -34},
    {16406, -21}, {16407, -22}, {16408, -32}, {16409, -33}, {16410, -30},  {16411, -31},  {16412, -25},
    {16413, -28}, {16416, -100}, {16417, -99}, {16425, -44}, {16426, -4},  {16451, -89},  {16534, -103},
    {16535, -104}, {16649, -94}, {16650, -95}, {16652, -92}, {16655, -112}, {16664, -97}, {16694, -111},
    {16696, -113}, {16697, -114}, {16698, -115}, {16436, -52},
};

// The items that get a key text, apart from menu_codes because the sets differ: 16414, for one,
// has a key text here but no code there.
const struct {
    int command;
    int32_t code;
} shortcut_items[] = {
    {16393, -43}, {16394, -7},  {16395, -3},   {16404, -35}, {16405, -34}, {16406, -21},  {16407, -22},
    {16412, -25}, {16408, -32}, {16409, -33},  {16411, -31}, {16410, -30}, {16413, -28},  {16414, -37},
    {16415, -38}, {16436, -52}, {16649, -94},  {16650, -95}, {16651, -96}, {16652, -92},  {16655, -112},
    {16664, -97}, {16387, -51}, {16694, -111}, {16696, -113}, {16710, -113}, {16534, -103},
};

// GetMenuState answers -1 for an id the menu lacks. menu_resource_states uses this to tell which
// menu it was given.
bool holds(HMENU m, int command) { return GetMenuState(m, unsigned(command), MF_BYCOMMAND) != unsigned(-1); }

// An id that is not in the menu changes nothing, so callers may pass ids that belong to other
// menus.
void gray(HMENU m, int command, bool grayed) {
    EnableMenuItem(m, unsigned(command), MF_BYCOMMAND | (grayed ? MF_GRAYED : MF_ENABLED));
}

void check(HMENU m, int command, bool on) {
    CheckMenuItem(m, unsigned(command), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// Goes by position, so it also reaches separators and submenus, which have no command id to name
// them. It overwrites every item's state and so has to run before the single gray calls.
void all_items(HMENU m, bool grayed) {
    for (int i = 0, n = GetMenuItemCount(m); i < n; i++)
        EnableMenuItem(m, unsigned(i), MF_BYPOSITION | (grayed ? MF_GRAYED : MF_ENABLED));
}

// With MIIM_STRING as the only mask bit, the item's id, checked and grayed states stay as they
// are.
void set_text(HMENU m, int command, const char16_t* text) {
    MENUITEMINFOW mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_STRING;
    mi.dwTypeData = const_cast<char16_t*>(text);
    SetMenuItemInfoW(m, unsigned(command), 0, &mi);
}

// Column n is bit n of the mask: for COLUMN_OUTLINE, 3, a mask of 8 gives 1.
bool shown(const menu_facts& f, int column) { return (f.columns_shown >> column) & 1; }

// The key's name as a menu shows it.
size_t key_name(uint32_t key, char16_t* out, size_t size) {
    char buf[16];
    // The virtual key codes of digits and letters equal their ASCII characters, so the code serves
    // as the text.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        buf[0] = char(key);
        buf[1] = 0;
    } else if (key >= 0x70 && key <= 0x87) {
        // 0x70 gives F1 and 0x87, the last one let through, gives F24.
        snprintf(buf, sizeof buf, "F%u", key - 0x6F);
    } else {
        const char* name = nullptr;
        switch (key) {
            case 0x08: name = "Backspace"; break;
            case 0x09: name = "Tab"; break;
            case 0x0D: name = "Enter"; break;
            case 0x1B: name = "Esc"; break;
            case 0x20: name = "Space"; break;
            case 0x21: name = "PgUp"; break;
            case 0x22: name = "PgDn"; break;
            case 0x23: name = "End"; break;
            case 0x24: name = "Home"; break;
            case 0x25: name = "Left"; break;
            case 0x26: name = "Up"; break;
            case 0x27: name = "Right"; break;
            case 0x28: name = "Down"; break;
            case 0x2D: name = "Ins"; break;
            case 0x2E: name = "Del"; break;
            // A key without a name leaves out untouched; default_key_text then goes on to the next
            // row.
            default: return 0;
        }
        snprintf(buf, sizeof buf, "%s", name);
    }
    size_t n = 0;
    for (const char* p = buf; *p && n + 1 < size; p++) out[n++] = char16_t(*p);
    out[n] = 0;
    return n;
}

// Takes the first row of the code that has a key with a name; rows without one are passed over, so
// a later row of the same code can still supply the text. Key 0x70 with mods 3 gives
// "Ctrl+Shift+F1". Returns 0 and leaves out unwritten when no row serves.
size_t default_key_text(int32_t code, char16_t* out, size_t size) {
    for (size_t i = 0; i < SHORTCUT_ROWS && keyboard_shortcut_table[i].name; i++) {
        const shortcut_row& r = keyboard_shortcut_table[i];
        if (r.code != code) continue;
        // Key and modifiers are chosen as a pair: once the user has set a key, the default's
        // modifiers no longer count, even when the user's are 0.
        uint32_t key = r.user_key ? r.user_key : r.default_key, mods = r.user_key ? r.user_mods : r.default_mods;
        if (!key) continue;
        char16_t name[16];
        if (!key_name(key, name, 16)) continue;
        size_t n = 0;
        auto put = [&](const char16_t* s) {
            // Stops one unit short of size, which keeps room for the final zero; a longer text is
            // cut.
            for (; *s && n + 1 < size; s++) out[n++] = *s;
        };
        if (mods & 2) put(u"Ctrl+");
        if (mods & 1) put(u"Shift+");
        if (mods & 4) put(u"Alt+");
        put(name);
        out[n] = 0;
        return n;
    }
    return 0;
}

}  // namespace

// A pointer, so another source of key texts can be put in its place. A replacement returns 0, or
// gives an empty text or "(None)", for a code without a key.
size_t (*shortcut_key_text)(int32_t code, char16_t* out, size_t size) = default_key_text;

// The row with command -1 ends the table for toolbar_command_code and must stay last. Command 304
// has two rows, with the same code -7 but different images; toolbar_row_image settles which image
// is used.
const toolbar_row toolbar_button_table[TOOLBAR_ROWS + 1] = {
    {300, 0, u"Execute expression", 4, -4},
    {301, 0, u"Trace into expression", 5, -44},
    {302, 0, u"Go back one line", 0, -35},
    {303, 0, u"Skip current line", 1, -34},
    {306, 0, u"Stop on next line of calling function", 6, -82},
    {307, 0, u"Continue execution of this thread", 7, -87},
    {311, 0, u"Continue execution of all threads", 10, -109},
    {305, 0, u"Edit name", 3, -43},
    {304, 0, u"Quit this function", 2, -7},
    {308, 0, u"Interrupt", 8, -1},
    {309, 0, u"Clear trace/stop/monitor for this object", 9, -88},
    {317, 2, u"Toggle line numbers", 14, -52},
    {315, 0, u"Comment selected text", 12, -94},
    {316, 0, u"Uncomment selected text", 13, -95},
    {304, 0, u"Save changes and return", 13, -7},
    {-999, 1, nullptr, 0, 0},
    {-2, 0, nullptr, -1, 0}, {-3, 0, nullptr, -1, 0}, {-4, 0, nullptr, -1, 0}, {-5, 0, nullptr, -1, 0},
    {-6, 0, nullptr, -1, 0}, {-7, 0, nullptr, -1, 0}, {-8, 0, nullptr, -1, 0}, {-9, 0, nullptr, -1, 0},
    {-10, 0, nullptr, -1, 0},
    {313, 0, u"Search for next match", 16, -39},
    {314, 0, u"Search for previous match", 15, -40},
    {319, 2, u"Search hidden text", 17, 0},
    {323, 2, u"Match case", 21, 0},
    {-999, 1, nullptr, 0, 0},
    {320, 0, u"Refactor text as method", 18, 0},
    {322, 0, u"Refactor text as field", 19, 0},
    {321, 0, u"Refactor text as property", 20, 0},
    {310, 0, nullptr, -1, 0},
    {-1, 0, nullptr, 0, 0},
};

// Takes a zero-based index, while the row numbers noted beside row_shown_when start at 1. Index 12
// is shown for an edit window with edit_kind 1, index 30 is not, as that needs a script.
bool toolbar_row_shown(int i, const toolbar_window& w) {
    if (i < 0 || i >= TOOLBAR_ROWS) return false;
    switch (row_shown_when[i]) {
        case ALWAYS: return true;
        case TRACE: return w.kind == 1;
        // 0x701 is the script bits 0x700 plus bit 1, the plain function.
        case FN_OR_SCRIPT_EDIT: return w.kind == 2 && (w.edit_kind & 0x701);
        case EDIT: return w.kind == 2;
        case SCRIPT_OR_TRACE_NOT_EDIT_ONLY: return (is_script(w) || w.kind == 1) && !w.edit_only;
        case SCRIPT_NOT_EDIT_ONLY: return is_script(w) && !w.edit_only;
    }
    return false;
}

// Writes indices in table order and drops those beyond cap. An edit window with edit_kind 1 gets
// 18 rows, a trace window outside edit-only mode 28.
size_t toolbar_rows_for(const toolbar_window& w, int* rows, size_t cap) {
    size_t n = 0;
    for (int i = 0; i < TOOLBAR_ROWS; i++)
        if (toolbar_row_shown(i, w) && n < cap) rows[n++] = i;
    return n;
}

// Rows with the same command share the image of the first of them: index 14, command 304, gives 2
// from index 8 and not its own 13. The search ends at i itself at the latest, so -1 comes back
// only for a negative i.
int toolbar_row_image(int i) {
    for (int j = 0; j <= i; j++)
        if (toolbar_button_table[j].command == toolbar_button_table[i].command) return toolbar_button_table[j].image;
    return -1;
}

// Returns 0 both for an unknown command and for a row without a code, such as 319.
int32_t toolbar_command_code(int64_t command) {
    for (int i = 0; toolbar_button_table[i].command != -1; i++)
        if (toolbar_button_table[i].command == command) return toolbar_button_table[i].code;
    return 0;
}

int32_t menu_command_code(int command) {
    for (const auto& m : menu_codes)
        if (m.command == command) return m.code;
    return 0;
}

// The Object Properties page of a function's monitor results.
constexpr int MONITOR_PAGE = 3;

// Returns 1 for every command, even one no case handles, so the result does not tell whether
// anything was done. editor_window_command makes that test before it calls.
int toolbar_menu_command(int command) {
    if (int32_t code = menu_command_code(command)) {
        session_queue_command(code);
        return 1;
    }
    switch (command) {
        case 1101: gui_option_toggle(1); break;
        case 1102: gui_option_toggle(2); break;
        case 1104: gui_option_toggle(4); break;
        case 16691: {
            // index 1 for a window whose frame starts a stack level
            edit_window* e = editor_current();
            int level = e && editor_window_starts_level(e->key) ? 1 : 0;
            // Read from the options on first use, -1 meaning not read yet; from then on this pair
            // holds the state. Both entries are filled together, so testing the first is enough.
            static int full[2] = {-1, -1};
            if (full[0] < 0) {
                full[0] = options().init_full_script_normal != 0;
                full[1] = options().init_full_script_susp != 0;
            }
            full[level] = !full[level];
            // Both settings are written though only one was switched, so the store always holds
            // the whole pair.
            settings_write_int(u"Editor\\InitFullScript0", full[0]);
            settings_write_int(u"Editor\\InitFullScript1", full[1]);
            break;
        }
        case 1212: auto_format_scripts(-2); break;
        case 1213: highlight_matches_option(-2); break;
        // Syntax: Nothing, APL, JSON, XML for the window being edited
        case 16699: case 16700: case 16701: case 16702: editor_set_syntax(editor_current(), command - 16699); break;
        case 16635: case 16636: case 16637: marks_toggle_shown(command); break;
        // the gutter columns of the window's kind
        case 16673: case 16684: case 16695:
            if (edit_window* w = editor_current())
                editor_toggle_column(w, command == 16673   ? COLUMN_FUNCTION_LINE_NUMBERS
                                        : command == 16684 ? COLUMN_OUTLINE
                                                           : COLUMN_COMPILER_ERRORS, -1);
            break;
        // outline expansion: all, or the blocks from the cursor's row down
        case 16685: case 16686: case 16688: case 16689:
            // Folding works only while the outline column is shown. 16685 and 16686 pass row -1
            // for the whole text, 16688 and 16689 the cursor's row; 16686 and 16689 are the two
            // that pass true.
            if (edit_window* w = editor_current(); w && editor_column_shown(w, COLUMN_OUTLINE))
                edit_fold_all(&w->text, command == 16686 || command == 16689,
                              command >= 16688 ? w->text.cursor_row : -1);
            break;
        case 16690:
            if (edit_window* w = editor_current()) editor_toggle_outline_tree(w);
            break;
        case 16687:
            if (edit_window* w = editor_current(); w && editor_column_shown(w, COLUMN_OUTLINE))
                edit_fold_toggle(&w->text, w->text.cursor_row);
            break;
        // the marks column's Monitor menu: every line, or none; the results afresh
        case 16644: case 16645:
            if (edit_window* w = editor_current()) editor_monitor_all_lines(w->key, command == 16644);
            break;
        case 16643:
            if (edit_window* w = editor_current()) editor_monitor_reset(w->key);
            break;
        case 16642:
            if (edit_window* w = editor_current(); w && !w->file)
                show_name_properties(HWND(w->handle), w->name.data(), w->name.size(), MONITOR_PAGE);
            break;
        default: break;   // the debugger's commands have no windows here
    }
    return 1;
}

// Names the ids that toolbar_menu_command handles for a window. Ids left out, such as 1212 or
// 16691, return false and are not run here, so a new window command needs its id in this test as
// well as its case there.
bool editor_window_command(int command) {
    bool own = menu_command_code(command) != 0 || (command >= 16699 && command <= 16702) ||
               (command >= 16635 && command <= 16637) || command == 16673 || command == 16684 ||
               command == 16695 || (command >= 16685 && command <= 16690) ||
               (command >= 16642 && command <= 16645);
    if (own) toolbar_menu_command(command);
    return own;
}

// Puts name in for "%s" and, with stop set, the line number for "%i"; any other "%" makes it fail.
// "Edit %s" with "foo" gives "Edit foo". Caption and name together may have at most 247 units.
// After a false result out may hold part of a text without its final zero, so it must not be used.
bool menu_caption_expand(const char16_t* caption, const char16_t* name, long line, bool stop, char16_t* out,
                         size_t size) {
    if (!caption || !name || !out || size == 0) return false;
    size_t cl = 0, nl = 0;
    while (caption[cl]) cl++;
    while (name[nl]) nl++;
    // the check as the menu code makes it (one name and a number's room)
    if (stop ? cl + nl + 8 > 255 : cl + nl + 8 >= CAPTION_UNITS) return false;
    char16_t number[24];
    size_t numl = 0;
    {
        char buf[24];
        // A line below 1 is shown as 1.
        snprintf(buf, sizeof buf, "%ld", line < 1 ? 1L : line);
        for (const char* p = buf; *p; p++) number[numl++] = char16_t(*p);
    }
    size_t n = 0;
    // every "%s" is replaced, each within the buffer: a caption naming the
    // name twice cannot run past it
    for (size_t i = 0; i < cl; i++) {
        const char16_t* piece = caption + i;
        size_t len = 1;
        if (caption[i] == u'%') {
            // At the caption's last character this reads the final zero, so a lone "%" at the end
            // fails too.
            char16_t next = caption[i + 1];
            if (next == u's') piece = name, len = nl;
            else if (stop && next == u'i') piece = number, len = numl;
            else return false;
            i++;
        }
        // The extra 1 keeps room for the final zero that is written after the loop.
        if (n + len + 1 > size) return false;
        // len counts UTF-16 units, two bytes each.
        memcpy(out + n, piece, len * 2);
        n += len;
    }
    out[n] = 0;
    return true;
}

// Searches from the last item up and returns the id the item really has, which for an object's
// item is the object's number and not the command. Callers need that id to address the item; 0
// means not found.
unsigned menu_find_command(HMENU menu, int command) {
    int count = gui_object_limit() - 1;
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; i--) {
        unsigned id = GetMenuItemID(menu, i);
        if (id == unsigned(command)) return id;
        // a MenuItem object's item carries the object's number
        if (id >= 1 && int(id) <= count && gui_record(int(id)) && object_command(int(id)) == command) return id;
    }
    return 0;
}

// Replaces whatever follows the tab in the item's text, so repeated calls do not pile up key
// names: "Undo" with an old key keeps its first 4 units, then gets a tab and the new key. Without
// a key the item stays as it was.
void menu_item_shortcut_text(HMENU menu, int32_t code, unsigned item) {
    char16_t key[64];
    if (!shortcut_key_text(code, key, 64) || !key[0]) return;
    // Seven units take in the final zero, so only exactly "(None)" matches and not a longer text
    // that starts with it.
    if (!memcmp(key, u"(None)", 7 * 2)) return;
    char16_t text[256];
    // Should the item's text not be read, the buffer is still a valid empty string.
    text[0] = 0;
    GetMenuStringW(menu, item, text, 255, MF_BYCOMMAND);
    size_t n = 0;
    while (text[n] && text[n] != u'\t') n++;
    if (n + 1 < 255) text[n++] = u'\t';
    for (const char16_t* k = key; *k && n + 1 < 256; k++) text[n++] = *k;
    text[n] = 0;
    set_text(menu, int(item), text);
}

// finder turns a command into the item's id in this menu, 0 for an item to skip; menu_find_command
// is one that also finds the items of objects.
void menu_shortcut_texts(HMENU menu, menu_item_finder finder) {
    for (const auto& s : shortcut_items)
        if (unsigned item = finder(menu, s.command)) menu_item_shortcut_text(menu, s.code, item);
}

// The first marker id found decides which menu this is, so the order of the tests matters. Within
// a branch all_items sets the ground state and the lines after it refine single items. The closing
// part runs for each menu unless stop is set, relying on absent ids being ignored.
void menu_resource_states(HMENU m, const menu_facts& f) {
    int k = f.kind;
    bool ro = f.read_only;
    bool stop = false;
    if (holds(m, 16699)) {
        for (int i = 0; i < 4; i++) check(m, 16699 + i, f.syntax_mode == i);
    } else if (holds(m, 16674)) {
        refactor_menu_update(f.window, m);
    } else if (holds(m, 16387)) {
        all_items(m, f.busy);
        // A busy session leaves the whole menu gray; stop keeps the closing part from enabling
        // items again.
        if (f.busy) stop = true;
        else {
            gray(m, 16387, k == 1 || ro);
            gray(m, 16393, k == 2 || ro);
            gray(m, 16395, !(k == 2 && !ro));
            gray(m, 16394, k == 1 && !f.topmost_trace);
            gray(m, 16449, f.printing);
            gray(m, 16450, f.printing);
        }
    } else if (holds(m, 16408)) {
        // A trace or read-only window starts with everything gray, and the lines below give back
        // what still applies: 16408 needs just a selection, 16414 nothing at all.
        all_items(m, k == 1 || ro || f.busy);
        if (f.busy) stop = true;
        else {
            gray(m, 16406, k == 1 || ro);
            gray(m, 16413, !(k == 2 && !ro));
            gray(m, 16408, !f.has_selection);
            // Kind 0, the session, moves back and forward where an editor undoes and redoes.
            // Setting the caption drops the key text after the tab, so the two calls below must
            // come after it.
            set_text(m, 16404, k == 0 ? u"&Back" : u"&Undo");
            set_text(m, 16405, k == 0 ? u"&Fwd" : u"&Redo");
            menu_item_shortcut_text(m, -35, 16404);
            menu_item_shortcut_text(m, -34, 16405);
            gray(m, 16404, !f.can_undo);
            gray(m, 16405, !f.can_redo);
            gray(m, 16411, !(k == 2 && !ro));
            gray(m, 16415, k == 1 || ro);
            gray(m, 16414, false);
            check(m, 1212, f.auto_format_scripts);
            check(m, 1213, f.highlight_matches);
        }
    } else if (holds(m, 16436)) {
        all_items(m, f.busy);
        check(m, 16436, shown(f, COLUMN_LINE_NUMBERS));
        // The item stays unchecked for a window that is not a script, even when the column's bit
        // is set.
        check(m, 16673, (f.edit_kind & 0x700) && shown(f, COLUMN_FUNCTION_LINE_NUMBERS));
    }
    if (stop) return;
    // the session is one of the windows: one edit or trace window is enough
    gray(m, 16445, editor_window_count() + 1 < 2);
    bool outline = shown(f, COLUMN_OUTLINE);
    check(m, 16684, outline);
    for (int c : {16685, 16686, 16688}) gray(m, c, !outline);
    check(m, 16690, f.tree_shown);
    check(m, 16695, shown(f, COLUMN_COMPILER_ERRORS));
    // Needs bit 0x100 or 0x200; a script with only 0x400 leaves both items gray.
    gray(m, 16534, !(f.edit_kind & 0x300));
    gray(m, 16535, !(f.edit_kind & 0x300));
}

// Expects a point within the window, as the tests measure only how near each edge it is. Returns 0
// when the point is on no edge or the window has no rectangle.
int frame_hit_test(HWND w, LPARAM point) {
    RECT r;
    if (!GetWindowRect(w, &r)) return 0;
    // The halves are signed: left of or above the primary screen coordinates are negative, and
    // 0xFFF0 must read as -16 and not 65520.
    int x = int(int16_t(point & 0xFFFF)), y = int(int16_t((point >> 16) & 0xFFFF));
    int fx = GetSystemMetrics(SM_CXSIZEFRAME), fy = GetSystemMetrics(SM_CYSIZEFRAME);
    constexpr int CORNER = 20;   // the corner's reach along the other edge
    int hit = 0;
    // Each corner is L-shaped. With a frame 4 wide, a point 2 from the left and 15 from the top is
    // HTTOPLEFT through this test; one 15 from the left and 2 from the top gets the same from the
    // top edge's test. Later tests overwrite earlier ones.
    if (x - r.left <= fx) hit = y - r.top <= CORNER ? HTTOPLEFT : r.bottom - y <= CORNER ? HTBOTTOMLEFT : HTLEFT;
    if (r.right - x <= fx) hit = y - r.top <= CORNER ? HTTOPRIGHT : r.bottom - y <= CORNER ? HTBOTTOMRIGHT : HTRIGHT;
    if (y - r.top <= fy) hit = x - r.left <= CORNER ? HTTOPLEFT : r.right - x <= CORNER ? HTTOPRIGHT : HTTOP;
    if (r.bottom - y <= fy) hit = x - r.left <= CORNER ? HTBOTTOMLEFT : r.right - x <= CORNER ? HTBOTTOMRIGHT : HTBOTTOM;
    return hit;
}

// 1 checked, 0 unchecked, -1 for a command that has no check state; callers must keep -1 apart
// from true.
int command_check_state(int command) {
    switch (command) {
        case 16434: return 1;
        case 16441: return explorer_window != 0;
        case 16447: return show_status_on_error != 0;
        case 16494: return debugger_window != 0;
        case 16495: return si_stack_window != 0;
        case 16496: return threads_window != 0;
        case 16497: return token_pool_window != 0;
        default: return -1;
    }
}

// Narrows the window's rectangle to what the screen and its parents let through, then looks for
// windows lying over the rest. Any loss at all counts as hidden; a window whose rectangle cannot
// be read counts as not hidden.
bool window_partly_hidden(HWND w) {
    RECT whole{0, 0, 0, 0};
    if (!GetWindowRect(w, &whole)) return false;
    RECT seen = whole;
    auto cut = [&seen](const RECT& r) {
        if (r.left > seen.left) seen.left = r.left;
        if (r.top > seen.top) seen.top = r.top;
        if (r.right < seen.right) seen.right = r.right;
        if (r.bottom < seen.bottom) seen.bottom = r.bottom;
    };
    cut(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    // each parent's client area clips its children
    HWND top = w;
    // GetParent also returns the owner of a pop-up, which does not clip it, hence the WS_CHILD
    // test. When the loop ends, top is the top-level window, whose place in the stacking order the
    // last loop starts from.
    for (HWND p = GetParent(w); p && (GetWindowLongPtrW(top, GWL_STYLE) & WS_CHILD); top = p, p = GetParent(p)) {
        RECT c{0, 0, 0, 0};
        GetClientRect(p, &c);
        // The client rectangle starts at 0, 0 in its own coordinates; this point, moved to the
        // screen, is the offset to add.
        POINT o{0, 0};
        ClientToScreen(p, &o);
        cut(RECT{c.left + o.x, c.top + o.y, c.right + o.x, c.bottom + o.y});
    }
    // Cutting may turn the rectangle inside out, as for a child scrolled wholly out of its parent;
    // that is hidden completely.
    if (seen.right <= seen.left || seen.bottom <= seen.top) return true;
    if (seen.left != whole.left || seen.top != whole.top || seen.right != whole.right || seen.bottom != whole.bottom)
        return true;
    // a visible top-level window above it makes the region complex
    for (HWND above = GetWindow(top, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        RECT r{0, 0, 0, 0};
        if (!IsWindowVisible(above) || !GetWindowRect(above, &r)) continue;
        // Strict comparisons: a window whose left edge is at 100 does not cover one that ends at
        // 100.
        if (r.left < seen.right && r.right > seen.left && r.top < seen.bottom && r.bottom > seen.top) return true;
    }
    return false;
}
