// Display capture: the one entry that shows a value, choosing where the
// characters go (a character result, the session, the console, the editor),
// folding a too-wide session display at ⎕PW, and the layout of control
// characters in display text.
#include <cstdio>
#include <cstring>
#include "disp1.h"
#include "overstrike.h"
#include "accessor.h"
#include "error.h"
#include "heap.h"
#include "host.h"
#include "si.h"
#include "sysvars.h"
#include "util.h"

int (*function_listing_hook)(int mode) = nullptr;
int (*function_vr_text_hook)() = nullptr;
void (*function_text_form_hook)(word* slot) = nullptr;
void (*dmx_display_hook)(word* slot) = nullptr;
void (*pump_pending_input_hook)() = nullptr;

display_put_char_fn display_put_char = nullptr;
display_end_line_fn display_end_line = display_end_line_silent;
display_fill_fn display_fill = display_fill_blanks;

void display_end_line_silent(int) {}
void display_fill_blanks(uint64_t width, pocket*) { display_put_fill(width); }
static void display_fill_silent(uint64_t, pocket*) {}

// The session line end, as the host output callback takes it.
static constexpr uint32_t SESSION_LINE_END = '\n';
// Continuation lines of a folded display are indented this much.
static constexpr uint64_t FOLD_INDENT = 6;
// A cut between numbers looks back at most this many columns before the limit.
static constexpr uint64_t FOLD_LOOK_BACK = 42;

static int control_seen = 0;
static uint64_t result_cursor = 0;
// The recovery point of the display running now; a display inside another
// keeps the outer one's and puts it back.
static fast_jmp_buf* display_recovery = nullptr;
// ⎕PW for the session display running now, and whether it is written as it
// goes rather than through a matrix folded afterwards.
static uint64_t session_pw = 80;
static int session_streamed = 0;

// ---- interrupts ----

static int interrupt_seen() { return weak_interrupt_waiting(); }

// The pump keeps registers 1 to 10 (the current array and layout among
// them) across the messages it runs, and tests cheaply when none waits.
int display_poll_messages() {
    if (pump_pending_input_hook) pump_pending_input_hook();
    return interrupt_seen();
}

[[noreturn]] static void abandon_display(int code) { fast_longjmp(*display_recovery, code); }
// A display given up for an interrupt, which the capture takes once it has
// cleaned up.
constexpr int ABANDONED_FOR_INTERRUPT = 6;
// With no recovery left (an error past it forgot it), the interrupt is taken here.
void display_abandon() {
    if (!display_recovery) {
        interrupts_allowed = 1;   // every caller saw it allowed
        take_weak_interrupt("disp", __LINE__);
    }
    abandon_display(ABANDONED_FOR_INTERRUPT);
}

// ---- destinations ----

static void put_result(uint32_t ch, int) {
    pocket* r = as_pocket(Rslt.pocket);
    if (!Rslt.pocket || result_cursor >= array_element_count(r))
        signal_error(ERR_INTERNAL, 94, 0, "disp", 420);
    static_cast<uint32_t*>(pocket_data(r))[result_cursor++] = ch;
}

static void put_editor(uint32_t ch, int colour) {
    uint64_t at = result_cursor;
    put_result(ch, colour);
    if (is_pocket_word(Larg.pocket)) static_cast<int8_t*>(pocket_data(as_pocket(Larg.pocket)))[at] = int8_t(colour);
}

static void put_session(uint32_t ch, int) {
    if (ch == 13 || ch == 133 || ch == 8 || ch == 10) control_seen = 1;
    if (output_callback) output_callback(ch == 0 ? 127 : ch);
}

static void put_session_matrix(uint32_t ch, int colour) {
    if (ch == 13 || ch == 133 || ch == 8 || ch == 10) control_seen = 1;
    put_result(ch, colour);
}

static void end_session_line(int) {
    if (output_callback) output_callback(SESSION_LINE_END);
    if (display_poll_messages() && interrupts_allowed) abandon_display(2);
}

static void put_console(uint32_t ch, int) {
    if (output_callback) output_callback(ch == 0 ? 127 : ch);
}

