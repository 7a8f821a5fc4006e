// The session's menu commands: their numbers and bracketed names, the
// questions and edit codes they come down to on a terminal, and the queue of
// commands that must wait for a safe point before they run the interpreter.
#include "session_commands.h"
#include "utf8form.h"
#include <cstring>
#include <unistd.h>
#include "bound_file_dialog.h"
#include "class_selector.h"
#include "colour_dialog.h"
#include "command_table.h"
#include "config_dialog.h"
#include "dock.h"
#include "editor.h"
#include "print_job.h"
#include "explorer_frame.h"
#include "find_objects.h"
#include "find_replace_dialog.h"
#include "key_queue.h"
#include "session_file_dialogs.h"
#include "session_frame.h"
#include "toolbar_states.h"
#include "session_logfile.h"
#include "utf16_text.h"
#include "config_lookup.h"
#include "debugger_windows.h"
#include "editor_area.h"
#include "edit_toolbar.h"
#include "event_viewer.h"
#include "help_lookup.h"
#include "langbar_window.h"
#include "object_clipboard.h"
#include "object_properties_sheet.h"
#include "session_select.h"
#include "link_save.h"
#include "../apl/dudav/src/editobj.h"
#include "../apl/dudav/src/ibeam.h"
#include "../apl/dudav/src/bound.h"
#include "status_window.h"
#include "url_links.h"
#include "options.h"
#include "../gui/command_checks.h"
#include "../gui/gui_model.h"
#include "../platform/shell_open/shell_open.h"
#include "../apl/dudav/src/sessfile.h"
#include "../apl/dudav/src/ws_status.h"
#include "../apl/dudav/src/exec.h"
#include "../apl/dudav/src/startup.h"
#include "../apl/dudav/src/linemarks.h"
#include "../apl/dudav/src/syscmd.h"
#include "../apl/dudav/src/error.h"
#include "../apl/dudav/src/status.h"
#include "../apl/dudav/src/util.h"
#include "../gui/gui_session_ops.h"
#include "../gui/recent_ws.h"
#include "../platform/dialogs/popups.h"
#include "../platform/dialogs/questions.h"

