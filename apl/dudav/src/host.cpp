// Host services: session output through the output callback, showing a
// line's value, system-variable assignment, tokenising a right argument and
// the ⍞ input step.
#include "host.h"
#include <cstdlib>
#include <cstring>
#include "disp1.h"
#include "error.h"
#include "exec.h"
#include "root.h"
#include "startup.h"
#include "util.h"

output_callback_fn output_callback = nullptr;
line_input_callback_fn line_input_callback = nullptr;
const char32_t* input_line_text = nullptr;
size_t input_line_length = 0;
int remote_session_flag = 0;
int displaying_flag = 0;

// ---- output ----
// The text is rendered a line at a time into a buffer that grows with the
// line, so that no output is cut however long a line is.
static char32_t* render_buf = nullptr;
static size_t render_cap = 0;

static uint32_t char_at(const void* text, unsigned type, size_t i) {
    switch (type) {
        case ET_WCHAR16: return static_cast<const uint16_t*>(text)[i];
        case ET_WCHAR32: return static_cast<const uint32_t*>(text)[i];
        default: return static_cast<const uint8_t*>(text)[i];
    }
}

size_t host_output_counted(const void* text, unsigned type, size_t length) {
    // a program without an interactive session writes nothing, unless a
    // remote development environment takes the output
    if (!output_callback || (is_noninteractive() && !remote_session_flag)) return 0;
    size_t unit = type == ET_WCHAR16 ? 2 : type == ET_WCHAR32 ? 4 : 1;
    size_t written = 0, start = 0;
    while (start < length) {
        size_t end = start;
        while (end < length && char_at(text, type, end) != '\n') end++;
        if (end < length) end++;  // the line end goes with its line
        size_t n = end - start;
        // a tab widens to at most 8 columns
        size_t need = n * 8 + 1;
        if (need > render_cap) {
            void* p = realloc(render_buf, need * sizeof(char32_t));
            if (!p) {  // no memory to render: send the text as it is
                for (size_t i = start; i < end; i++) {
                    uint32_t c = char_at(text, type, i);
                    output_callback(c == 0 ? 127 : c);
                }
                written += n;
                start = end;
                continue;
            }
            render_buf = static_cast<char32_t*>(p);
            render_cap = need;
        }
        size_t k = render_overstrike_line(render_buf, static_cast<const char*>(text) + start * unit, type, n,
                                          render_cap);
        for (size_t i = 0; i < k; i++) output_callback(render_buf[i] == 0 ? 127 : uint32_t(render_buf[i]));
        written += k;
        start = end;
    }
    return written;
}

size_t host_output_string(const void* text, unsigned type) {
    size_t n = 0;
    switch (type) {
        case ET_WCHAR16: while (static_cast<const uint16_t*>(text)[n]) n++; break;
        case ET_WCHAR32: while (static_cast<const uint32_t*>(text)[n]) n++; break;
        default: n = strlen(static_cast<const char*>(text));
    }
    return host_output_counted(text, type, n);
}

size_t host_output_narrow(const char* text) { return host_output_string(text, ET_WCHAR8); }

// ---- system variables ----
// Where each system variable lives: 1 the namespace's record (root slot 13),
// 2 the session holder (slot 11), 3 the workspace holder (slot 12); and the
// item it takes there.
struct sysvar_place { uint8_t holder, item; };
static const sysvar_place sysvar_places[24] = {
    {1, 0},  // 0 ⎕CT
    {1, 1},  // 1 ⎕DIV
    {1, 2},  // 2 ⎕IO
    {3, 0},  // 3 ⎕LX
    {1, 3},  // 4 ⎕PP
    {2, 0},  // 5 ⎕PW
    {1, 5},  // 6 ⎕RL
    {1, 6},  // 7 ⎕RTL
    {3, 1},  // 8 ⎕TRAP
    {3, 2},  // 9 ⎕SM
    {3, 3},  // 10 ⎕WSID
    {0, 0},  // 11 ⎕
    {0, 0},  // 12 ⍞
    {2, 1},  // 13 ⎕SE
    {0, 0},  // 14
    {1, 4},  // 15 ⎕ML
    {2, 2},  // 16 ⎕PATH
    {1, 7},  // 17 ⎕WX
    {1, 8},  // 18 ⎕USING
    {1, 9},  // 19 ⎕AVU
    {3, 4},  // 20 ⎕TNAME
    {3, 5},  // 21 ⎕FR
    {3, 6},  // 22 ⎕DCT
    {0, 0},  // 23 ⎕DMX lives with the thread
};

