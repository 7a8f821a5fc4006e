// Reference counting and release: the per-kind release rules, the deferred
// release of nested contents, the temporaries stack and the registers.
#include "root.h"
#include "heap.h"
#include "objtree.h"
#include "heap_poison.h"
#include "error.h"
#include "exec.h"
#include "names.h"
#include "accessor.h"
#include "constants.h"
#include "si.h"

word g_root[ROOT_LIVE_WORDS] = {uint64_t(-128)};
temps_node* g_temps_head = nullptr;
temps_node* g_temps_base_mark = nullptr;
uint64_t g_held_count_result = 0;

// Pockets whose last count went and whose contents are still to be released,
// linked through their count words; drained iteratively, so nesting depth
// costs neither stack nor memory.
static pocket* deferred_head = nullptr;
static bool drain_running = false;

// ---- finalisers ----

static int tree_node_finaliser(pocket* p) {
    if (pocket_block_words(p) != 6) symbol_node_release(p);
    else if (p->ref_count < 2) constant_remove(p);
    return 1;  // the owning table frees the block itself
}

static int interp_record_finaliser(pocket* p) {
    unsigned cls = unsigned(p->flags >> 12) & 0xF;
    unsigned sub = unsigned(p->flags >> 4) & 0xFF;
    if (cls == 5) {
        // namespaces are never freed by the generic rule
        if (sub == 0x8D) return namespace_release(p);
        if (sub == 0x0F) return namespace_ref_release(p);
        if (p->ref_count == 1) {
            if (sub == 0x8B) return old_namespace_release(p);
            if (sub == 0x25) return shared_handle_release_hook ? shared_handle_release_hook(p) : 1;
        }
    }
    return p->ref_count == 0 ? 0 : 1;
}

bool namespace_release_is_plain(pocket* ns, uint64_t count);
bool namespace_ref_release_is_plain(pocket* ref, uint64_t count);

// Whether interp_record_finaliser would keep the record with count holders
// left and do nothing else.
static inline bool interp_release_is_plain(pocket* p, uint64_t count) {
    unsigned cls = unsigned(p->flags >> 12) & 0xF;
    unsigned sub = unsigned(p->flags >> 4) & 0xFF;
    if (cls == 5) {
        if (sub == 0x8D) return namespace_release_is_plain(p, count);
        if (sub == 0x0F) return namespace_ref_release_is_plain(p, count);
        if (count == 1 && (sub == 0x8B || sub == 0x25)) return false;
    }
    return count != 0;
}

static int never_release(pocket*) { system_error(69); }

// Rows with floor 1 stand for an owner that keeps one reference itself and is
// told when the others have gone. Until that owner installs its finaliser the
// pocket stays while that reference remains: freeing it at count 1 would
// leave the owner's reference dangling.
static int keep_while_counted(pocket* p) { return p->ref_count != 0; }

static int placeholder_finaliser(pocket* p) {
    unsigned sub = unsigned(p->flags >> 4) & 0xFFF;
    if (sub >= 30) return p->ref_count == 0 ? 0 : 1;
    const kind_rule& r = placeholder_release_rule[sub];
    if (p->ref_count > r.floor) return 1;
    return r.finaliser ? r.finaliser(p) : 0;
}

// A pocket stays while its lowered count is above its kind's floor; at or
// below it the finaliser decides. So a symbol node (floor 2) is shown to its
// tree whenever only its own links may remain, and a floor-1 placeholder's
// owner hears of it when its own reference is the last. Rows whose finaliser
// belongs to a later subsystem are filled by that subsystem (kind 8: the
// native-call code). Finalisers run inside a drain, whose list lives in the
// count words of pockets about to go: they must not allocate.
kind_rule kind_release_rule[16] = {
    {0, nullptr},                                  // 0 root area: never released
    {2, tree_node_finaliser},                      // 1
    {0, nullptr},                                  // 2
    {0, nullptr},                                  // 3
    {0, nullptr},                                  // 4
    {~uint64_t(0), interp_record_finaliser},       // 5: every release reaches the finaliser
    {0, nullptr},                                  // 6
    {0, nullptr},                                  // 7
    {1, keep_while_counted},                       // 8
    {0, nullptr},                                  // 9
    {1, placeholder_finaliser},                    // 10
    {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr},
};

