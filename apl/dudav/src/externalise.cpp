// Externalised values: 8674⌶ copies an array, with every array it holds,
// into one block of memory outside the heap and answers a placeholder
// (kind 10, subtype 27, byte 2 set) that the list of root slot 63 keeps.
// The collector and compactor never enter the block; the placeholder's
// last release frees it, or the next line's pass once nothing refers into
// it. A saved workspace carries the blocks and hands them back here.
// Namespaces need the heap-to-heap copier and are not taken yet.
#include "externalise.h"
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <initializer_list>
#include "error.h"
#include "event.h"
#include "heap.h"
#include "ibeam.h"
#include "names.h"
#include "root.h"
#include "structural.h"

namespace {

constexpr const char* SRC = "externalise";
constexpr int32_t M_REFERENCES = 515;
constexpr int RS_PENDING_SEGMENTS = 64;
constexpr uint64_t PLACEHOLDER_WORDS = 7;
constexpr uint64_t PLACEHOLDER_FLAGS = KIND_PLACEHOLDER | (27u << 4) | (1u << 16);
constexpr unsigned SUBTYPE = 27;

// The segment descriptor: a block of its own, on the list of live ones.
struct segment {
    int kind;  // 1: one aligned block; 3: pages mapped by a load
    word* block;
    uint64_t words;
    segment* next;
    void* map;
    uint64_t map_bytes;
};
segment* live_segments = nullptr;

bool is_externalised(const pocket* p) { return is_externalised_record(p); }

void segment_free(segment* s) {
    for (segment** at = &live_segments; *at; at = &(*at)->next)
        if (*at == s) {
            *at = s->next;
            break;
        }
    if (s->kind == 3) munmap(s->map, s->map_bytes);
    else free(s->block);
    free(s);
}

// ---- the graph of arrays to copy ----

// Open addressing from a pocket address to its index in the gather list.
struct graph {
    pocket** items;
    uint64_t count, room;
    uint64_t* slots;  // index + 1, 0 empty
    uint64_t slot_count;
    bool failed;
};
uint64_t hash_of(const pocket* p, uint64_t n) { return (uint64_t(reinterpret_cast<uintptr_t>(p)) >> 3) * 0x9E3779B97F4A7C15ull & (n - 1); }
uint64_t find_index(const graph& g, const pocket* p) {
    for (uint64_t h = hash_of(p, g.slot_count);; h = (h + 1) & (g.slot_count - 1)) {
        if (!g.slots[h]) return UINT64_MAX;
        if (g.items[g.slots[h] - 1] == p) return g.slots[h] - 1;
    }
}
bool grow(graph& g) {
    uint64_t room = g.room ? g.room * 2 : 64;
    auto* items = static_cast<pocket**>(realloc(g.items, room * sizeof(pocket*)));
    if (!items) return false;
    g.items = items;
    g.room = room;
    auto* slots = static_cast<uint64_t*>(calloc(room * 2, sizeof(uint64_t)));
    if (!slots) return false;
    free(g.slots);
    g.slots = slots;
    g.slot_count = room * 2;
    for (uint64_t i = 0; i < g.count; i++) {
        uint64_t h = hash_of(g.items[i], g.slot_count);
        while (g.slots[h]) h = (h + 1) & (g.slot_count - 1);
        g.slots[h] = i + 1;
    }
    return true;
}
void add(graph& g, pocket* p) {
    if (g.failed || (g.slot_count && find_index(g, p) != UINT64_MAX)) return;
    if (g.count == g.room && !grow(g)) {
        g.failed = true;
        return;
    }
    g.items[g.count++] = p;
    uint64_t h = hash_of(p, g.slot_count);
    while (g.slots[h]) h = (h + 1) & (g.slot_count - 1);
    g.slots[h] = g.count;
}
void graph_free(graph& g) {
    free(g.items);
    free(g.slots);
}

// What a segment takes: arrays of any element type but references and
// ⎕OR forms, and the null object, which a segment holds as an empty stand-in
// read back as the workspace's own.
enum check_result { TAKEN, REFUSED };
constexpr int SC_NULL_OBJECT = 8;

bool is_null_object(pocket* p) {
    pocket* ns = is_namespace_ref(p) ? as_pocket(pword(p, REF_TARGET)) : p;
    return is_pocket_word(as_word(ns)) && is_namespace_pocket(ns) && (ns_flags(ns) & NSF_NULL);
}
check_result gather(graph& g, pocket* root) {
    add(g, root);
    for (uint64_t i = 0; i < g.count && !g.failed; i++) {
        pocket* p = g.items[i];
        unsigned kind = pocket_kind_of(p);
        if (kind == KIND_SIMPLE_ARRAY) {
            unsigned t = pocket_type(p);
            if (t == ET_REFERENCE || t == ET_QUAD_OR) return REFUSED;
            continue;
        }
        if (kind == KIND_NESTED_ARRAY) {
            uint64_t n = pocket_element_count(p);
            const word* d = static_cast<const word*>(pocket_data(p));
            for (uint64_t k = 0; k < n + (n == 0); k++)
                if (is_pocket_word(d[k])) add(g, as_pocket(d[k]));
            continue;
        }
        if ((is_namespace_ref(p) || is_namespace_pocket(p)) && is_null_object(p)) continue;
        return REFUSED;
    }
    return TAKEN;
}

// Copies the gathered arrays into one block, their references moved to the
// copies; the first is the value. Data stay on their element type's boundary.
segment* pack(graph& g) {
    uint64_t total = 1;  // the zero word that ends the segment
    for (uint64_t i = 0; i < g.count; i++) total += pocket_block_words(g.items[i]) + 1;
    auto* s = static_cast<segment*>(malloc(sizeof(segment)));
    word* block = static_cast<word*>(aligned_alloc(16, (total * sizeof(word) + 15) / 16 * 16));
    if (!s || !block) {
        free(s);
        free(block);
        return nullptr;
    }
    auto* placed = static_cast<word**>(malloc(g.count * sizeof(word*)));
    if (!placed) {
        free(s);
        free(block);
        return nullptr;
    }
    word* at = block;
    for (uint64_t i = 0; i < g.count; i++) {
        pocket* p = g.items[i];
        unsigned rank = pocket_rank(p);
        unsigned align = element_type_table[pocket_type(p)].align_words;
        if (align > 1 && (reinterpret_cast<uintptr_t>(at + 3 + rank) / 8) % align) *at++ = 0;
        uint64_t n = pocket_block_words(p);
        memcpy(at, pw(p), n * sizeof(word));
        pocket* c = reinterpret_cast<pocket*>(at);
        c->ref_count = i == 0 ? 1 : 0;
        c->flags &= ~(FLAG_MAPPED | FLAG_HELD | FLAG_PAD_MASK);
        // the null object's stand-in keeps no word that leads into the heap
        if (pocket_kind_of(c) == KIND_INTERP_RECORD) memset(at + 3, 0, (n - 3) * sizeof(word));
        placed[i] = at;
        at += n;
    }
    *at = 0;
    for (uint64_t i = 0; i < g.count; i++) {
        pocket* c = reinterpret_cast<pocket*>(placed[i]);
        if (pocket_kind_of(c) != KIND_NESTED_ARRAY) continue;
        uint64_t n = pocket_element_count(c);
        word* d = static_cast<word*>(pocket_data(c));
        for (uint64_t k = 0; k < n + (n == 0); k++) {
            if (!is_pocket_word(d[k])) continue;
            pocket* target = reinterpret_cast<pocket*>(placed[find_index(g, as_pocket(d[k]))]);
            d[k] = as_word(target);
            target->ref_count++;
        }
    }
    free(placed);
    s->kind = 1;
    s->block = block;
    s->words = uint64_t(at - block) + 1;  // the words used, the end word with them
    s->map = nullptr;
    s->map_bytes = 0;
    s->next = live_segments;
    live_segments = s;
    return s;
}

// Unlinks the placeholder from the list that starts in the root slot.
bool unlink_from(int slot, pocket* p) {
    word* at = &root_slot(slot);
    while (is_pocket_word(*at)) {
        pocket* q = as_pocket(*at);
        if (q == p) {
            *at = pword(p, 4);  // the link's count moves to the one before
            pword(p, 4) = 0;
            return true;
        }
        at = &pword(q, 4);
    }
    return false;
}

// The last reference but the list's: the segment goes at once when the
// placeholder alone held its copy, else it waits on the pending list.
int externalised_release(pocket* p) {
    if (!is_externalised(p)) return p->ref_count != 0;  // another owner's subtype 27
    if (!unlink_from(RS_EXT_SEGMENTS, p)) unlink_from(RS_PENDING_SEGMENTS, p);
    auto* s = reinterpret_cast<segment*>(pword(p, 5));
    word copy = pword(p, 3);
    pword(p, 3) = 0;
    pword(p, 6) = 0;
    pword(p, 5) = 0;
    if (s && is_pocket_word(copy) && as_pocket(copy)->ref_count > 1) {
        // something else still holds the copy: the segment waits
        as_pocket(copy)->ref_count--;
        pword(p, 3) = copy;
        pword(p, 5) = reinterpret_cast<word>(s);
        pword(p, 4) = root_slot(RS_PENDING_SEGMENTS);
        root_slot(RS_PENDING_SEGMENTS) = as_word(p);
        p->ref_count = 1;
        return 1;
    }
    if (s) segment_free(s);
    p->ref_count = 0;
    return 0;
}

// Every placeholder of both lists lets go of its segment.
void release_all_segments(bool heap_alive) {
    if (heap_alive) {
        for (int slot : {int(RS_EXT_SEGMENTS), RS_PENDING_SEGMENTS})
            for (word w = root_slot(slot); is_pocket_word(w); w = pword(as_pocket(w), 4)) {
                pword(as_pocket(w), 3) = 0;
                pword(as_pocket(w), 5) = 0;
                pword(as_pocket(w), 6) = 0;
            }
    }
    // after a load the segments it brought are on the list again and stay
    segment* kept = nullptr;
    while (segment* s = live_segments) {
        bool listed = false;
        for (int slot : {int(RS_EXT_SEGMENTS), RS_PENDING_SEGMENTS})
            for (word w = root_slot(slot); !listed && is_pocket_word(w); w = pword(as_pocket(w), 4))
                listed = pword(as_pocket(w), 5) == reinterpret_cast<word>(s);
        if (!listed) {
            segment_free(s);
            continue;
        }
        live_segments = s->next;
        s->next = kept;
        kept = s;
    }
    live_segments = kept;
}

}  // namespace

