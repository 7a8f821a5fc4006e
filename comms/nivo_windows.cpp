// The edit and trace windows as the client sees them: each look compares the
// window table with what the client was last told and sends the difference;
// the client's window commands go to the windows through the keystroke queue.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "error.h"
#include "idlewait.h"
#include "thread.h"
#include "threaddebug.h"
#include "utf8form.h"
#include "nivo.h"
#include "nivo_windows.h"
#include "../session/config_lookup.h"
#include "../session/editor.h"
#include "../session/window_keys.h"

namespace {

constexpr uint32_t STOP_KINDS = 0x4701;   // entity kinds whose lines carry stops
constexpr uint32_t LAYOUT_SKIPPED = 2048;  // never announced
constexpr int32_t QT = -3, EP = -7, FX = -51;

struct mirror_row {
    int key;
    bool trace;
    int read_only;
    long line;
    std::vector<std::u32string> loaded;
};
// What the client was last told; the handlers' work lists live here too, as
// an APL error may leave a handler without running destructors.
std::vector<mirror_row> told;
int told_current = 0;
std::string told_wsid;
bool wsid_known = false;
std::vector<std::string> text_store;
std::string name_store, tname_store;
std::vector<const char*> text_list;
std::vector<int32_t> stop_list;
std::vector<long> stop_lines;
std::vector<std::u32string> held_text;
std::vector<int> fix_pending;   // windows whose client fix is queued

std::string utf8(const std::u32string& s) {
    std::string out;
    char b[8];
    for (char32_t c : s) out.append(b, utf8_encode_char(uint32_t(c), b));
    return out;
}

nivo_arg int_arg(const char* name, int32_t v) { return nivo_arg{name, NA_INT, uint64_t(uint32_t(v)), 0, 0}; }
nivo_arg text_arg(const char* name, const char* v) { return nivo_arg{name, NA_TEXT, reinterpret_cast<uint64_t>(v), 0, 0}; }

bool carries_stops(const edit_window* w) { return (w->info.kind & STOP_KINDS) != 0; }
bool is_trace(const edit_window* w) { return w->text.window_kind == WK_TRACE; }

long edit_limit() {
    static long limit = -2;
    if (limit != -2) return limit;
    limit = 1000000;
    const char16_t* v = config_value_lookup(u"NIVO_EDITLINELIMIT");
    if (v && *v) {
        // as wcstol in base 10: leading blanks, a sign, the digits there are
        while (*v == u' ' || *v == u'\t') v++;
        bool minus = *v == u'-';
        if (*v == u'-' || *v == u'+') v++;
        long n = 0;
        for (; *v >= u'0' && *v <= u'9' && n < 100000000000L; v++) n = n * 10 + (*v - u'0');
        limit = minus ? -n : n;
    }
    return limit;
}

void send_window(edit_window* w, const char* message, int32_t tid) {
    text_store.clear();
    text_list.clear();
    stop_list.clear();
    long count = edit_line_count(&w->text);
    for (long r = 0; r < count; r++) text_store.push_back(utf8(edit_line_at(&w->text, r)));
    for (const std::string& s : text_store) text_list.push_back(s.c_str());
    if (carries_stops(w))
        for (long r = 0; r < count; r++)
            if (edit_line_marks(&w->text, r) & MARK_STOP_BIT) stop_list.push_back(int32_t(r));
    name_store = utf8(w->name);
    char32_t description[256];
    size_t dn = thread_describe(uint32_t(tid), description, 256);
    tname_store = utf8(std::u32string(description, dn));
    nivo_arg text{"text", NA_TEXTS, text_list.size(), reinterpret_cast<uint64_t>(text_list.data()), 0};
    nivo_arg nm = text_arg("name", name_store.c_str()), token = int_arg("token", w->key),
             row = int_arg("currentRow", int32_t(w->text.cursor_row)), debugger = int_arg("debugger", is_trace(w)),
             entity = int_arg("entityType", int32_t(w->info.kind)), t = int_arg("tid", tid), offset = int_arg("offset", 0),
             size = int_arg("size", 0), tn = text_arg("tname", tname_store.c_str()),
             ro = int_arg("readOnly", w->text.read_only ? 1 : 0);
    nivo_arg stop{"stop", NA_INTS, stop_list.size(), reinterpret_cast<uint64_t>(stop_list.data()), 0};
    nivo_send(message, &text, &nm, &token, &row, &debugger, &entity, &t, &offset, &size, &tn, &ro, &stop);
}

// A window too large for the client is not shown there: the client is told
// and the window closes.
bool announce_window(edit_window* w, const char* message, int32_t tid) {
    if (!nivo_within_edit_limit(uint64_t(edit_line_count(&w->text)))) {
        nivo_arg m = text_arg("message", "Object too large to edit"), t = int_arg("token", w->key);
        nivo_send("NotificationMessage", &m, &t);
        editor_close(w);
        return false;
    }
    send_window(w, message, tid);
    return true;
}

void send_highlight(int key, long line) {
    nivo_arg w = int_arg("win", key), l = int_arg("line", int32_t(line));
    nivo_send("SetHighlightLine", &w, &l);
}

mirror_row row_of(edit_window* w) {
    return mirror_row{w->key, is_trace(w), w->text.read_only ? 1 : 0, w->text.anchor, w->loaded};
}

mirror_row* told_row(int key) {
    for (mirror_row& r : told)
        if (r.key == key) return &r;
    return nullptr;
}

void take_as_told() {
    told.clear();
    for (int i = 0; edit_window* w = editor_window_at(i); i++)
        if (w->info.kind != LAYOUT_SKIPPED) told.push_back(row_of(w));
    edit_window* c = editor_current();
    told_current = c ? c->key : 0;
}

void sync_display_name() {
    char ws[1100];
    nivo_wsid_text(ws, sizeof ws);
    if (wsid_known && told_wsid == ws) return;
    bool first = !wsid_known;
    told_wsid = ws;
    wsid_known = true;
    // the client hears the name with Identify; only changes are sent
    if (first) return;
    nivo_arg d = text_arg("displayName", ws);
    nivo_send("UpdateDisplayName", &d);
}

}  // namespace