uint64_t* sysvar_cell(int id) {
    if (id < 0 || id >= 24 || sysvar_places[id].holder == 0) return nullptr;
    static const int slots[4] = {0, RS_SYSVAR_RECORD, RS_SESSION_HOLDER, RS_WS_HOLDER};
    word h = root_slot(slots[sysvar_places[id].holder]);
    if (!is_pocket_word(h)) return nullptr;
    pocket* rec = as_pocket(h);
    uint64_t item = sysvar_places[id].item;
    if (pocket_rank(rec) != 1 || item >= pocket_shape(rec)[0]) return nullptr;
    return static_cast<uint64_t*>(pocket_data(rec)) + item;
}

// The value a system variable takes at CLEAR WS; 0 for those whose values
// come with their owners.
static word sysvar_default(int id) {
    switch (id) {
        case 0: return as_word(float_scalar(1e-14));
        case 1: return as_word(add_ref(shared_zero()));
        case 2: case 15: return as_word(add_ref(shared_one()));
        case 4: return as_word(scalar_int_array(10));
        case 5: return as_word(scalar_int_array(80));
        case 7: return as_word(add_ref(shared_zero()));
        case 17: return as_word(scalar_int_array(3));
        case 3: case 16: return as_word(add_ref(shared_empty_char()));
        case 10: return as_word(narrow_string_array("CLEAR WS"));
        default: return 0;
    }
}

static void sysvar_store(int id, word value) {
    uint64_t* cell = sysvar_cell(id);  // after any allocation
    if (!cell) { if (is_pocket_word(value)) _relpref(&value); return; }
    word old = *cell;
    *cell = value;
    if (is_pocket_word(old)) _relpref(&old);
}

uint64_t assign_system_variable(int id) {
    // The value is held on the temporaries stack while the variable is set, so
    // that an error on the way releases it.
    temps_node hold;
    temps_push(&hold, as_pocket(Rarg.pocket));
    Rarg.pocket = 0;
    release_register(Rarg);
    word v = hold.pocket;
    if (id == 11) {
        if (is_pocket_word(v)) {
            Rarg.pocket = as_word(add_ref(as_pocket(hold.pocket)));
            show_line_value(67);
            release_register(Rarg);
        }
    } else if (id == 12) {
        if (is_pocket_word(v)) {
            Rarg.pocket = as_word(add_ref(as_pocket(hold.pocket)));
            quote_quad_output();
            release_register(Rarg);
        }
    } else if (is_pocket_word(v)) {
        sysvar_store(id, as_word(add_ref(as_pocket(v))));
    } else {
        sysvar_store(id, sysvar_default(id));
    }
    temps_pop(&hold);
    Rarg.pocket = hold.pocket;
    return Rarg.pocket;
}

// ---- showing values ----
void show_line_value(int code) {
    if (!(host_flags & HOST_RUNTIME_SHOWS) && !remote_session_flag && is_noninteractive()) return;
    displaying_flag = 1;
    if (display_frame_push()) {
        reset_interrupt_state();
        display_capture(2);
    }
    displaying_flag = 0;
}

void quote_quad_output() {
    if (display_frame_push()) display_capture(4);
}

// ⍞: one line of input becomes the result (a character vector).
void character_input() {
    // A run-time program without console input has nowhere to read from.
    if (!line_input_callback || (!(host_flags & HOST_CONSOLE_IO) && is_noninteractive()))
        signal_error(ERR_DOMAIN, 0, 0, "host", 206);
    long n = line_input_callback(1);
    if (n < 0) n = 0;
    pocket* r = pocket_alloc(ET_WCHAR32, 1, uint64_t(n));
    memcpy(pocket_data(r), input_line_text, size_t(n) * sizeof(char32_t));
    release_register(Rslt);
    Rslt.pocket = as_word(r);
    release_register(Rarg);
}

// Formatting by ⍕ and ⎕FMT comes with the formatter.
void host_display_result() { signal_error(ERR_NONCE, 0, 0, "host", __LINE__); }
void format_monadic_handler() { signal_error(ERR_NONCE, 0, 0, "host", __LINE__); }
void format_dyadic_handler() { signal_error(ERR_NONCE, 0, 0, "host", __LINE__); }

// The diagnostic message of a pending error context is built by the
// tokeniser's report code; until it is in, the context stays as it is.
void finish_error_context() {}

// ---- tokenising a right argument ----
int tokenise_right_arg() {
    release_slot(&g_root[RW_TOKEN_VECTOR]);
    return tokenise_line();
}
