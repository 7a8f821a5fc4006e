// The session's input side: the caret line in the line buffer as a changed
// copy, Enter and its queue of lines (oldest changed line first), recall,
// and what an interrupt leaves of a half-typed line.
#include "session_input.h"
#include <cstdlib>
#include <cstring>
#include "completion_popup.h"
#include "history.h"
#include "shortcuts.h"
#include "help_lookup.h"
#include "input_limit.h"
#include "object_properties_sheet.h"
#include "../apl/dudav/src/startup.h"
#include "../platform/dialogs/questions.h"
#include "key_queue.h"
#include "session_caret_commands.h"
#include "session_find.h"
#include "session_log.h"
#include "session_paste.h"
#include "session_select.h"
#include "session_view.h"
#include "tracer.h"

int line_buffer_open = 0;

namespace {

// Lines waiting to run: private copies, since Enter undoes the changes
// they came from.
struct queued_line {
    char32_t* text;
    size_t n;
    queued_line* next;
};
queued_line* queue_head = nullptr;
queued_line** queue_tail = &queue_head;

char32_t* result_text = nullptr;
size_t result_length = 0, result_capacity = 0;

// A line offered again for correction while more lines wait to run: it is
// typed into the input line once they have run.
char32_t* offered_text = nullptr;
size_t offered_n = 0;
bool offer_waiting = false;

void type_offered_line(const char32_t* text, size_t n);

bool queue_add(const char32_t* t, size_t n) {
    queued_line* q = static_cast<queued_line*>(malloc(sizeof(queued_line)));
    if (!q) return false;
    q->text = static_cast<char32_t*>(malloc((n ? n : 1) * sizeof(char32_t)));
    if (!q->text) {
        free(q);
        return false;
    }
    if (n) memcpy(q->text, t, n * sizeof(char32_t));
    q->n = n;
    q->next = nullptr;
    *queue_tail = q;
    queue_tail = &q->next;
    return true;
}

bool all_blank(const char32_t* t, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (t[i] != U' ') return false;
    return true;
}

void queue_changed(modified_line* m, long, void*) {
    if (m->copy.state[LE_UNCHANGED] == 0 && !all_blank(m->copy.text, m->copy.length))
        queue_add(m->copy.text, m->copy.length);
}

// The pasted lines are gone again: the empty input line the paste left
// below them goes too, so that the lines run are echoed from the line the
// paste began on, with no blank line above them.
void drop_paste_input_line() {
    log_line* newest = session_line(0);
    if (!newest || !(newest->flags2 & LINE2_PASTE_INPUT)) return;
    newest->flags2 &= uint8_t(~LINE2_PASTE_INPUT);
    size_t n0 = 0, n1 = 0;
    session_line_text(0, &n0);
    const char32_t* above = session_line_text(1, &n1);
    if (session.line_count > 1 && !newest->mod && n0 == 0 && !(newest->flags & LINE_RUN_START) &&
        (!above || all_blank(above, n1)))
        session_delete_line(0);
}

void sync_caret() {
    if (!line_buffer_open) return;
    edit_line* l = session_line_buffer();
    session.caret_column = l->state[LE_CARET];
}

}  // namespace

edit_line* session_line_buffer() {
    log_line* l = session_line(session.current_line);
    return l && l->mod ? &l->mod->copy : nullptr;
}

void session_begin_line_edit() {
    if (line_buffer_open && session_line_buffer()) return;
    bool existed = modified_line_of(session.current_line) != nullptr;
    modified_line* m = modified_line_create(session.current_line);
    if (!m) return;
    if (!existed) m->copy.state[LE_CARET] = int32_t(session.caret_column);
    m->copy.state[LE_ROW] = int32_t(session_caret_row());
    m->copy.state[LE_FIRST] = 0;
    m->copy.state[LE_LAST] = session.cols - 1;
    line_buffer_open = 1;
    line_set_caret(&m->copy, m->copy.state[LE_CARET], 0);
}

void session_end_line_edit() {
    if (!line_buffer_open) return;
    line_buffer_open = 0;
    edit_line* l = session_line_buffer();
    if (l) session.caret_column = l->state[LE_CARET];
    // an unchanged copy is never kept
    if (l && l->state[LE_UNCHANGED]) session_revert_line(session.current_line);
    session.redraw = 1;
}

void session_flush_output() { session_end_line_edit(); }

void session_quit_line() {
    session_end_line_edit();
    session_revert_line(session.current_line);
    session.caret_column = session_prompt_column();
    session.redraw = 1;
}

bool session_queue_waiting() { return queue_head != nullptr; }

