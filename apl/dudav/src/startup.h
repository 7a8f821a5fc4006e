// Start-up state shared across modules: host flags, the argument words and the
// switches they set, start-up parameters, built-in defaults, and the entries of
// the interpreter start-up and the run loop.
#pragma once
#include <cstdint>
#include <cstddef>

// ---- host flags (fixed by the build; no program resources on this platform) ----
constexpr uint32_t HOST_CONSOLE_IO = 0x2;          // console input and output ("-C")
constexpr uint32_t HOST_RUNTIME = 0x8;             // run-time program, no development tools
constexpr uint32_t HOST_RUNTIME_SHOWS = 0x10000;   // run-time program still shows line results
constexpr uint32_t HOST_QUIT_ON_EMPTY_SI = 0x40000; // quit instead of waiting with an empty SI
extern uint32_t host_flags;
extern int console_session_flag;     // the session switched to console I/O at run time
extern uint32_t threads_flags;       // setting "Threads\Flags"
extern int interpreter_started;
int is_noninteractive();             // host_flags 0x8 or the console-session flag

// ---- argument words ----
constexpr int ARGUMENT_WORDS_MAX = 64;
extern const char16_t* argument_words[ARGUMENT_WORDS_MAX];
extern int argument_word_count;
int argument_word_add(const char16_t* w);  // 0 when the table is full (the word is dropped)
void argument_words_reset();
// The saved command line, less the program name. Parameter words (name=value)
// stay in it for the parameter lookup. Null until the application main ran.
extern char16_t* command_line_copy;
// The value of the first name=value word of the saved command line: copies at
// most capacity-1 units and returns their number (0: absent or empty).
size_t command_line_value(const char16_t* name, char16_t* buffer, size_t capacity);

// ---- switches set by the argument words ----
extern uint8_t session_mode;          // 2 unset, 1 session ("+s"), 0 console ("-C", script)
extern uint8_t quiet_mode;            // 2 unset, 1 "+q", 0 "-q"/script: no prompt, no echo
extern uint8_t session_b_flag;        // 1, 0 after "-b" or in script mode
extern uint8_t shutdown_latent_flag;  // 1; set again when a loaded workspace starts its ⎕LX
extern uint8_t no_latent_expression;  // "-x" or "-Navigate": ⎕LX is not run
extern uint8_t session_a_flag;        // "-a"
extern uint32_t session_e_word;       // "-E"/"-e"
extern uint32_t navigate_word;        // "-Navigate"
void set_debug_flags(uint32_t bits);  // "-D" letters into g_debug_flags
extern uint8_t keyboard_trace_flag;   // diagnostic letter K

// Script mode ("-script FILE"): all six bytes are set together; each reader
// tests its own. At end of input the console reader leaves the interpreter with
// exit code 0 when script_mode_bytes[SCRIPT_END_OF_FILE] is set, or the input
// is redirected; a console read from a terminal signals EOF INTERRUPT.
enum script_mode_byte : int {
    SCRIPT_SYSTEM_COMMANDS = 0,
    SCRIPT_END_OF_FILE = 1,
    SCRIPT_CONSOLE_INPUT = 2,
    SCRIPT_CONSOLE_OUTPUT = 3,
    SCRIPT_LINE_READER = 4,
    SCRIPT_ERROR_REPORT = 5,
};
extern uint8_t script_mode_bytes[6];
inline bool in_script_mode() { return script_mode_bytes[SCRIPT_END_OF_FILE] != 0; }

// Workspace to load at first entry: "./CONTINUE" unless an argument word names
// one; empty after script mode cleared it.
constexpr int WS_NAME_MAX = 1024;
extern char16_t startup_workspace_name[WS_NAME_MAX];

// ---- values read at start-up ----
extern uint32_t startup_error_bits;
// The remote protocol library's own reason for start-up bit 0x40.
void startup_set_remote_error(const char* text);
extern int startup_exit_code;
extern uint8_t cfile_create_type;     // default type code of new component files
extern int flock_yield, flock_pause;  // APL_FLOCK_YIELD, APL_FLOCK_PAUSE
extern int compat_5977, compat_12021; // TAVREL_5977, TAVREL_12021
extern int processor_count, apl_max_threads;
extern int64_t user_number;           // APLNID
extern uint8_t latent_pending;        // the workspace's ⎕LX is still to be run
extern uint8_t trace_latent_answer;
extern int interrupt_poll_ms;         // 0: no polling while lines run
extern uint64_t last_poll_ms;
extern int interrupt_thread_id;       // 0 when no interrupt thread runs
// The console's interrupt actions, installed at start-up: the weak one asks
// for INTERRUPT at the next check, the strong one does nothing.
void weak_interrupt_raise();
void strong_interrupt_nothing();
extern void* c_stack_base;            // the start-up frame: where the C stack begins

