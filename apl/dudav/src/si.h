// The state indicator: frame layout, tags, classes and kinds, the push and pop
// operations every subsystem uses, the level searches, and the cut-back.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "root.h"

// ---- frame header ----
// Word 2 low 16 bits: 5 | kind << 4 | class << 12. Word 3: link to the older
// frame (a counted reference: si_head or the newer frame's link holds the one
// count a frame is pushed with). Word 4: count n in classes 4-6, else payload.
enum frame_class : unsigned {
    FC_BASE = 0,
    FC_EVAL = 2,
    FC_CONTEXT = 3,
    FC_LOCALS = 4,
    FC_MISC = 5,
    FC_STATEMENTS = 6,
    FC_INDEX_ITEM = 7,
};

// Kinds of context frames (class 3).
enum context_kind : unsigned {
    CK_SESSION = 0,
    CK_IMMEDIATE = 3,
    CK_EXECUTE = 4,
    CK_CALL_OUT = 7,
    CK_SUSPENDED = 8,
    CK_PENDENT = 9,
};

// Kinds of miscellaneous frames (class 5) that the SI code itself names.
enum misc_kind : unsigned {
    MK_VALUE = 0x00,
    MK_FUNCTION_SPENT = 0x05,   // marks left by a call on its way back to the walk
    MK_SPACE_RETURN = 0x45,
    MK_MARKER = 0x12,
    MK_CALL_IN = 0x13,
    MK_DFN = 0x14,
    MK_REGISTERS = 0x23,
    MK_THREAD = 0x49,
    MK_HOLD = 0x89,
    MK_SPACE = 0x8A,
    MK_THREAD_BOUNDARY = 0x8E,
    MK_THREAD_BOUNDARY2 = 0x8F,
    MK_DESTRUCTOR = 0x99,
    MK_UNWIND_END = 0xAA,
    MK_NAMED_CALL = 0xBF,    // a function run by name from the interpreter
    MK_BYTECODE_CALL = 0xCB,
    MK_DMX_RECORD = 0xD0,   // never linked: the ⎕DMX record shares the class-5 layout
};

constexpr unsigned frame_tag_of(unsigned cls, unsigned kind) { return 5u | (kind << 4) | (cls << 12); }
constexpr unsigned TAG_SESSION_BASE = 0x0005;
constexpr unsigned TAG_DFN = 0x5145;

inline pocket* frame_at(word w) { return as_pocket(w); }
inline unsigned frame_tag(const pocket* f) { return unsigned(f->flags & 0xFFFF); }
inline unsigned frame_class_of(const pocket* f) { return unsigned((f->flags >> 12) & 0xF); }
inline unsigned frame_kind(const pocket* f) { return unsigned((f->flags >> 4) & 0xFF); }
inline void set_frame_kind(pocket* f, unsigned kind) {
    f->flags = (f->flags & ~uint64_t(0xFF0)) | (uint64_t(kind & 0xFF) << 4);
}
inline pocket* frame_link(pocket* f) { return as_pocket(pword(f, 3)); }
inline pocket* si_top() { return as_pocket(si_head); }
// Class 0 and class 3 are both execution levels (the base has kind 0).
inline bool is_level_frame(const pocket* f) {
    unsigned c = frame_class_of(f);
    return c == FC_BASE || c == FC_CONTEXT;
}
inline bool is_dfn_frame(const pocket* f) { return frame_tag(f) == TAG_DFN; }

// Frame flags bits beyond the tag.
constexpr uint64_t FRAME_TRAP_EXEC_MARK = 1ull << 17;  // suspended to run a trap expression
constexpr uint64_t CONTEXT_FULL_FORM = 1ull << 28;     // set by every context push
// Dfn frames keep their state bits in the frame's flags word.
constexpr uint64_t DFN_SUSPENDED = 1ull << 20;
constexpr uint64_t DFN_NO_SUSPEND = 1ull << 23;
inline uint64_t dfn_flags(const pocket* f) { return f->flags; }
// A defined function locked against suspension: bit 20 set, bit 25 clear.
constexpr uint64_t FN_LOCK_NO_SUSPEND = 1ull << 20;
constexpr uint64_t FN_LOCK_EXCEPTION = 1ull << 25;

// ---- evaluation frame (class 2, 12 words) ----
constexpr int EVAL_FRAME_WORDS = 12;
constexpr int EF_LARG = 4, EF_RARG = 5, EF_PFUNCTION = 6, EF_SPARE = 7, EF_UNSET = 8,
              EF_LINE_STATE = 9;

// ---- context frame (class 3, 24 words) ----
constexpr int CONTEXT_FRAME_WORDS = 24;
constexpr int CF_WORD4 = 4, CF_LINE = 5, CF_FUNCTION = 6, CF_CODE = 7, CF_CURSOR = 8,
              CF_NAME_TABLE = 9, CF_UNSET = 10, CF_NEXT_TOKEN = 11, CF_SPACE = 12,
              CF_MONITOR = 13 /* 13-16 */, CF_TRACE_KEY = 17, CF_LEVEL_NAMES = 18,
              CF_NET_REFS = 19, CF_LINE_STATE = 20 /* 20-22 */, CF_CURRENT_OBJECT = 23;

// ---- miscellaneous frames (class 5): count at word 4, payload from word 5 ----
constexpr int MISC_HEADER_WORDS = 5;
inline word* frame_payload(pocket* f) { return pw(f) + MISC_HEADER_WORDS; }
inline uint64_t frame_count(pocket* f) { return pword(f, 4); }