void session_queue_release() {
    while (queue_head) {
        queued_line* q = queue_head;
        queue_head = q->next;
        free(q->text);
        free(q);
    }
    queue_tail = &queue_head;
}

bool session_enter() {
    session_end_line_edit();
    if (!queue_head) session_for_each_modified(queue_changed, nullptr);
    if (!queue_head) {
        // Enter on an unchanged line runs that line itself
        size_t n;
        const char32_t* t = session_line_text(session.current_line, &n);
        if (!queue_add(t, n)) return false;
    }
    session_undo_all_modifications();
    drop_paste_input_line();
    return session_take_input_line();
}

bool session_take_input_line() {
    queued_line* q = queue_head;
    if (!q) {
        if (offer_waiting) {
            offer_waiting = false;
            type_offered_line(offered_text, offered_n);
        }
        return false;
    }
    // the caret line goes back to the log before the line run is echoed
    session_end_line_edit();
    queue_head = q->next;
    if (!queue_head) queue_tail = &queue_head;
    history_add(q->text, q->n);
    if (q->n + 1 > result_capacity) {
        void* p = realloc(result_text, (q->n + 1) * sizeof(char32_t));
        if (p) {
            result_text = static_cast<char32_t*>(p);
            result_capacity = q->n + 1;
        }
    }
    result_length = q->n <= result_capacity ? q->n : 0;
    if (result_length) memcpy(result_text, q->text, result_length * sizeof(char32_t));
    // the line run is echoed as the newest line's text
    session.current_line = 0;
    log_line* newest = session_line(0);
    if (newest && stream_shown[2]) {
        session_line_set_text(newest, q->text, q->n);
        newest->flags |= LINE_WRITTEN;
        newest->input = true;
    }
    free(q->text);
    free(q);
    session_new_line();
    return true;
}

const char32_t* session_input_result(size_t* n) {
    *n = result_length;
    return result_text;
}

void session_input_interrupted() {
    session_end_line_edit();
    log_line* newest = session_line(0);
    if (newest && newest->mod) {
        modified_line* m = newest->mod;
        newest->mod = nullptr;
        session_line_set_text(newest, m->copy.text, m->copy.length);
        newest->input = true;
        newest->mod = m;
        // an inserted line goes with its revert
        bool stays = !(newest->flags & LINE_INSERTED);
        session_revert_line(0);
        if (stays) newest->flags |= LINE_WRITTEN;
        session_new_line();
    }
    session_input_finish(1003);
}

void session_input_finish(int) {
    offer_waiting = false;
    session_end_line_edit();
    session_undo_all_modifications();
    session_queue_release();
    session.current_line = 0;
    session_scroll_caret_into_view();
    session.redraw = 1;
}

void session_history_back() {
    session_begin_line_edit();
    edit_line* l = session_line_buffer();
    if (l && history_back(l)) sync_caret();
}

void session_history_forward() {
    session_begin_line_edit();
    edit_line* l = session_line_buffer();
    if (l && history_forward(l)) sync_caret();
}

bool session_trace() {
    session_end_line_edit();
    if (session.current_line == 0) {
        size_t n;
        const char32_t* t = session_line_text(0, &n);
        if (!t || all_blank(t, n)) {
            tracer_open_on_error();
            return false;
        }
    }
    if (!session_enter()) return false;
    tracer_trace_next_line();
    return true;
}