static void end_console_line(int more) {
    if (more && output_callback) output_callback(SESSION_LINE_END);
    if (interrupt_seen() && interrupts_allowed) abandon_display(4);
}

// ---- runs ----

// Characters go to the output callback in runs of at most this many.
static constexpr size_t RUN_CHUNK = 256;  // tuned: a run costs one call into the session

static void send_run(const uint32_t* s, size_t n) {
    uint32_t buf[RUN_CHUNK];
    while (n) {
        size_t k = n < RUN_CHUNK ? n : RUN_CHUNK;
        for (size_t i = 0; i < k; i++) buf[i] = s[i] == 0 ? 127 : s[i];
        host_output_run(buf, k);
        s += k;
        n -= k;
    }
}

static void send_blanks(uint64_t n) {
    static const uint32_t blanks[FOLD_INDENT] = {' ', ' ', ' ', ' ', ' ', ' '};
    for (; n > FOLD_INDENT; n -= FOLD_INDENT) host_output_run(blanks, FOLD_INDENT);
    host_output_run(blanks, n);
}

static void fold_line_end() {
    if (output_callback) output_callback(SESSION_LINE_END);
    if (display_poll_messages() && interrupts_allowed) abandon_display(2);
}

// ---- folding as the line is written ----
// Only the characters from the start of the chunk being written up to its
// limit are held; the cut falls where the matrix fold would put it.

static constexpr uint64_t MAX_PRINT_WIDTH = 32767;
static uint32_t fold_window[MAX_PRINT_WIDTH + 1];
static uint64_t fold_held = 0, fold_chunk = 0, fold_between = 0, fold_pw = 0;
// Set while a display folds through the window; a display inside it
// builds its matrix instead.
static int fold_window_busy = 0;

static uint64_t fold_span() { return fold_chunk ? fold_pw - FOLD_INDENT : fold_pw; }

static void write_fold_chunk(uint64_t n) {
    if (fold_chunk)
        for (uint64_t b = 0; b < fold_between; b++) fold_line_end();
    if (output_callback) {
        if (fold_chunk) send_blanks(FOLD_INDENT);
        // the window's characters are sent as they are held
        for (uint64_t i = 0; i < n; i++)
            if (fold_window[i] == 0) fold_window[i] = 127;
        host_output_run(fold_window, n);
    }
    fold_line_end();
}

// The column at the limit has arrived: the chunk ends at the last blank
// within reach of it, else at the limit, and a blank end is skipped.
static void cut_fold_window() {
    uint64_t span = fold_span();
    uint64_t stop = span > FOLD_LOOK_BACK ? span - FOLD_LOOK_BACK : 1;
    uint64_t end = span;
    for (uint64_t c = span + 1; c-- > stop;)
        if (fold_window[c] == ' ') { end = c; break; }
    uint64_t next = fold_window[end] == ' ' ? end + 1 : end;
    write_fold_chunk(end);
    fold_held -= next;
    memmove(fold_window, fold_window + next, fold_held * sizeof(uint32_t));
    fold_chunk++;
}

// A cut can leave more than the next chunk's limit held (an early blank,
// a narrower chunk): cuts go on until the window is within it.
static void cut_while_past_limit() {
    while (fold_held > fold_span()) cut_fold_window();
}

static void put_session_folding(uint32_t ch, int) {
    fold_window[fold_held++] = ch;
    cut_while_past_limit();
}

void display_put_text(const uint32_t* text, uint64_t n, int colour) {
    if (display_put_char != put_session_folding) {
        for (uint64_t i = 0; i < n; i++) display_put_char(text[i], colour);
        return;
    }
    while (n) {
        uint64_t k = fold_span() + 1 - fold_held;
        if (k > n) k = n;
        for (uint64_t i = 0; i < k; i++) fold_window[fold_held + i] = text[i];  // a number's few characters
        fold_held += k, text += k, n -= k;
        cut_while_past_limit();
    }
}

static void end_session_folding(int) {
    if (fold_held) write_fold_chunk(fold_held);
    fold_held = 0;
}