void externalise_value() {
    if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_DOMAIN, M_REFERENCES, 0, SRC, __LINE__);
    graph g{};
    check_result c = gather(g, as_pocket(Rarg.pocket));
    if (g.failed) {
        graph_free(g);
        signal_error(ERR_LIMIT, 0, 0, SRC, 267);
    }
    if (c != TAKEN) {
        graph_free(g);
        signal_error(ERR_DOMAIN, M_REFERENCES, 0, SRC, __LINE__);
    }
    segment* s = pack(g);
    graph_free(g);
    if (!s) signal_error(ERR_LIMIT, 0, 0, SRC, 379);
    // the placeholder is made last: nothing between it and the list can fail
    word* b = getspace(PLACEHOLDER_WORDS);
    pocket* p = reinterpret_cast<pocket*>(b);
    p->ref_count = 2;  // the result and the list
    p->flags = PLACEHOLDER_FLAGS;
    pword(p, 3) = reinterpret_cast<word>(s->block[0] ? s->block : s->block + 1);
    pword(p, 4) = root_slot(RS_EXT_SEGMENTS);
    pword(p, 5) = reinterpret_cast<word>(s);
    pword(p, 6) = pword(p, 3);
    root_slot(RS_EXT_SEGMENTS) = as_word(p);
    release_slot(&Rslt.pocket);
    Rslt.pocket = as_word(p);
}

