// The "SessionMenu" menu bar of the session frame: its items carry the
// session commands' numbers, which the frame's WM_COMMAND runs.
#include "session_menu.h"
#include <algorithm>
#include <iterator>
#include "config_lookup.h"
#include "session_frame.h"
#include "print_job.h"
#include "session_select.h"
#include "syntax_check.h"
#include "toolbar_states.h"
#include "edit_buffer.h"
#include <cstdlib>
#include "../gui/command_checks.h"
#include "../gui/gui_model.h"
#include "../gui/hwnd_data.h"
#include "../gui/session_object.h"
#include "../gui/menu_objects.h"
#include "../gui/gui_option_word.h"
#include "../apl/dudav/src/error.h"
#include "../apl/dudav/src/ibeam.h"
#include "../apl/dudav/src/util.h"
#include "names.h"
#include "nspath.h"
#include "editor.h"
#include "tracer.h"
#include "../apl/dudav/src/tracestep.h"
#include "event_viewer.h"
#include "langbar_window.h"
#include "object_properties_sheet.h"
#include "status_window.h"
#include "status.h"
#include "url_links.h"
#include "dock.h"
#include "gutters.h"
#include "utf16_text.h"
#include "../platform/spooler/spooler.h"
#include "../platform/windows/winapi.h"
#include "../platform/windows/menu.h"
#include "../platform/windows/controls.h"

namespace {

struct menu_entry {
    unsigned id;   // 0: a separator
    const char16_t* caption;
};

HMENU popup(const menu_entry* items, int n) {
    HMENU m = CreatePopupMenu();
    for (int i = 0; i < n; i++)
        AppendMenuW(m, items[i].id ? MF_STRING : MF_SEPARATOR, items[i].id, items[i].caption);
    return m;
}

const menu_entry FILE_ITEMS[] = {
    {16385, u"&Clear ws"}, {16386, u"&Load..."}, {16389, u"C&opy..."}, {16387, u"&Save"},
    {16388, u"Save &As..."}, {16390, u"&Drop..."}, {0, u""}, {16397, u"Load Sess&ion..."},
    {16398, u"Sa&ve Session"}, {16399, u"Save Session As..."}, {0, u""}, {16484, u"&New Log"},
    {16485, u"Op&en Log..."}, {16486, u"Save Lo&g"}, {16487, u"Save Log As..."}, {0, u""}, {16449, u"&Print..."},
    {16450, u"Print Set&up..."}, {0, u""}, {16392, u"E&xit"},
};
const menu_entry EDIT_ITEMS[] = {
    {16404, u"&Undo"}, {16405, u"&Redo"}, {0, u""}, {16406, u"Cu&t"}, {16408, u"&Copy"},
    {16407, u"&Paste"}, {16417, u"Paste &Unicode"}, {16412, u"&Delete"},
};
const menu_entry SESSION_ITEMS[] = {{16391, u"&Continue"}, {16492, u"&Reset"}, {0, u""}, {16443, u"Find &Objects..."},
                                    {0, u""}, {16446, u"S&tatus\tF12"}, {16447, u"Show Status on &Error"},
                                    {0, u""}, {16437, u"Con&figure..."}, {16448, u"Colour &Schemes..."},
                                    {0, u""}, {1104, u"Expose &GUI Properties"},
                                    {1101, u"Expose Sessio&n Properties"}, {1102, u"E&xpose Root Properties"}};
const menu_entry HELP_ITEMS[] = {{17385, u"&About Tavrel APL"}};

}  // namespace

// The bar last made here: a Session object's own MenuBar keeps its own states.
static HMENU resource_bar = 0;

HMENU load_session_menu() {
    HMENU bar = CreateMenu();
    resource_bar = bar;
    AppendMenuW(bar, MF_POPUP, popup(FILE_ITEMS, int(std::size(FILE_ITEMS))), u"&File");
    AppendMenuW(bar, MF_POPUP, popup(EDIT_ITEMS, int(std::size(EDIT_ITEMS))), u"&Edit");
    AppendMenuW(bar, MF_POPUP, popup(SESSION_ITEMS, int(std::size(SESSION_ITEMS))), u"&Session");
    AppendMenuW(bar, MF_POPUP, popup(HELP_ITEMS, int(std::size(HELP_ITEMS))), u"&Help");
    return bar;
}