static void begin_streamed_fold() {
    unsigned rank = pocket_rank(as_pocket(Rarg.pocket));
    fold_window_busy = 1;
    fold_held = fold_chunk = 0;
    fold_between = rank > 1 ? rank - 1 : 0;
    fold_pw = session_pw < FOLD_INDENT + 1 ? FOLD_INDENT + 1 : session_pw > MAX_PRINT_WIDTH ? MAX_PRINT_WIDTH : session_pw;
    session_streamed = 1;
    display_put_char = put_session_folding;
    display_end_line = end_session_folding;
}

// ---- begin routines ----

static int result_built = 0;

static void new_result(unsigned rank, const uint64_t* shape) {
    release_register(Rslt);
    result_built = 1;
    pocket* r = pocket_alloc_shaped(ET_WCHAR32, rank, shape);
    r->flags |= FLAG_NO_SQUEEZE;
    Rslt.pocket = as_word(r);
    result_cursor = 0;
}

static void result_matrix() {
    pocket* root = as_pocket(display_node_register.pocket);
    uint64_t shape[2] = {node_line_count(root), node_total_width(root)};
    new_result(2, shape);
}

static bool root_has_boxes() {
    pocket* root = as_pocket(display_node_register.pocket);
    return node_type(root) == NODE_NESTED && (node_word(as_pocket(node_word(root, LN_FLAGS)), LN_FLAGS) & CF_BOXES);
}

// ⍕: the value's own rank with the display's width as the last axis, or a
// matrix of lines for nested values that hold boxes.
static void begin_format_result() {
    pocket* root = as_pocket(display_node_register.pocket);
    uint64_t w = node_total_width(root);
    if (root_has_boxes()) {
        if (display_multiline_seen) return result_matrix();
        new_result(1, &w);
        return;
    }
    pocket* v = as_pocket(Rarg.pocket);
    unsigned r = pocket_rank(v);
    uint64_t shape[16];
    if (r == 0) {
        new_result(1, &w);
        return;
    }
    for (unsigned k = 0; k + 1 < r; k++) shape[k] = v->w[k];
    shape[r - 1] = w;
    display_fill = display_fill_silent;
    new_result(r, shape);
}

static void begin_editor() {
    result_matrix();
    release_register(Larg);
    pocket* r = as_pocket(Rslt.pocket);
    uint64_t shape[2] = {r->w[0], r->w[1]};
    pocket* c = pocket_alloc_shaped(ET_INT8, 2, shape);
    memset(pocket_data(c), 0, shape[0] * shape[1]);
    Larg.pocket = as_word(c);
}

static bool simple_numeric_value() {
    pocket* v = as_pocket(Rarg.pocket);
    return pocket_kind_of(v) == KIND_SIMPLE_ARRAY && !is_char_type(pocket_type(v));
}

static void begin_session() {
    session_pw = uint64_t(current_pw());
    session_streamed = 0;
    pocket* root = as_pocket(display_node_register.pocket);
    if (node_total_width(root) > session_pw) {
        // one line of numbers holds no control character and is cut only
        // at blanks: it is folded as it is written, with no matrix
        if (node_line_count(root) == 1 && simple_numeric_value() && !fold_window_busy) {
            begin_streamed_fold();
            return;
        }
        display_put_char = put_session_matrix;
        result_matrix();
        return;
    }
    session_streamed = 1;
    display_put_char = put_session;
    display_end_line = end_session_line;
}

// ---- control-character layout ----

static inline uint32_t result_char(pocket* r, uint64_t i) { return static_cast<uint32_t*>(pocket_data(r))[i]; }

