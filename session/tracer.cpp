// Trace windows after an error: one for each suspended defined function and
// named dfn of the newest stack level that has none, newest on top (with
// SingleTrace on, one window only, handed to the newest function); a frame
// that leaves the stack takes its window along.
#include "tracer.h"
#include <string>
#include <vector>
#include "../apl/dudav/src/completion.h"
#include "../apl/dudav/src/dfntrace.h"
#include "../apl/dudav/src/error.h"
#include "../apl/dudav/src/file_links.h"
#include "../apl/dudav/src/frameview.h"
#include "../apl/dudav/src/names.h"
#include "../apl/dudav/src/options.h"
#include "../apl/dudav/src/si.h"
#include "../apl/dudav/src/thread.h"
#include "../apl/dudav/src/tracestep.h"
#include "config_lookup.h"
#include "editor.h"
#include "session_log.h"
#include "../platform/dialogs/questions.h"

namespace {

struct wanted {
    int64_t index;  // traceable frame from the top
    std::u32string name;
    long line;
};

void show_line(word key, int64_t line) { tracer_show_line(int(key), long(line)); }
void activate(word key) { editor_make_current(int(key)); }
void frame_left(word key) { tracer_close(int(key)); }
// The terminal paints every window afresh from its text at the next paint:
// asking for one repaints the window of the key.
void repaint(word) { session.redraw = 1; }

// With SingleTrace a frame below that has the one trace window hands it
// over to the newest function's frame.
bool reuse_window_below(const wanted& top) {
    for (int64_t i = top.index + 1;; i++) {
        pocket* f = traceable_frame(i);
        if (!f) return false;
        int key = int(frame_tracer_key(f));
        edit_window* w = key ? editor_window_by_key(key) : nullptr;
        if (!w || w->text.window_kind != WK_TRACE) continue;
        if (!tracer_reuse_window(key, top.name.data(), top.name.size(), top.line)) return false;
        // reloading allocates: the frames are found afresh
        if (pocket* below = traceable_frame(i)) frame_set_tracer_key(below, 0);
        if (pocket* newest = traceable_frame(top.index)) frame_set_tracer_key(newest, word(key));
        return true;
    }
}

}  // namespace

bool trace_on_error_wanted() { return config_int_default(u"TRACE_ON_ERROR", 0) != 0; }

int tracer_open_on_error(bool focus) {
    edit_window* before = editor_current();
    int had_keys = before ? before->key : 0;
    std::vector<wanted> list;
    for (int64_t i = 0;; i++) {
        pocket* f = traceable_frame(i);
        if (!f) break;
        if (i > 0 && frame_is_suspended(f)) break;  // an older level
        if (frame_tracer_key(f)) break;              // this one and those below have theirs
        pocket* node = frame_function_name(f);
        if (!node) continue;                         // an unnamed dfn gets none
        std::u32string name;
        for (const char16_t* t = sn_name(node); *t; t++) name += char32_t(*t);
        list.push_back({i, name, long(frame_current_line(f))});
        // one window serves the stack: the newest function's
        if (options().single_trace) break;
    }
    int opened = 0;
    if (options().single_trace && list.size() == 1 && reuse_window_below(list[0])) {
        if (!focus) editor_make_current(had_keys);
        return 1;
    }
    // the oldest first, so that the newest ends on top
    for (auto at = list.rbegin(); at != list.rend(); ++at) {
        int key = editor_open_trace(at->name.data(), at->name.size(), at->line);
        if (key <= 0) continue;
        pocket* f = traceable_frame(at->index);  // opening allocates: found afresh
        if (f) frame_set_tracer_key(f, word(key));
        opened++;
    }
    if (opened && !focus) editor_make_current(had_keys);
    return opened;
}

namespace {

constexpr const char16_t* TRACE_STACK_CAPTION = u"Tavrel APL-64";

int ask_deep_stack(int32_t depth) {
    std::u16string text = u"The current trace stack is ";
    for (char c : std::to_string(depth)) text += char16_t(c);
    text += u" levels deep.\r\nDo you want to open all the trace windows?";
    return MessageBoxW(0, text.c_str(), TRACE_STACK_CAPTION, MB_YESNO | MB_ICONQUESTION) == IDYES ? 1 : 0;
}

void refuse_deep_stack(int32_t depth) {
    std::u16string text = u"The current trace stack is ";
    for (char c : std::to_string(depth)) text += char16_t(c);
    text += u" levels deep.\r\nThis many windows cannot be opened as a trace stack.";
    MessageBoxW(0, text.c_str(), TRACE_STACK_CAPTION, MB_OK | MB_ICONEXCLAMATION);
}

uint64_t reports_seen = 0;  // the error reports the prompts have followed

}  // namespace

namespace {
uint32_t switched_to = 0;   // the thread the Threads window switched to, plus one
bool switch_away = false;   // the prompt that switched is yet to hand the session over
int open_stack_tracers(bool remote_attached);
}  // namespace

int tracer_open_after_error(bool remote_attached) {
    // asked at the prompt after each error, not at every later prompt
    if (errors_reported == reports_seen) return 0;
    reports_seen = errors_reported;
    return open_stack_tracers(remote_attached);
}

void tracer_open_after_switch(uint32_t thread) {
    switched_to = thread + 1;
    tracer_open_at_switched_prompt(false);
}

void tracer_switch_away_to(uint32_t thread) { switch_away = thread != current_thread_number(); }

bool tracer_take_switch_away() {
    bool away = switch_away;
    switch_away = false;
    return away;
}

int tracer_open_at_switched_prompt(bool remote_attached) {
    // the thread switched to opens them at its own prompt, where its stack is the one seen
    if (!switched_to || switched_to - 1 != current_thread_number()) return 0;
    switched_to = 0;
    return open_stack_tracers(remote_attached);
}

