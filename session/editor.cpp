// The edit windows of the session: opening names, the command handler and
// fixing. Windows live outside the workspace, so )LOAD and )CLEAR leave them
// open; a fix looks the name up afresh every time.
#include "editor.h"
#include "editor_matches.h"
#include "editor_paste.h"
#include "editor_find.h"
#include "syntax_check.h"
#include "window_state.h"
#include "edit_type_dialog.h"
#include "line_edit.h"
#include "tracer.h"
#include "link_editor.h"
#include "link_save.h"
#include "link_save_text.h"
#include "config_lookup.h"
#include "key_input.h"
#include "script_format.h"
#include "window_space.h"
#include "../platform/dialogs/questions.h"
#include <algorithm>
#include <cstring>
#include "../apl/dudav/src/error.h"
#include "../apl/dudav/src/host.h"
#include "../apl/dudav/src/ibeam.h"
#include "../apl/dudav/src/names.h"
#include "../apl/dudav/src/options.h"
#include "../apl/dudav/src/ws_precond.h"
#include "../apl/dudav/src/edit_name_path.h"
#include "../apl/dudav/src/pocket.h"
#include "../apl/dudav/src/quad_ed.h"
#include "../apl/dudav/src/root.h"
#include "../apl/dudav/src/syscmd.h"
#include "../apl/dudav/src/text.h"
#include "object_properties_sheet.h"

editor_object_store editor_objects = {edit_object_read, edit_object_fix, edit_object_stops, edit_object_set_stops,
                                     edit_object_reformat, edit_object_check, edit_object_set_monitors,
                                     edit_name_path_resolves, edit_object_monitors, edit_object_traces,
                                     edit_object_set_traces, edit_object_same};
bool (*editor_find_command_hook)(edit_text*, int32_t) = nullptr;
void (*editor_window_changed_hook)() = nullptr;
void (*editor_beep_hook)() = nullptr;
void (*editor_trace_window_hook)(int, bool) = nullptr;
void (*editor_fix_output_hook)(int) = nullptr;
int (*editor_link_ask_hook)(edit_window*) = nullptr;
void (*editor_after_fix_hook)(const edit_window*, int) = nullptr;
void (*editor_link_renamed_hook)(const edit_window*, const std::u32string&) = nullptr;
int (*editor_open_file_hook)(const char32_t*, size_t) = nullptr;
bool (*editor_fix_file_hook)(edit_window*) = nullptr;
void (*editor_wait_hook)(int) = nullptr;

