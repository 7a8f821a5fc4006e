// Value graphs between an image and the heap: a graph taken out of the
// workspace heap as an image of its own, an image put into the heap beside
// what it holds, and with them the session kept across a load or a clear.
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include "error.h"
#include "heap.h"
#include "heap_poison.h"
#include "names.h"
#include "root.h"
#include "ws.h"
#include "ws_check.h"
#include "ws_chars.h"
#include "ws_load.h"
#include "ws_upgrade.h"
#include "xvar.h"
#include "ws_sections.h"

namespace {
constexpr uint64_t GRAFT_MOVE_BYTES = uint64_t(1) << 20;  // images from here on are moved in by pages (tuned)
}  // namespace

word workspace_image_graft(staged_image* s, int keep, const int* more, word* kept_more, int n_more,
                           void (*each_space)(pocket*)) {
    uint64_t n = s->words;
    uint64_t page = uint64_t(sysconf(_SC_PAGESIZE)), page_words = page / 8;
    // a large image goes to a page boundary, so that its whole pages can be
    // moved in rather than copied
    bool move = s->memory.kind == REGION_RESERVED && s->memory.base && n * 8 >= GRAFT_MOVE_BYTES &&
                heap_records[WORKSPACE_HEAP].region.kind == REGION_RESERVED && g_heap.current == WORKSPACE_HEAP;
    uint64_t want = move ? n + 2 * page_words : n;
    word* block = getspace(want);
    uint64_t m = uint64_t(-int64_t(block[0]));
    if (m < want) system_error(301);
    word* b = block;
    if (move) {
        uintptr_t a = (reinterpret_cast<uintptr_t>(block) + 3 * 8 + page - 1) & ~uintptr_t(page - 1);
        b = reinterpret_cast<word*>(a);
        block[0] = uint64_t(b - block);  // a free block before the image
        heap_poison_free_block(block, uint64_t(b - block));
        m -= uint64_t(b - block);
        uint64_t whole = (n * 8) & ~(page - 1);
        void* r = mremap(s->heap, whole, whole, MREMAP_MAYMOVE | MREMAP_FIXED, b);
        if (r == b) {
            memcpy(reinterpret_cast<char*>(b) + whole, reinterpret_cast<char*>(s->heap) + whole, n * 8 - whole);
            region_moved(&s->memory, whole);
            s->heap = nullptr;
        } else {
            memcpy(b, s->heap, n * 8);
        }
    } else {
        memcpy(b, s->heap, n * 8);
    }
    if (m > n) {
        b[n] = m - n;
        heap_poison_free_block(b + n, m - n);
    }
    // the sections outlive the staged heap words until their records have them
    staged_image sections = {};
    sections.sections = s->sections;
    sections.section_count = s->section_count;
    s->sections = nullptr;
    s->section_count = 0;
    if (s->heap) workspace_image_discard(s);
    if (g_heap.lowest_free > block) g_heap.lowest_free = block;
    reference_shift d{s->base, s->base + n * 8, int64_t(reinterpret_cast<word>(b)) - int64_t(s->base)};
    for (word* p = b; p < b + n; p += pocket_block_words(reinterpret_cast<pocket*>(p))) {
        if (int64_t(*p) >= 0) continue;
        pocket* q = reinterpret_cast<pocket*>(p);
        walk_references_of(shift_reference, q, &d);
        xvar_detach_loaded(q);
        // one root and one session namespace per heap: the image's are plain
        // ones here (an older image's records keep their flags elsewhere)
        if (pocket_kind_of(q) == KIND_INTERP_RECORD && is_namespace_pocket(q))
            if (word* f = space_record_word(q, NS_FLAGS)) *f &= ~(NSF_ROOT | NSF_SESSION);
    }
    sections_adopt(&sections, b, b + n);
    // names translated from the 8-bit edition may sort differently
    if (s->header[0] == WS_IMAGE_MAGIC && image_chars_differ(s->header))
        for (word* p = b; p < b + n; p += pocket_block_words(reinterpret_cast<pocket*>(p)))
            if (int64_t(*p) < 0) image_space_names_resort(reinterpret_cast<pocket*>(p));
    if (each_space)
        for (word* p = b; p < b + n; p += pocket_block_words(reinterpret_cast<pocket*>(p))) {
            pocket* q = reinterpret_cast<pocket*>(p);
            if (int64_t(*p) < 0 && pocket_kind_of(q) == KIND_INTERP_RECORD && is_namespace_pocket(q) &&
                space_record_word(q, NS_FLAGS))
                each_space(q);
        }
    word kept = 0;
    for (int i = 0; i < n_more; i++) kept_more[i] = 0;
    for (int r = 0; r < 129; r++) {
        if (!root_word_is_reference(r) || s->root[r] < SMALL_VALUE_LIMIT) continue;
        shift_reference(&s->root[r], &d);
        pocket* q = as_pocket(s->root[r]);
        int i = 0;
        while (i < n_more && more[i] != r) i++;
        if (r == keep) kept = s->root[r];  // its count passes to the caller
        else if (i < n_more) kept_more[i] = s->root[r];
        else q->ref_count--;  // what only the image's root held is garbage now
    }
    return kept;
}