namespace {

// Whether object k lies below object n.
bool lies_below(int k, int n) {
    for (int p = gui_parent_of(k), steps = 0; p > 0 && steps < gui_object_limit(); p = gui_parent_of(p), steps++)
        if (p == n) return true;
    return false;
}

// The session's own GUI menu: an item is found by the command its MenuItem
// object runs. "Gray when" leaves an item the object keeps grayed as it is.
struct object_menu {
    HMENU menu;
    void gray_if(int command, bool grayed) const {
        if (unsigned item = menu_find_command(menu, command); item && grayed)
            EnableMenuItem(menu, item, MF_BYCOMMAND | MF_GRAYED);
    }
    void enable(int command) const {
        if (unsigned item = menu_find_command(menu, command)) EnableMenuItem(menu, item, MF_BYCOMMAND | MF_ENABLED);
    }
    void check(int command, bool on) const {
        if (unsigned item = menu_find_command(menu, command))
            CheckMenuItem(menu, item, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    }
    void all(bool grayed) const {
        for (int i = 0, n = GetMenuItemCount(menu); i < n; i++)
            EnableMenuItem(menu, unsigned(i), MF_BYPOSITION | (grayed ? MF_GRAYED : MF_ENABLED));
    }
    // each item as its MenuItem object holds it (Active)
    void as_objects_hold() const {
        for (int i = 0, n = GetMenuItemCount(menu); i < n; i++) {
            unsigned id = GetMenuItemID(menu, i);
            int k = int(id);
            if (id == unsigned(-1) || k < 1 || k >= gui_object_limit() || gui_class_of(k) != GC_MENUITEM) continue;
            bool active = !gui_given(k, PX_ACTIVE) || gui_num_at(gui_value(k, REC_PROPS + PX_ACTIVE), 0) != 0;
            EnableMenuItem(menu, unsigned(i), MF_BYPOSITION | (active ? MF_ENABLED : MF_GRAYED));
        }
    }
};

// The name under the cursor names something defined.
bool caret_names_object() {
    std::u32string name = current_object_name();
    if (name.empty()) return false;
    pocket* node = lookup_name_text(name.data(), name.size(), ET_WCHAR32, 0);
    return node && sn_class(node) != NC_UNDEFINED;
}

// The "Help" (16671) or "Stop" (16670) item takes its caption with the name
// under the cursor (and for Stop the line) put in; grayed when that cannot be
// built, and "Help" or "Stop" when there is no name to put in.
void help_stop_item(HMENU menu, bool stop) {
    unsigned item = menu_find_command(menu, stop ? 16670 : 16671);
    int k = int(item);
    if (!item || !gui_record(k)) return;
    std::u32string name = current_object_name();
    if (name.size() > 255) name.resize(255);
    bool usable = !name.empty();
    if (usable && stop) {
        pocket* node = lookup_name_text(name.data(), name.size(), ET_WCHAR32, 0);
        usable = node && sn_class(node) == NC_FUNCTION;
    }
    char16_t caption[257] = {};
    if (gui_given(k, PX_CAPTION)) {
        char32_t wide[257];
        word v = gui_value(k, REC_PROPS + PX_CAPTION);
        uint64_t n = gui_count(v) <= 256 ? gui_text(v, wide, 257) : 0;
        std::u16string c = utf16_of(wide, size_t(n));
        if (c.size() > 256) c.resize(256);
        std::copy(c.begin(), c.end(), caption);
    }
    char16_t text[257];
    bool built = false;
    if (usable) {
        // the session's name carries no line: the first
        std::u16string n16 = utf16_of(name);
        built = menu_caption_expand(caption, n16.c_str(), 1, stop, text, 256);
        if (!built) std::copy(caption, caption + 257, text);
    } else {
        std::u16string d = stop ? u"Stop" : u"Help";
        std::copy(d.c_str(), d.c_str() + d.size() + 1, text);
    }
    // the text alone: the item keeps the state and checks it has
    MENUITEMINFOW mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_STRING;
    mi.dwTypeData = text;
    SetMenuItemInfoW(menu, item, 0, &mi);
    if (!built) EnableMenuItem(menu, item, MF_BYCOMMAND | MF_GRAYED);
}

void help_stop_items(HMENU menu) {
    help_stop_item(menu, false);
    help_stop_item(menu, true);
}

// The object the name under the cursor names can be printed: anything
// defined but a namespace.
bool caret_names_printable() {
    std::u32string name = current_object_name();
    if (name.empty()) return false;
    pocket* node = lookup_name_text(name.data(), name.size(), ET_WCHAR32, 0);
    return node && sn_class(node) != NC_UNDEFINED && sn_class(node) != NC_NAMESPACE;
}

}  // namespace

bool session_object_menu_states(HMENU menu) {
    int se = session_frame ? session_object_number() : 0;
    int m = se ? gui_menu_object_of_handle(uintptr_t(menu)) : 0;
    if (!m || !lies_below(m, se)) return false;
    object_menu o{menu};
    menu_shortcut_texts(menu, menu_find_command);
    bool printing = printing_active();
    if (printing) {
        o.all(true);
        return true;
    }
    // paused, only the interrupt that ends the pause is offered
    if (session_pause_mode) {
        o.all(true);
        o.enable(16427);
        return true;
    }
    help_stop_items(menu);
    bool busy = interpreter_is_running() != 0;
    if (busy) o.all(true);
    else o.as_objects_hold();
    for (int c : {16427, 16392, 16458, 16653, 16707}) o.enable(c);
    // the debugger's tool windows while they exist, the tracer's columns as shown
    for (int c = 16494; c <= 16497; c++) o.check(c, command_check_state(c) == 1);
    marks_load();
    for (int i = 0; i < 3; i++) o.check(16635 + i, marks_shown & (MARK_TRACE << i));
    o.check(16653, trap_flags & 1);
    o.check(16707, trap_flags & 2);
    o.check(16436, (editor_column_mask(EK_SESSION) >> COLUMN_LINE_NUMBERS) & 1);
    o.check(16672, langbar_window != 0);
    if (menu_find_command(menu, 16445)) dock_window_list_menu(session_frame, menu);
    if (busy) return true;
    // the session pane: no trace window, nothing read-only, no edit window
    // the bridge's workspace service is there while the bridge is loaded
    o.gray_if(16665, !ibeam_installed(2100));
    o.gray_if(16664, true);
    bool named = caret_names_object();
    o.gray_if(16442, !named);
    o.gray_if(16402, !named);
    o.gray_if(16692, !link_buffer[0]);
    o.gray_if(16693, !link_buffer[0]);
    o.gray_if(17386, current_object_name().empty());
    o.enable(16393);
    o.enable(16406);
    o.gray_if(16445, editor_window_count() + 1 < 2);  // the session counts
    o.gray_if(16452, true);
    o.gray_if(16453, true);
    o.gray_if(16413, true);
    o.gray_if(16411, true);
    help_stop_items(menu);
    o.gray_if(16397, syscmd_si_check());
    for (int c : {16488, 16489, 16437}) o.gray_if(c, printing);
    o.gray_if(16490, printing || spooler_printers().empty());
    o.gray_if(16491, printing || !caret_names_printable());
    o.check(16446, status_window != 0);
    o.check(16458, spy_list() != 0);
    uint32_t bits = gui_option_bits();
    o.check(1102, bits & 2);
    o.check(1101, bits & 1);
    o.check(1104, bits & 4);
    return true;
}

const edit_window* menu_row_window = nullptr;

namespace {

// An edit or trace window's menu: its kind, text, undo chains and columns.
void window_menu_states(HMENU menu, const edit_window* w) {
    const edit_text& t = w->text;
    menu_facts f{};
    f.kind = t.window_kind == WK_TRACE ? 1 : 2;
    f.edit_kind = t.kind;
    f.read_only = t.read_only != 0 || (f.kind == 1 && tracer_window_pendent(w->key));
    f.printing = printing_active();
    f.has_selection = t.selection_height > 0 || t.char_selection;
    f.can_undo = !t.undo.empty() || (t.buffered_row >= 0 && !f.read_only);
    f.can_redo = !t.redo.empty();
    f.topmost_trace = f.kind == 1 && trace_newest_window_key() == word(w->key);
    f.columns_shown = editor_column_mask(t.kind);
    f.tree_shown = w->tree;
    f.syntax_mode = w->syntax_mode;
    f.window = w;
    menu_resource_states(menu, f);
    if (menu_find_command(menu, 16635)) marks_menu_checks(menu);
}

}  // namespace

void session_menu_states(HMENU menu) {
    if (menu_row_window && session_frame && !session_pause_mode) {
        menu_shortcut_texts(menu, menu_find_command);
        window_menu_states(menu, menu_row_window);
        return;
    }
    if (!session_frame || !resource_bar) return;
    if (GetMenu(session_frame) != resource_bar) {
        session_object_menu_states(menu);
        return;
    }
    menu_shortcut_texts(menu, menu_find_command);
    if (session_pause_mode) {
        for (int i = 0, n = GetMenuItemCount(menu); i < n; i++)
            EnableMenuItem(menu, unsigned(i), MF_BYPOSITION | MF_GRAYED);
        return;
    }
    menu_facts f{};
    f.kind = 0;
    f.printing = printing_active();
    size_t n = 0;
    if (char32_t* t = session_selection_text(&n)) {
        f.has_selection = true;
        free(t);
    }
    // the session's line editing answers Back and Fwd at any time
    f.can_undo = f.can_redo = true;
    f.columns_shown = editor_column_mask(EK_SESSION);
    menu_resource_states(menu, f);
    // the editor's View menu on a terminal's menu row: the marks the column offers
    if (menu_find_command(menu, 16635)) marks_menu_checks(menu);
    CheckMenuItem(menu, 16446, MF_BYCOMMAND | (status_window ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, 16447, MF_BYCOMMAND | (show_status_on_error ? MF_CHECKED : MF_UNCHECKED));
    // 1101, 1102 and 1104 show option bits 1, 2 and 4
    uint32_t bits = gui_option_bits();
    for (unsigned c : {1101u, 1102u, 1104u})
        CheckMenuItem(menu, c, MF_BYCOMMAND | (bits & (c - 1100) ? MF_CHECKED : MF_UNCHECKED));
}

int property_expose_setting() {
    const char16_t* v = config_value_lookup(u"PropertyExposeSE");
    if (!v) return 0;
    bool minus = *v == u'-';
    int64_t x = 0;
    for (const char16_t* c = v + minus; *c >= u'0' && *c <= u'9'; c++) x = std::min<int64_t>(x * 10 + (*c - u'0'), INT32_MAX);
    return int(minus ? -x : x);
}

void expose_session_menu(bool force) {
    if (!session_frame && !force) return;
    int n = session_object_make(session_frame);
    if (n) gui_other_store(n, OTHER_PROPERTY_EXPOSURE, int_scalar_from_i64(property_expose_setting()));
    if (!session_frame) return;   // forced without a window: the object alone
    SendMessageW(session_frame, WM_SETFONT, 0, 0);
    HMENU m = load_session_menu();
    if (!SendMessageW(session_frame, SESSION_MENU_MESSAGE, 0, LPARAM(m))) SetMenu(session_frame, m);
    // the bar took rows of the client: the pane gets its cells back
    session_frame_refit();
}

void session_window_show_object() {
    int n = session_frame ? int(hwnd_data_find(session_frame, HWD_OBJECT)) : 0;
    if (!gui_record(n)) return;
    gui_store(n, REC_PROPS + PX_VISIBLE, int_scalar_from_i64(1));
    gui_set_given(n, PX_VISIBLE, true);
    gui_window_sync(n, PX_VISIBLE);
    if (gui_given(n, PX_STATE)) gui_window_sync(n, PX_STATE);
}

void session_object_refresh() {
    if (!session_frame) return;
    session_object_make(session_frame);
    // a menu bar of ⎕SE that went with the workspace leaves the default one
    if (!GetMenu(session_frame)) {
        SetMenu(session_frame, load_session_menu());
        session_frame_refit();
    }
}
