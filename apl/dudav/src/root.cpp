// The root table and CLEAR WS as far as memory goes: emptying the heap and
// building the root pockets, the shared constants and the small-integer cache.
#include <cstring>
#include "aplmon.h"
#include "root.h"
#include "profile.h"
#include "heap.h"
#include "deferred_data.h"
#include "error.h"
#include "host.h"
#include "names.h"
#include "constants.h"
#include "si.h"
#include "elemread.h"

// The console's Ctrl-C sets the first (there is one APL thread to interrupt).
alignas(8) int between_lines_cells[2] = {0, 0};
int* weak_interrupt_pending_flag = &between_lines_cells[0];
void (*output_paint_hook)() = nullptr;

void (*mapped_view_release_hook)(pocket* p, int flag) = nullptr;
void (*threads_init_hook)() = nullptr;
void run_event_hooks_adapter(int code);
void (*run_event_hooks_hook)(int code) = run_event_hooks_adapter;
int (*shared_handle_release_hook)(pocket* record) = nullptr;

void output_paint_take() {
    __atomic_fetch_and(&between_lines_cells[1], ~BETWEEN_LINES_PAINT, __ATOMIC_RELAXED);
    if (output_paint_hook) output_paint_hook();
}

// Largest small-integer cache accepted from a workspace image (tuned: the
// normal cache has 256 items; anything beyond this is taken as damage).
constexpr int64_t SMALL_INT_CACHE_MAX_ITEMS = 65536;

// ---- system-variable name nodes ----

// By system-variable number; 11 and 12 are the quad and quote-quad themselves.
static const char16_t* const sysvar_names[24] = {
    u"⎕CT",   u"⎕DIV",   u"⎕IO",  u"⎕LX",  u"⎕PP",    u"⎕PW",  u"⎕RL",    u"⎕RTL",
    u"⎕TRAP", u"⎕SM",    u"⎕WSID", u"⎕",   u"⍞",      u"⎕SE",  u"UNUSED", u"⎕ML",
    u"⎕PATH", u"⎕WX",    u"⎕USING", u"⎕AVU", u"⎕TNAME", u"⎕FR", u"⎕DCT",   u"⎕DMX",
};

pocket* sysvar_name_nodes() {
    word* l = getspace(3 + 24);
    pocket* list = reinterpret_cast<pocket*>(l);
    list->ref_count = 1;
    list->flags = KIND_POCKET_LIST | 24 << 4;
    memset(l + 3, 0, 24 * sizeof(word));
    release_slot(&root_slot(RS_SYSVAR_NAMES));
    root_slot(RS_SYSVAR_NAMES) = as_word(list);
    for (unsigned i = 0; i < 24; i++) {
        const char16_t* name = sysvar_names[i];
        uint64_t len = 0;
        while (name[len]) len++;
        uint64_t n = 7 + ((len + 1) * 2 + 7) / 8;  // the name and its terminator
        word* b = getspace(n);
        pocket* node = reinterpret_cast<pocket*>(b);
        node->ref_count = 1;
        node->flags = 0x8800F001u | i << 4;
        memset(b + 3, 0, (n - 3) * sizeof(word));
        memcpy(b + 7, name, len * 2);
        as_pocket(root_slot(RS_SYSVAR_NAMES))->w[i] = as_word(node);
    }
    return as_pocket(root_slot(RS_SYSVAR_NAMES));
}

// ---- interned-constant list (root slot 6) ----

static uint64_t list_count(pocket* list) { return (list->flags >> 4) & 0xFFF; }

// A block one entry longer; the entries move, so their counts stay.
static void constant_list_grow() {
    uint64_t n = list_count(as_pocket(root_slot(RS_CONST_LIST)));
    word* b = getspace(3 + n + 1);
    pocket* old = as_pocket(root_slot(RS_CONST_LIST));
    b[1] = old->ref_count;
    b[2] = old->flags;
    memcpy(b + 3, old->w, n * sizeof(word));
    b[3 + n] = 0;
    root_slot(RS_CONST_LIST) = reinterpret_cast<word>(b);
    heap_free_block(pw(old));
}