bool session_delete_caret_line() {
    if (session.current_line == 0 || session.line_count < 2) return false;
    // "CONFIRM_SESSION_DELETE" exactly 1 (the built-in default) asks first
    const char16_t* confirm = config_lookup_wide(u"CONFIRM_SESSION_DELETE");
    if (confirm && confirm[0] == u'1' && confirm[1] == 0 &&
        MessageBoxW(0, u"This will permanently modify the session log\nAre you sure you want to do this?",
                    u"Modify Session Log", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return true;
    session_end_line_edit();
    log_line* l = session_line(session.current_line);
    // a line with a pending change, or one the user inserted, stays
    if (!l || l->mod || (l->flags & (LINE_MODIFIED | LINE_INSERTED))) return false;
    if (l->flags & LINE_RUN_START) {
        log_line* newer = session_line(session.current_line - 1);
        if (newer) newer->flags |= LINE_RUN_START;
    }
    session_delete_line(session.current_line);
    return true;
}

void session_type_into_input_line(const char32_t* text, size_t n) {
    if (queue_head) {
        void* p = realloc(offered_text, (n ? n : 1) * sizeof(char32_t));
        if (!p) return;  // no memory: the line is not offered again
        offered_text = static_cast<char32_t*>(p);
        if (n) memcpy(offered_text, text, n * sizeof(char32_t));
        offered_n = n;
        offer_waiting = true;
        return;
    }
    type_offered_line(text, n);
}

namespace {

void type_offered_line(const char32_t* text, size_t n) {
    session_end_line_edit();
    session.current_line = 0;
    session_begin_line_edit();
    edit_line* l = session_line_buffer();
    if (!l) return;
    line_edit_command(l, -108, 0);  // the line starts empty
    for (size_t i = 0; i < n; i++) line_edit_command(l, text[i] == U' ' ? -26 : int32_t(text[i]), 0);
    sync_caret();
    session.redraw = 1;
}

}  // namespace

bool session_input_code(int32_t code) {
    if (completion_popup_is_key_code(code)) {
        int vk, mods;
        if (completion_popup_code(code, &vk, &mods)) return false;
        // not the list's: the key does what it does without a list
        int32_t c = int32_t(shortcut_code_for_key(uint32_t(vk), uint32_t(mods)));
        return c ? session_input_code(c) : false;
    }
    completion_popup_close();
    if (session_selection_command(code)) return false;
    if (code == -33 || code == -80) {  // MV DD: the selection is what they move
        if (!session_move_block()) session_beep_hook();
        session.redraw = 1;
        return false;
    }
    // every other command but Find's drops the selection
    if (code > -39 || code < -42) session_selection_clear();
    bool edit = code >= 0 || code == -26;
    switch (code) {
        case -69: case -68: case -48: case -18: case -47: case -19: case -46: case -10: case -45: case -11:
        case -108: case -27: case -25: case -24: case -22: case -21: case -15: case -14:
            edit = true;
            break;
        default: break;
    }
    if (edit) {
        session_begin_line_edit();
        edit_line* l = session_line_buffer();
        if (l) {
            line_edit_command(l, code, 0);
            sync_caret();
            session_input_room();
        }
        session.redraw = 1;
        return false;
    }
    switch (code) {
        case -4: return session_enter();                           // ER
        case -44: return session_edit_lock <= 0 && session_trace();  // TC
        case -43:                                                  // ED
            if (session_edit_lock <= 0 && !session_edit_at_caret()) session_beep_hook();
            break;
        case -113: session_open_file(); break;                     // OF
        case -7: session_exit_pane(); break;                       // EP
        case -3: session_quit_line(); break;                       // QT
        case -8:                                                   // UC
        case -9: {                                                 // DC
            long to = session.current_line + (code == -8 ? 1 : -1);
            if (to < 0 || to >= session.line_count) {
                session_beep_hook();
                break;
            }
            session_end_line_edit();
            session.current_line = to;
            session_scroll_caret_into_view();
            break;
        }
        case -12:                                                  // US
        case -13: {                                                // DS
            long step = session.rows > 1 ? session.rows - 1 : 1;
            long to = session.current_line + (code == -12 ? step : -step);
            if (to >= session.line_count) to = session.line_count - 1;
            if (to < 0) to = 0;
            session_end_line_edit();
            session.current_line = to;
            session_vscroll(1, code == -12 ? -1 : 1);
            session_scroll_caret_into_view();
            break;
        }
        case -16:                                                  // UL: the oldest line
        case -17:                                                  // DL: the input line
        case -20:                                                  // HO
            session_end_line_edit();
            session.current_line = code == -16 ? session.line_count - 1 : 0;
            if (code != -16) {
                size_t n;
                session_line_text(0, &n);
                long p = session_prompt_column();
                session.caret_column = long(n) > p ? long(n) : p;
            }
            session_scroll_caret_into_view();
            break;
        case -23: edit_insert_mode = !edit_insert_mode; break;     // IN
        case -30:                                                  // DK
            if (!session_delete_caret_line()) session_beep_hook();
            break;
        case -35: session_history_back(); break;                   // BK
        case -34: session_history_forward(); break;                // FD
        case -39: session_search(-1, false); break;                // NX: towards newer lines
        case -40: session_search(1, false); break;                 // PV: towards older lines
        case -41: session_replace(); break;                        // RT
        case -42: session_replace_all(); break;                    // RA
        case -257: session_help_at_caret(); break;                 // F1: help for the word at the caret
        case -89: show_current_object_properties(0); break;        // PR: the sheet of the name at the caret
        case -99: session_paste(2); break;                         // PU: a paste, several lines as changed copies
        case -100: session_paste(1); break;                        // PA
        default: break;
    }
    session.redraw = 1;
    return false;
}
