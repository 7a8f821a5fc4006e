// Check states, menu entry states and shortcut texts of the objects bound to
// session commands. The session answers states and key names through its
// table of operations.
#include "command_checks.h"
#include "bar_objects.h"
#include "dialog_subclass.h"
#include "gui_model.h"
#include "gui_session_ops.h"
#include "menu_objects.h"
#include "style_table.h"
#include "nspath.h"
#include "../platform/comctl/bar_controls.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/menu.h"

namespace {

constexpr int EV_SELECT = 30, ACTION_SESSION = 102, ID_CHECKED = 149, ID_TOOL_STYLE = 20;
constexpr size_t KEY_UNITS = SHORTCUT_TEXT_UNITS;

bool is_check_button(int n) {
    if (!gui_given(n, PX_STYLE)) return false;
    word s = gui_value(n, REC_PROPS + PX_STYLE);
    return !gui_push_style(s);
}

// The mark that lets a Button or ToolButton take a command's state: one
// that shows a check (a Check or Radio style).
bool has_check_mark(int n) {
    int c = gui_class_of(n);
    if (c == GC_BUTTON) return is_check_button(n);
    if (c != BC_TOOLBUTTON) return false;
    word v = gui_other_value(n, ID_TOOL_STYLE);
    if (!v) return false;
    style_record rec;
    style_table_set_value(BC_TOOLBUTTON, ID_TOOL_STYLE, v, &rec);
    return (rec.value[0] & BTNS_CHECK) != 0;
}

bool on_toolcontrol(int n) { return gui_class_of(gui_parent_of(n)) == BC_TOOLCONTROL; }

void apply_check(int n, int checked) {
    int c = gui_class_of(n);
    if (c == GC_BUTTON) {
        if (HWND w = HWND(gui_window_handle(n))) SendMessageW(w, BM_SETCHECK, WPARAM(checked ? 1 : 0), 0);
    } else if (c == GC_MENUITEM) {
        gui_other_store(n, ID_CHECKED, int_scalar_from_i64(checked ? 1 : 0));
        gui_menu_other_sync(n, ID_CHECKED);
    } else if (c == BC_TOOLBUTTON) {
        if (HWND bar = HWND(gui_window_handle(gui_parent_of(n))))
            SendMessageW(bar, TB_CHECKBUTTON, WPARAM(n), LPARAM(checked ? 1 : 0));
    }
}

bool below(int k, int n) {
    // the parent chain ends at the root (0) or at a detached object
    for (int p = gui_parent_of(k), steps = 0; p > 0 && steps < gui_object_limit(); p = gui_parent_of(p), steps++)
        if (p == n) return true;
    return false;
}

void dialog_check(int32_t command, int state) {
    if (state >= 0) session_set_command_check(command, state);
}

}  // namespace

int32_t object_command(int n) {
    if (!gui_record(n)) return 0;
    word entry;
    if (gui_handler(n, EV_SELECT, &entry) != ACTION_SESSION) return 0;
    bool ok;
    int64_t op = gui_int_of(gui_entry_value(entry), &ok);
    return ok ? int32_t(op) : 0;
}

bool object_bound_to_command(int n, int32_t code) { return code && object_command(n) == code; }

int object_set_command_check(int n, int32_t code, int checked) {
    if (!object_bound_to_command(n, code)) return 1;
    int c = gui_class_of(n);
    if ((c == GC_BUTTON && has_check_mark(n)) || c == GC_MENUITEM || (c == BC_TOOLBUTTON && on_toolcontrol(n)))
        apply_check(n, checked);
    return 1;
}

int object_sync_command_check(int n) {
    int32_t code = object_command(n);
    if (!code || !gui_session_ops.state) return 1;
    int c = gui_class_of(n);
    if (!(c == GC_MENUITEM || ((c == GC_BUTTON || c == BC_TOOLBUTTON) && has_check_mark(n)))) return 1;
    int s = gui_session_ops.state(code);
    if (s >= 0) apply_check(n, s);
    return 1;
}

void session_set_command_check(int32_t code, int checked) {
    if (!is_pocket_word(root_slot(RS_GUI_OBJECTS))) return;
    for (int n = 1; n < gui_object_limit(); n++)
        if (gui_record(n)) object_set_command_check(n, code, checked);
}

int command_object_below(int n, int32_t code) {
    if (!code || !gui_record(n)) return 0;
    for (int k = 1; k < gui_object_limit(); k++)
        if (k != n && gui_record(k) && object_bound_to_command(k, code) && below(k, n)) return k;
    return 0;
}

void menu_enable_command(int n, int32_t code, unsigned flags) {
    int k = command_object_below(n, code);
    HMENU m = HMENU(gui_menu_handle(n));
    if (k && m) EnableMenuItem(m, unsigned(k), flags);
}

void menu_check_command(int n, int32_t code, int checked) {
    int k = command_object_below(n, code);
    HMENU m = HMENU(gui_menu_handle(n));
    if (k && m) CheckMenuItem(m, unsigned(k), checked ? MF_CHECKED : MF_UNCHECKED);
}

const char16_t* command_shortcut_text(int n) {
    static char16_t text[KEY_UNITS];
    int32_t code = object_command(n);
    if (!code || !gui_session_ops.key_text) return nullptr;
    if (!gui_session_ops.key_text(code, text, KEY_UNITS) || !text[0]) return nullptr;
    static const char16_t none[] = u"(None)";
    size_t i = 0;
    while (none[i] && text[i] == none[i]) i++;
    return !none[i] && !text[i] ? nullptr : text;
}

size_t menu_caption_with_shortcut(int n, char16_t* caption, size_t cap) {
    size_t len = 0;
    while (len < cap && caption[len]) len++;
    if (len >= cap) return cap ? (caption[cap - 1] = 0, cap - 1) : 0;
    const char16_t* key = command_shortcut_text(n);
    if (!key) return len;
    size_t k = 0;
    while (key[k]) k++;
    // the whole key text or none of it
    if (len + 1 + k + 1 > cap) return len;
    caption[len++] = u'\t';
    for (size_t i = 0; i < k; i++) caption[len++] = key[i];
    caption[len] = 0;
    return len;
}

int32_t command_code_of_name(word value) {
    if (!is_pocket_word(value) || !gui_is_text(value) || !gui_session_ops.number) return 0;
    pocket* p = as_pocket(value);
    if (pocket_rank(p) > 1) return 0;
    uint64_t n = pocket_element_count(p);
    char32_t text[256];
    if (n >= 256) return 0;
    path_text_of(p, text, 256);
    text[n] = 0;
    return gui_session_ops.number(text, n);
}

size_t command_name(int32_t code, char16_t* out, size_t cap) {
    const char16_t* name = gui_session_ops.name ? gui_session_ops.name(int(code)) : nullptr;
    if (!name || !cap) return 0;
    size_t n = 0;
    while (name[n] && n + 1 < cap) out[n] = name[n], n++;
    out[n] = 0;
    return n;
}

void command_checks_install() { dialog_command_check_hook = dialog_check; }
