// Lines of multi-line dfns for the tracer, → and the refix: the segment a
// line starts with, re-establishing the evaluator's position from a frame,
// finding the opening brace, the lines tracing stops at, the skip rule and
// the tracer's stop.
//
// Positions count bytes from the start of the code pocket, as keyword links
// do. A keyword token is [depth][link hi][link lo][code][111]; a line end
// that leaves a dfn open (code 35) has two more bytes in front.
#include "dfntrace.h"
#include "tracestep.h"
#include "dfn.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "frameview.h"
#include "heap.h"
#include "names.h"
#include "tokens.h"
#include "options.h"
#include "util.h"

dfn_trace_window_services dfn_trace_windows = {};
void (*profile_line_move_hook)(pocket* frame, int64_t from, int64_t to) = nullptr;

namespace {

bool code_is_body(pocket* code) { return pocket_kind_of(code) == KIND_CODE_BODY; }

uint64_t code_limit(pocket* code) { return uint64_t(code->size_words) * sizeof(word); }

bool keyword_at(const uint8_t* b, uint64_t limit, uint64_t pos) {
    return pos >= 3 && pos + 1 < limit && b[pos + 1] == TK_KEYWORD;
}

uint64_t link_of(const uint8_t* b, uint64_t pos) { return uint64_t(b[pos - 2]) << 8 | b[pos - 1]; }

bool is_close(unsigned code) {
    return code == KW_DFN_CLOSE || code == KW_DFN_CLOSE_MONADIC_OP || code == KW_DFN_CLOSE_DYADIC_OP;
}

bool is_comment(uint8_t t) { return t == TK_COMMENT || t == TK_LAMP_MORVANE; }

[[noreturn]] void broken_link(int line) { signal_error(ERR_SYNTAX, 0, 0, "dfns", line); }

// Walks the frame's own segments from its opening brace: visit(start, end)
// for each until it returns true or the closing brace ends the walk. Inner
// dfns lie inside the segments and are passed over with them. Returns the
// end that stopped the walk (the closing brace when none did).
template <class F> uint64_t walk_segments(pocket* record, F visit) {
    pocket* code = as_pocket(pword(record, DW_CODE));
    const uint8_t* b = reinterpret_cast<const uint8_t*>(code);
    uint64_t limit = code_limit(code);
    uint64_t k = pword(record, DW_OPEN);
    if (!keyword_at(b, limit, k)) broken_link(__LINE__);
    // each step moves to a later keyword; the bound stops a looping chain
    for (uint64_t steps = 0; steps < limit; steps++) {
        uint64_t e = link_of(b, k);
        if (!keyword_at(b, limit, e) || e <= k) broken_link(__LINE__);
        if (visit(k, e) || is_close(b[e])) return e;
        k = e;
    }
    broken_link(__LINE__);
}

// Line i of a body ends with a code-35 line end and, read leftwards from it,
// holds nothing more than the setting allows: 1 nothing, 2 a comment, 3 an
// optional comment and white space.
bool line_reads_empty(pocket* code, unsigned i, int setting) {
    const uint8_t* b = body_bytes(code);
    uint64_t last = body_line_last(code, i);
    if (b[last] != TK_KEYWORD || b[last - 1] != KW_DFN_LINE_OPEN) return false;
    unsigned w = body_indent_bytes(code);
    int64_t start = int64_t(body_line_start(code, i));
    int64_t q = token_step_back(b, int64_t(last), w);
    if (setting == 2 || setting == 3) {
        if (is_comment(b[q])) q = token_step_back(b, q, w);
        else if (setting == 2) return false;
    }
    if (setting == 3)
        while (q > start && b[q] == TK_WHITE) q = token_step_back(b, q, w);
    return q == start;
}

// The segment from keyword k to keyword e holds nothing but white space,
// comments and line starts.
bool segment_empty(const uint8_t* b, uint64_t k, uint64_t e, unsigned w) {
    int64_t q = token_step_back(b, int64_t(e + 1), w);
    while (q > int64_t(k + 1) && (b[q] == TK_WHITE || b[q] == TK_EOL || is_comment(b[q])))
        q = token_step_back(b, q, w);
    return q == int64_t(k + 1);
}

uint64_t closing_segment(pocket* frame) {
    return walk_segments(frame, [](uint64_t, uint64_t) { return false; });
}

// The opening brace at lexical depth `depth` in one line, found from the
// line's end; 0 when there is none.
uint64_t open_brace_in(pocket* code, unsigned line, unsigned depth) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(code);
    int64_t q, start;
    unsigned w = 0;
    if (code_is_body(code)) {
        if (line >= body_line_count(code)) return 0;
        q = int64_t(body_line_last(code, line));
        start = int64_t(body_line_start(code, line));
        w = body_indent_bytes(code);
    } else {
        // a line stream is a single line
        if (line != 0) return 0;
        q = int64_t(STREAM_RECORD_HEADER + array_element_count(code)) - 1;
        start = STREAM_FIRST_TOKEN;
    }
    while (q > start) {
        if (b[q] == TK_KEYWORD && b[q - 1] == KW_DFN_OPEN_BRACE && b[q - 4] == depth) return uint64_t(q - 1);
        q = token_step_back(b, q, w);
    }
    return 0;
}