// By placeholder subtype. The owners of shared variables (2, 3), sockets
// (20), data binding (26), COM objects (27) and placeholder values (0)
// install their finalisers here.
kind_rule placeholder_release_rule[30] = {
    {0, nullptr}, {0, never_release}, {1, keep_while_counted}, {0, nullptr}, {0, nullptr},
    {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr},
    {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr},
    {0, never_release}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr},
    {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr},
    {0, nullptr}, {1, keep_while_counted}, {1, keep_while_counted}, {0, nullptr}, {0, nullptr},
};

// ---- release ----

void release_child(word* slot) {
    word v = *slot;
    *slot = 0;
    if (v < SMALL_VALUE_LIMIT) return;
    pocket* q = as_pocket(v);
    if (q->size_words >= 0) return;  // already freed in this drain
    unsigned k = pocket_kind_of(q);
    uint64_t c = --q->ref_count;
    const kind_rule& r = kind_release_rule[k];
    if (c > r.floor) return;
    if (k == KIND_INTERP_RECORD && interp_release_is_plain(q, c)) return;
    if (r.finaliser && r.finaliser(q)) return;
    q->ref_count = as_word(deferred_head);
    deferred_head = q;
}

static void release_child_cb(word* ref, void*) { release_child(ref); }

// A dead plain instance's contents go by a road of their own (oo_release.cpp).
bool (*instance_contents_release_hook)(pocket* ns) = nullptr;

// Releases the references inside a pocket whose block is about to be freed.
static void release_contents(pocket* q) {
    unsigned k = pocket_kind_of(q);
    if (k == KIND_SIMPLE_ARRAY || k == KIND_NOREF_11) return;
    if (k == KIND_TOKEN_POCKET) g_chain_epoch++;
    if (k == KIND_CODE_BODY) {
        // a code body's place may be taken by another one
        g_code_epoch++;
        return;
    }
    if (k == KIND_NESTED_ARRAY) {
        unsigned rank = pocket_rank(q);
        uint64_t n = 1;
        for (unsigned i = 0; i < rank; i++) n *= q->w[i];
        uint64_t room = pocket_block_words(q) - 3 - rank;
        if (n == 0 || n > room) n = n == 0 ? 1 : room;  // empty: the prototype word
        word* d = q->w + rank;
        for (uint64_t i = 0; i < n; i++)
            if (d[i]) release_child(&d[i]);
        return;
    }
    if (k == KIND_POCKET_LIST) {
        uint64_t n = (q->flags >> 4) & 0xFFF;
        for (uint64_t i = 0; i < n; i++)
            if (q->w[i]) release_child(&q->w[i]);
        return;
    }
    if (k == KIND_INTERP_RECORD && (q->flags & 0xFFFF) == NS_RECORD_FLAGS && instance_contents_release_hook &&
        instance_contents_release_hook(q))
        return;
    if (pocket_visitors[k]) {
        word holder = as_word(q);
        pocket_visitors[k](release_child_cb, &holder, 0, nullptr);
    }
}

static void drain_deferred() {
    while (deferred_head) {
        pocket* q = deferred_head;
        deferred_head = as_pocket(q->ref_count);
        q->ref_count = 0;
        release_contents(q);
        heap_free_block(pw(q));
    }
}

// The last count of a pocket, or any count of a kind whose floor keeps it.
[[gnu::noinline]] static void relpref_last(word* slot, pocket* p, unsigned k) {
    if (k == KIND_INTERP_RECORD && interp_release_is_plain(p, p->ref_count - 1)) {
        p->ref_count--;
        *slot = 0;
        return;
    }
    if (k == KIND_SIMPLE_ARRAY) {
        *slot = 0;
        if (p->flags & FLAG_MAPPED) {
            // the pocket lives in the file view, which may be read-only and
            // goes away whole: its size word is left as it is
            if (mapped_view_release_hook) mapped_view_release_hook(p, 0);
            return;
        }
        p->size_words = -p->size_words;
        word* b = pw(p);
        if (b > g_heap.start && b < g_heap.lowest_free) g_heap.lowest_free = b;
        if (b >= g_heap.start && b < g_heap.end) heap_poison_free_block(b, b[0]);
        return;
    }
    if (drain_running) {
        release_child(slot);
        return;
    }
    drain_running = true;
    release_child(slot);
    drain_deferred();
    drain_running = false;
}