void constant_list_add(pocket* array) {
    temps_node hold;
    temps_push(&hold, add_ref(array));
    constant_list_grow();
    pocket* node = constant_intern(CONSTANT_INSERT, as_pocket(hold.pocket));
    pocket* list = as_pocket(root_slot(RS_CONST_LIST));
    uint64_t n = list_count(list);
    list->w[n] = as_word(add_ref(node));
    list->flags += 1 << 4;
    temps_pop(&hold);
    release_slot(&hold.pocket);
}

// Adds a constant just made and drops the maker's count.
static void add_made(pocket* p) {
    temps_node hold;
    temps_push(&hold, p);
    constant_list_add(p);
    release_slot(&hold.pocket);
    temps_pop(&hold);
}

static pocket* int8_vector1(int8_t v) {
    pocket* p = pocket_alloc(ET_INT8, 1, 1);
    p->w[1] = uint8_t(v);
    return p;
}

static pocket* enclose_root_word(word* source) {
    pocket* p = pocket_alloc(ET_NESTED, 0, 1);
    p->w[0] = as_word(add_ref(as_pocket(*source)));
    return p;
}

static pocket* empty_namespace() {
    // a class-5 namespace record with no cells and flags word 256
    word* b = getspace(14);
    pocket* p = reinterpret_cast<pocket*>(b);
    p->ref_count = 1;
    p->flags = 0x58D5;
    memset(b + 3, 0, 11 * sizeof(word));
    b[4] = 8;
    b[13] = 256;
    return p;
}