bool externalised_segment_holds(const void* a) {
    for (const segment* s = live_segments; s; s = s->next)
        if (a >= static_cast<const void*>(s->block) && a < static_cast<const void*>(s->block + s->words)) return true;
    return false;
}

void externalise_event(uint32_t type) {
    if (type == EVENT_DISCARD_WORKSPACE) release_all_segments(true);
    if (type == EVENT_NEW_WORKSPACE) release_all_segments(false);  // only what a load listed again stays
    if (type == EVENT_NEXT_LINE) released_regions_dispose();
}

void externalise_install() {
    ibeam_install(8674, externalise_value);
    placeholder_release_rule[SUBTYPE] = {1, externalised_release};
    event_hook_table[EH_EXTERNALISE] = externalise_event;
}

// ---- reading ----
namespace {

// A copy in the workspace heap of the array at v (which lies in a segment):
// the value the name stands for, with no pointer into the segment, so that
// letting the copy go never touches segment memory. Counted.
word heap_copy(word v, int depth) {
    if (!is_pocket_word(v)) return v;
    pocket* p = as_pocket(v);
    unsigned kind = pocket_kind_of(p);
    if (kind == KIND_INTERP_RECORD && externalised_segment_holds(p))
        return as_word(add_ref(shared_constant(SC_NULL_OBJECT)));
    if (kind != KIND_SIMPLE_ARRAY && kind != KIND_NESTED_ARRAY) return as_word(add_ref(p));
    if (depth > 4096) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    uint64_t shape[16];
    unsigned rank = pocket_rank(p);
    memcpy(shape, p->w, rank * 8);
    uint64_t n = pocket_element_count(p);
    if (kind == KIND_SIMPLE_ARRAY) {
        pocket* q = pocket_alloc_shaped(pocket_type(p), rank, shape);
        // the segment does not move: p is still where it was
        uint64_t words = uint64_t(-p->size_words) - 3 - rank;
        memcpy(pocket_data(q), pocket_data(p), words * 8);
        return as_word(q);
    }
    temps_node copy;
    temps_push(&copy, pocket_alloc_shaped(ET_NESTED, rank, shape));
    uint64_t items = n ? n : 1;
    for (uint64_t i = 0; i < items; i++) {
        word c = heap_copy(static_cast<word*>(pocket_data(p))[i], depth + 1);
        static_cast<word*>(pocket_data(as_pocket(copy.pocket)))[i] = c;
    }
    temps_pop(&copy);
    return copy.pocket;
}

}  // namespace

