// The error report in the session, its ⎕DM form and the description of a
// function frame, all rendered from the failing line's stored tokens.
//
// Rendering writes into a buffer outside the heap and allocates nothing, so
// the pockets it reads may be held in plain pointers while it runs.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "config.h"
#include "display.h"
#include "dmx.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "host.h"
#include "linerender.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "startup.h"
#include "sysnames.h"
#include "tokens.h"
#include "util.h"

constexpr char32_t CARET = U'∧';
constexpr char32_t EXECUTE_MARK = U'⍎';

// ---- the text buffer (outside the heap) ----
static render_text report = {nullptr, 0, 0};

static void put(char32_t c) { rt_put(&report, c); }
static void put_ascii(const char* s) { rt_put_ascii(&report, s); }
static void put16(const char16_t* s) { rt_put16(&report, s); }

// ---- the failing line ----
// Code is either a token stream (an array whose positions count from its
// data) or a function's code body (KIND_CODE_BODY, positions from the record's
// start, lines from its line table).
static bool is_code_body(pocket* code) { return pocket_kind_of(code) == KIND_CODE_BODY; }

static bool is_token_stream(pocket* code) { return pocket_is_array(code) && pocket_type(code) == ET_WCHAR8; }

static const uint8_t* code_bytes(pocket* code) {
    return is_code_body(code) ? body_bytes(code) : static_cast<const uint8_t*>(pocket_data(code));
}

// The line that holds byte position: line hint (a function frame's current
// line, 0 when unknown) is taken when position lies in it.
static bool code_line_bounds(pocket* code, uint64_t position, uint64_t line_hint, uint64_t* start,
                             uint64_t* last) {
    if (is_code_body(code)) {
        unsigned n = body_line_count(code);
        if (n == 0) return false;
        uint64_t line = line_hint;
        if (line == 0 || line >= n || position < body_line_start(code, unsigned(line)) - body_indent_bytes(code) ||
            position > body_line_last(code, unsigned(line)))
            line = uint64_t(table_binary_search(code, position));
        *start = body_line_start(code, unsigned(line));
        *last = body_line_last(code, unsigned(line));
        return true;
    }
    if (!is_token_stream(code)) return false;
    uint64_t n = pocket_rank(code) ? pocket_shape(code)[0] : 1;
    return stream_line_bounds(code_bytes(code), LINE_HEADER_BYTES, n, position, start, last);
}

// ---- the frame that owns the failing line ----
pocket* innermost_function_frame() {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (is_dfn_frame(f)) return f;
        if (frame_class_of(f) == FC_BASE) return nullptr;
        if (frame_class_of(f) != FC_CONTEXT) continue;
        unsigned k = frame_kind(f);
        if (k == CK_SUSPENDED || k == CK_PENDENT) return f;
        if (k == CK_SESSION || k == CK_IMMEDIATE) return nullptr;
    }
    return nullptr;
}

pocket* (*function_value_node_hook)(pocket* definition) = nullptr;
static pocket* frame_name_node(pocket* f);

pocket* level_name_node(pocket* f) { return frame_name_node(f); }

static pocket* frame_name_node(pocket* f) {
    if (!f) return nullptr;
    word fn = is_dfn_frame(f) ? 0 : pword(f, CF_FUNCTION);
    if (is_dfn_frame(f) && dfn_frame_function) {
        pocket* p = dfn_frame_function(f);
        fn = p ? as_word(p) : 0;
    }
    if (!is_pocket_word(fn)) return nullptr;
    pocket* p = as_pocket(fn);
    if (pocket_kind_of(p) == KIND_TREE_NODE) return p;
    return function_value_node_hook ? function_value_node_hook(p) : nullptr;
}

// The prefix of the failing line: "F[3]", or five blanks for a line typed in
// the session (none when the session prints no indent).
static void put_line_prefix(pocket* node, int64_t line) {
    if (node) {
        rt_put_symbol_name(&report, node);
        if (line > 2147483647) signal_error(ERR_LIMIT, 0, 0, "iofun", __LINE__);
        put('[');
        rt_put_integer(&report, line);
        put(']');
    } else if (!session_no_indent()) {
        put_ascii("     ");
    }
}

// ---- the message ----
static pocket* current_dmx() {
    word w = *dmx_record_slot();
    return is_pocket_word(w) ? as_pocket(w) : nullptr;
}

// EM: the signalled one of record r (the thread's or a snapshot of it),
// else the standard text of the number.
static void put_message(uint32_t n, pocket* r) {
    if (r && is_pocket_word(pword(r, DMX_SIGNALLED_EM))) {
        pocket* em = as_pocket(pword(r, DMX_SIGNALLED_EM));
        if (pocket_is_array(em) && is_char_type(pocket_type(em))) {
            rt_put_chars(&report, em, false);
            return;
        }
    }
    put16(error_message_text(n));
}

static void write_text() {
    host_output_counted(report.c, ET_WCHAR32, report.len);
    report.len = 0;
}

static pocket* error_context() {
    word c = root_slot(RS_ERROR_CONTEXT);
    return is_pocket_word(c) ? as_pocket(c) : nullptr;
}

// A function locked against display shows no line of its own.
static bool node_source_hidden(pocket* node) {
    if (!node || pocket_kind_of(node) != KIND_TREE_NODE || !is_pocket_word(sn_value(node))) return false;
    pocket* v = as_pocket(sn_value(node));
    return is_function_record(v) && record_source_hidden(v);
}