void _relpref(word* slot) {
    pocket* p = as_pocket(*slot);
    unsigned k = pocket_kind_of(p);
    uint64_t c = p->ref_count - 1;
    if (c > kind_release_rule[k].floor) {
        p->ref_count = c;
        *slot = 0;
        return;
    }
    relpref_last(slot, p, k);
}

void release_register(reg_slot& r) {
    r.accessor = 0;
    if (r.pocket < SMALL_VALUE_LIMIT) r.pocket = 0;  // tolerated: an empty register
    else _relpref(&r.pocket);
}

void move_register_to_result(reg_slot& from) {
    release_register(Rslt);
    Rslt.pocket = from.pocket;
    from.pocket = 0;
    from.cursor = 0;
    from.accessor = 0;
}

// ---- holders of uncounted pockets ----

static inline bool accessor_holds_item(word acc, word address) {
    if (!acc) return false;
    const accessor* a = reinterpret_cast<const accessor*>(acc);
    return a->target_type == ET_NESTED && a->value.item == address;
}

uint64_t held_count(const void* address) {
    word a = reinterpret_cast<word>(address);
    uint64_t n = 0;
    for (int i = 1; i <= 11; i++) {
        reg_slot& r = reg(i);
        n += r.pocket == a;
        n += accessor_holds_item(r.accessor, a);
    }
    n += root_slot(RS_HOLDER28) == a;
    n += held_value == a;
    g_held_count_result = n;
    return n;
}

int release_if_unheld(pocket* p) {
    if (held_count(p)) return 0;
    p->ref_count = 1;
    word w = as_word(p);
    _relpref(&w);
    return 1;
}

// ---- temporaries stack ----

temps_node* temps_release_to_mark(temps_node* mark) {
    return temps_release_above(mark ? mark->link : g_temps_base_mark);
}

temps_node* temps_release_above(temps_node* stop) {
    while (g_temps_head && g_temps_head != stop) {
        temps_node* n = g_temps_head;
        if (n->pocket < SMALL_VALUE_LIMIT) n->pocket = 0;
        else _relpref(&n->pocket);
        n = g_temps_head;  // a finaliser may have pushed and popped meanwhile
        n->cursor = 0;
        n->accessor = 0;
        g_temps_head = n->link;
    }
    return g_temps_head;
}

// ---- registers ----

void registers_release_all() {
    for (int i = 11; i >= 2; i--) {
        reg_slot& r = reg(i);
        r.accessor = 0;
        r.cursor = 0;
        release_slot(&r.pocket);
    }
}

void registers_reset() {
    // a drain left by a long jump is finished here, where no release is running
    if (drain_running) {
        drain_deferred();
        drain_running = false;
    }
    if (root_slot(RS_OBJECT_TREE)) object_tree_clear();
    registers_release_all();
    release_slot(&held_value);
    release_slot(&held_value2);
    release_slot(&PFUNCTION);
    release_slot(&operand_register);
    release_slot(&root_slot(RS_RESET_VALUE27));
    release_slot(&root_slot(RS_HOLDER28));
    release_slot(&root_slot(RS_RESET_VALUE20));
    release_slot(&root_slot(RS_PENDING_SESSION_WINDOW));
    evaluator_reset_flags();
}

void registers_park(temps_node* nodes, int first_slot, int n) {
    for (int i = 0; i < n; i++) {
        temps_node& t = nodes[i];
        reg_slot& r = reg(first_slot + i);
        t.pocket = r.pocket;
        t.cursor = 0;
        t.accessor = 0;
        t.spare = 0;
        r.pocket = 0;
        r.accessor = 0;
        t.link = g_temps_head;
        g_temps_head = &t;
    }
}

void registers_unpark(temps_node* nodes, int first_slot, int n) {
    for (int i = 0; i < n; i++) {
        temps_node& t = nodes[i];
        reg_slot& r = reg(first_slot + i);
        r.accessor = 0;
        release_slot(&r.pocket);
        r.pocket = t.pocket;
        r.cursor = 0;
        r.accessor = 0;
        t.pocket = 0;
    }
    if (n > 0) g_temps_head = nodes[0].link;
}

void result_to_right_arg() {
    if (Rarg.pocket) release_slot(&Rarg.pocket);
    Rarg.pocket = Rslt.pocket;
    Rarg.accessor = Rslt.accessor;
    Rarg.cursor = 0;
    Rslt.pocket = 0;
    Rslt.cursor = 0;
    Rslt.accessor = 0;
}