bool externalised_value(word* slot) {
    word w = *slot;
    if (!is_pocket_word(w) || !is_externalised(as_pocket(w))) return false;
    word copy = pword(as_pocket(w), 3);
    if (!is_pocket_word(copy)) signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
    word v = heap_copy(copy, 0);
    w = *slot;
    *slot = v;
    release_word(w);
    return true;
}

// ---- the released-region pass ----
namespace {

// The pending segment that holds the address, or nullptr.
segment* pending_segment_of(word v) {
    for (word w = root_slot(RS_PENDING_SEGMENTS); is_pocket_word(w); w = pword(as_pocket(w), 4)) {
        auto* s = reinterpret_cast<segment*>(pword(as_pocket(w), 5));
        if (s && v >= reinterpret_cast<word>(s->block) && v < reinterpret_cast<word>(s->block + s->words)) return s;
    }
    return nullptr;
}

// Distinct targets in pending segments. The buffer is kept from pass to
// pass: an error in a copy long-jumps past this frame.
struct target_set {
    uint64_t count;
    bool failed;
    pocket* copies;  // nested vector of the copies, parallel to targets
};
word* targets = nullptr;
uint64_t targets_room = 0;

uint64_t target_index(const target_set& t, word v) {
    for (uint64_t i = 0; i < t.count; i++)
        if (targets[i] == v) return i;
    return UINT64_MAX;
}

void gather_target(word* slot, void* u) {
    auto* t = static_cast<target_set*>(u);
    word v = *slot;
    if (!is_pocket_word(v) || t->failed || !pending_segment_of(v)) return;
    if (target_index(*t, v) != UINT64_MAX) return;
    if (t->count == targets_room) {
        uint64_t room = targets_room ? targets_room * 2 : 16;
        auto* g = static_cast<word*>(realloc(targets, room * sizeof(word)));
        if (!g) {
            t->failed = true;
            return;
        }
        targets = g;
        targets_room = room;
    }
    targets[t->count++] = v;
}

void replace_target(word* slot, void* u) {
    auto* t = static_cast<target_set*>(u);
    word v = *slot;
    if (!is_pocket_word(v)) return;
    uint64_t i = target_index(*t, v);
    if (i == UINT64_MAX) return;
    // the segment's pocket is never freed from here: only its count drops
    as_pocket(v)->ref_count--;
    word c = static_cast<word*>(pocket_data(t->copies))[i];
    *slot = as_word(add_ref(as_pocket(c)));
}

// Each pending record gives up its segment and the list's reference.
void pending_free_all() {
    while (is_pocket_word(root_slot(RS_PENDING_SEGMENTS))) {
        pocket* p = as_pocket(root_slot(RS_PENDING_SEGMENTS));
        root_slot(RS_PENDING_SEGMENTS) = pword(p, 4);
        pword(p, 4) = 0;
        auto* s = reinterpret_cast<segment*>(pword(p, 5));
        pword(p, 3) = pword(p, 5) = pword(p, 6) = 0;
        if (s) segment_free(s);
        word w = as_word(p);
        release_slot(&w);
    }
}

}  // namespace

