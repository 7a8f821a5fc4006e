// The ⎕PROFILE collector: the call tree of profile records kept outside the
// workspace, the hooks the run loop calls, and the timers they read.
#pragma once
#include <cstdint>
#include "pocket.h"

// Per-line figures; a record's own figures open with the same six fields.
// In a live tree `active` counts open intervals; in an output copy the same
// eight bytes hold the inclusive time.
struct profile_line_entry {
    int32_t hits;        // records: entries
    int32_t flat_hits;   // records: calls of the named function
    int32_t intervals;   // output: exclusive interval count
    int32_t count2;      // output: inclusive interval count
    union {
        int32_t active;
        double inclusive;
    };
    double time;         // seconds; an open interval has its start subtracted
};
static_assert(sizeof(profile_line_entry) == 32);

struct profile_record {
    profile_line_entry f;
    profile_record* children;
    profile_record* parent;
    int32_t key;          // the caller's line at entry; -1 for roots and flat records
    int32_t line_count;   // coverage: a multiple of 64
    void* lines;          // timing: line entries; coverage: one bit per line
    profile_record* next;
    char16_t* name;       // full name, zero-terminated
    bool function_owned;  // the name is a defined function's (dfns in it share it)
    // Used while DATA merges a tree: the flat record of this one's name; for
    // a flat record, how many records of its name stand on the path walked,
    // and per line how many callees on it were entered from that line.
    profile_record* merged;
    int32_t on_path;
    int32_t path_count;
    int32_t* path_lines;
};

// Timer kinds.
enum profile_timer_kind : int { PT_NONE = 8, PT_CPU = 9, PT_ELAPSED = 10, PT_UNSET = 11, PT_COVERAGE = 12 };
constexpr int PROFILE_TIMERS = 9;   // implementations 0-8

struct profile_module {
    bool coverage;
    int kind;                 // profile_timer_kind
    int index;                // implementation, 11 when none
    double (*timer)();
    profile_record* current;
    int32_t line;             // current line, -1 when none
    profile_record* roots;
    double resolution[PROFILE_TIMERS][2];   // seconds: resolution, coarse step
};
extern profile_module profile_state;
// The one flag every hook site tests: collection is on.
extern bool profile_active;

// ---- timers (proftimer.cpp) ----
const char16_t* timer_name(int index);
// The implementation a kind uses here, or -1 when none is available.
int timer_select(int kind);
double (*timer_routine(int index))();
// Samples the timer for at most `ms` milliseconds: false when it saw no step.
bool timer_calibrate(int index, int ms, double* resolution, double* step);

// ---- collection (profile.cpp) ----
// Hook events: 0 call, 1 return, 2 line start counted, 3 line end, 4 line
// start not counted. `frame` is the frame (or, for a call of a defined
// function, the function record) the event is about.
enum profile_event_type : int { PE_CALL = 0, PE_RETURN = 1, PE_LINE = 2, PE_LINE_END = 3, PE_LINE_QUIET = 4 };
void profile_event(int type, pocket* frame);
// A native call of the external function `f` is timed as a call of it:
// enter answers whether it is, and then leave closes it (an error closes it
// itself).
bool profile_external_enter(pocket* f);
void profile_external_leave();
// A dfn frame on top starts a round: its call and its first line.
void profile_dfn_round();
// Begins collecting (rebuilding the chain from the state indicator) at `now`.
void profile_begin(double now);
void profile_end(double now);
void profile_clear();
// Frees a list of top-level records with everything under them.
void profile_free_tree(profile_record* r);
// A new zeroed record; LIMIT ERROR when the process heap refuses.
profile_record* profile_record_new(const char16_t* name, profile_record* parent, int32_t key);
// Makes sure the record's line table covers `count` lines.
void profile_lines_reserve(profile_record* r, int32_t count, bool coverage, int source_line);
[[noreturn]] void profile_out_of_memory(int source_line);
bool profile_same_name(const char16_t* a, const char16_t* b);

// ---- queries (profquery.cpp) ----
// Rslt: the DATA (tree = false) or TREE table; `columns` the left argument
// or nullptr.
void profile_table(bool tree, pocket* columns, double now);

// ⎕PROFILE, monadic and dyadic (quadprofile.cpp).
void quad_profile();