// Component-file type code of a property combination, -1 when invalid.
int cfile_type_code(int combination);

// Services of the command-line code that the start-up calls (filled by it).
using qa_redirect_fn = void (*)(const char16_t* name);
extern qa_redirect_fn qa_redirect_hook;       // test-run redirection of streams 0-2
using std_streams_fn = void (*)();
extern std_streams_fn std_streams_hook;       // descriptors 0-2 made to exist
extern uint8_t std_stream_on_null[3];         // the stream was put on the null device

// ---- interpreter start-up and run loop ----
void interpreter_startup();                 // returns only when hosted
// Set by the host entry points: the start-up returns to the host program
// instead of entering the run loop.
extern int start_returns_to_host;
void enter_interpreter();                   // returns only when hosted
[[noreturn]] void run_session_loop();
[[noreturn]] void start_latent_expression();
// The latent expression (⎕LX of the root namespace), counted, or 0: filled by
// the workspace code, which also sets latent_pending.
using latent_fetch_fn = uint64_t (*)();
extern latent_fetch_fn latent_expression_fetch;
// Runs once, just before the first latent expression after start-up (the
// service code serves its first notice there); empty when nothing waits.
extern void (*latent_prelude_hook)();
void flush_output_stream(int n);            // 1 output, else errors
void stream_error_check();                  // a standard stream failed
int read_bounded_int_setting(const char16_t* name, int64_t* value, int64_t maximum);
int64_t read_int_setting_or_default(const char16_t* name, int64_t maximum, int64_t dflt);
int64_t read_positive_int_setting(const char16_t* name, int64_t dflt, int64_t maximum);
void read_thread_limits();
void record_processor_count();
void decode_argument_words();
// Opens the word at index as the script (standard input); a script that cannot
// be opened ends the start-up with exit code 1.
int run_script_file(int count, const char16_t* const* words, int index);
int script_file_open(const char16_t* path);  // 0, or -1 with errno set
// A start-up failure text for the user (standard error; no message boxes here).
void startup_message(const char* text);
// Reason list of a failed start-up, joined with ", " and " and ".
size_t startup_reasons_text(uint32_t bits, char* out, size_t cap);

// ---- start-up parameters ----
constexpr int INSTALL_FOLDER_MAX = 260;
extern char16_t installation_folder[INSTALL_FOLDER_MAX + 1];
void read_startup_parameters();
// 0 with *out set on success; -1 for a bad value (the caller reports it).
int parse_size_value(const char16_t* text, uint64_t* out);
uint64_t read_size_setting(uint64_t minimum, uint64_t dflt, const char16_t* name);
// The sizes in bytes of the session's log, function-key, input and history
// buffers ("LOG_SIZE", "PFKEY_SIZE", "INPUT_SIZE", "HISTORY_SIZE"), read at
// interpreter entry; a bad value ends start-up.
extern uint64_t session_buffer_bytes[4];
void read_session_buffer_sizes();
[[noreturn]] void bad_startup_value(const char16_t* name);
size_t format_memory_size(char16_t* out, uint64_t size);  // at most 48 characters
int is_size_unit_letter(char16_t c);

struct braced_field { const char16_t* name; const void* value; };
struct braced_field_table;
using braced_value_fn = size_t (*)(char16_t* out, char16_t* end, const void* value,
                                   const braced_field_table* t);
using braced_fallback_fn = size_t (*)(char16_t* out, char16_t* end, const char16_t* name,
                                      size_t name_len, const braced_field_table* t);
struct braced_field_table {
    const braced_field* fields;   // ends with a null name
    braced_value_fn format;
    braced_fallback_fn fallback;  // may be null
    const braced_field_table* next;
};
size_t expand_braced_fields(const char16_t* tmpl, char16_t* out, size_t capacity,
                            const braced_field_table* chain);

// ---- built-in defaults and the narrow environment lookup ----
const char16_t* config_default_lookup(const char16_t* name);
const char16_t* config_lookup_wide(const char16_t* name);
constexpr size_t GETENV_SHADOW_BYTES = 768;
const char* getenv_shadow(const char* name);   // null when absent
const char32_t* log_file_name();
const char16_t* env_name_of_path(const char16_t* path);

// ---- text helpers for command-line words and paths ----
size_t u16_length(const char16_t* s);
// The first n units equal, ASCII letters of either case alike.
bool u16_equal_folded(const char16_t* a, const char16_t* b, size_t n);
// UTF-8 to UTF-16; bytes that are not valid UTF-8 become U+DC80..U+DCFF so the
// way back restores them. Returns the units written (out is terminated).
size_t utf8_to_utf16_lossless(const char* in, size_t n, char16_t* out, size_t cap);
// UTF-16 to UTF-8, reversing the above; -1 when it does not fit.
long utf16_to_utf8_lossless(const char16_t* in, char* out, size_t cap);