void released_regions_dispose() {
    if (!is_pocket_word(root_slot(RS_PENDING_SEGMENTS))) return;
    // the records' own hold on their values goes with their segments
    for (word w = root_slot(RS_PENDING_SEGMENTS); is_pocket_word(w); w = pword(as_pocket(w), 4))
        pword(as_pocket(w), 3) = 0;
    target_set t{};
    for_each_reference(gather_target, &t);
    if (t.failed) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    if (t.count) {
        // the copies are made first (allocation may move the heap), the
        // slots changed in one walk that allocates nothing
        temps_node copies;
        temps_push(&copies, pocket_alloc(ET_NESTED, 1, t.count));
        for (uint64_t i = 0; i < t.count; i++) static_cast<word*>(pocket_data(as_pocket(copies.pocket)))[i] = 0;
        for (uint64_t i = 0; i < t.count; i++) {
            word c = heap_copy(targets[i], 0);
            static_cast<word*>(pocket_data(as_pocket(copies.pocket)))[i] = c;
        }
        t.copies = as_pocket(copies.pocket);
        for_each_reference(replace_target, &t);
        temps_pop(&copies);
        release_slot(&copies.pocket);
    }
    pending_free_all();
}

uint32_t externalised_segment_count() {
    uint32_t n = 0;
    for (word w = root_slot(RS_EXT_SEGMENTS); is_pocket_word(w); w = pword(as_pocket(w), 4))
        if (pword(as_pocket(w), 5)) n++;
    return n;
}

bool externalised_segments_each(bool (*f)(const word* data, uint64_t words, void* user), void* user) {
    for (word w = root_slot(RS_EXT_SEGMENTS); is_pocket_word(w); w = pword(as_pocket(w), 4)) {
        auto* s = reinterpret_cast<segment*>(pword(as_pocket(w), 5));
        if (s && !f(s->block, s->words, user)) return false;
    }
    return true;
}

void* externalised_segment_adopt(word* data, uint64_t words, void* map, uint64_t map_bytes) {
    auto* s = static_cast<segment*>(malloc(sizeof(segment)));
    if (!s) return nullptr;
    s->kind = 3;
    s->block = data;
    s->words = words;
    s->map = map;
    s->map_bytes = map_bytes;
    s->next = live_segments;
    live_segments = s;
    return s;
}

bool externalised_record_rehome(pocket* p) {
    word v = pword(p, 3);
    if (!is_pocket_word(v) || externalised_segment_holds(as_pocket(v))) return false;
    graph g{};
    check_result c = gather(g, as_pocket(v));
    segment* s = !g.failed && c == TAKEN ? pack(g) : nullptr;
    graph_free(g);
    if (!s) return false;
    // the heap copy is left to the collector: nothing else holds it
    word top = reinterpret_cast<word>(s->block[0] ? s->block : s->block + 1);
    pword(p, 3) = pword(p, 6) = top;
    pword(p, 5) = reinterpret_cast<word>(s);
    pword(p, 4) = root_slot(RS_EXT_SEGMENTS);
    root_slot(RS_EXT_SEGMENTS) = as_word(add_ref(p));
    return true;
}
