// The parameter table behind the configuration dialog and the interpreter
// options read from it, all by one reading rule.
#pragma once
#include <cstdint>

// What a row holds and which control shows it.
enum parameter_kind : int32_t {
    PK_NUMBER = 0,        // an integer in an edit field
    PK_TWO_VALUED = 1,    // an integer field that takes 0 or 1
    PK_REAL = 2,          // a number kept as its text
    PK_TEXT = 3,          // a text
    PK_FILE = 4,          // a file name that must be readable
    PK_CHECK = 5,         // a check box
    PK_CHECK_PLAIN = 6,   // a check box stored without the special cases of PK_CHECK
    PK_CONTROL_ONLY = 7,  // binds a control; no value of its own
    PK_HOT_KEY = 9,       // a hot-key control
    PK_LIST = 11,         // a list box at its stored entry
    PK_DOTNET_CHECK = 12, // a check box that also writes the .NET configuration file
    PK_PAGE_OWNED = 13,   // an integer its page's handler reads and writes from its controls
};
// Whether a change takes effect at once or at the next start.
constexpr int32_t APPLIES_AT_RESTART = 0;
constexpr int32_t APPLIES_NOW = 1;

struct parameter_record {
    int32_t id;            // also the dialog control's number
    const char16_t* name;  // empty for rows that only bind a control
    int32_t kind;          // a parameter_kind
    int32_t min, max, dflt;
    int32_t applies_now;   // APPLIES_NOW or APPLIES_AT_RESTART
    int32_t dependants;    // rows after this one enabled by its check box
};
extern const parameter_record parameter_table[];
extern const int parameter_count;

const parameter_record* parameter_record_by_id(int32_t id);
const char16_t* parameter_name(int32_t id);  // null when the id is absent
// The row's value by its name: the default when unset or empty, else the
// text's leading number, clamped into the row's range; -1 for an unknown id.
int32_t parameter_int_value(int32_t id);

// The one reading rule: leading blanks and a sign, then digits up to the
// first other character; a present text that is not a number reads as 0.
int32_t option_text_int(const char16_t* text);
// A named option: the default when unset or empty, else option_text_int.
int32_t option_int(const char16_t* name, int32_t dflt);
// "APL_CODE_E_MAGNITUDE": -1 stays; otherwise into 2..34.
int32_t code_magnitude_clamp(int64_t v);

struct interpreter_options {
    int32_t tab_stops, code_magnitude, auto_format, auto_indent;
    int32_t trace_on_error, trace_level_warn;
    int32_t double_click_edit, wrap_search, wrap_search_msgbox;
    int32_t confirm_close, confirm_abort, confirm_fix, confirm_closeall;
    int32_t show_status_on_error, auto_pw, trap_flags;
    int32_t dockable_edit_windows, morvane_mode, morvane_save_position;
    int32_t single_trace, add_class_headers, skip_lines;
    int32_t status_on_edit, toolbars_on_edit, rulers_on_edit, unicode_to_clipboard;
    int32_t init_full_script_normal, init_full_script_susp;
    int32_t value_tips_enabled, value_tips_delay, url_highlight;
    int32_t completion[8];      // Enabled PrefixSize History HistorySize Rows Cols ShowFiles ShowInput
    int32_t completion_keys[6]; // CompleteKey1/2 CancelKey1/2 CommonKey1 EvalKey1
    int32_t use_external_help, use_xcv;
};
// Reads every option again; answers the last integer read. The values are
// read on first use when nobody loaded them before.
int32_t load_interpreter_options();
const interpreter_options& options();
// Told after every load (the session hands the completion values on and
// applies the status bars); may be null.
extern void (*options_loaded_hook)(const interpreter_options&);
extern uint8_t remote_initialised;  // single trace is forced while set

int32_t tab_stops();
int32_t auto_format();
int32_t auto_indent();
int32_t code_magnitude();
int32_t set_code_magnitude(int32_t v);  // the clamp as loading; the previous value
// MorvaneMode on and SessionOnTop a non-zero number: edit and trace windows
// the session window would own are made without an owner.
bool morvane_session_on_top();
// The "Focus_trace_on_error" setting, 0 when unset: whether the trace windows
// opened after an error take the focus.
int32_t focus_trace_on_error();
// One trace window for all levels from now on, and no pause marking of the
// other threads (bit 1 of the thread flags).
void force_single_trace();
// Turned on by the Debugger, which shows one tracer per thread; until the next load.
int32_t set_single_trace(int32_t v);    // the previous value
// The live MorvaneMode (the Configuration dialog's box), until the next
// load; MorvaneModeSavePosition counts again by it. The previous value.
int32_t set_morvane_mode(int32_t v);

// Whether to open one trace window per suspended level: depth d of the
// defined-function frames, windows w open, remote client attached, and the
// question asked when needed (ask answers 1 for Yes; refuse shows the refusal).
struct trace_confirm_io {
    int (*ask)(int32_t depth);
    void (*refuse)(int32_t depth);
};
bool trace_stack_confirm_with(int32_t depth, int32_t windows, bool run_time, bool remote_attached,
                              const trace_confirm_io& io);