namespace {
// ---- a value graph taken out of the heap as an image of its own ----
struct graph_map {
    word* keys;      // pocket addresses, 0 for an empty entry
    uint64_t* at;    // their word offsets in the image
    uint64_t mask;
    pocket** queue;
    uint64_t count, room, words;
    bool failed;
};

uint64_t hash_address(word a) { return (a >> 3) * 0x9E3779B97F4A7C15ULL; }

// The entry of an address: its index (found or to be filled).
uint64_t map_slot(graph_map& g, word a) {
    uint64_t i = hash_address(a) & g.mask;
    while (g.keys[i] && g.keys[i] != a) i = (i + 1) & g.mask;
    return i;
}

bool map_grow(graph_map& g) {
    uint64_t old = g.mask + 1, size = old * 2;
    word* keys = static_cast<word*>(calloc(size, 8));
    uint64_t* at = static_cast<uint64_t*>(malloc(size * 8));
    if (!keys || !at) {
        free(keys), free(at);
        return false;
    }
    word* ok = g.keys;
    uint64_t* oa = g.at;
    g.keys = keys, g.at = at, g.mask = size - 1;
    for (uint64_t i = 0; i < old; i++)
        if (ok[i]) {
            uint64_t j = map_slot(g, ok[i]);
            g.keys[j] = ok[i], g.at[j] = oa[i];
        }
    free(ok), free(oa);
    return true;
}

void graph_visit(word* w, void* user) {
    auto* g = static_cast<graph_map*>(user);
    word v = *w;
    if (v < SMALL_VALUE_LIMIT || g->failed || !in_workspace_heap(reinterpret_cast<void*>(v))) return;
    uint64_t i = map_slot(*g, v);
    if (g->keys[i]) return;
    if (g->count * 2 >= g->mask) {
        if (!map_grow(*g)) {
            g->failed = true;
            return;
        }
        i = map_slot(*g, v);
    }
    if (g->count == g->room) {
        uint64_t more = g->room * 2;
        auto** q = static_cast<pocket**>(realloc(g->queue, more * sizeof(pocket*)));
        if (!q) {
            g->failed = true;
            return;
        }
        g->queue = q, g->room = more;
    }
    pocket* p = as_pocket(v);
    g->keys[i] = v;
    g->at[i] = g->words;
    g->words += pocket_block_words(p);
    g->queue[g->count++] = p;
}

void graph_remap(word* w, void* user) {
    auto* g = static_cast<graph_map*>(user);
    word v = *w;
    if (v < SMALL_VALUE_LIMIT) return;
    uint64_t i = map_slot(*g, v);
    *w = g->keys[i] ? WS_RECORDED_BASE + 8 * g->at[i] : 0;
}
}  // namespace