namespace {


std::vector<edit_window*> windows;  // in opening order
int current_key = 0;

struct fixed_name {
    int mark;
    std::u32string name;
};
std::vector<fixed_name> fixed_names;

void beep() {
    if (editor_beep_hook) editor_beep_hook();
}

int lowest_free_key() {
    for (int k = 1; k <= EDITOR_WINDOW_LIMIT; k++)
        if (!editor_window_by_key(k)) return k;
    return -1;
}

void put_line(void* ctx, const char32_t* s, size_t n) {
    static_cast<std::vector<std::u32string>*>(ctx)->emplace_back(s, n);
}

const char32_t* get_line(void* ctx, size_t i, size_t* n) {
    const auto* l = static_cast<const std::vector<std::u32string>*>(ctx);
    *n = (*l)[i].size();
    return (*l)[i].data();
}

std::u32string decimal(long v) {
    std::string s = std::to_string(v);
    return std::u32string(s.begin(), s.end());
}

int editor_event(edit_window* w, int event, const std::vector<std::u32string>& lines,
                 std::vector<std::u32string>* replaced);

// The error that kept the newest window from opening (0: none).
int open_load_error = 0;

// Loads the window's object (again); false when it cannot be read.
uint64_t load_serial = 0;

bool load(edit_window* w, uint32_t kind_wanted) {
    w->serial = ++load_serial;
    std::vector<std::u32string> lines;
    edit_object_lines out{put_line, nullptr, 0, &lines};
    edit_object_info info{};
    int e = editor_objects.read(w->name.data(), w->name.size(), kind_wanted, &out, &info);
    if (e) {
        open_load_error = e;
        return false;
    }
    w->info = info;
    if (lines.empty()) lines.emplace_back();
    w->loaded = lines;
    long rows = w->text.rows, columns = w->text.columns;
    bool insert = w->text.insert_mode;
    edit_text_load(&w->text, lines);
    w->text.kind = info.kind;
    w->text.read_only = info.read_only || (w->options & ED_OPT_READ_ONLY);
    w->text.rows = rows;
    w->text.columns = columns;
    w->text.insert_mode = insert;
    if (info.kind == 1 && info.name_class) {
        // the function's stops, monitored and traced lines show in the marks column
        std::vector<long> at(lines.size() + 1);
        if (editor_objects.stops) {
            long n = editor_objects.stops(w->name.data(), w->name.size(), at.data(), at.size());
            for (long i = 0; i < n; i++) edit_set_line_marks(&w->text, at[size_t(i)], MARK_STOP_BIT);
        }
        if (editor_objects.monitors) {
            long n = editor_objects.monitors(w->name.data(), w->name.size(), at.data(), at.size());
            for (long i = 0; i < n; i++)
                edit_set_line_marks(&w->text, at[size_t(i)], edit_line_marks(&w->text, at[size_t(i)]) | MARK_MONITOR_BIT);
        }
        if (editor_objects.traces) {
            long n = editor_objects.traces(w->name.data(), w->name.size(), at.data(), at.size());
            for (long i = 0; i < n; i++)
                edit_set_line_marks(&w->text, at[size_t(i)], edit_line_marks(&w->text, at[size_t(i)]) | MARK_TRACE_BIT);
        }
    }
    return true;
}

// The window's stop marks become the function's stops, and its monitor
// marks its monitored lines once they were set in the window or the
// function was fixed anew (a new definition starts unmonitored).
void marks_to_function(edit_window* w, bool refixed) {
    if (w->info.kind != 1) return;
    std::vector<long> at;
    if (editor_objects.set_stops) {
        for (long r = 0; r < edit_line_count(&w->text); r++)
            if (edit_line_marks(&w->text, r) & MARK_STOP_BIT) at.push_back(r);
        editor_objects.set_stops(w->name.data(), w->name.size(), at.data(), at.size());
    }
    at.clear();
    if (editor_objects.set_traces) {
        for (long r = 0; r < edit_line_count(&w->text); r++)
            if (edit_line_marks(&w->text, r) & MARK_TRACE_BIT) at.push_back(r);
        editor_objects.set_traces(w->name.data(), w->name.size(), at.data(), at.size());
    }
    at.clear();
    for (long r = 0; r < edit_line_count(&w->text); r++)
        if (edit_line_marks(&w->text, r) & MARK_MONITOR_BIT) at.push_back(r);
    if ((w->marks_changed || (refixed && !at.empty())) && editor_objects.set_monitors)
        editor_objects.set_monitors(w->name.data(), w->name.size(), at.data(), at.size());
    w->marks_changed = false;
}

void move_visible(edit_text* t, long delta) {
    long r = row_of_line(t, t->cursor_row);
    long target = std::clamp(r + delta, 0L, std::max(0L, edit_visible_count(t) - 1));
    long line = line_of_row(t, target);
    if (line >= 0) edit_move_cursor(t, line, t->cursor_column);
}

void remember_fixed(int mark, const std::u32string& name) {
    if (mark) fixed_names.push_back({mark, name});
}

// EP and QT on a changed window: with the confirmation of the command on
// ("confirm_fix", "confirm_abort") the user chooses: fix and leave (−7),
// leave without fixing (−3), or stay (0).
int32_t confirm_close_code(edit_window* w, int32_t code) {
    if (!(w->text.modified & 1) || w->text.read_only) return code;
    const char16_t* setting = code == -7 ? u"confirm_fix" : code == -3 ? u"confirm_abort" : u"confirm_close";
    if (code != -84 && !config_int_default(setting, 0)) return code;
    return editor_ask_save_changes(w);
}

// GL: the line number is asked for on the question line; a number past the
// end goes to the last line.
void go_to_line(edit_text* t) {
    long last = std::max(0L, edit_line_count(t) - 1);
    std::u16string prompt = u"Line Number (0 - ";
    for (char c : std::to_string(last)) prompt += char16_t(c);
    prompt += u"):";
    long line = 0;
    if (ask_number(0, u"Go to Line", prompt.c_str(), &line) != IDOK) return;
    line = std::min(line, last);
    if (size_t(line) < t->fold.size() && t->fold[size_t(line)]) edit_unfold_all(t);
    edit_move_cursor(t, line, 0);
}

size_t non_blanks_from(const std::u32string& l, size_t column) {
    size_t n = 0;
    for (size_t i = column; i < l.size(); i++) n += l[i] != U' ';
    return n;
}

// A function of a script laid out as RD lays out a function (in the
// current namespace).
bool script_function_lines(const std::vector<std::u32string>& text, std::vector<std::u32string>* out) {
    std::vector<std::u32string> lines = text;
    // the closing del's line is left blank: it is no line of the function
    while (lines.size() > 1 && lines.back().find_first_not_of(U' ') == std::u32string::npos) lines.pop_back();
    edit_object_lines in{nullptr, get_line, lines.size(), &lines};
    edit_object_lines back{put_line, nullptr, 0, out};
    return editor_objects.reformat && !editor_objects.reformat(U"", 0, &in, &back) && !out->empty();
}

// RD: the function's text is fixed without being assigned and replaced by
// its canonical form as one undo step; the cursor keeps its row and stands
// before as many non-blank characters of its line as before.
void reformat(edit_window* w) {
    edit_text* t = &w->text;
    bool script = (w->info.kind & (256 | 512 | 1024 | 16384)) != 0;
    bool json = w->syntax_mode == 2;
    if (t->read_only || (w->info.kind != 1 && !script && !json) || !editor_objects.reformat) {
        beep();
        return;
    }
    std::vector<std::u32string> lines = edit_all_lines(t);
    for (std::u32string& l : lines) l.erase(l.find_last_not_of(U' ') + 1);
    while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    // a Format handler answering 0 cancels
    if (editor_event(w, 821, lines, nullptr) == 0) return;
    if (script && !json) {
        // lines keep their place: the cursor keeps its row and column; one undo step
        std::vector<std::u32string> formatted = format_script(lines, tab_stops(), script_function_lines);
        if (formatted == edit_all_lines(t)) return;
        long row = t->cursor_row, column = t->cursor_column;
        edit_replace_text(t, formatted);
        edit_move_cursor(t, std::min(row, long(formatted.size()) - 1), column);
        return;
    }
    std::vector<std::u32string> formatted;
    // JSON is laid out as the dfn it reads as when assigned: its braces and
    // brackets pair up and its lines are indented by depth
    if (json) lines[0].insert(0, U"_←");
    edit_object_lines in{nullptr, get_line, lines.size(), &lines};
    edit_object_lines out{put_line, nullptr, 0, &formatted};
    // a window on a file reformats in the current namespace (its name is a path)
    std::u32string name = w->file ? std::u32string() : w->name;
    bool fixed = !editor_objects.reformat(name.data(), name.size(), &in, &out) && !formatted.empty();
    if (fixed && json) {
        std::u32string& first = formatted[0];
        size_t at = first.find_first_not_of(U' ');
        fixed = at != std::u32string::npos && first.compare(at, 2, U"_←") == 0;
        if (fixed) first.erase(0, at + 2);
    }
    if (!fixed) {
        MessageBoxW(0, u"Can't Reformat", u"Tavrel APL-64", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (formatted == edit_all_lines(t)) return;
    const std::u32string& old = edit_line_at(t, t->cursor_row);
    size_t after = non_blanks_from(old, std::min(size_t(t->cursor_column), old.size()));
    long row = std::min(t->cursor_row, long(formatted.size()) - 1);
    edit_replace_text(t, formatted);
    const std::u32string& l = formatted[size_t(row)];
    long column = long(l.size());
    for (size_t seen = 0; column > 0 && seen < after; column--) seen += l[size_t(column - 1)] != U' ';
    edit_move_cursor(t, row, column);
}

bool name_char(char32_t c, bool first) {
    if (c == U'_' || c == U'∆' || c == U'⍙' || c == U'⎕' || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
        (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7))
        return true;
    return !first && ((c >= U'0' && c <= U'9') || c == U'¯');
}

// The name a text defines: a function's from its header (the name between
// the arguments, or the operator's inside the parentheses), a script's the
// word after its keyword on the first line. Empty when none.
std::u32string name_in_text(uint32_t kind, const std::vector<std::u32string>& lines) {
    if (lines.empty()) return U"";
    std::u32string l = lines[0];
    if (kind & (256 | 512 | 1024)) {
        size_t i = l.find_first_not_of(U' ');
        if (i == std::u32string::npos || l[i] != U':') return U"";
        i = l.find_first_of(U" ", i);
        if (i == std::u32string::npos) return U"";
        i = l.find_first_not_of(U' ', i);
        if (i == std::u32string::npos) return U"";
        size_t e = l.find_first_of(U" :", i);
        return l.substr(i, e == std::u32string::npos ? std::u32string::npos : e - i);
    }
    if (kind != 1) return U"";
    size_t semi = l.find(U';');
    if (semi != std::u32string::npos) l.resize(semi);
    size_t arrow = l.find(U'←');
    if (arrow != std::u32string::npos) l = l.substr(arrow + 1);
    // the parts: names, and groups in parentheses or braces
    std::vector<std::vector<std::u32string>> parts;
    for (size_t i = 0; i < l.size();) {
        char32_t c = l[i];
        if (c == U'(' || c == U'{') {
            char32_t close = c == U'(' ? U')' : U'}';
            std::vector<std::u32string> group;
            for (i++; i < l.size() && l[i] != close;) {
                if (name_char(l[i], true)) {
                    size_t b = i;
                    while (i < l.size() && name_char(l[i], false)) i++;
                    group.push_back(l.substr(b, i - b));
                } else {
                    i++;
                }
            }
            i++;
            parts.push_back(group);
        } else if (name_char(c, true)) {
            size_t b = i;
            while (i < l.size() && name_char(l[i], false)) i++;
            parts.push_back({l.substr(b, i - b)});
        } else {
            i++;
        }
    }
    if (parts.empty()) return U"";
    const std::vector<std::u32string>& f = parts[parts.size() == 3 ? 1 : 0];
    if (f.empty()) return U"";
    return f.size() >= 2 ? f[1] : f[0];
}

// The session's editor event for the window's text: −1 no handler, 0
// refused, 1 go on, 2 go on with the handler's text in *replaced. While the
// handler runs the window is read-only (mode bit 8): it cannot be left.
int editor_event(edit_window* w, int event, const std::vector<std::u32string>& lines,
                 std::vector<std::u32string>* replaced) {
    std::u32string found = name_in_text(w->info.kind, lines);
    edit_object_lines in{nullptr, get_line, lines.size(), const_cast<std::vector<std::u32string>*>(&lines)};
    std::vector<std::u32string> out;
    edit_object_lines back{put_line, nullptr, 0, &out};
    int was = w->text.read_only;
    w->text.read_only |= 8;
    // what a handler writes starts a line of its own in the session
    if (editor_fix_output_hook) editor_fix_output_hook(0);
    int answer = edit_object_event(event, w->name.data(), w->name.size(), found.data(), found.size(), &in, &back);
    if (editor_fix_output_hook) editor_fix_output_hook(1);
    w->text.read_only = was;
    if (answer == 2 && replaced) {
        if (out.empty()) out.emplace_back();
        *replaced = out;
    }
    return answer;
}

}  // namespace

void editor_marks_column_toggle(edit_window* w, long line, uint32_t mark) {
    edit_text* t = &w->text;
    if (w->info.kind != 1 || line < 0 || line >= edit_line_count(t)) return;
    edit_set_line_marks(t, line, uint8_t(edit_line_marks(t, line) ^ mark));
    if (mark == MARK_MONITOR_BIT) w->marks_changed = true;
    // a trace window's function takes the mark at once, an edit window's at the next fix
    if (t->window_kind == WK_TRACE) marks_to_function(w, false);
}

int editor_open(const char32_t* name, size_t n, uint32_t kind, uint32_t options, bool record_only,
                int wait_mark) {
    open_load_error = 0;
    while (n && *name == U' ') name++, n--;
    while (n && name[n - 1] == U' ') n--;
    if (!n) return 0;
    std::u32string nm(name, n);
    for (edit_window* w : windows)
        if (w->name == nm) {
            if (!record_only) current_key = w->key;
            return w->key;
        }
    // one window for one object: another name for it (#.N, a reference to
    // a script's namespace) brings forward the window that shows it
    for (edit_window* w : windows) {
        bool script = (w->info.kind & (EK_NAMESPACE | EK_CLASS | EK_INTERFACE)) != 0;
        if (w->text.window_kind == WK_EDIT && !w->file && editor_objects.same &&
            editor_objects.same(w->name.data(), w->name.size(), script, name, n)) {
            if (!record_only) current_key = w->key;
            return w->key;
        }
    }
    int key = lowest_free_key();
    if (key < 0) return -1;
    auto* w = new edit_window;
    w->key = key;
    w->name = nm;
    w->options = options;
    w->record_only = record_only;
    w->wait_mark = wait_mark;
    if (!load(w, kind)) {
        delete w;
        return 0;
    }
    w->syntax_mode = editor_initial_syntax(w->info.kind, w->info.read_only, w->loaded);
    if (editor_link_ask_hook) editor_link_remember_reading(w);
    // a script shows its outline tree (when its kind's columns have the
    // tree's bit) and has every method checked
    bool script = (w->info.kind & (EK_NAMESPACE | EK_CLASS | EK_INTERFACE)) != 0;
    if (script && !(options & 0x20000) && ((editor_column_mask(w->info.kind) >> COLUMN_TREE) & 1)) w->tree = true;
    if (!w->info.read_only) script ? editor_syntax_check_all(w) : editor_syntax_check(w);
    windows.push_back(w);
    if (!record_only) current_key = key;
    return key;
}

int editor_find_file_window(const char32_t* path, size_t n) {
    std::u32string nm(path, n);
    for (edit_window* w : windows)
        if (w->file && w->name == nm) {
            current_key = w->key;
            return w->key;
        }
    return 0;
}

int editor_open_file_window(const char32_t* path, size_t n, const std::vector<std::u32string>& lines,
                            uint32_t kind, int syntax, uint32_t checksum, int64_t mtime) {
    std::u32string nm(path, n);
    if (int key = editor_find_file_window(path, n)) return key;
    int key = lowest_free_key();
    if (key < 0) return -1;
    auto* w = new edit_window;
    w->key = key;
    w->name = nm;
    w->file = true;
    w->file_checksum = checksum;
    w->file_mtime = mtime;
    w->info.kind = kind;
    w->syntax_mode = syntax;
    w->loaded = lines.empty() ? std::vector<std::u32string>(1) : lines;
    edit_text_load(&w->text, w->loaded);
    w->text.kind = kind;
    windows.push_back(w);
    current_key = key;
    return key;
}

int editor_open_trace(const char32_t* name, size_t n, long line) {
    int key = lowest_free_key();
    if (key < 0) return -1;
    auto* w = new edit_window;
    w->key = key;
    w->name.assign(name, n);
    w->text.window_kind = WK_TRACE;
    if (!load(w, 1) || w->info.kind != 1) {
        delete w;
        return 0;
    }
    w->text.read_only = 1;
    w->syntax_mode = 1;
    windows.push_back(w);
    current_key = key;
    tracer_show_line(key, line);
    if (editor_trace_window_hook) editor_trace_window_hook(key, true);
    return key;
}

bool tracer_reuse_window(int key, const char32_t* name, size_t n, long line) {
    edit_window* w = editor_window_by_key(key);
    if (!w || w->text.window_kind != WK_TRACE) return false;
    std::u32string was = w->name;
    w->name.assign(name, n);
    if (!load(w, 1) || w->info.kind != 1) {
        w->name = was;
        load(w, 1);
        return false;
    }
    w->text.read_only = 1;
    w->syntax_mode = 1;
    w->tree_top = 0;
    w->class_header_lines = w->method_lines = 0;
    w->checked.clear();
    w->check_clean.clear();
    w->check_messages.clear();
    w->match_marks.clear();
    current_key = key;
    tracer_show_line(key, line);
    if (editor_window_changed_hook) editor_window_changed_hook();
    return true;
}

void tracer_show_line(int key, long line) {
    edit_window* w = editor_window_by_key(key);
    if (!w || w->text.window_kind != WK_TRACE) return;  // a key of no trace window: nothing to show
    edit_text* t = &w->text;
    edit_selection_clear(t);
    edit_move_cursor(t, line, 0);
    t->anchor = t->cursor_row;
    t->selection_height = 1;
}

void tracer_close(int key) {
    edit_window* w = editor_window_by_key(key);
    if (w && w->text.window_kind == WK_TRACE) editor_close(w);
}

edit_window* editor_window_by_key(int key) {
    for (edit_window* w : windows)
        if (w->key == key) return w;
    return nullptr;
}

int editor_window_count() { return int(windows.size()); }

edit_window* editor_window_at(int index) {
    return index >= 0 && index < int(windows.size()) ? windows[size_t(index)] : nullptr;
}

edit_window* editor_current() { return current_key ? editor_window_by_key(current_key) : nullptr; }

void editor_make_current(int key) {
    current_key = key && editor_window_by_key(key) ? key : 0;
    if (editor_window_changed_hook) editor_window_changed_hook();
}

void editor_cycle(int direction, bool with_session) {
    std::vector<int> ring;
    if (with_session) ring.push_back(0);
    for (edit_window* w : windows)
        if (!w->record_only) ring.push_back(w->key);
    if (ring.empty()) return;
    auto at = std::find(ring.begin(), ring.end(), current_key);
    long i = at == ring.end() ? 0 : long(at - ring.begin());
    long m = long(ring.size());
    current_key = ring[size_t(((i + direction) % m + m) % m)];
    if (editor_window_changed_hook) editor_window_changed_hook();
}

const std::u32string& editor_message(const edit_window* w) { return w->text.message; }

// Whether the window has anything to fix: its text changed, or an undo
// history is kept from an earlier fix in place.
bool editor_text_changed(const edit_window* w) { return w->text.modified != 0 || !w->text.undo.empty(); }

bool editor_fix(edit_window* w, int32_t code) {
    edit_text* t = &w->text;
    if (w->file) {
        // a file without edits since it was read or written is neither asked
        // about nor written (FX asks for a remote development environment)
        if (t->modified == 0 && !(code == -51 && remote_connected)) {
            t->message.clear();
            return true;
        }
        if (editor_fix_output_hook) editor_fix_output_hook(0);
        bool saved = editor_fix_file_hook && editor_fix_file_hook(w);
        if (editor_fix_output_hook) editor_fix_output_hook(1);
        if (!saved) return false;
        t->modified = 0;
        w->fixed_once = true;
        w->fixes++;
        return true;
    }
    if (t->read_only) {
        t->message = U"The object is read-only: nothing was fixed";
        return false;
    }
    // an unchanged window fixes nothing (FX always does): its object may
    // have been defined anew since it opened, by a thread or the session
    bool changed = code == -51 || editor_text_changed(w);
    std::vector<std::u32string> lines = edit_all_lines(t);
    // a script is laid out by TabStops before it is fixed, unless it is linked
    // to a file and AutoFormatScripts is off
    bool script_text = (w->info.kind & (256 | 512 | 1024)) != 0 && w->syntax_mode != 2;
    if (changed && script_text && (editor_link_caption(w).empty() || auto_format_scripts(-1))) {
        std::vector<std::u32string> formatted = format_script(lines, tab_stops(), script_function_lines);
        if (formatted != lines) {
            long row = t->cursor_row, column = t->cursor_column;
            edit_replace_text(t, formatted);
            edit_move_cursor(t, std::min(row, long(formatted.size()) - 1), column);
            lines = formatted;
        }
    }
    // the Fix handler may refuse the fix or give the text to fix instead
    std::vector<std::u32string> replaced;
    int answer = editor_event(w, 820, lines, &replaced);
    if (answer == 0) {
        t->message = U"Not fixed: the Fix handler refused it";
        return false;
    }
    if (answer == 2) lines = replaced;
    // an item linked to a file is asked about before it is fixed: the answer
    // may cancel, drop the changes, or write the file and leave the workspace.
    // It is asked only while the window holds edits not yet fixed or written
    // (a fix in place keeps the undo chain), and at FX only for a remote
    // development environment; unasked, only FX fixes it
    bool linked = editor_link_ask_hook && !editor_link_caption(w).empty();
    bool ask = linked && (t->modified != 0 || (code == -51 && remote_connected));
    t->message.clear();
    int save = ask ? editor_link_ask_hook(w) : 0;
    if (linked && !ask && code != -51) changed = false;
    if (save & SAVE_CANCEL) {
        // the hook may have said why (a file that cannot be written)
        if (t->message.empty()) t->message = U"Not fixed: the save was cancelled";
        return false;
    }
    if (save & SAVE_DISCARD) {
        t->message.clear();
        return true;
    }
    if (save & SAVE_TEXT) {
        // the file is written as answered; the text becomes a variable of its own
        t->message.clear();
        if (editor_after_fix_hook) editor_after_fix_hook(w, save);
        if (!t->message.empty() || !editor_save_as_text(w, lines)) return false;
        t->modified = 0;
        return true;
    }
    if (save && !(save & (SAVE_FIX | SAVE_TEXT))) {
        if (editor_after_fix_hook) editor_after_fix_hook(w, save);
        if (!t->message.empty()) return false;  // the file was not written: the edits stay
        t->modified = 0;
        return true;
    }
    if (!changed) {
        // a function still takes the window's marks; another kind counts as fixed
        marks_to_function(w, false);
        t->message.clear();
        if (w->info.kind != 1) editor_event(w, 822, lines, nullptr);
        return true;
    }
    edit_object_lines in{nullptr, get_line, lines.size(), &lines};
    edit_fix_result r{};
    bool runs_code = (w->info.kind & (256 | 512 | 1024)) != 0;
    if (runs_code && editor_fix_output_hook) editor_fix_output_hook(0);
    editor_objects.fix(w->name.data(), w->name.size(), &w->info, &in, &r);
    if (runs_code && editor_fix_output_hook) editor_fix_output_hook(1);
    if (r.error) {
        bool script = (w->info.kind & (256 | 512 | 1024)) != 0;
        t->message = r.error == ERR_WS_FULL ? U"WS FULL"
                     : script               ? U"Cannot fix: the script has errors (the session shows them)"
                                            : U"Unknown Error";
        return false;
    }
    if (r.class_changed) {
        // the edits stay: the user decides what becomes of them
        t->message = U"Not fixed: " + w->name + U" now names another kind of object";
        return false;
    }
    if (r.taken) {
        t->message = U"Not fixed: the script already defines " + std::u32string(r.name, r.name_length);
        return false;
    }
    if (r.keeps_name) {
        t->message = U"Not fixed: a namespace inside a script keeps its name, not " + std::u32string(r.name, r.name_length);
        return false;
    }
    if (r.bad_line >= 0) {
        t->message = U"Cannot fix: error in line [" + decimal(r.bad_line) + U"]";
        edit_move_cursor(t, r.bad_line, 0);
        return false;
    }
    // the file is written through the link the question was asked for,
    // before a function that named itself anew takes its new name
    t->message.clear();
    if (editor_after_fix_hook) editor_after_fix_hook(w, save);
    std::u32string note = t->message;
    if (r.name_length) {
        // a function may have named itself anew; its namespace stays
        size_t dot = w->name.rfind(U'.');
        std::u32string prefix = dot == std::u32string::npos ? U"" : w->name.substr(0, dot + 1);
        std::u32string old = w->name;
        w->name = prefix + std::u32string(r.name, r.name_length);
        if (w->name != old && editor_link_renamed_hook) editor_link_renamed_hook(w, old);
    }
    marks_to_function(w, true);
    // a write that failed keeps the window, its note and its edits, so that
    // leaving it again asks again
    if (note.empty()) t->modified = 0;
    t->message = note;
    w->fixed_once = true;
    w->fixes++;
    editor_event(w, 822, lines, nullptr);
    return note.empty();
}

void editor_close(edit_window* w) {
    auto at = std::find(windows.begin(), windows.end(), w);
    if (at == windows.end()) return;
    windows.erase(at);
    if (w->text.window_kind == WK_TRACE && editor_trace_window_hook) editor_trace_window_hook(w->key, false);
    editor_state_forget(w->key);
    if (current_key == w->key) {
        // the next window of the same wait takes the keyboard, else the last one opened, else the session
        current_key = 0;
        for (auto i = windows.rbegin(); i != windows.rend(); ++i)
            if (!(*i)->record_only) {
                current_key = (*i)->key;
                break;
            }
    }
    delete w;
}

void editor_refresh_from_workspace() {
    for (edit_window* w : windows) {
        bool array = w->text.window_kind == WK_EDIT && w->info.kind != 1 && w->info.name_class == 2;
        bool traced = w->text.window_kind == WK_TRACE;
        if (!array && !traced) continue;
        std::vector<std::u32string> lines;
        edit_object_lines out{put_line, nullptr, 0, &lines};
        edit_object_info info{};
        // a trace window's function is read where it lives, wherever the session is now
        bool entered = traced && window_space_enter(w);
        int failed = editor_objects.read(w->name.data(), w->name.size(), w->info.kind, &out, &info);
        if (lines.empty()) lines.emplace_back();
        if (failed || lines == w->loaded) {
            if (entered) pop_space_frame();
            continue;
        }
        if (traced) {
            long line = w->text.anchor;
            bool loaded = load(w, 1);
            if (entered) pop_space_frame();
            if (!loaded) continue;
            w->text.read_only = 1;
            tracer_show_line(w->key, line);
        } else if (info.name_class == 2 && load(w, w->info.kind)) {
            w->text.modified |= 1;
        }
    }
}

void editor_close_all() {
    while (!windows.empty()) editor_close(windows.back());
}

namespace {

// A trace window shows its function read-only: moving and searching work,
// ED makes it an edit window in place, BK and FD move the frame's line, QT
// AB and EP quit the function (the window goes with its frame).
int tracer_command(edit_window* w, int32_t code) {
    edit_text* t = &w->text;
    switch (code) {
        case -83:  // BP: a paused function takes the stop at once
            edit_set_line_marks(t, t->cursor_row, edit_line_marks(t, t->cursor_row) ^ MARK_STOP_BIT);
            marks_to_function(w, false);
            return 0;
        case -43:  // ED
            if (t->cursor_column == 0 || size_t(t->cursor_column) >= edit_line_at(t, t->cursor_row).size()) {
                t->window_kind = WK_EDIT;
                t->read_only = 0;
                if (editor_trace_window_hook) editor_trace_window_hook(w->key, false);
                edit_selection_clear(t);
                return 0;
            }
            return -1;  // the name under the cursor, as in an edit window
        case -44: case -4: case -87: case -82: case -109:  // TC ER RM BH MA: the code goes on
            if (!tracer_request_resume(w->key, code) && editor_beep_hook) editor_beep_hook();
            return 0;
        case -20:  // HO: back to the frame's line
            if (!tracer_show_frame_line(w->key)) beep();
            return 0;
        case -35: case -34:  // BK FD: the frame's line moves
            if (!tracer_move_line(w->key, code == -35 ? -1 : 1)) beep();
            return 0;
        case -3: case -84: case -7:  // QT AB EP: the function is quit
            if (tracer_request_quit(w->key, code)) return 0;
            editor_close(w);  // its frame is gone already
            return 1;
        default:
            return -1;
    }
}

// The plain move of a selecting move (Lc Rc Lw Rw Uc Dc Ll Rl Ul Dl Us Ds), else 0.
int32_t plain_move_of(int32_t code) {
    switch (code) {
        case -66: return -11;
        case -67: return -10;
        case -70: return -68;
        case -71: return -69;
        case -72: return -8;
        case -73: return -9;
        case -74: return -19;
        case -75: return -18;
        case -76: return -16;
        case -77: return -17;
        case -78: return -12;
        case -79: return -13;
        default: return 0;
    }
}

// Commands that act on a character selection rather than drop it.
bool works_on_selection(int32_t code) {
    // SC RP NX PV RT RA: a match selected at the cursor is not found again
    return code >= 0 || code == -32 || code == -21 || code == -81 || code == -22 || code == -99 || code == -25 ||
           code == -27 || code == -26 || code == -1 || (code <= -37 && code >= -42);
}

int command(edit_window* w, int32_t code);
int command_on_selection(edit_window* w, int32_t code);

}  // namespace

// After a command the window tells what changed, and a script's method
// that holds the caret is checked again when it changed.
int editor_command(edit_window* w, int32_t code) {
    int key = w->key;
    window_state before = window_state_of(w);
    int r = command_on_selection(w, code);
    if (r == 0 && editor_window_by_key(key) == w) {
        editor_syntax_follow_up(w);
        window_state_report(w, before, code);
    }
    if (editor_window_changed_hook) editor_window_changed_hook();
    return r;
}

namespace {

// A selecting move extends the character selection (a block when Alt was
// held); any other command but those that work on the selection drops it.
int command_on_selection(edit_window* w, int32_t code) {
    edit_text* t = &w->text;
    if (int32_t plain = plain_move_of(code)) {
        edit_selection_clear(t);
        edit_char_select_begin(t, input_code_block);
        t->message.clear();
        int r = command(w, plain);
        edit_scroll_into_view(t);
        return r;
    }
    if (!works_on_selection(code)) edit_char_selection_clear(t);
    return command(w, code);
}

int command(edit_window* w, int32_t code) {
    edit_text* t = &w->text;
    t->message.clear();
    if (t->window_kind == WK_TRACE) {
        int r = tracer_command(w, code);
        if (r >= 0) return r;
        if (code >= 0) return 0;  // nothing is typed into a trace window
    }
    if (code >= 0) {
        if (code < 32 && code != 9) return 0;
        // a typed character replaces the selection, as one undo step
        bool opened = t->char_selection && !t->read_only && undo_group_open(t);
        edit_delete_char_selection(t);
        edit_type_char(t, char32_t(code));
        if (opened) undo_group_close(t);
        return 0;
    }
    // EP first goes back to where an inserted member was asked for
    if (code == -7 && !(t->read_only & 8) && edit_back(t)) return 0;
    if (code == -7 || code == -3 || code == -84) {
        if (t->read_only & 8) return 0;  // an event handler of the window runs
        code = confirm_close_code(w, code);
        if (!code) return 0;
    }
    switch (code) {
        case -7: return editor_leave(w, code);  // EP: fix and leave
        case -103: {  // S1: fixed as asked, changed or not, and left
            if (t->read_only) {
                beep();
                return 0;
            }
            t->modified |= 1;
            unsigned before = w->fixes;
            w->saved_as.clear();
            if (!editor_fix(w, code)) return 0;
            int mark = w->wait_mark;
            std::u32string name = w->saved_as.empty() ? w->name : w->saved_as;
            bool fixed = w->fixes != before || !w->saved_as.empty();
            editor_close(w);
            if (fixed) remember_fixed(mark, name);
            return 1;
        }
        case -3: case -84: return editor_leave(w, code);  // QT AB: leave, losing the changes
        case -51: case -104: editor_fix(w, code); return 0;  // FX S2
        case -4:  // ER
            if (t->read_only) {
                move_visible(t, 1);
                t->cursor_column = 0;
            } else {
                edit_split_line(t);
            }
            return 0;
        case -8: move_visible(t, -1); return 0;   // UC
        case -9: move_visible(t, 1); return 0;    // DC
        case -10: case -46: edit_move_cursor(t, t->cursor_row, t->cursor_column + 1); return 0;  // RC NS
        case -11: case -45: edit_move_cursor(t, t->cursor_row, t->cursor_column - 1); return 0;  // LC NB
        case -12: move_visible(t, -std::max(1L, t->rows - 1)); return 0;  // US
        case -13: move_visible(t, std::max(1L, t->rows - 1)); return 0;   // DS
        case -16: edit_move_cursor(t, 0, 0); return 0;  // UL
        case -17: edit_move_cursor(t, edit_line_count(t) - 1, 0); return 0;  // DL
        case -18: edit_move_cursor(t, t->cursor_row, long(edit_line_at(t, t->cursor_row).size())); return 0;  // RL
        case -19: case -47: edit_move_cursor(t, t->cursor_row, 0); return 0;  // LL ST
        case -48: edit_move_cursor(t, t->cursor_row, long(edit_line_at(t, t->cursor_row).size())); return 0;  // EN
        case -20: edit_move_cursor(t, line_of_row(t, t->top), t->left); return 0;  // HO
        case -14: t->left += std::max(1L, t->columns / 2); edit_move_cursor(t, t->cursor_row, t->left); return 0;  // RS
        case -15: t->left = std::max(0L, t->left - std::max(1L, t->columns / 2)); edit_move_cursor(t, t->cursor_row, t->left); return 0;  // LS
        case -68: case -69: {  // LW RW
            const std::u32string& l = edit_line_at(t, t->cursor_row);
            size_t c = std::min(size_t(t->cursor_column), l.size());
            size_t to = code == -69 ? word_start_right(l.data(), l.size(), c) : word_start_left(l.data(), l.size(), c);
            edit_move_cursor(t, t->cursor_row, long(to));
            return 0;
        }
        case -29:  // TG: a line selection starts here, or ends
            if (t->selection_height) t->selecting = false;
            else editor_select_line(t, t->cursor_row);
            return 0;
        case -112:  // SA
            edit_move_cursor(t, 0, 0);
            editor_select_line(t, edit_line_count(t) - 1);
            return 0;
        case -23: t->insert_mode = !t->insert_mode; return 0;  // IN
        case -49: t->insert_mode = false; return 0;  // IF
        case -25: if (!edit_delete_char_selection(t)) edit_delete_char(t); return 0;  // DI
        case -27: if (!edit_delete_char_selection(t)) edit_backspace(t); return 0;    // DB
        case -26: edit_type_char(t, U' '); return 0;  // DP
        case -24: {  // II: a blank under the cursor
            bool was = t->insert_mode;
            t->insert_mode = true;
            edit_type_char(t, U' ');
            t->insert_mode = was;
            edit_move_cursor(t, t->cursor_row, t->cursor_column - 1);
            return 0;
        }
        case -85: {  // HT
            long width = tab_stops();  // at least 1: the option is clamped
            long stop = width * (t->cursor_column / width + 1);
            if (t->insert_mode)
                while (t->cursor_column < stop && !t->read_only) edit_type_char(t, U' ');
            else edit_move_cursor(t, t->cursor_row, stop);
            return 0;
        }
        case -86:  // TH
            if (t->cursor_column > 0) edit_move_cursor(t, t->cursor_row, tab_stops() * ((t->cursor_column - 1) / tab_stops()));
            return 0;
        case -31: edit_open_line(t, false); return 0;  // OP
        case -30: edit_delete_block(t); return 0;      // DK
        case -21: case -81: {  // CT DH: the selected lines go to the cut lines
            if (t->char_selection) {
                // CT copies the characters first; both delete them
                if (code == -21) edit_copy_char_selection(t);
                if (!edit_delete_char_selection(t) && code == -81) beep();
                return 0;
            }
            long first, last;
            if (!edit_selection_rows(t, &first, &last)) {
                beep();
                return 0;
            }
            edit_delete_block(t);
            return 0;
        }
        case -99:  // PU: the terminal's paste, else as PT
            if (editor_paste_pending(t)) return 0;
            [[fallthrough]];
        case -22:  // PT: characters where the cursor stands, whole lines below it
            if (edit_cut_is_characters()) edit_paste_characters(t, edit_cut_buffer(), edit_cut_is_block());
            else edit_paste_lines(t, edit_cut_buffer());
            return 0;
        case -35: if (!t->read_only) editor_undo_step(t, 1); return 0;  // BK
        case -34: if (!t->read_only) editor_undo_step(t, 0); return 0;  // FD
        case -93:  // UA: the object's text again, which counts as an edit
            if (t->read_only) return 0;  // nothing was edited (and a reload would lift read-only)
            if (!load(w, w->info.kind)) t->message = U"Cannot undo all changes on object.";
            else t->modified |= 1;
            return 0;
        case -52: editor_toggle_column(w, COLUMN_LINE_NUMBERS, -1); return 0;  // LN: for the whole kind
        case -101: edit_fold_toggle(t, t->cursor_row); return 0;  // TO
        case -102: {  // MO: the other end of the block at the cursor
            for (const outline_block& b : edit_outline(t)) {
                if (b.first == t->cursor_row) { edit_unfold_all(t); edit_move_cursor(t, b.last, 0); return 0; }
                if (b.last == t->cursor_row) { edit_move_cursor(t, b.first, 0); return 0; }
            }
            beep();
            return 0;
        }
        case -37: case -38: case -39: case -40: case -41: case -42:  // SC RP NX PV RT RA
            if (!editor_find_command_hook || !editor_find_command_hook(t, code)) beep();
            return 0;
        case -94: case -95: edit_comment_lines(t, code == -94); return 0;  // AO DO
        case -32: if (!edit_copy_char_selection(t)) edit_copy_lines(t); return 0;  // CP
        case -33: if (!edit_move_lines(t)) beep(); return 0;  // MV
        case -111: edit_align_comments(t, t->cursor_column); return 0;  // AC
        case -96: go_to_line(t); return 0;  // GL
        case -97: if (!t->read_only) editor_edit_type_dialog(w); return 0;  // CH
        case -28: reformat(w); return 0;    // RD
        case -92:  // TL
            if (w->info.kind != 1 || !edit_toggle_local(t)) beep();
            return 0;
        case -83:  // BP: the stop goes to the function with the next fix
            if (w->info.kind != 1) { beep(); return 0; }
            edit_set_line_marks(t, t->cursor_row, edit_line_marks(t, t->cursor_row) ^ MARK_STOP_BIT);
            return 0;
        case -88:  // CB
            for (long r = 0; r < edit_line_count(t); r++) edit_set_line_marks(t, r, 0);
            return 0;
        case -43: {  // ED: the name under the cursor in a window of its own
            std::u32string name = edit_name_at(edit_line_at(t, t->cursor_row), t->cursor_column);
            if (name.empty() || name[0] == U'⎕' || editor_open(name.data(), name.size(), 0, 0, w->record_only, w->wait_mark) <= 0)
                beep();
            return 0;
        }
        case -89: show_current_object_properties(0); return 0;  // PR
        case -1: return 0;  // WI
        default:
            beep();
            return 0;
    }
}

}  // namespace

int32_t editor_ask_save_changes(const edit_window* w) {
    std::u16string text = u"The object \"";
    for (char32_t c : w->name) text += c < 0x10000 ? char16_t(c) : u'?';
    text += u"\" has changed.\r\nDo you want to save the changes?";
    int answer = MessageBoxW(0, text.c_str(), u"Tavrel APL-64", MB_YESNOCANCEL | MB_ICONQUESTION | MB_TASKMODAL);
    return answer == IDYES ? -7 : answer == IDNO ? -3 : 0;
}

int editor_leave(edit_window* w, int32_t code) {
    if (code != -7) {
        editor_close(w);
        return 1;
    }
    edit_text* t = &w->text;
    // a waiting ⎕ED counts what was fixed: an unchanged window of another
    // kind than a function counts as fixed; a changed one only when the fix
    // (or the save as a variable) was done, not when the file alone was
    // written or the changes discarded
    bool unchanged_counts = !t->read_only && w->info.kind != 1 && !w->file && !editor_text_changed(w);
    unsigned before = w->fixes;
    w->saved_as.clear();
    if (!t->read_only && !editor_fix(w, code)) return 0;
    bool fixed = unchanged_counts || w->fixes != before || !w->saved_as.empty();
    int mark = w->wait_mark;
    std::u32string name = w->saved_as.empty() ? w->name : w->saved_as;
    editor_close(w);
    if (fixed) remember_fixed(mark, name);
    return 1;
}

size_t editor_fixed_count(int mark) {
    size_t n = 0;
    for (const fixed_name& f : fixed_names) n += f.mark == mark;
    return n;
}

const char32_t* editor_fixed_name(int mark, size_t i, size_t* n) {
    for (const fixed_name& f : fixed_names)
        if (f.mark == mark && i-- == 0) {
            *n = f.name.size();
            return f.name.data();
        }
    *n = 0;
    return U"";
}

void editor_fixed_clear(int mark) {
    fixed_names.erase(std::remove_if(fixed_names.begin(), fixed_names.end(),
                                     [mark](const fixed_name& f) { return f.mark == mark; }),
                      fixed_names.end());
}

// ---- the core's hooks ----

namespace {

int session_present() { return 1; }

void wait_for_mark(int mark) {
    if (editor_wait_hook) editor_wait_hook(mark);
}

// The name arrives in the right-argument register. Nothing here owns
// anything a jump could skip: the name is copied to a plain buffer.
int open_from_core(int, int flags, int type_bits, int64_t) {
    static char32_t name[4096];
    size_t n = 0;
    word w = Rarg.pocket;
    if (is_pocket_word(w)) {
        pocket* p = as_pocket(w);
        uint64_t count = pocket_element_count(p);
        if (is_simple_char_array(p))
            for (uint64_t i = 0; i < count && n < 4096; i++) name[n++] = char32_t(char_array_item_code(p, i));
    }
    if (type_bits == 8192) return editor_open_file_hook ? editor_open_file_hook(name, n) : 0;
    int key = editor_open(name, n, uint32_t(type_bits), uint32_t(flags) | editor_open_options, false,
                          editor_open_wait_mark);
    if (key < 0) {
        // every key is taken: no window, and the running code stops
        host_output_narrow("WINDOW LIMIT\n");
        abort_to_top_level(-1);
    }
    // what could not be read (a path through no namespace) is the caller's error
    if (key == 0 && open_load_error) signal_error(uint32_t(open_load_error), 0, 0, "editor", __LINE__);
    return key;
}

}  // namespace

void editor_install() {
    session_window_exists_hook = session_present;
    open_window_count_hook = editor_window_count;
    editor_frame_window_hook = open_from_core;
    editor_services.wait = wait_for_mark;
    editor_services.fixed_count = editor_fixed_count;
    editor_services.fixed_name = editor_fixed_name;
    editor_services.fixed_clear = editor_fixed_clear;
    link_editor_install();
    editor_find_command_hook = editor_find_command;
    editor_matches_install();
}
