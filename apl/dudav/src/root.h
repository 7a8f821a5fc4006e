// The root area (registers, SI head, shared constants, root-table slots),
// reference counting, release and the temporaries stack.
#pragma once
#include "pocket.h"

// The live root area: 129 words of the loaded heap's root record (a kind-0
// pseudo-pocket, size word -128), then root slots 80-83, which are not saved.
constexpr int ROOT_LIVE_WORDS = 129 + 4;
extern word g_root[ROOT_LIVE_WORDS];

// Root-area word indexes.
constexpr int RW_REGISTERS = 3;      // register slots 1..11, three words each
constexpr int RW_TOKEN_VECTOR = 36;
constexpr int RW_SI_HEAD = 37;
constexpr int RW_ZERO = 38;          // shared int8 scalar 0
constexpr int RW_ONE = 39;           // shared int8 scalar 1
constexpr int RW_EMPTY_NUM = 40;     // shared empty numeric vector
constexpr int RW_EN = 41;            // error_number_word (not a pocket)
constexpr int RW_HELD = 42;
constexpr int RW_HELD2 = 43;
constexpr int RW_INT_CACHE = 44;
constexpr int RW_SCRATCH = 45;
constexpr int RW_PFUNCTION = 46;
constexpr int RW_OPERAND = 47;
constexpr int RW_SLOT_BASE = 49;     // root slot k lives at word 49 + k (k = -1 .. 83)

inline word& root_slot(int k) { return g_root[RW_SLOT_BASE + k]; }
inline word* root_area_word(int i) { return &g_root[i]; }

// Named root slots.
enum root_slot_number : int {
    RS_SV_TABLE = -1,
    RS_GUI_OBJECTS = 0,
    RS_CLIPBOARD_VALUE = 2,  // the value offered on the clipboard
    RS_CURRENT_TREE = 3,
    RS_SYSVAR_NAMES = 4,
    RS_CONST_TREE = 5,
    RS_CONST_LIST = 6,
    RS_EMPTY_CHAR = 7,
    RS_CURRENT_SPACE = 10,
    RS_SESSION_HOLDER = 11,
    RS_WS_HOLDER = 12,
    RS_SYSVAR_RECORD = 13,
    RS_WINDOW_TABLE = 14,
    RS_SESSION_TEXT = 15,
    RS_RESET_VALUE20 = 20,
    RS_PENDING_SESSION_WINDOW = 21,
    RS_OBJECT_TREE = 25,
    RS_DMX_RECORD = 23,     // the ⎕DMX record while no thread record holds it
    RS_ERROR_CONTEXT = 26,
    RS_RESET_VALUE27 = 27,
    RS_HOLDER28 = 28,
    RS_THREAD_TABLE = 37,
    RS_ROOT_SPACE = 40,
    RS_DESTRUCTOR_QUEUE = 45,
    RS_TRIGGER_QUEUE = 46,
    RS_PENDING_INSTANCE = 47,
    RS_PENDING_SIGNAL = 55,
    RS_DFN_CACHE = 58,      // the compiled texts some primitives hand their cases to
    RS_DFN_FRAME_CACHE = 76, // spare dfn frames kept for reuse
    RS_COM_MEMBER_INFOS = 77, // the name and number records COM member functions are made from
    RS_TRAP_MATCHED = 75,   // the ⎕TRAP specification whose action is being taken
    RS_TRAP_RUNNING = 78,   // the specifications whose actions are running, by level
    RS_WEAK_REFS = 62,
    RS_EXT_SEGMENTS = 63,
    RS_THREAD_COUNT = 80,   // compaction: references still to thread
    RS_WS_UPPER = 81,       // upper workspace limit in bytes (0: none)
    RS_WS_LOWER = 82,       // do not shrink below (0: none)
    RS_HIGH_WATER = 83,     // high-water mark of the heap end (address)
};

// ---- registers ----
struct reg_slot {
    word pocket;    // counted
    word cursor;    // derived pointer into the pocket's data
    word accessor;  // accessor record bound to the pocket, 0 when none
};
inline reg_slot& reg(int i) { return reinterpret_cast<reg_slot*>(&g_root[RW_REGISTERS])[i - 1]; }
constexpr int REG_CODE = 1, REG_LARG = 2, REG_RARG = 3, REG_RSLT = 4;
#define code_register (reg(REG_CODE))
#define Larg (reg(REG_LARG))
#define Rarg (reg(REG_RARG))
#define Rslt (reg(REG_RSLT))
#define PFUNCTION (g_root[RW_PFUNCTION])
#define operand_register (g_root[RW_OPERAND])
#define held_value (g_root[RW_HELD])
#define held_value2 (g_root[RW_HELD2])
#define si_head (g_root[RW_SI_HEAD])
#define error_number_word (g_root[RW_EN])

inline pocket* shared_zero() { return as_pocket(g_root[RW_ZERO]); }
inline pocket* shared_one() { return as_pocket(g_root[RW_ONE]); }
inline pocket* shared_empty_numeric() { return as_pocket(g_root[RW_EMPTY_NUM]); }
inline pocket* shared_empty_char() { return as_pocket(root_slot(RS_EMPTY_CHAR)); }