int layout_control_characters() {
    if (!is_pocket_word(Rslt.pocket)) return 0;
    pocket* r = as_pocket(Rslt.pocket);
    unsigned rank = pocket_rank(r);
    uint64_t cols = rank ? r->w[rank - 1] : 1;
    uint64_t rows = cols ? array_element_count(r) / cols : 0;
    uint64_t width = 0, added = 0;
    bool any = false;
    for (uint64_t i = 0; i < rows; i++) {
        uint64_t col = 0;
        for (uint64_t j = 0; j < cols; j++) {
            uint32_t ch = result_char(r, i * cols + j);
            if (ch == 8) { any = true; if (col) col--; }
            else if (ch == 10) { any = true; added++; }
            else if (ch == 13 || ch == 133) { any = true; added++; col = 0; }
            else if (++col > width) width = col;
        }
    }
    if (!any) return 0;
    if (rows + added < rows) signal_error(ERR_LIMIT, 0, 0, "disp", 972);
    uint64_t shape[2] = {rows + added, width};
    pocket* m = pocket_alloc_shaped(ET_WCHAR32, 2, shape);
    r = as_pocket(Rslt.pocket);
    uint32_t* out = static_cast<uint32_t*>(pocket_data(m));
    for (uint64_t k = 0; k < shape[0] * width; k++) out[k] = ' ';
    uint64_t line = 0;
    for (uint64_t i = 0; i < rows; i++) {
        uint64_t col = 0;
        for (uint64_t j = 0; j < cols; j++) {
            uint32_t ch = result_char(r, i * cols + j);
            if (ch == 8) { if (col) col--; }
            else if (ch == 10) line++;
            else if (ch == 13 || ch == 133) { line++; col = 0; }
            else {
                if (col < width && line < shape[0]) {
                    uint32_t& cell = out[line * width + col];
                    cell = overstrike_strike(cell, ch);
                }
                col++;
            }
        }
        line++;
    }
    m->flags |= FLAG_NO_SQUEEZE;
    release_register(Rslt);
    Rslt.pocket = as_word(m);
    return 1;
}

// ---- folding ----

static inline bool column_blank(pocket* r, uint64_t rows, uint64_t width, uint64_t col) {
    for (uint64_t i = 0; i < rows; i++)
        if (result_char(r, i * width + col) != ' ') return false;
    return true;
}

static int fold_free_cut = 0;

// The end of the chunk that starts at start: a blank column after start,
// within reach of the limit, or the limit itself. The caller skips the end
// column only when it is blank, so no character is ever dropped.
uint64_t fold_cut_column(uint64_t start, uint64_t limit, int free_cut) {
    pocket* r = as_pocket(Rslt.pocket);
    uint64_t width = r->w[1], rows = r->w[0];
    if (limit >= width) return width;
    if (free_cut) return limit;
    uint64_t stop = limit > FOLD_LOOK_BACK ? limit - FOLD_LOOK_BACK : 0;
    if (stop <= start) stop = start + 1;
    for (uint64_t c = limit + 1; c-- > stop;)
        if (column_blank(r, rows, width, c)) return c;
    return limit;
}

void fold_at_print_width() {
    if (control_seen) layout_control_characters();
    pocket* v = as_pocket(Rarg.pocket);
    unsigned value_rank = pocket_rank(v);
    bool char_value = pocket_kind_of(v) == KIND_SIMPLE_ARRAY && is_char_type(pocket_type(v));
    int free_cut = fold_free_cut = char_value || root_has_boxes();
    uint64_t between = value_rank > 1 ? value_rank - 1 : 0;
    uint64_t pw = session_pw < FOLD_INDENT + 1 ? FOLD_INDENT + 1 : session_pw;
    pocket* r = as_pocket(Rslt.pocket);
    uint64_t width = r->w[1];
    uint64_t start = 0, chunk = 0;
    while (start < width) {
        uint64_t indent = chunk ? FOLD_INDENT : 0;
        uint64_t end = fold_cut_column(start, start + pw - indent, free_cut);
        if (chunk)
            for (uint64_t b = 0; b < between; b++) fold_line_end();
        uint64_t rows = as_pocket(Rslt.pocket)->w[0];
        for (uint64_t i = 0; i < rows; i++) {
            if (output_callback) {
                send_blanks(indent);
                for (uint64_t c = start; c < end; c += RUN_CHUNK) {
                    r = as_pocket(Rslt.pocket);
                    send_run(static_cast<uint32_t*>(pocket_data(r)) + i * width + c,
                             end - c < RUN_CHUNK ? end - c : RUN_CHUNK);
                }
            }
            fold_line_end();
        }
        r = as_pocket(Rslt.pocket);
        start = end < width && !free_cut && column_blank(r, rows, width, end) ? end + 1 : end;
        chunk++;
    }
    release_register(Rslt);
}

// ---- colour classes ----

