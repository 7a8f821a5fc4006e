// The workspace heap and its fifteen siblings: block allocation, freeing,
// resizing, heap switching, compaction, collection, walkers and the heap check.
#pragma once
#include "memregion.h"
#include "pocket.h"

constexpr int HEAP_COUNT = 16;
constexpr int HEAP_RECORDS = 64;
constexpr int WORKSPACE_HEAP = 4;
constexpr int ROOT_AREA_WORDS = 129;

using ws_full_handler = void (*)(uint64_t n);

// Allocation state of the current heap (process-wide, swapped by heap_switch).
struct heap_state {
    int current;          // current heap number
    word* rover;          // next-fit search start
    word* lowest_free;    // no free block lies below this
    word* start;          // first word
    word* end;            // terminating 0 word
    ws_full_handler full; // called when a search finds nothing
    int64_t cache_lo, cache_hi;  // small-integer cache bounds
    int root_owner;       // heap whose root area is loaded
};
extern heap_state g_heap;

struct heap_record {
    // the heap's memory: kind 1 a C heap block, 3 a reserved range committed
    // as the heap grows, 0 a block that belongs to someone else
    memory_region region;
    word* root_save;       // heaps 4-15: 129 words + temps head + base mark
    word* rover;
    word* lowest_free;
    word* start;
    word* end_plus1;       // one word past the terminating word, 0 when none
    ws_full_handler full;
    int64_t cache_lo, cache_hi;
    uint64_t size_limit;   // heap 6: limit set by the workspace code (0: MAXWS)
};
extern heap_record heap_records[HEAP_RECORDS];

extern uint64_t g_maxws;          // bytes
extern uint64_t g_ws_baseaddr;    // APL_WS_BASEADDR, 0 when unset
extern uint32_t g_debug_flags;    // "-D" letters
extern int64_t g_alloc_countdown; // debug countdown for flag 0x20
extern uint64_t g_compaction_count, g_collection_count;
extern bool g_compaction_flag;    // read and cleared by the function-call code
// Moves on whenever the heap moves, collects or frees a code body: readings
// of function lines kept between calls are good while it stands still.
extern uint64_t g_code_epoch;
// Moves on whenever a token pocket is freed or the workspace is replaced: the
// operator chain's walk keeps its place while it stands still.
extern uint64_t g_chain_epoch;
// Moves on before a token pocket that may already be in use has a link
// changed in place (and at every copy made to be changed): what was learnt
// of a function's operand tree holds while it stands still.
extern uint64_t g_token_link_epoch;

// debug flag bits
constexpr uint32_t DBG_CHECK_CRT = 0x1;
constexpr uint32_t DBG_RELOCATE_ON_PUMP = 0x10;
constexpr uint32_t DBG_RELOCATE_COUNTDOWN = 0x20;
constexpr uint32_t DBG_CHECK_NS_PARENTS = 0x100;

// memory1: allocator
word* getspace(uint64_t n);
void heap_free_block(word* block);
word* heap_alloc_aligned(uint64_t n, unsigned rank, unsigned align_words);
word* pocket_resize(word* slot, uint64_t n);
int pocket_grow_in_place(pocket* p, unsigned type, unsigned rank, uint64_t count);
void pocket_shrink_to(pocket* p, uint64_t count);
void pocket_shrink_rows(pocket* p, uint64_t rows);
void pocket_truncate_words(word* block, uint64_t n);
word* vector_append_words(word* slot, uint64_t n);
int heap_switch(int n);
void heap_save_state();
int heap_of_address(const void* a);
int current_heap_number();
bool heap_is_workspace();
bool in_workspace_heap(const void* a);
bool in_root_area(const void* a);
void heap_init();
uint64_t heap_extend(uint64_t need, int64_t margin);
uint64_t heap_default_margin(uint64_t need);
void heap_attach_block(word* block, uint64_t n);
word* heap_detach();
void root_area_clear();
void heap_block_counts(uint64_t* free_blocks, uint64_t* used_blocks);
uint64_t heap_usage_bytes();
uint64_t heap_words_left();
void heap_for_each_block(void (*cb)(word* block));
void heap_for_each_pocket(void (*cb)(pocket* p, void* arg), void* arg);
// Every pocket in use that `want` accepts, each counted, in a nested vector
// pushed on the temporaries node `hold` (nothing is pushed when there is
// none); their number. A walk of the heap must not allocate, so converters
// gather first and then work on the list.
struct temps_node;
uint64_t heap_gather_pockets(bool (*want)(pocket* p), temps_node* hold);
void heap_fill_free();
void heap_ws_full(uint64_t n);
void aux_heap_full(uint64_t n);
void workspace_statistics();   // I-beam 2000: Rarg (and Larg when dyadic) -> Rslt
void workspace_compact_to();   // I-beam 2002

// memory2: walkers, collection, compaction, check
using slot_fn = void (*)(word* ref, void* user);
using visitor_fn = void (*)(slot_fn f, word* pocket_slot, int mode, void* user);
extern visitor_fn pocket_visitors[16];
void visit_root_area(slot_fn f, int mode, void* user);
void walk_references_of(slot_fn f, pocket* p, void* user);
void for_each_reference(slot_fn f, void* user);
word pocket_walk(pocket* root, word (*f)(pocket* p, void* user), int mode, void* user);
void heap_collect();
uint64_t collect_count();
void compact(int64_t request, int64_t margin);
void precompact_pass();
void heap_check_all(int mode);
int heap_check_guarded();
void heap_scan_namespaces(int depth);
void relocation_test();

word* getspace_at_rover(uint64_t n);
// While non-zero, getspace never takes a pending interrupt: the step that
// follows a reserved block ("take a block, free it with the rover on it")
// must not be abandoned half-way.
extern int g_alloc_no_interrupt;
// Set by an allocation that takes interrupts for the compaction a full heap
// calls for: a Ctrl-C during its collection cuts it short, the heap left
// unmoved, and the allocation takes the interrupt (as it does one that came
// while the heap moved, once the move has ended). The compaction clears it.
extern bool g_compaction_may_stop;

// Services of neighbouring subsystems that the heap calls. Each hook stays
// empty until its owner installs it; an empty hook is skipped.
extern int (*trim_gui_tables_hook)();               // non-zero when it freed anything
extern void (*run_deferred_gui_actions_hook)();
// Set while deferred GUI actions wait for a safe point: the line checks of
// defined functions and dfns run them (an allocation that runs short only
// queues them: no object may change under it).
extern int deferred_gui_actions_waiting;
inline void run_waiting_gui_actions() {
    if (__builtin_expect(deferred_gui_actions_waiting, 0) && run_deferred_gui_actions_hook)
        run_deferred_gui_actions_hook();
}
extern void (*weak_reference_table_sweep_hook)(pocket* table);  // drop entries with marked targets
extern int (*mapped_view_contains_hook)(const void* a);         // an in-use mapped array
extern int (*session_object_number_hook)();  // the session object's number, 0 when none
// The temporaries of a switched-out APL thread (the thread code lists them).
extern bool (*saved_temps_chain_hook)(int i, temps_node** head);