bool nivo_within_edit_limit(uint64_t lines) { return lines <= uint64_t(edit_limit()); }

void nivo_windows_sync() {
    if (!nivo_is_connected()) {
        take_as_told();
        wsid_known = false;
        return;
    }
    sync_display_name();
    // closed first, so that a key used again is a new window
    for (size_t i = told.size(); i-- > 0;) {
        if (editor_window_by_key(told[i].key)) continue;
        nivo_arg k = int_arg("win", told[i].key);
        nivo_send("CloseWindow", &k);
        told.erase(told.begin() + long(i));
    }
    for (int i = 0; edit_window* w = editor_window_at(i); i++) {
        if (w->info.kind == LAYOUT_SKIPPED) continue;
        mirror_row* r = told_row(w->key);
        if (!r) {
            int key = w->key;
            int32_t tid = int32_t(thread_of_window_key(key, 0));
            if (!announce_window(w, "OpenWindow", tid < 0 ? 0 : tid)) {
                i--;  // it closed: the next window stands here now
                continue;
            }
            told.push_back(row_of(w));
            if (is_trace(w)) send_highlight(key, w->text.anchor);
            // a window opens as the current one: no GotoWindow for it
            if (editor_current() == w) told_current = key;
            continue;
        }
        if (r->trace != is_trace(w)) {
            r->trace = is_trace(w);
            nivo_arg k = int_arg("win", w->key), t = int_arg("tracer", r->trace ? 1 : 0);
            nivo_send("WindowTypeChanged", &k, &t);
        }
        int ro = w->text.read_only ? 1 : 0;
        if (r->read_only != ro) {
            r->read_only = ro;
            nivo_arg k = int_arg("win", w->key), f = int_arg("readonly", ro);
            nivo_send("MakeWindowReadonly", &k, &f);
        }
        if (r->loaded != w->loaded) {
            r->loaded = w->loaded;
            int key = w->key;
            int32_t tid = int32_t(thread_of_window_key(key, 0));
            if (!announce_window(w, "UpdateWindow", tid < 0 ? 0 : tid)) {
                told.erase(told.begin() + (r - told.data()));
                i--;
                continue;
            }
            r = told_row(key);
        }
        if (r->trace && r->line != w->text.anchor) {
            r->line = w->text.anchor;
            send_highlight(w->key, r->line);
        }
    }
    edit_window* c = editor_current();
    int current = c ? c->key : 0;
    if (current != told_current) {
        told_current = current;
        if (current) {
            nivo_arg k = int_arg("win", current);
            nivo_send("GotoWindow", &k);
        }
    }
}

void nivo_get_window_layout(int, word*) {
    for (int i = 0; edit_window* w = editor_window_at(i); i++) {
        if (w->info.kind == LAYOUT_SKIPPED) continue;
        if (!announce_window(w, "OpenWindow", 0)) {
            i--;
            continue;
        }
        if (is_trace(w)) send_highlight(w->key, w->text.anchor);
    }
    take_as_told();
}