int skip_setting = -1;

}  // namespace

uint64_t dfn_line_segment(pocket* frame, int64_t line) {
    pocket* code = as_pocket(pword(frame, DW_CODE));
    if (!code_is_body(code) || line <= 0 || line >= int64_t(body_line_count(code))) return 0;
    const uint8_t* b = body_bytes(code);
    uint64_t found = 0;
    walk_segments(frame, [&](uint64_t k, uint64_t e) {
        unsigned c = b[k];
        if (c != KW_DFN_OPEN_BRACE && c != KW_DFN_LINE_OPEN) return false;
        int64_t first = table_binary_search(code, k) + (c == KW_DFN_LINE_OPEN);
        if (first == line) found = e;
        return first >= line;
    });
    return found;
}

uint64_t dfn_closing_segment(pocket* frame) { return closing_segment(frame); }

bool dfn_segment_is_closing(pocket* frame, uint64_t segment) {
    return segment && segment == closing_segment(frame);
}

bool dfn_segment_has_code(pocket* frame, uint64_t start, uint64_t end) {
    pocket* code = as_pocket(pword(frame, DW_CODE));
    if (!code_is_body(code)) return true;
    return !segment_empty(body_bytes(code), start, end, body_indent_bytes(code));
}

int64_t dfn_code_line_near(pocket* frame, int64_t line, int direction) {
    pocket* code = as_pocket(pword(frame, DW_CODE));
    if (!code_is_body(code)) return -1;
    int64_t found = -1;
    walk_segments(frame, [&](uint64_t k, uint64_t e) {
        const uint8_t* b = body_bytes(code);
        unsigned c = b[k];
        if (c != KW_DFN_OPEN_BRACE && c != KW_DFN_LINE_OPEN) return false;
        int64_t first = table_binary_search(code, k) + (c == KW_DFN_LINE_OPEN);
        if (first <= 0 || segment_empty(b, k, e, body_indent_bytes(code))) return false;
        if (direction < 0 && first < line) found = first;
        if (direction > 0 && first > line) {
            found = first;
            return true;
        }
        return false;
    });
    return found;
}

void dfn_frame_offset(pocket* frame, int64_t line) {
    int64_t from = frame_current_line(frame);
    if (is_dfn_frame(frame)) {
        uint64_t segment = dfn_line_segment(frame, line);
        if (!segment) return;
        pword(frame, DW_SEGMENT) = segment;
    } else if (frame_is_function(frame)) {
        pword(frame, CF_LINE) = uint64_t(line);
    } else {
        return;
    }
    if (profile_line_move_hook) profile_line_move_hook(frame, from, line);
}

void dfn_resume_line() {
    pocket* f = si_top();
    if (!f || !is_dfn_frame(f)) signal_error(ERR_SYNTAX, 0, 0, "dfns", __LINE__);
    uint64_t segment = pword(f, DW_SEGMENT);
    if (!segment) segment = closing_segment(f);
    pocket* code = as_pocket(pword(f, DW_CODE));
    if (!keyword_at(reinterpret_cast<const uint8_t*>(code), code_limit(code), segment)) broken_link(__LINE__);
    // A segment ending at a line end of an enclosing level would need the
    // instances waiting for a tail call popped first; a tail call here pops
    // or reuses its frame at once, so a frame's segments are always its own.
    release_register(code_register);
    f = si_top();
    code_register.pocket = as_word(add_ref(as_pocket(pword(f, DW_CODE))));
    code_register.accessor = 0;
    release_slot(&name_table_register);
    if (is_pocket_word(pword(f, DW_NAMES))) name_table_register = as_word(add_ref(as_pocket(pword(f, DW_NAMES))));
    dfn_cursor_before(segment);
    f->flags &= ~DFN_SUSPENDED;
}