namespace {

enum : int {
    C_CLEAR = 16385, C_LOAD = 16386, C_SAVE = 16387, C_SAVE_AS = 16388, C_COPY = 16389, C_DROP = 16390,
    C_CONTINUE = 16391, C_OFF = 16392, C_SESSION_SAVE = 16398, C_XLOAD = 16400, C_OBJECT_DELETE = 16402,
    C_UNDO = 16404, C_REDO = 16405, C_CUT = 16406, C_PASTE = 16407, C_COPY_TEXT = 16408,
    C_DELETE = 16412, C_PASTE_UNICODE = 16417, C_GO_TO_LINE = 16651, C_RESET = 16492, C_ABOUT = 17385, C_PCOPY = 16403,
    C_FIND_OBJECTS = 16443, C_RESET_DOCKING = 16456, C_CONFIGURE = 16437, C_COLOUR_SCHEMES = 16448,
    C_PRINT = 16449, C_PRINT_SETUP = 16450, C_PRINT_SETUP_TOO = 16489, C_PRINT_SESSION = 16488,
    C_PRINT_FUNCTIONS = 16490, C_PRINT_OBJECT = 16491,
    C_WSID = -16388,   // the first half of Save As, never a menu's
    C_SESSION_LOAD = 16397, C_SESSION_SAVE_AS = 16399, C_LOG_NEW = 16484, C_LOG_OPEN = 16485, C_LOG_SAVE = 16486,
    C_LOG_SAVE_AS = 16487, C_WEAK_INTERRUPT = 16427, C_STATUS_ON_ERROR = 16447, C_TRAPS_OFF = 16653,
    C_TRAPS_RESTRICTED = 16707, C_EXPLORER = 16441, C_CURRENT_PROPERTIES = 16442, C_CLOSE_ALL = 16445,
    C_STATUS = 16446, C_EVENT_VIEWER = 16458, C_SYNC_CHECKS = 16453, C_WEB_SITE = 16459, C_EDITOR_TOOL = 16493,
    C_DEBUGGER = 16494, C_SI_STACK = 16495, C_THREADS = 16496, C_TOKEN_POOL = 16497, C_OBJECT_PROPERTIES = 16671,
    C_CURSOR_PROPERTIES = 17386, C_LANGUAGE_BAR = 16672, C_URL_OPEN = 16692, C_URL_COPY = 16693,
    C_ADD_FIELD = 16674, C_ADD_PROPERTY = 16675, C_ADD_METHOD = 16676, C_CLASS_SELECTOR = 16677, C_STOP = 16670, C_NET_EXPORT = 16460, C_BIND_A = 16452, C_BIND_B = 16455, C_BIND_C = 16457, C_BIND_DIALOG = 16666, C_VALUE_COPY = 16428, C_VALUE_PASTE = 16429, C_SCRIPT_OPEN = 16710, C_OPEN_SOURCE = 16696, C_HELP_INDEX = 16788, C_README = 16790,
};

constexpr unsigned TOOL_WINDOW_SHOW = 5157;
constexpr size_t FILE_PATH_CAP = 261;   // a link's path and its terminator   // a tool window that exists comes forward
constexpr size_t WEB_ADDRESS_CHARS = 247;

// The help topics of the Help menu: 16784 to 16787 are pages 0 to 3, 16789 page 5.
int help_page_of(int number) {
    if (number >= 16784 && number <= 16787) return number - 16784;
    return number == 16789 ? 5 : -1;
}

// A file in the installation's "Help" folder opened by the desktop.
void open_help_file(const char16_t* file) {
    const char16_t* home = config_value_lookup(u"TAVREL");
    std::u16string path = home ? home : u"";
    if (!path.empty() && path.back() != u'/') path += u'/';
    path += u"Help/";
    path += file;
    shell_open(path.c_str());
}

void open_web_site() {
    const char16_t* site = config_value_lookup(u"TavrelWebSite");
    std::u16string address = site && site[0] ? site : u"www.tavrel.example";
    if (address.size() > WEB_ADDRESS_CHARS) address.resize(WEB_ADDRESS_CHARS);
    shell_open((u"http://" + address).c_str());
}

// The linked file of the window being edited: a file's window is its path,
// an item's the file it is linked to; 0 when it has none.
size_t linked_file_of(const edit_window* w, char32_t* out, size_t cap) {
    if (!w) return 0;
    if (w->file) {
        size_t n = w->name.size() < cap ? w->name.size() : 0;
        for (size_t i = 0; i < n; i++) out[i] = w->name[i];
        return n;
    }
    return edit_object_link_path(w->name.data(), w->name.size(), out, cap);
}

// The File menu's answers to "what becomes of a linked file's text on
// save", for the file of the window being edited; nothing for an unlinked one.
void remember_save_answer(int number) {
    char32_t path[FILE_PATH_CAP];
    size_t n = linked_file_of(editor_current(), path, FILE_PATH_CAP);
    if (n) link_remember_save_answer(path, n, number);
}

// The .NET bridge's workspace action: the workspace's classes are built
// into the in-memory assembly that later ⎕USING searches find, as (2100⌶)
// builds it; without a bridge nothing is built.
void export_workspace_to_net() {
    if (!ibeam_installed(2100)) return;
    edit_run_trapped([](void*) { ibeam_installed(2100)(); }, nullptr);
}

// A bound file made as the kept bind options say (by default a program
// named by ⎕WSID); the binder reports its own failures.
void create_bound_file() {
    edit_run_trapped([](void*) { bind_build(bind_options()); }, nullptr);
}

// A tool window that exists is told to come forward, else it opens docked in the session frame.
void show_tool(HWND window, uint32_t key) {
    if (window) SendMessageW(window, TOOL_WINDOW_SHOW, 0, 0);
    else docker_show(session_frame, key, nullptr);
}

// The edit commands become the session's own command codes (BK, FD, CT, PT,
// CP, DI, PU, GL), queued like keys so that they reach the window being edited.
struct edit_command {
    int number;
    int32_t code;
};
const edit_command edit_codes[] = {
    {C_UNDO, -35}, {C_REDO, -34}, {C_CUT, -21}, {C_PASTE, -22}, {C_COPY_TEXT, -32}, {C_DELETE, -25},
    {C_PASTE_UNICODE, -99}, {C_GO_TO_LINE, -96},
};

constexpr int POSTED_ROWS = 16;   // tuned: commands that can wait at once; more are dropped
constexpr int PATH_UNITS = 2 * DIALOG_PATH_CHARS;   // UTF-16 of the longest path
struct posted_row {
    int number;
    char16_t path[PATH_UNITS];   // empty: the command takes none
};
posted_row posted[POSTED_ROWS];
int posted_count = 0;
char32_t dialog_path[DIALOG_PATH_CHARS];

void post(int number, const char32_t* path = nullptr) {
    if (posted_count >= POSTED_ROWS) return;
    posted_row& r = posted[posted_count++];
    r.number = number;
    int o = 0;
    for (int i = 0; path && path[i] && i < DIALOG_PATH_CHARS - 1; i++) {
        char32_t c = path[i];
        o += utf16_encode_char(c, r.path + o);
    }
    r.path[o] = 0;
}

void tell(const char16_t* text) { MessageBoxW(session_frame, text, u"Tavrel APL-64", MB_OK | MB_ICONEXCLAMATION); }

// The dialog of the command into dialog_path, made absolute; a path the
// command line cannot carry whole is refused (dialog_path left empty).
int file_dialog_path(int command) {
    dialog_path[0] = 0;
    int chosen = workspace_file_dialog(session_frame, dialog_path, command);
    if (!dialog_path[0]) return chosen;
    char32_t full[DIALOG_PATH_CHARS * 2];
    int n = 0;
    if (dialog_path[0] != U'/') {
        char cwd[1024];
        if (getcwd(cwd, sizeof cwd)) {
            char16_t wide[1024];
            size_t k = utf8_to_utf16_lossless(cwd, strlen(cwd), wide, 1023);
            for (size_t i = 0; i < k && n < DIALOG_PATH_CHARS; i++) full[n++] = wide[i];
            // the root is one separator already
            if (!(k == 1 && wide[0] == u'/') && n < DIALOG_PATH_CHARS) full[n++] = U'/';
        }
    }
    for (int i = 0; dialog_path[i] && n < DIALOG_PATH_CHARS; i++) full[n++] = dialog_path[i];
    dialog_path[0] = 0;
    if (n >= DIALOG_PATH_CHARS) {
        tell(u"The filename is too long");
        return chosen;
    }
    for (int i = 0; i < n; i++)
        if (full[i] == U'"') {
            // it would end the quoted argument and split the command
            tell(u"The filename holds a double quote, which a system command cannot take");
            return chosen;
        }
    for (int i = 0; i < n; i++) dialog_path[i] = full[i];
    dialog_path[n] = 0;
    return chosen;
}

// "Could not load:" or "save:", the path in quotes, then the status's text.
int report_file_error(int code, const char32_t* path, const char16_t* verb) {
    std::u16string text = u"Could not ";
    text += verb;
    text += u": \r\n\r\n\"";
    size_t n = 0;
    while (path[n]) n++;
    text += utf16_of(path, n).substr(0, 512);
    text += u"\".\r\n\r\n";
    if (const char16_t* why = workspace_status_text(code)) text += why;
    if (!popups_switched_off()) MessageBoxW(session_frame, text.c_str(), u"Tavrel APL-64", MB_OK | MB_ICONEXCLAMATION);
    return code;
}

// A file in the way that is no session file is overwritten only when the
// user agrees.
bool overwrite_agreed(const char32_t* path) {
    if (!session_file_foreign(path)) return true;
    std::u16string text = u"\"";
    size_t n = 0;
    while (path[n]) n++;
    text += utf16_of(path, n).substr(0, 512);
    text += u"\" is not a session file.\r\nDo you want to overwrite it?";
    return MessageBoxW(session_frame, text.c_str(), u"Tavrel APL-64", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
           IDYES;
}

// Save Session and Save Session As: 0 when it failed or was refused.
int save_session_to(const char32_t* path) {
    if (!path[0] || !overwrite_agreed(path)) return 0;
    if (int r = session_save(path, 0)) return report_file_error(r, path, u"save"), 0;
    session_set_current_session_file(path);
    return 1;
}

const char16_t* system_command_of(int number) {
    switch (number) {
        case C_CLEAR: return u")CLEAR";
        case C_SAVE: return u")SAVE";
        case C_CONTINUE: return u")CONTINUE";
        case C_OFF: return u")OFF";
        case C_RESET: return u")RESET";
        case C_LOAD: return u")LOAD";
        case C_XLOAD: return u")XLOAD";
        case C_COPY: return u")COPY";
        case C_PCOPY: return u")PCOPY";
        case C_DROP: return u")DROP";
        case C_SAVE_AS: return u")SAVE";
        case C_WSID: return u")WSID";
        default: return nullptr;
    }
}

}  // namespace

int session_save_current() { return save_session_to(session_current_session_file()); }

int session_command_number(const char32_t* text, uint64_t n) {
    for (const session_command_entry* c = session_command_table; c->code; c++) {
        uint64_t i = 0;
        while (i < n && c->name[i] && char32_t(c->name[i]) == text[i]) i++;
        if (i == n && !c->name[i]) return c->code;
    }
    return 0;
}

const char16_t* session_command_name(int number) {
    const session_command_entry* e = session_command_entry_of(number);
    return e ? e->name : nullptr;
}

void session_command(int number) {
    if (printing_active()) {
        MessageBoxW(session_frame, u"Cannot run command while printing", u"Tavrel APL-64", MB_OK);
        return;
    }
    for (const edit_command& e : edit_codes)
        if (e.number == number) {
            session_queue_command(e.code);
            return;
        }
    if (recent_ws_choose(unsigned(number))) return;
    switch (number) {
        case C_CLEAR:
            // declined, and with pop-ups suppressed, nothing happens
            if (!popups_switched_off() && MessageBoxW(0, u"Clear current workspace ?", u"Tavrel APL",
                            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
                post(number);
            break;
        case C_SAVE: case C_CONTINUE: case C_OFF: case C_RESET: post(number); break;
        case C_LOAD: case C_XLOAD: case C_COPY: case C_PCOPY: case C_DROP: {
            // the check box may have turned Load into XLoad, Copy into PCopy
            int chosen = file_dialog_path(number);
            if (dialog_path[0]) post(chosen, dialog_path);
            break;
        }
        case C_SAVE_AS:
            file_dialog_path(number);
            // cancelled, the workspace keeps its marks
            if (!dialog_path[0]) break;
            if (save_dialog_option == 1) {
                uint64_t counts[4];
                session_clear_marks(counts);
            }
            // each runs on its own: a failed )WSID leaves )SAVE to run
            post(C_WSID, dialog_path);
            post(C_SAVE_AS, dialog_path);
            break;
        case C_ABOUT:
            MessageBoxW(0, u"Tavrel APL\nLinux-64 15.0.32236.0", u"About Tavrel APL", MB_OK | MB_ICONASTERISK);
            break;
        case C_SESSION_LOAD: case C_LOG_OPEN:
            // they replace the session or its log: at the prompt
            file_dialog_path(number);
            if (dialog_path[0]) post(number, dialog_path);
            break;
        case C_SESSION_SAVE: save_session_to(session_current_session_file()); break;
        case C_SESSION_SAVE_AS:
            file_dialog_path(number);
            if (dialog_path[0]) save_session_to(dialog_path);
            break;
        case C_LOG_NEW:
            if (MessageBoxW(session_frame, u"Do you want to discard your current Log?", u"Tavrel APL", MB_YESNO) == IDYES)
                post(number);
            break;
        case C_LOG_SAVE: session_save_log(); break;
        case C_LOG_SAVE_AS: {
            file_dialog_path(number);
            if (!dialog_path[0]) break;
            size_t n = 0;
            while (dialog_path[n]) n++;
            if (session_set_current_log_file(utf16_of(dialog_path, n).c_str())) session_save_log();
            break;
        }
        case C_WEAK_INTERRUPT:
            if (weak_interrupt_action) weak_interrupt_action();
            break;
        case C_STATUS_ON_ERROR: toggle_show_status_on_error(); break;
        // bit 0 turns the trap search off, bit 1 restricts it
        case C_TRAPS_OFF: trap_flags ^= 1; break;
        case C_TRAPS_RESTRICTED: trap_flags ^= 2; break;
        case C_OBJECT_DELETE: explorer_object_delete(); break;
        case C_FIND_OBJECTS: find_objects_open(); break;
        case 16414: find_dialog_show(FIND_MODE_FIND); break;         // Find...
        case 16415: find_dialog_show(FIND_MODE_REPLACE); break;      // Replace...
        case C_RESET_DOCKING: dock_reset_all(); break;
        case C_CONFIGURE: configuration_dialog(0, session_frame, false); break;
        case C_COLOUR_SCHEMES: scheme_dialog_toggle(); break;
        // the current edit window, else the session
        case C_PRINT:
            if (edit_window* w = editor_current()) print_window(w->key, 11);
            else print_window(0, 12);
            break;
        case C_PRINT_SESSION: print_window(0, 12); break;
        case C_PRINT_SETUP: case C_PRINT_SETUP_TOO: configuration_dialog(13, session_frame, false); break;
        case C_PRINT_OBJECT: print_object_at_cursor(session_frame); break;
        case C_PRINT_FUNCTIONS: print_namespace_functions(session_frame); break;
        case C_EXPLORER: explorer_show(); break;
        case C_CURRENT_PROPERTIES: case C_OBJECT_PROPERTIES: case C_CURSOR_PROPERTIES:
            show_current_object_properties(session_frame);
            break;
        // a name that is no variable, or a clipboard that holds no array, leaves all as it was
        case C_VALUE_COPY: case C_VALUE_PASTE: {
            std::u32string name = current_object_name();
            if (number == C_VALUE_COPY) object_value_to_clipboard(name.data(), name.size());
            else object_value_from_clipboard(name.data(), name.size());
            break;
        }
        case C_CLOSE_ALL: editor_close_all_windows(options().confirm_closeall != 0); break;
        case C_STATUS: status_focus(); break;
        case C_EVENT_VIEWER: spy_open(); break;
        case C_SYNC_CHECKS:
            for (int n = 1, limit = gui_object_limit(); n < limit; n++)
                if (gui_record(n) && !object_sync_command_check(n)) break;
            break;
        case C_WEB_SITE: open_web_site(); break;
        case C_NET_EXPORT: export_workspace_to_net(); break;
        // the name under the cursor of the window being edited becomes a member
        case C_ADD_FIELD: if (edit_window* w = editor_current()) refactor(w->key, 60, 50); break;
        case C_ADD_PROPERTY: if (edit_window* w = editor_current()) refactor(w->key, 56, 50); break;
        case C_ADD_METHOD: if (edit_window* w = editor_current()) refactor(w->key, 61, 54); break;
        // only with a name under the cursor of the window being edited
        case C_CLASS_SELECTOR:
            if (edit_window* w = editor_current())
                if (!edit_name_at(edit_line_at(&w->text, w->text.cursor_row), w->text.cursor_column).empty())
                    class_selector_show(editor_frame ? editor_frame : session_frame);
            break;
        case C_STOP: {
            // the line the "Stop" item's caption shows: the name carries none, so the first
            std::u32string name = current_object_name();
            int32_t line = 1;
            stop_request_apply(name.data(), name.size(), &line, 1);
            break;
        }
        case C_BIND_A: case C_BIND_B: case C_BIND_C: create_bound_file(); break;
        case C_BIND_DIALOG: bound_file_dialog(session_frame); break;
        case C_EDITOR_TOOL: show_tool(editor_frame ? editor_frame : editor_mdi_client, DOCK_KEY_EDITOR); break;
        case C_DEBUGGER: show_tool(debugger_window, DOCK_KEY_DEBUGGER); break;
        case C_SI_STACK: si_stack_show(); break;
        case C_THREADS: threads_show(); break;
        case C_TOKEN_POOL: token_pool_show(); break;
        case CMD_CASCADE: case CMD_TILE_VERTICALLY: case CMD_ARRANGE_ICONS: case CMD_TILE_HORIZONTALLY:
            editor_area_command(unsigned(number));
            break;
        case C_LANGUAGE_BAR:
            if (langbar_window) DestroyWindow(langbar_window);
            else docker_show(session_frame, DOCK_KEY_LANGUAGE_BAR, nullptr);
            break;
        case C_URL_OPEN:
            if (link_buffer[0]) url_open(link_buffer, nullptr);
            break;
        case C_URL_COPY: {
            char32_t text[LINK_BUFFER_UNITS];
            size_t n = 0;
            for (; link_buffer[n] && n + 1 < LINK_BUFFER_UNITS; n++) text[n] = link_buffer[n];
            if (n) session_copy_text(text, n);
            break;
        }
        case C_SCRIPT_OPEN: {
            // the menu's Open of a script file asks as the editor's Open does
            file_dialog_path(C_OPEN_SOURCE);
            size_t n = 0;
            while (dialog_path[n]) n++;
            if (n && editor_open_file_hook) editor_open_file_hook(dialog_path, n);
            break;
        }
        case MENU_ALWAYS_ASK: case MENU_FIX_ONLY: case MENU_FILE_ONLY: case MENU_FIX_AND_FILE:
            remember_save_answer(number);
            break;
        case C_HELP_INDEX: open_help_file(u"index.htm"); break;
        case C_README: open_help_file(u"tavrel_readme.htm"); break;
        default:
            if (help_page_of(number) >= 0) help_menu_page(help_page_of(number));
            // the rest are the editor's and the tracer's
            else toolbar_menu_command(number);
            break;
    }
}

void session_run_posted_commands() {
    while (posted_count) {
        // the path leaves the queue before the command runs: a command that
        // goes to the top level does not come back here
        static char16_t path[PATH_UNITS];
        int number = posted[0].number;
        memcpy(path, posted[0].path, sizeof path);
        for (int i = 1; i < posted_count; i++) posted[i - 1] = posted[i];
        posted_count--;
        if (number == C_LOG_NEW) {
            session_log_clear();
            continue;
        }
        if (number == C_LOG_OPEN) {
            session_log_open(path);
            continue;
        }
        if (number == C_SESSION_LOAD) {
            static char32_t name[PATH_UNITS];
            size_t k = 0;
            for (size_t i = 0; path[i] && k + 1 < PATH_UNITS; i++) {
                char32_t c = path[i];
                if (utf16_high(c) && utf16_low(path[i + 1]))
                    c = utf16_join(c, path[++i]);
                name[k++] = c;
            }
            name[k] = 0;
            if (int r = session_load(name, 0, 0)) report_file_error(r, name, u"load");
            else session_set_current_session_file(name);
            continue;
        }
        const char16_t* command = system_command_of(number);
        if (!command) continue;
        if (number == C_CLEAR || number == C_OFF) posted_count = 0;
        if (session_command_typed) {
            static char32_t line[PATH_UNITS + 32];
            size_t n = 0;
            for (const char16_t* c = u"      "; *c; c++) line[n++] = *c;
            for (const char16_t* c = command; *c; c++) line[n++] = *c;
            if (path[0]) {
                line[n++] = U' ';
                line[n++] = U'"';
                // pairs joined: the line holds characters
                for (size_t i = 0; path[i] && n < PATH_UNITS + 30; i++) {
                    char32_t c = path[i];
                    if (utf16_high(c) && utf16_low(path[i + 1]))
                        c = utf16_join(c, path[++i]);
                    line[n++] = c;
                }
                line[n++] = U'"';
            }
            session_command_typed(line, n);
        }
        int r = path[0] ? syscmd_run_quoted(command, path) : syscmd_run(command, nullptr);
        if (r == 1) tell(u"An empty argument is not valid for this command");
        else if (r == 2) tell(u"The filename is too long");
    }
}

int session_posted_count() { return posted_count; }

void session_recent_chosen(int command, char32_t* path) {
    if (!path) return;
    bool quoted = false;
    for (size_t i = 0; path[i]; i++) quoted |= path[i] == U'"';
    // a quote would end the command's quoted argument
    if (quoted) tell(u"The filename holds a double quote, which a system command cannot take");
    else if (path[0] && (command == C_LOAD || command == C_XLOAD)) post(command, path);
    delete[] path;
}

int session_posted_number(int i) { return i >= 0 && i < posted_count ? posted[i].number : 0; }
const char16_t* session_posted_path(int i) { return i >= 0 && i < posted_count ? posted[i].path : u""; }
void session_posted_clear() { posted_count = 0; }
void (*session_clear_marks)(uint64_t counts[4]) = clear_all_line_marks;
void (*session_command_typed)(const char32_t* text, size_t n) = nullptr;

void session_commands_install() {
    gui_session_ops.number = session_command_number;
    gui_session_ops.name = session_command_name;
    gui_session_ops.run = session_command;
    gui_session_ops.run_posted = session_run_posted_commands;
    gui_session_ops.state = session_command_state;
    gui_session_ops.key_text = session_command_key_text;
    exec_reader_services.run_posted_commands = session_run_posted_commands;
    recent_ws_session_window = [] { return session_frame; };
    workspace_named_hook = recent_ws_add_current;
}