// line_state bytes named by this subsystem.
enum line_state_byte : int {
    LS_RESULT_MODE = 0,
    LS_RESULT_MODE_COPY = 1,
    LS_TRACE_LINE = 8,
    LS_EVAL_CLEARED = 11,
    LS_TRACE_MODE = 12,
    LS_CONTEXT_CLEARED = 13,
    LS_STICKY_WATCH = 14,
    LS_SKIP_SEPARATOR = 15,
    LS_CLEARED_ON_POP = 16,
    LS_NO_LEFT_ARG = 17,
    LS_STICKY = 18,
};

// A cursor is saved as an offset from its pocket so the compactor may move the
// pocket; "no cursor" has its own mark because 0 is a valid offset.
constexpr word NO_CURSOR = ~word(0);
inline word cursor_offset(word pocket_w, word cursor) { return cursor ? cursor - pocket_w : NO_CURSOR; }
inline word cursor_from_offset(word pocket_w, word off) { return off == NO_CURSOR ? 0 : pocket_w + off; }

// ---- push and pop ----
// Every push takes its block first and links it before writing the payload,
// so an allocation failure leaves the SI as it was.

// Frames on the state indicator: one for the session base plus one for every
// frame linked since and not yet unlinked. Code that builds a whole chain (the
// workspace clear, a load) sets it to the chain's length. The heap check
// compares it with the frames it finds, so every link and unlink goes through
// the two routines below.
extern int64_t si_frame_count;
// What a search that skips frames it has seen needs to know of them: the
// least count the SI has had since si_least_count was last set (every unlink
// lowers it), and a serial that moves on whenever the chain changes below its
// top (a frame linked under another, hidden, put back, replaced or swapped; a
// chain taken over or built whole). While the serial stands and the count has
// stayed at or above n, frames 1 to n are the frames they were.
extern int64_t si_least_count;
extern uint64_t si_reshapes;
inline void si_reshaped() { si_reshapes++; }
// Links a built frame (new_slots_frame) on top of the SI.
void si_link_frame(pocket* f);
// Unlinks the top frame (link cleared) and returns it. The caller owns the
// one count the SI held and must free or release the block before anything
// can allocate, or hold it where the compactor sees it.
pocket* si_unlink_top();
void push_eval_frame(unsigned kind);
void push_context_frame(unsigned kind);
pocket* push_frame_by_class(uint64_t size_words, unsigned cls, unsigned kind);
pocket* push_slots_frame(unsigned kind, uint64_t capacity, uint64_t count);
pocket* new_slots_frame(unsigned kind, uint64_t capacity, uint64_t count);
int push_marker_frame();
void pop_marker_frame();
// The slot arguments must not lie inside a heap pocket (registers, root slots,
// temporaries nodes): the push allocates before it reads the slot.
void push_ref_frame(word* slot);
void push_value_frame(word value);
word pop_value_frame();
pocket* push_hold_frame(word* slot);
void pop_hold_frame(word* out);
pocket* pop_hold_frame_release(word* slot);
void push_registers_frame(int first, int m);
void pop_registers_frame(int first, int m);
void pop_frame();
void swap_top_frames();

// ---- level searches ----
int frame_kind_of(pocket* frame);                        // 0 suspended/session, 1 immediate, 2 execute, 3 running
pocket* find_function_frame(pocket* frame);              // nullptr when a session/immediate level comes first
int function_on_si(pocket* frame, pocket* function);     // 2 pendent, 1 only suspended, 0 absent

// ---- cut-back ----
pocket* si_cut_back(pocket* target);   // nullptr: down to the first suspension point
// 1 when the statement running is code a C caller waits for, with nothing
// suspended between: a leave (bare →) there cannot clear the state indicator.
bool si_running_for_c_caller();
pocket* si_cut_back_to_function();
// Cuts pendent levels of the failing line back until about want_words are free.
void si_make_room(uint64_t want_words);
void si_unwind_to_boundary(int trap_mark);
pocket* si_find_function_frame();
void si_profile_unwind();
void si_discard_frame();
void si_release_frame_locals();
void si_pop_misc_frame();
bool si_is_boundary(pocket* f);

// Hooks of the subsystems whose frames the cut-back meets. Each is empty until
// its owner installs it; an empty hook leaves the default step.
// Pop of a class-5 frame by kind; null entries unlink and release.
using frame_pop_fn = void (*)();
extern frame_pop_fn class5_pop_table[256];
extern void (*si_locals_pop_hook)();          // localisation entries (names code)
extern void (*profile_push_hook)(pocket* frame);
extern void (*profile_pop_hook)(pocket* frame);
extern void (*trace_window_update_hook)(word key);
extern void (*thread_chain_refresh_hook)();   // after a cut-back with several APL threads
extern int apl_thread_count;
// Walks a running dfn's statements back from its position: 1 when it is to be
// suspended (the dfn code owns the compiled form).
extern int (*dfn_unwind_suspend_test)(pocket* frame);
extern void (*net_dispose_refs_hook)(word* list_slot);
// Told when a frame's localised names were given back (the class levels).
extern void (*locals_released_hook)();
// The function a dfn frame runs (the dfn code owns the frame's payload).
extern pocket* (*dfn_frame_function)(pocket* frame);