void constant_list_complete() {
    pocket* list = as_pocket(root_slot(RS_CONST_LIST));
    uint64_t n = list_count(list);
    switch (n) {
    case 4:
        add_made(int8_vector1(0));
        add_made(int8_vector1(1));
        add_made(int8_vector1(2));
        {
            pocket* blank = pocket_alloc(ET_WCHAR8, 0, 1);
            blank->w[0] = ' ';
            add_made(blank);
        }
        add_made(empty_namespace());
        [[fallthrough]];
    case 9:
        add_made(enclose_root_word(&root_slot(RS_EMPTY_CHAR)));
        add_made(enclose_root_word(&g_root[RW_EMPTY_NUM]));
        [[fallthrough]];
    case 11: {
        pocket* m1 = pocket_alloc(ET_INT8, 0, 1);
        m1->w[0] = uint8_t(-1);
        add_made(m1);
    }
        [[fallthrough]];
    case 12:
        add_made(narrow_string_array("Tavrel"));
        [[fallthrough]];
    case 13:
        add_made(narrow_string_array("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        add_made(narrow_string_array("0123456789"));
        [[fallthrough]];
    case 15:
        return;
    default:
        system_error(251);
    }
}

// Entries 0 to 3 of the list are the shared scalar 0, scalar 1, empty numeric
// vector and empty character vector. The root words that cache them are
// refreshed from the list only with an array of the right value, so a list
// that holds something else at those places cannot replace them.
static bool is_int_scalar(pocket* a, uint8_t v) {
    return pocket_kind_of(a) == KIND_SIMPLE_ARRAY && pocket_rank(a) == 0 &&
           (pocket_type(a) == ET_INT8 || pocket_type(a) == ET_BOOLEAN) && (a->w[0] & 0xFF) == v;
}
static bool is_empty_vector(pocket* a, uint8_t class_bit) {
    return pocket_kind_of(a) == KIND_SIMPLE_ARRAY && pocket_rank(a) == 1 && a->w[0] == 0 &&
           (element_type_table[pocket_type(a)].class_bits & class_bit);
}

void constant_list_refresh_shared() {
    word l = root_slot(RS_CONST_LIST);
    if (!l || list_count(as_pocket(l)) < 4) return;
    word* targets[4] = {&g_root[RW_ZERO], &g_root[RW_ONE], &g_root[RW_EMPTY_NUM],
                        &root_slot(RS_EMPTY_CHAR)};
    for (int i = 0; i < 4; i++) {
        word node = as_pocket(l)->w[i];
        if (node < SMALL_VALUE_LIMIT || pocket_kind_of(as_pocket(node)) != KIND_TREE_NODE) continue;
        word a = pword(as_pocket(node), 5);
        if (a < SMALL_VALUE_LIMIT || a == *targets[i]) continue;
        pocket* p = as_pocket(a);
        bool fits = i < 2 ? is_int_scalar(p, uint8_t(i))
                          : is_empty_vector(p, i == 2 ? ETC_NUMERIC : ETC_CHAR);
        if (!fits) continue;
        add_ref(p);
        release_slot(targets[i]);
        *targets[i] = a;
    }
}

// ---- small-integer cache ----

pocket* small_int_interned(int64_t v) {
    // built at its narrowest type, as interning would squeeze it
    pocket* p;
    if (v < -32768 || v > 32767) {
        p = pocket_alloc(ET_INT32, 0, 1);
        p->w[0] = uint32_t(int32_t(v));
    } else if (v < -128 || v > 127) {
        p = pocket_alloc(ET_INT16, 0, 1);
        p->w[0] = uint16_t(int16_t(v));
    } else {
        p = pocket_alloc(ET_INT8, 0, 1);
        p->w[0] = uint8_t(int8_t(v));
    }
    p->flags |= FLAG_SQUEEZED;
    temps_node hold;
    temps_push(&hold, p);
    pocket* node = constant_intern(CONSTANT_INSERT, p);
    pocket* r = add_ref(as_pocket(pword(node, 5)));
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return r;
}

static bool cache_bounds_sane(int64_t lo, int64_t hi) {
    return lo <= hi && lo >= INT32_MIN && hi <= INT32_MAX && hi - lo < SMALL_INT_CACHE_MAX_ITEMS;
}

void small_int_cache_build(int64_t lo, int64_t hi) {
    if (!cache_bounds_sane(lo, hi)) lo = -128, hi = 127;
    uint64_t n = uint64_t(hi - lo + 1);
    temps_node hold;
    temps_push(&hold, pocket_alloc(ET_NESTED, 1, n));
    for (uint64_t i = 0; i < n; i++) {
        pocket* item = small_int_interned(lo + int64_t(i));
        as_pocket(hold.pocket)->w[1 + i] = as_word(item);
    }
    temps_pop(&hold);
    release_slot(&g_root[RW_INT_CACHE]);
    g_root[RW_INT_CACHE] = hold.pocket;
    g_heap.cache_lo = lo;
    g_heap.cache_hi = hi;
}

// The value of a simple integer scalar, false for anything else.
static bool int_scalar_value(word w, int64_t* out) {
    if (w < SMALL_VALUE_LIMIT) return false;
    pocket* p = as_pocket(w);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_rank(p) != 0) return false;
    unsigned t = pocket_type(p);
    if (t != ET_BOOLEAN && t != ET_INT8 && t != ET_INT16 && t != ET_INT32 && t != ET_INT64) return false;
    *out = element_int(pocket_data(p), t, 0);
    return true;
}

// A workspace image supplies the cache; its bounds come from the items, and
// the lookup indexes the vector with them, so the whole vector is checked.
void small_int_cache_reload(int flag) {
    word c = g_root[RW_INT_CACHE];
    bool good = false;
    int64_t lo = 0, hi = -1;
    if (c >= SMALL_VALUE_LIMIT) {
        pocket* v = as_pocket(c);
        if (pocket_kind_of(v) == KIND_NESTED_ARRAY && pocket_rank(v) == 1 && v->w[0] > 0 &&
            v->w[0] <= uint64_t(SMALL_INT_CACHE_MAX_ITEMS) && int_scalar_value(v->w[1], &lo) &&
            int_scalar_value(v->w[v->w[0]], &hi) && cache_bounds_sane(lo, hi) &&
            uint64_t(hi - lo + 1) == v->w[0]) {
            good = true;
            for (uint64_t i = 0; good && i < v->w[0]; i++) {
                int64_t x;
                good = int_scalar_value(v->w[1 + i], &x) && x == lo + int64_t(i);
            }
        }
    }
    if (good && flag && lo == 1 && hi == 1) good = false;
    if (!good) {
        small_int_cache_build(-128, 127);
        return;
    }
    g_heap.cache_lo = lo;
    g_heap.cache_hi = hi;
}

// ---- CLEAR WS ----

static pocket* new_block(uint64_t n, uint64_t flags) {
    word* b = getspace(n);
    pocket* p = reinterpret_cast<pocket*>(b);
    p->ref_count = 1;
    p->flags = flags;
    memset(b + 3, 0, (n - 3) * sizeof(word));
    return p;
}

// A shared int8 scalar (value v) or empty vector, marked squeezed.
static void new_shared(word* target, unsigned type, unsigned rank, uint8_t v) {
    pocket* p = pocket_alloc(type, rank, rank ? 0 : 1);
    if (rank == 0) p->w[0] = v;
    squeeze_array(p);
    *target = as_word(p);
}

void clear_ws_heap() {
    heap_init();

    // the empty symbol-tree head
    pocket* head = new_block(8, 0x88000001u);
    pword(head, 7) = 0xFFFF;
    root_slot(RS_CURRENT_TREE) = as_word(head);

    sysvar_name_nodes();

    root_slot(RS_SESSION_HOLDER) = as_word(pocket_alloc(ET_NESTED, 1, 3));
    root_slot(RS_WS_HOLDER) = as_word(pocket_alloc(ET_NESTED, 1, 9));
    root_slot(RS_SYSVAR_RECORD) = as_word(pocket_alloc(ET_NESTED, 1, 10));

    release_slot(&root_slot(RS_CONST_TREE));
    root_slot(RS_CONST_TREE) = as_word(new_block(6, CONST_HEADER_FLAGS));

    new_shared(&g_root[RW_ZERO], ET_INT8, 0, 0);
    new_shared(&g_root[RW_ONE], ET_INT8, 0, 1);
    new_shared(&g_root[RW_EMPTY_NUM], ET_INT8, 1, 0);
    new_shared(&root_slot(RS_EMPTY_CHAR), ET_WCHAR8, 1, 0);

    // the list starts with the four shared constants; its count grows as
    // entries are filled, so the walkers never meet an unset entry
    root_slot(RS_CONST_LIST) = as_word(new_block(3 + 4, KIND_POCKET_LIST));
    word* shared[4] = {&g_root[RW_ZERO], &g_root[RW_ONE], &g_root[RW_EMPTY_NUM],
                       &root_slot(RS_EMPTY_CHAR)};
    for (int i = 0; i < 4; i++) {
        pocket* node = constant_intern(CONSTANT_INSERT, as_pocket(*shared[i]));
        pocket* list = as_pocket(root_slot(RS_CONST_LIST));
        list->w[i] = as_word(add_ref(node));
        list->flags += 1 << 4;
    }
    constant_list_complete();

    small_int_cache_build(-128, 127);

    create_root_space();
    set_current_space(root_slot(RS_ROOT_SPACE));

    // the base frame of the state indicator
    pocket* base = new_block(4, 0x0005);
    pword(base, 3) = si_head;
    si_head = as_word(base);
    si_reshaped();
    si_frame_count = 1;  // the heap check balances frames against this

    if (threads_init_hook) threads_init_hook();

    for (int id = 23; id >= 0; id--) {
        if (id == 13) continue;  // ⎕SE follows the first compaction
        release_slot(&Rarg.pocket);
        assign_system_variable(id);
        release_slot(&Rarg.pocket);
    }

    compact(0, -1);
}

void clear_workspace() {
    deferred_data_settle_all();
    profile_clear();   // the profile data never outlives the workspace it measured
    aplmon_set_file(nullptr);   // a clear ends monitoring and writes the file
    int interrupt = 0;
    if (weak_interrupt_pending_flag) {
        interrupt = *weak_interrupt_pending_flag;
        *weak_interrupt_pending_flag = 0;
    }
    clear_ws_heap();
    release_slot(&Rarg.pocket);
    assign_system_variable(13);
    release_slot(&Rarg.pocket);
    compact(0, -1);
    if (weak_interrupt_pending_flag) *weak_interrupt_pending_flag = interrupt;
    if (run_event_hooks_hook) run_event_hooks_hook(7);
    deferred_data_recount(true);
    // the session on a terminal keeps no start-up window to close here
    g_compaction_count = 0;
    g_chain_epoch++;
    g_code_epoch++;
    g_collection_count = 0;
}

void temps_forget_saved() {
    for (int h = WORKSPACE_HEAP; h < HEAP_COUNT; h++)
        if (heap_records[h].root_save) heap_records[h].root_save[ROOT_AREA_WORDS] = 0;
}
