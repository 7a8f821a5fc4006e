// The state indicator as lines of text for the debugger windows, the crash
// report and the remote explorer, and the three texts of an error report for
// callers whose APL call failed (other threads, host callbacks).
#pragma once
#include <cstddef>
#include <cstdint>

struct text_walk;
// Answers non-zero to go on, 0 to stop the walk.
using text_walk_sink = int (*)(text_walk* walk);

constexpr uint32_t TW_START = 1;      // set during the start call
constexpr uint32_t TW_QUALIFY = 2;    // names with their namespace path
constexpr uint32_t TW_THREAD = 4;     // the thread list's form of the lines

struct text_walk {
    text_walk_sink sink;
    uintptr_t sink_data;
    char16_t* text;        // each line, zero-terminated
    size_t size;           // cells of text, the terminator's included
    int64_t thread_id;
    int thread_state;
    uint32_t flags;
    int64_t line_number;   // -1 during the start call
    int64_t line_count;
    uint32_t error_code;   // set when an error ended the walk
    uintptr_t user;
};

constexpr size_t TEXT_WALK_UNITS = 512;

// Walks the state indicator from the top under its own error trap: the sink
// gets a start call, then each function or dfn level's line. An error ends
// the walk with its number in error_code; it never escapes.
int si_text_walk(text_walk* walk);
// The Threads window's Location of a thread: the first line of its state
// indicator in the thread list's form ("*g[2] ÷0", a dfn "3: d[1] ..."),
// "--Not Yet Started--" for a thread not started, empty for none; the length.
size_t thread_location_text(uint32_t number, char16_t* out, size_t size);
// The tokens a thread waiting in ⎕TGET asked for, comma-separated; empty
// when it does not wait there.
size_t thread_treq_text(uint32_t number, char16_t* out, size_t size);

struct error_report {
    char16_t* message;   // malloc'd, null when it could not be made
    char16_t* stack;
    char16_t* source;
};
// The three texts for error number n, from the state indicator as it stands.
void error_report_build(error_report* report, uint32_t n);
void error_report_free(error_report* report);
char16_t* error_report_message(uint32_t n);
char16_t* error_report_stack();
char16_t* error_report_source();