uint64_t dfn_find_guard_in_line(pocket* record, unsigned line) {
    uint64_t at = open_brace_in(as_pocket(pword(record, DW_CODE)), line, unsigned(pword(record, DW_DEPTH)));
    if (!at) signal_error(ERR_NONCE, 0, 0, "dfns", __LINE__);
    return at;
}

uint64_t dfn_find_guard(pocket* record) {
    pocket* code = as_pocket(pword(record, DW_CODE));
    unsigned depth = unsigned(pword(record, DW_DEPTH));
    unsigned lines = code_is_body(code) ? body_line_count(code) : 1;
    for (unsigned i = lines; i-- > 0;)
        if (uint64_t at = open_brace_in(code, i, depth)) return at;
    signal_error(ERR_NONCE, 0, 0, "dfns", __LINE__);
}

void dfn_trace_lines() {
    word v = Rarg.pocket;
    pocket* code = is_dfn_pocket(v) ? as_pocket(pword(as_pocket(v), DW_CODE)) : nullptr;
    release_register(Rslt);
    if (!code || !code_is_body(code)) {
        Rslt.pocket = as_word(add_ref(shared_empty_numeric()));
        return;
    }
    // gathered before the allocation, which may move the code
    int16_t stops[BODY_MAX_LINES + 1];
    uint64_t n = 0;
    auto add = [&](int64_t line) {
        if (!n || stops[n - 1] != line) stops[n++] = int16_t(line);
    };
    uint64_t close = walk_segments(as_pocket(v), [&](uint64_t k, uint64_t e) {
        const uint8_t* b = body_bytes(code);
        unsigned c = b[k];
        if ((c == KW_DFN_OPEN_BRACE || c == KW_DFN_LINE_OPEN) && !segment_empty(b, k, e, body_indent_bytes(code)))
            add(table_binary_search(code, k) + (c == KW_DFN_LINE_OPEN));
        return false;
    });
    add(table_binary_search(code, close));
    pocket* r = pocket_alloc(ET_INT16, 1, n);
    for (uint64_t i = 0; i < n; i++) static_cast<int16_t*>(pocket_data(r))[i] = stops[i];
    Rslt.pocket = as_word(r);
}

int trace_skip_setting() {
    if (skip_setting < 0) skip_setting = options().skip_lines & 3;
    return skip_setting;
}

void trace_skip_option_changed() {
    load_interpreter_options();
    skip_setting = -1;
    trace_skip_setting();
}

int64_t trace_skip_lines(pocket* frame, int64_t line, int setting, frame_line_move_fn move) {
    if (!setting || !is_dfn_frame(frame)) return line;
    pocket* code = as_pocket(pword(frame, DW_CODE));
    if (!code_is_body(code)) return line;
    int64_t n = body_line_count(code), at = line;
    while (at >= 2 && at < n && !(body_line_marks(code, unsigned(at)) & BL_STOP) &&
           line_reads_empty(code, unsigned(at), setting)) {
        // on to the line the frame's next segment starts
        int64_t next = at + 1;
        while (next < n && !dfn_line_segment(frame, next)) next++;
        if (next >= n) break;
        at = next;
    }
    if (at != line && move) move(frame, at);
    return at;
}

void dfn_trace_stop(int resume) {
    pocket* f = si_top();
    if (!f || !is_dfn_frame(f)) signal_error(ERR_SYNTAX, 0, 0, "dfns", __LINE__);
    word key = frame_tracer_key(f);
    if (resume) {
        dfn_resume_line();
        if (key && dfn_trace_windows.window_table_invalidate) dfn_trace_windows.window_table_invalidate(key);
        return;
    }
    frame_mark_suspended(f);
    // a frame stepped into has no window yet: the session opens one after the stop
    if (key && dfn_trace_windows.wm_activate_window) dfn_trace_windows.wm_activate_window(key);
    // the window code may allocate: the frame is found afresh
    f = si_top();
    int64_t line = dfn_frame_line(f);
    if (int setting = trace_skip_setting()) line = trace_skip_lines(f, line, setting, dfn_frame_offset);
    if (key && dfn_trace_windows.tracer_show_line) dfn_trace_windows.tracer_show_line(key, line);
    // no main window to raise: the trace window activated above is the one
    // the terminal shows
    if (key && dfn_trace_windows.window_table_invalidate) dfn_trace_windows.window_table_invalidate(key);
    // back to the session without a report; the frame stays suspended
    signal_error(error_code_dfn_unwind, 0, 0, "dfns", __LINE__);
}