namespace {
// Every counted word of `root` (others are copied as they are) and what
// they reach, as an image of its own.
bool graph_detach_root(const word* root, staged_image* out) {
    out->heap = nullptr;
    out->memory = memory_region{};
    graph_map g{static_cast<word*>(calloc(1024, 8)), static_cast<uint64_t*>(malloc(1024 * 8)), 1023,
                static_cast<pocket**>(malloc(256 * sizeof(pocket*))), 0, 256, 0, false};
    bool ok = g.keys && g.at && g.queue;
    if (ok) {
        for (int r = 0; r < ROOT_AREA_WORDS; r++) {
            word v = root[r];
            if (root_word_is_reference(r)) graph_visit(&v, &g);
        }
        for (uint64_t k = 0; k < g.count && !g.failed; k++) walk_references_of(graph_visit, g.queue[k], &g);
        ok = !g.failed && g.count;
    }
    memory_region block = {REGION_HEAP_BLOCK};
    word* h = ok ? static_cast<word*>(region_alloc(&block, (g.words + 1) * 8)) : nullptr;
    if (h) {
        for (uint64_t k = 0; k < g.count; k++) {
            pocket* p = g.queue[k];
            uint64_t at = g.at[map_slot(g, as_word(p))];
            memcpy(h + at, p, pocket_block_words(p) * 8);
            // the pocket walk borrows the top bits of a size word; none are borrowed now
            walk_references_of(graph_remap, reinterpret_cast<pocket*>(h + at), &g);
        }
        h[g.words] = 0;
        memset(out->header, 0, sizeof out->header);
        for (int r = 0; r < ROOT_AREA_WORDS; r++) {
            out->root[r] = root[r];
            if (root_word_is_reference(r)) graph_remap(&out->root[r], &g);
        }
        out->root[0] = word(-128);
        out->heap = h;
        out->memory = block;
        out->words = g.words;
        out->base = WS_RECORDED_BASE;
    }
    free(g.keys), free(g.at), free(g.queue);
    return out->heap != nullptr;
}
}  // namespace

bool workspace_graph_detach(word value, int root_word, staged_image* out) {
    static word root[ROOT_AREA_WORDS];
    memset(root, 0, sizeof root);
    root[root_word] = value;
    if (!graph_detach_root(root, out)) return false;
    if (!workspace_image_check(out, false)) {
        workspace_image_discard(out);
        return false;
    }
    return true;
}

bool workspace_detach_without_si(const word* root, staged_image* out) {
    if (!graph_detach_root(root, out)) return false;
    if (!workspace_image_check(out, true)) {
        workspace_image_discard(out);
        return false;
    }
    return true;
}

// The session namespace and the session's system variables (⎕PW, ⎕PATH)
// outlive a load or a clear: taken out of the heap before, put back after.
bool session_keep(staged_image* kept) {
    word h = root_slot(RS_SESSION_HOLDER);
    if (!is_pocket_word(h)) return false;
    return workspace_graph_detach(h, RW_SLOT_BASE + RS_SESSION_HOLDER, kept);
}

void session_restore(staged_image* kept) {
    // a session file (a kept session has no file header)
    uint16_t revision = image_header_revision(kept->header);
    bool file = kept->header[0] == WS_IMAGE_MAGIC;
    word h = workspace_image_graft(kept, RW_SLOT_BASE + RS_SESSION_HOLDER);
    if (!h) return;
    if (file) {
        // the records of an older one come to today's layout before its
        // namespace's flags are read
        temps_node hh;
        temps_push(&hh, as_pocket(h));
        image_upgrade(revision);
        temps_pop(&hh);
        h = hh.pocket;
    }
    word old = root_slot(RS_SESSION_HOLDER);
    if (is_pocket_word(old) && pocket_element_count(as_pocket(old)) > 1)
        if (pocket* se = space_of_ref(pword(as_pocket(old), 5))) ns_flags(se) &= ~NSF_SESSION;
    root_slot(RS_SESSION_HOLDER) = h;
    release_word(old);
    if (pocket_element_count(as_pocket(h)) > 1)
        if (pocket* se = space_of_ref(pword(as_pocket(h), 5))) ns_flags(se) |= NSF_SESSION;
}
