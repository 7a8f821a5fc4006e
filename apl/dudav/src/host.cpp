// Host services: session output through the output callback, showing a
// line's value, system-variable assignment, tokenising a right argument and
// the ⍞ input step.
#include "host.h"
#include "evaluator.h"
#include <cstdlib>
#include <cstring>
#include "disp1.h"
#include "error.h"
#include "exec.h"
#include "names.h"
#include "root.h"
#include "startup.h"
#include "sysvars.h"
#include "util.h"

output_callback_fn output_callback = nullptr;
output_run_fn output_run_callback = nullptr;
output_callback_fn output_run_partner = nullptr;
line_input_callback_fn line_input_callback = nullptr;
const char32_t* input_line_text = nullptr;
size_t input_line_length = 0;
int input_line_evaluated = 0;
int remote_session_flag = 0;
int displaying_flag = 0;

// ---- output ----
// The text is rendered a line at a time into a buffer that grows with the
// line, so that no output is cut however long a line is.
static char32_t* render_buf = nullptr;
static size_t render_cap = 0;

void host_output_run(const uint32_t* text, size_t n) {
    if (!output_callback || n == 0) return;
    if (output_run_callback && output_run_partner == output_callback) {
        output_run_callback(text, n);
        return;
    }
    for (size_t i = 0; i < n; i++) output_callback(text[i]);
}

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
// The store itself is the system-variable module's; ⎕ and ⍞ are output.
uint64_t* sysvar_cell(int id) { return sysvar_slot_quiet(id); }

uint64_t assign_system_variable(int id) {
    if (id != 11 && id != 12) {
        sysvar_assign(id);
        return Rarg.pocket;
    }
    // The value is held on the temporaries stack while it is shown, so that
    // an error on the way releases it.
    temps_node hold;
    temps_push(&hold, as_pocket(Rarg.pocket));
    Rarg.pocket = 0;
    release_register(Rarg);
    if (is_pocket_word(hold.pocket)) {
        Rarg.pocket = as_word(add_ref(as_pocket(hold.pocket)));
        // futures shown are waited for; the value passed on keeps them
        if (deferred_values_enabled) [[unlikely]] force_deferred_value(&Rarg.pocket, 15, -2, 67);
        if (id == 11) show_line_value(67);
        else quote_quad_output();
        release_register(Rarg);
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
    // a Ctrl-C ended the wait: the interrupt is taken here, on the ⍞
    if (n == INPUT_ABANDONED) take_weak_interrupt("host", __LINE__);
    if (n < 0) n = 0;
    pocket* r = pocket_alloc(ET_WCHAR32, 1, uint64_t(n));
    memcpy(pocket_data(r), input_line_text, size_t(n) * sizeof(char32_t));
    release_register(Rslt);
    Rslt.pocket = as_word(r);
    release_register(Rarg);
}

// ---- tokenising a right argument ----
// The text is a line of its own, whatever line was running: a name list
// still held (even an empty one) is dropped, or its names would be taken as
// a list the caller trims, and the markers left in their values.
int tokenise_right_arg() {
    release_slot(&g_root[RW_TOKEN_VECTOR]);
    discard_line_name_table();
    int status = tokenise_line();
    // its dfn braces are paired as a session line's are
    if (status == SCAN_OK && exec_reader_services.link_control_structures)
        exec_reader_services.link_control_structures();
    return status;
}
