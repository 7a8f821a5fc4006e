// Character terminal set-up and the cursor state known to the terminal.
#include "screenstate.h"
#include <cstdlib>
#include <cstring>
#include "config.h"
#include "startup.h"

// Prepares a character terminal from the environment, the configuration and a capability table,
// then keeps a record of the cursor so that a repeated request does nothing. Set-up turns
// capability names into one-letter codes, and later calls look a code up again to reach its
// handler. The functions that use term_state pass through ready() first, so they may be called
// before set-up. The session must fill the table and install the window hook before screen_init
// can succeed.
const termcap_row* session_termcap_table = nullptr;
int session_termcap_count = 0;
int (*session_window_in_use_hook)() = nullptr;
void (*screen_output_char_hook)(uint32_t ch) = nullptr;

terminal_state term_state;

namespace {

constexpr int SLOT_CE = 0, SLOT_CL = 1, SLOT_CM = 2, SLOT_KS = 3, SLOT_SR = 4, SLOT_TI = 5, SLOT_VI = 6,
              SLOT_VE = 7, SLOT_VS = 8, SLOT_CS = 9, SLOT_TE = 10;
// Must stand in the order of the SLOT_ constants, since screen_init stores the code found for name
// s in slots[s].
const char* const slot_names[11] = {"ce", "cl", "cm", "ks", "sr", "ti", "vi", "ve", "vs", "cs", "te"};
constexpr int SM_MARKER = 99999;

bool state_ready = false;

void ready() {
    if (state_ready) return;
    memset(&term_state, 0, sizeof term_state);
    // Zero is a real row and column, so −1 marks unknown; otherwise a first screen_set_cursor(0,
    // 0) would be taken as already done.
    term_state.terminal_row = term_state.terminal_col = -1;
    term_state.cursor_mode = -1;
    term_state.session_rows = 16;
    term_state.session_cols = 79;
    term_state.screen_rows = 25;
    term_state.screen_cols = 79;
    state_ready = true;
}

void invoke(int slot, int a = 0, int b = 0) {
    char code = term_state.slots[slot];
    if (!code) return;
    for (int i = 0; i < session_termcap_count; i++)
        if (session_termcap_table[i].code == code && session_termcap_table[i].handler) {
            session_termcap_table[i].handler(a, b);
            return;
        }
}

// A decimal value of the parameter, or the default when it is absent or
// outside lo..hi.
int sized(const char16_t* name, int dflt, int lo, int hi) {
    const char16_t* v = config_value(name);
    if (!v || !v[0]) return dflt;
    long n = 0;
    bool neg = *v == u'-';
    if (neg) v++;
    bool any = false;
    // The bound keeps n from overflowing: "1234567" stops at 123456, and the digit left over makes
    // the next test return the default, as the x of "80x" does.
    for (; *v >= u'0' && *v <= u'9' && n < 100000; v++) n = n * 10 + (*v - u'0'), any = true;
    if (!any || *v) return dflt;
    if (neg) n = -n;
    return n < lo || n > hi ? dflt : int(n);
}

}  // namespace

int screen_init() {
    ready();
    if (term_state.init_state != 0) return term_state.init_state;
    term_state.full_screen_marker = SM_MARKER;
    const char* term = getenv_shadow("TERM");
    if (!term || !term[0]) return -1;
    strncpy(term_state.term_name, term, sizeof term_state.term_name - 1);
    term_state.term_name[sizeof term_state.term_name - 1] = 0;
    const char* again = getenv_shadow("TERM");
    // A name longer than 63 characters was cut by the copy, so it differs here and is refused.
    if (!again || strcmp(again, term_state.term_name) != 0) return -1;
    term_state.session_rows = sized(u"session_rows", 16, 2, 1023);
    term_state.session_cols = sized(u"session_cols", 79, 32, 1023);
    term_state.screen_rows = sized(u"sm_rows", 25, 2, 1023);
    term_state.screen_cols = sized(u"sm_cols", 79, 32, 1023);
    term_state.session_last_row = term_state.session_rows - 1;
    term_state.max_row = term_state.screen_rows - 1;
    term_state.max_col = term_state.screen_cols - 1;
    if (!session_window_in_use_hook || !session_window_in_use_hook()) {
        // This refusal is remembered, while a missing TERM or a missing ce, cl or cm leaves
        // init_state at 0, so a later call tries again.
        term_state.init_state = -1;
        return -1;
    }
    for (int s = 10; s >= 0; s--) {
        term_state.slots[s] = 0;
        // Walking backwards lets the last row win when a name occurs twice.
        for (int i = session_termcap_count - 1; i >= 0; i--)
            if (strcmp(session_termcap_table[i].name, slot_names[s]) == 0) {
                term_state.slots[s] = session_termcap_table[i].code;
                break;
            }
    }
    if (!term_state.slots[SLOT_CE] || !term_state.slots[SLOT_CL] || !term_state.slots[SLOT_CM]) return -1;
    // Columns count from 0, so a width of 79 gives 78 / 8 * 8 = 72.
    term_state.last_tab_stop = (term_state.session_cols - 1) / 8 * 8;
    term_state.has_scroll_reverse = term_state.slots[SLOT_SR] != 0;
    term_state.has_scroll_region = term_state.slots[SLOT_CS] != 0;
    invoke(SLOT_KS);
    invoke(SLOT_TI);
    if (term_state.cursor_mode != 1) invoke(SLOT_VE);
    term_state.cursor_mode = 1;
    term_state.init_state = 1;
    return 1;
}

int screen_set_cursor(int row, int col) {
    ready();
    if (row == term_state.terminal_row && col == term_state.terminal_col) return 0;
    term_state.terminal_row = row;
    term_state.terminal_col = col;
    term_state.caret_row = row;
    term_state.caret_col = col;
    return 1;
}

int screen_set_cursor_mode(int mode) {
    ready();
    int previous = term_state.cursor_mode;
    if (mode == previous) return previous;
    if (mode == 0 && !term_state.slots[SLOT_VI]) {
        screen_set_cursor(term_state.session_last_row, 0);  // no way to hide it: parked
    } else {
        invoke(mode == 2 ? SLOT_VS : mode == 0 ? SLOT_VI : SLOT_VE);
    }
    // Recorded even when the slot was empty, so asking for the same mode again returns early.
    term_state.cursor_mode = mode;
    return previous;
}

void screen_move_right(int from, int to) {
    ready();
    for (int c = from; c < to; c++) {
        if (screen_output_char_hook) screen_output_char_hook(U' ');
        term_state.terminal_col++;
    }
    // Corrects the count when the recorded column was not from, for example −1; with to at or
    // below from, no space is written but the column still becomes to.
    term_state.terminal_col = to;
}

void screen_end() {
    ready();
    if (term_state.init_state != 0) invoke(SLOT_TE);
}

// The next ready() wipes term_state, init_state included, so screen_init runs in full again; the
// table and hooks stay installed.
void screen_state_reset() { state_ready = false; }