namespace {
int open_stack_tracers(bool remote_attached) {
    int64_t depth = 0, lacking = 0;
    bool newest = true;
    for (int64_t i = 0;; i++) {
        pocket* f = traceable_frame(i);
        if (!f) break;
        depth++;
        if (i > 0 && frame_is_suspended(f)) newest = false;
        if (newest && !frame_tracer_key(f) && frame_function_name(f)) lacking++;
    }
    if (!lacking) return 0;
    trace_confirm_io io{ask_deep_stack, refuse_deep_stack};
    if (!trace_stack_confirm_with(int32_t(depth), editor_window_count(), false, remote_attached, io)) return 0;
    return tracer_open_on_error(focus_trace_on_error() != 0);
}
}  // namespace

namespace {
int32_t pending_code = 0;  // the command waiting for the session
int quit_key = 0;          // the trace window whose frame is to be quit
int32_t quit_code = 0;     // the command that asked for it
bool resumed = false;      // code went on from a trace window
}  // namespace

bool tracer_move_line(int key, int direction) {
    int64_t line = trace_move_line(word(key), direction);
    if (line < 0) return false;
    tracer_show_line(key, long(line));
    return true;
}

bool tracer_show_frame_line(int key) {
    pocket* f = window_frame(word(key));
    if (!f) return false;
    tracer_show_line(key, long(frame_current_line(f)));
    return true;
}

bool tracer_request_quit(int key, int32_t code) {
    if (!window_frame(word(key))) return false;
    if (code == -7 && trace_newest_window_key() != word(key)) {
        quit_key = -1;  // a beep, nothing else
        return true;
    }
    quit_key = key;
    quit_code = code;
    return true;
}

bool tracer_window_starts_level(int key) {
    pocket* f = window_frame(word(key));
    return f && frame_is_suspended(f);
}

bool tracer_window_pendent(int key) {
    pocket* f = window_frame(word(key));
    return f && !frame_is_suspended(f);
}

bool tracer_quit_pending() { return quit_key != 0; }

void tracer_take_quit() {
    int key = quit_key;
    quit_key = 0;
    if (key <= 0) return;
    resumed = true;  // the windows follow the stack at the next prompt
    // AB of an edit-only start leaves nothing suspended
    if (quit_code == -84 && edit_only_active()) trace_quit_all();
    trace_quit_frame(word(key));
    resumed = false;
}

void tracer_drop_requests() {
    pending_code = 0;
    quit_key = 0;
}

bool tracer_request_resume(int key, int32_t code) {
    pocket* top = traceable_frame(0);
    if (!top) return false;
    bool step = code == -44 || code == -4;
    if (step && frame_tracer_key(top) != word(key)) return false;
    if (!step && !window_frame(word(key))) return false;
    pending_code = code;
    return true;
}

const char32_t* tracer_take_resume(size_t* n) {
    if (!pending_code) return nullptr;
    int32_t code = pending_code;
    pending_code = 0;
    trace_step_begin(code == -44 ? TRACE_STEP_INTO : code == -4 ? TRACE_STEP_OVER : TRACE_STEP_NONE);
    resumed = true;
    // the branch to the top function's own line: it runs on from there
    static const char32_t line[] = U"→⎕LC";
    *n = 4;
    return line;
}

void tracer_trace_next_line() {
    trace_step_begin(TRACE_STEP_INTO);
    resumed = true;
}

void tracer_after_resume() {
    trace_step_cancel();  // an error or a return ended the step first
    if (!resumed) return;
    resumed = false;
    // a frame that was suspended by an error lost its window: it gets a new one
    for (int64_t i = 0;; i++) {
        pocket* f = traceable_frame(i);
        if (!f) break;
        word key = frame_tracer_key(f);
        if (key && !editor_window_by_key(int(key))) frame_set_tracer_key(f, 0);
    }
    // windows of frames that left the stack go
    for (int i = editor_window_count() - 1; i >= 0; i--) {
        edit_window* w = editor_window_at(i);
        if (w && w->text.window_kind == WK_TRACE && !window_frame(word(w->key))) tracer_close(w->key);
    }
    tracer_open_on_error();
    for (int64_t i = 0;; i++) {
        pocket* f = traceable_frame(i);
        if (!f) break;
        if (word key = frame_tracer_key(f)) tracer_show_line(int(key), long(frame_current_line(f)));
    }
    pocket* top = traceable_frame(0);
    editor_make_current(top ? int(frame_tracer_key(top)) : 0);
}

// Completion in the tracer offers the names of its text: the line being
// edited in the current trace window (or the newest one), else its first line.
static long tracer_completion_text(char32_t* out, size_t cap) {
    edit_window* w = editor_current();
    if (!w || w->text.window_kind != WK_TRACE) {
        w = nullptr;
        for (int i = 0; editor_window_at(i); i++)
            if (editor_window_at(i)->text.window_kind == WK_TRACE) w = editor_window_at(i);
    }
    if (!w) return -1;
    static const std::u32string none;
    const std::u32string& line = w->text.buffered_row >= 0 ? w->text.buffer
                                 : w->text.lines.empty()    ? none
                                                            : w->text.lines[0];
    size_t n = line.size() < cap ? line.size() : cap;
    line.copy(out, n);
    return long(n);
}

void tracer_install() {
    completion_tracer_text_hook = tracer_completion_text;
    dfn_trace_windows.tracer_show_line = show_line;
    dfn_trace_windows.wm_activate_window = activate;
    dfn_trace_windows.window_table_invalidate = repaint;
    trace_window_update_hook = frame_left;
}