int display_colour_class(word v) {
    if (!is_pocket_word(v)) return 0;
    pocket* p = as_pocket(v);
    if ((p->flags & 0xFFFF) == 0x58D5) return 8;
    if ((p->flags & 0xFFFF) == 0x5145) return 19;
    if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY) return is_char_type(pocket_type(p)) ? 4 : 5;
    return 0;
}

// ---- the entry ----

// Pops every walk frame a cut-short display left on top of the state indicator.
static void pop_walk_frames() {
    while (si_head && frame_tag(si_top()) == frame_tag_of(FC_MISC, MK_DISPLAY_WALK)) pop_display_walk_frame();
}

void display_capture(int mode) {
    static const display_put_char_fn put_by_mode[6] = {put_result, put_result, put_session, put_session,
                                                       put_console, put_editor};
    display_put_char_fn saved_put = display_put_char;
    display_end_line_fn saved_end = display_end_line;
    display_fill_fn saved_fill = display_fill;
    display_end_line = mode == 4 ? end_console_line : display_end_line_silent;
    display_fill = display_fill_blanks;
    display_put_char = put_by_mode[mode < 0 || mode > 5 ? 0 : mode];
    control_seen = 0;
    result_built = 0;
    display_multiline_seen = 0;
    display_number_settings.field_format = 0;
    display_pp = current_pp();
    display_number_settings.pp = display_pp;

    if (is_pocket_word(Rarg.pocket) && pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_PLACEHOLDER)
        resolve_value_default(&Rarg.pocket);
    if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_NONCE, 0, 0, "disp", 329);
    int colour = display_colour_class(Rarg.pocket);
    // the session shows a function by its listing; results keep the display form
    if (mode >= 2 && mode <= 4 && function_listing_hook && function_listing_hook(mode)) {
        display_put_char = saved_put, display_end_line = saved_end, display_fill = saved_fill;
        return;
    }
    // ⍕ gives a function's ⎕VR text; the matrix modes lay that text out
    if ((mode == 0 || mode == 1 || mode == 5) && function_vr_text_hook && function_vr_text_hook()) {
        if (mode == 0) {
            display_put_char = saved_put, display_end_line = saved_end, display_fill = saved_fill;
            return;
        }
        release_register(Rarg);
        Rarg.pocket = Rslt.pocket;
        Rslt.pocket = 0;
    }
    display_form_convert(&Rarg.pocket);
    release_register(display_array_register);
    display_array_register.pocket = as_word(add_ref(as_pocket(Rarg.pocket)));

    fast_jmp_buf recovery;
    fast_jmp_buf* volatile outer = display_recovery;
    volatile int window_was_busy = fold_window_busy;
    volatile int vmode = mode;
    display_recovery = &recovery;
    int abandoned = fast_setjmp(recovery);
    if (abandoned == 0) {
        display_layout();
        switch (mode) {
        case 0: begin_format_result(); break;
        case 1: result_matrix(); break;
        case 2: case 3: begin_session(); break;
        case 5: begin_editor(); break;
        default: break;
        }
        display_output(colour);
        switch (mode) {
        case 1: layout_control_characters(); break;
        case 2: case 3: if (!session_streamed) fold_at_print_width(); break;
        case 5:
            if (layout_control_characters()) release_register(Larg);
            break;
        default: break;
        }
    } else {
        fp_status_clear();
        dq_context()->status = 0;
        if (vmode != 4 && result_built) release_register(Rslt);
        else console_line_reset();
        pop_walk_frames();
    }
    display_recovery = outer;
    if (!window_was_busy) fold_window_busy = 0;
    if (vmode == 3) fflush(stderr);
    release_register(display_node_register);
    release_register(display_array_register);
    display_put_char = saved_put, display_end_line = saved_end, display_fill = saved_fill;
    // a display inside another hands the interrupt to the outer one's recovery
    if (abandoned == ABANDONED_FOR_INTERRUPT) {
        if (display_recovery) display_abandon();
        take_weak_interrupt("disp", __LINE__);
    }
}

void display_error_reset() {
    display_recovery = nullptr;
    fold_window_busy = 0;
    display_put_char = nullptr;
    display_end_line = display_end_line_silent;
    display_fill = display_fill_blanks;
}

int display_frame_push() { return is_pocket_word(Rarg.pocket) ? 1 : 0; }