// Renders the failing statement of an error context with its prefix into the
// text buffer; returns the caret column, -1 when there is nothing to render,
// -2 when only the prefix is shown (the function's source is locked).
static int64_t render_context_line(pocket* ctx, uint64_t caret_adjust) {
    word code = pword(ctx, CF_CODE), names = pword(ctx, CF_NAME_TABLE);
    if (!is_pocket_word(code) || !is_pocket_word(names)) return -1;
    pocket* cp = as_pocket(code);
    if (!is_code_body(cp) && !is_token_stream(cp)) return -1;
    // The recorded position counts from 1: the byte of the failing token.
    uint64_t position = pword(ctx, CF_CURSOR) + caret_adjust;
    if (position > 4294967295ull) signal_error(ERR_LIMIT, 0, 0, "iofun", __LINE__);
    uint64_t caret = position ? position - 1 : 0;
    bool in_function = frame_kind(ctx) == CK_PENDENT;
    uint64_t line = in_function ? pword(ctx, CF_LINE) : 0;
    uint64_t start, last;
    if (!code_line_bounds(cp, caret, line, &start, &last)) return -1;
    // The failing function's name was recorded with the context: by the time
    // ⎕DM is read, a trap's cut-back may have left another function on top.
    word recorded = pword(ctx, CF_FUNCTION);
    pocket* node = is_pocket_word(recorded) ? as_pocket(recorded)
                   : in_function            ? frame_name_node(innermost_function_frame())
                                            : nullptr;
    put_line_prefix(node, int64_t(line));
    if (node_source_hidden(node)) return -2;
    int64_t col = render_token_line(&report, code_bytes(cp), as_pocket(names), start, last, caret, true);
    return col < 0 ? int64_t(report.len) : col;
}

int print_error_report(uint32_t n, int caret_adjust) {
    if (n > 1000) reset_interrupt_state();
    report.len = 0;
    pocket* ctx = error_context();
    bool executing = running_flag != 0;
    if (executing && ctx && frame_kind(ctx) == CK_EXECUTE) put(EXECUTE_MARK);
    put_message(n, current_dmx());
    // ": " and the ⎕DMX Message follow on the same line, written by the
    // record's owner after the text so far.
    write_text();
    dmx_output_on_error();
    int plain = 1;
    if (executing && ctx && n != 1004 && n != 1005) {
        put('\n');
        write_text();
        // the caret was already moved past a pending token when the context
        // was recorded
        (void)caret_adjust;
        int64_t col = render_context_line(ctx, 0);
        if (col >= 0) {
            // an interrupt stops between tokens, at no fault to point to
            if ((n < 1001 || n > ERR_INTERRUPT) && n != error_code_dfn_unwind) {
                put('\n');
                for (int64_t i = 0; i < col; i++) put(' ');
                put(CARET);
            }
            plain = 0;
        } else if (col == -2) {
            plain = 0;
        }
    }
    put('\n');
    write_text();
    fflush(stderr);
    session_ending_check();
    return plain && n <= 999 ? 1 : 0;
}

// ---- ⎕DM ----
static pocket* text_vector(const char32_t* s, size_t n) {
    pocket* v = pocket_alloc(ET_WCHAR32, 1, n);
    if (n) memcpy(pocket_data(v), s, n * sizeof(char32_t));
    return v;
}

pocket* build_diagnostic_message(pocket* context, uint32_t n, pocket* record) {
    temps_node hold_ctx, hold_record, hold_result;
    temps_push(&hold_ctx, context ? add_ref(context) : nullptr);
    temps_push(&hold_record, record ? add_ref(record) : nullptr);
    temps_push(&hold_result, pocket_alloc(ET_NESTED, 1, 3));

    // The three texts are laid out one after the other in the buffer first:
    // nothing allocates while the context is read.
    report.len = 0;
    pocket* ctx = as_pocket(hold_ctx.pocket);
    if (ctx && frame_kind(ctx) == CK_EXECUTE) put(EXECUTE_MARK);
    put_message(n, hold_record.pocket ? as_pocket(hold_record.pocket) : nullptr);
    size_t message_end = report.len;
    int64_t col = ctx ? render_context_line(ctx, 0) : -1;
    size_t line_end = report.len;
    if (col >= 0) {
        for (int64_t i = int64_t(message_end); i < col; i++) put(' ');
        put(CARET);
    }
    size_t caret_end = report.len;

    // Copies from the buffer, which is outside the heap, into fresh vectors.
    size_t shown_end = col >= 0 || col == -2 ? line_end : message_end;
    size_t bounds[4] = {0, message_end, shown_end, col >= 0 ? caret_end : shown_end};
    for (int i = 0; i < 3; i++) {
        pocket* item = text_vector(report.c + bounds[i], bounds[i + 1] - bounds[i]);
        static_cast<word*>(pocket_data(as_pocket(hold_result.pocket)))[i] = as_word(item);
    }
    report.len = 0;
    pocket* result = as_pocket(hold_result.pocket);
    temps_pop(&hold_result);
    temps_pop(&hold_record);
    temps_pop(&hold_ctx);
    release_slot(&hold_record.pocket);
    release_slot(&hold_ctx.pocket);
    return result;
}

// The line of code that holds position (an offset from the code pocket),
// rendered into t without its outer blanks; false when there is none.
bool render_code_line(render_text* t, word code, word names, uint64_t position, uint64_t line_hint) {
    if (!is_pocket_word(code) || !is_pocket_word(names)) return false;
    pocket* cp = as_pocket(code);
    uint64_t start, last;
    if (!code_line_bounds(cp, position, line_hint, &start, &last)) return false;
    size_t from = t->len;
    render_token_line(t, code_bytes(cp), as_pocket(names), start, last, 0, false);
    size_t a = from;
    while (a < t->len && t->c[a] == ' ') a++;
    if (a > from) {
        memmove(t->c + from, t->c + a, (t->len - a) * sizeof(char32_t));
        t->len -= a - from;
    }
    while (t->len > from && t->c[t->len - 1] == ' ') t->len--;
    return true;
}

// ---- frame description ----
