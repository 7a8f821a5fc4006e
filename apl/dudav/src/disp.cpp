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

// ---- interrupts ----

static int interrupt_seen() { return weak_interrupt_waiting(); }

int display_poll_messages() {
    if (pump_pending_input_hook) {
        push_registers_frame(1, 10);
        pump_pending_input_hook();
        pop_registers_frame(1, 10);
    }
    return interrupt_seen();
}

[[noreturn]] static void abandon_display(int code) { fast_longjmp(*display_recovery, code); }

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

static int session_streamed = 0;
static uint64_t session_pw = 80;

static void begin_session() {
    session_pw = uint64_t(current_pw());
    session_streamed = 0;
    if (node_total_width(as_pocket(display_node_register.pocket)) > session_pw) {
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

static void fold_line_end() {
    if (output_callback) output_callback(SESSION_LINE_END);
    if (display_poll_messages() && interrupts_allowed) abandon_display(2);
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
            for (uint64_t k = 0; k < indent; k++) output_callback(' ');
            r = as_pocket(Rslt.pocket);
            for (uint64_t c = start; c < end; c++) {
                uint32_t ch = result_char(r, i * width + c);
                output_callback(ch == 0 ? 127 : ch);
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
    volatile int vmode = mode;
    display_recovery = &recovery;
    if (fast_setjmp(recovery) == 0) {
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
    if (vmode == 3) fflush(stderr);
    release_register(display_node_register);
    release_register(display_array_register);
    display_put_char = saved_put, display_end_line = saved_end, display_fill = saved_fill;
}

int display_frame_push() { return is_pocket_word(Rarg.pocket) ? 1 : 0; }