void nivo_window_text_clear() { held_text.clear(); }

void nivo_window_text_add(const char* s) {
    std::u32string line;
    size_t n = strlen(s);
    for (size_t i = 0; i < n;) {
        uint32_t c;
        unsigned k = utf8_decode_char(reinterpret_cast<const uint8_t*>(s + i), n - i, &c);
        if (!k) c = 0xFFFD, k = 1;
        line += char32_t(c);
        i += k;
    }
    held_text.push_back(line);
}

bool nivo_window_command(int32_t key, int32_t code, bool has_text) {
    edit_window* w = key ? editor_window_by_key(key) : nullptr;
    if (!w) return false;
    if (has_text && !held_text.empty()) {
        // a trace window takes new text as an edit window, as ED makes it one
        if (is_trace(w)) {
            w->text.window_kind = WK_EDIT;
            w->text.read_only = 0;
        }
        edit_replace_text(&w->text, held_text);
        w->text.modified |= 1;
    }
    held_text.clear();
    if (code == QT && !is_trace(w) && !w->wait_mark) {
        editor_command(w, QT);
        return true;
    }
    if (has_text && (code == EP || code == FX)) fix_pending.push_back(key);
    nivo_queue_window_command(key, code);
    return true;
}

void nivo_queue_window_command(int32_t key, int32_t code) {
    session_queue_window_command(key, code);
    // the session's reader may be waiting for a line: it looks at the keys too
    wait_semaphore_post(nivo_line_semaphore());
}

void nivo_reply_save_changes(int32_t key, int ok) {
    nivo_arg w = int_arg("win", key), e = int_arg("err", ok ? 0 : 1);
    nivo_send("ReplySaveChanges", &w, &e);
}

void nivo_run_window_command(int32_t key, int32_t code) {
    edit_window* w = key > 0 ? editor_window_by_key(key) : nullptr;
    bool client_fix = false;
    for (size_t i = 0; i < fix_pending.size(); i++)
        if (fix_pending[i] == key && (code == EP || code == FX)) {
            client_fix = true;
            fix_pending.erase(fix_pending.begin() + long(i));
            break;
        }
    if (!w) {
        // a key of no window: the command is dropped
        if (client_fix) nivo_reply_save_changes(key, 0);
        return;
    }
    unsigned fixes = w->fixes;
    bool trace = is_trace(w);
    editor_make_current(key);
    int closed = editor_command(w, code);
    if (!client_fix) return;
    edit_window* after = editor_window_by_key(key);
    bool ok = after == w ? w->fixes > fixes : closed == 1 && !trace;
    nivo_reply_save_changes(key, ok);
}

void nivo_close_window(int, word* args) {
    nivo_arg win{"win", NA_INT, 0, 0, 0};
    if (nivo_get_args(args, &win) != 1) return;
    nivo_window_command(int32_t(win.v0), QT, false);
}

namespace {

// The stop marks of the window: exactly the lines listed (other marks kept).
void set_stops(int32_t key, const int32_t* lines, uint64_t n) {
    edit_window* w = key ? editor_window_by_key(key) : nullptr;
    if (!w || !carries_stops(w)) return;
    long count = edit_line_count(&w->text);
    stop_lines.clear();
    for (long r = 0; r < count; r++) {
        bool on = false;
        for (uint64_t i = 0; i < n; i++) on |= lines[i] == r;
        uint8_t m = edit_line_marks(&w->text, r);
        edit_set_line_marks(&w->text, r, uint8_t(on ? m | MARK_STOP_BIT : m & ~MARK_STOP_BIT));
        if (on) stop_lines.push_back(r);
    }
    // a trace window's function takes them at once: it is not fixed from there
    if (is_trace(w) && editor_objects.set_stops)
        editor_objects.set_stops(w->name.data(), w->name.size(), stop_lines.data(), stop_lines.size());
}

}  // namespace

void nivo_set_line_attributes(int, word* args) { nivo_set_stops(args); }

void nivo_set_stops(word* args) {
    nivo_arg win{"win", NA_INT, 0, 0, 0}, stop{"stop", NA_INTS, 0, 0, 0};
    int got = nivo_get_args(args, &win, &stop);
    if (got == 2) set_stops(int32_t(win.v0), reinterpret_cast<const int32_t*>(stop.v1), stop.v0);
    nivo_arg_release(&stop);
}