// ---- reference counting and release (memory3) ----
inline pocket* add_ref(pocket* p) { p->ref_count++; return p; }
void _relpref(word* slot);
void release_child(word* slot);
// The inline release step used everywhere: small values are only cleared; a
// register's accessor word is cleared before its pocket goes.
inline void release_slot(word* slot) {
    word v = *slot;
    if (v < SMALL_VALUE_LIMIT) { *slot = 0; return; }
    // pocket words of registers 2..11 sit every third word from root word 6
    uint64_t off = uint64_t(reinterpret_cast<uintptr_t>(slot) -
                            reinterpret_cast<uintptr_t>(&g_root[RW_REGISTERS + 3])) / sizeof(word);
    if (off < 30 && off % 3 == 0) g_root[RW_REGISTERS + 5 + off] = 0;
    _relpref(slot);
}
void release_register(reg_slot& r);
// The value in `from` becomes the result: Rslt's old value is released and
// `from` left empty.
void move_register_to_result(reg_slot& from);
uint64_t held_count(const void* address);
extern uint64_t g_held_count_result;
int release_if_unheld(pocket* p);
void result_to_right_arg();
void registers_reset();
void registers_release_all();

struct kind_rule {
    uint64_t floor;
    int (*finaliser)(pocket* p);  // returns 1 to keep the pocket
};
extern kind_rule kind_release_rule[16];
extern kind_rule placeholder_release_rule[30];

// ---- temporaries stack ----
struct temps_node {
    word pocket;
    word cursor;
    word accessor;
    word spare;
    temps_node* link;
};
extern temps_node* g_temps_head;
extern temps_node* g_temps_base_mark;
inline void temps_push(temps_node* n, pocket* p) {
    n->link = g_temps_head; n->pocket = as_word(p); n->cursor = 0; n->accessor = 0; n->spare = 0;
    g_temps_head = n;
}
inline void temps_pop(temps_node* n) { g_temps_head = n->link; }
temps_node* temps_release_to_mark(temps_node* mark);
// Releases the nodes pushed since the head was `head`, leaving `head` itself.
temps_node* temps_release_above(temps_node* head);
void registers_park(temps_node* nodes, int first_slot, int n);
void registers_unpark(temps_node* nodes, int first_slot, int n);

// ---- root table and CLEAR WS (root) ----
void clear_workspace();
void clear_ws_heap();
void small_int_cache_build(int64_t lo, int64_t hi);
void small_int_cache_reload(int flag);
void constant_list_add(pocket* array);
void constant_list_complete();
void temps_forget_saved();
pocket* sysvar_name_nodes();               // the list stored in root slot 4
pocket* small_int_interned(int64_t v);     // counted; the interned scalar of v
void constant_list_refresh_shared();       // shared 0, 1 and empties from list entries 0-3

// Services of later subsystems that release and CLEAR WS call. Each hook is
// empty until its owner installs it; an empty hook is skipped.
extern void (*mapped_view_release_hook)(pocket* p, int flag);
extern void (*threads_init_hook)();
extern void (*run_event_hooks_hook)(int code);
// Class-5 records of sub-kind 0x25 (shared handles) at count 1: 1 keeps.
extern int (*shared_handle_release_hook)(pocket* record);
// A dead plain instance's contents go by the class code's road (true: it took them).
extern bool (*instance_contents_release_hook)(pocket* ns);
// The pending weak interrupt (cleared while CLEAR WS rebuilds the root area).
// It always points at a flag.
extern int* weak_interrupt_pending_flag;
// The loops' check: a signal handler sets the flag, so it is read afresh
// every time (a loop must not keep it in a register).
inline bool weak_interrupt_waiting() { return *static_cast<volatile int*>(weak_interrupt_pending_flag); }
// What a run of lines stops for between two lines, one word so that a line
// asks once: [0] the cell weak_interrupt_pending_flag points at, [1] set
// while other APL threads take turns (thread.cpp keeps it with the count).
extern int between_lines_cells[2];
// Whether either is set; weak_interrupt_waiting and thread_slice_over then
// tell what to do.
inline bool between_lines_flagged() {
    using both = uint64_t __attribute__((may_alias));
    return *reinterpret_cast<volatile both*>(between_lines_cells) != 0;
}
// Bits of between_lines_cells[1]: other threads take turns; output waits to
// be painted (the session's paint timer sets it from its signal handler).
constexpr int BETWEEN_LINES_THREADS = 1, BETWEEN_LINES_PAINT = 2;
// Paints what output waits; set by the session, it touches no heap and runs
// no APL, so any place that is not inside the allocator may call it.
extern void (*output_paint_hook)();
inline void output_paint_request() { __atomic_fetch_or(&between_lines_cells[1], BETWEEN_LINES_PAINT, __ATOMIC_RELAXED); }
inline bool output_paint_waiting() {
    return __atomic_load_n(&between_lines_cells[1], __ATOMIC_RELAXED) & BETWEEN_LINES_PAINT;
}
void output_paint_take();  // clears the request and paints
inline void output_paint_poll() {
    if (__builtin_expect(output_paint_waiting(), 0)) output_paint_take();
}
