// Reading a saved workspace image: the header, the root area and the heap
// words go to a block apart from the workspace and are checked there, so a
// damaged or hostile file is refused before anything of the active
// workspace is given up; then the image replaces the workspace heap and its
// references are moved from the recorded base to the heap's start.
#include "ws_load.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include "error.h"
#include "fnbody.h"
#include "heap.h"
#include "heap_poison.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "startup.h"
#include "profile.h"
#include "ws.h"
#include "ws_status.h"

void release_thread_context(int compact_heap);

namespace {
constexpr uint64_t WS_ROOM_KEPT = 22528;  // bytes the workspace keeps beside a loaded image
constexpr uint64_t READ_PIECE = uint64_t(1) << 27;
constexpr uint64_t TALLY_ONE = uint64_t(1) << 32;
constexpr uint64_t GRAFT_MOVE_BYTES = uint64_t(1) << 20;  // images from here on are moved in by pages (tuned)
constexpr uint64_t WEAK_TABLE_TAG = 0x5EA5;

uint64_t get_le(const uint8_t* at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | at[i];
    return v;
}

// Reads exactly n bytes at the offset: false on a short read or an error.
bool read_at(int fd, void* buffer, uint64_t n, uint64_t offset) {
    char* b = static_cast<char*>(buffer);
    while (n) {
        size_t piece = n < READ_PIECE ? size_t(n) : size_t(READ_PIECE);
        ssize_t got = pread(fd, b, piece, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        b += got, offset += uint64_t(got), n -= uint64_t(got);
    }
    return true;
}

// ---- checking the image ----
struct image_check {
    word* heap;
    uint64_t words;
    uint64_t base;
    uint64_t* starts;  // one bit per word: an in-use block begins there
    bool bad;
    bool uncounted;
};

inline bool is_start(const image_check& c, uint64_t i) { return (c.starts[i >> 6] >> (i & 63)) & 1; }

// The block a reference names, or nullptr when it names none.
pocket* referenced_block(image_check& c, word v) {
    if (v < c.base || ((v - c.base) & 7)) return nullptr;
    uint64_t i = (v - c.base) / 8;
    if (i >= c.words || !is_start(c, i)) return nullptr;
    return reinterpret_cast<pocket*>(c.heap + i);
}

void check_reference(word* w, void* user) {
    auto* c = static_cast<image_check*>(user);
    word v = *w;
    if (v < SMALL_VALUE_LIMIT) return;
    pocket* t = referenced_block(*c, v);
    if (!t) {
        c->bad = true;
        *w = 0;  // nothing may follow it before the image is refused
        return;
    }
    if (!c->uncounted) t->flags += TALLY_ONE;
}

bool array_fits(pocket* p, uint64_t len) {
    unsigned r = pocket_rank(p);
    if (3 + uint64_t(r) > len) return false;
    if (p->flags & FLAG_MAPPED) return false;  // its data would lie outside the image
    uint64_t n = 1;
    for (unsigned i = 0; i < r; i++) {
        if (p->w[i] && n > ~uint64_t(0) / p->w[i]) return false;
        n *= p->w[i];
    }
    unsigned t = pocket_type(p);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY && t != ET_NESTED && t != ET_REFERENCE && t != ET_QUAD_OR)
        return false;
    uint64_t b = element_type_table[t].log2_bits;
    if (b > 12) return false;
    uint64_t data;
    if (b < 6) data = (n >> (6 - b)) + ((n & ((uint64_t(1) << (6 - b)) - 1)) != 0);
    else {
        if (n > (~uint64_t(0) >> (b - 6 + 1))) return false;
        data = n << (b - 6);
    }
    uint64_t need = data + r + 3 + (t == ET_NESTED && n == 0);
    return need <= len;
}

// The structure a walker or the interpreter reads without further checks.
bool block_sound(pocket* p, uint64_t len) {
    if (p->flags >> 32) return false;  // the upper half is always clear at rest
    if (p->ref_count >> 32) return false;  // the pocket walk keeps counts in 32 bits
    unsigned k = pocket_kind_of(p);
    switch (k) {
    case KIND_ROOT_AREA: return false;
    case KIND_NESTED_ARRAY:
    case KIND_SIMPLE_ARRAY: return array_fits(p, len);
    case KIND_NOREF_14: {
        // a code body: its line table and every line's end lie inside it,
        // in order
        uint64_t lines = (p->flags >> 4) & 0xFFF, bytes = len * 8;
        uint64_t first = 24 + 4 * lines;
        if (first > bytes) return false;
        const uint32_t* table = reinterpret_cast<const uint32_t*>(p->w);
        uint64_t last = first - 1;
        for (uint64_t i = 0; i < lines; i++) {
            uint64_t end = table[i] >> 16;
            if (end < last || end >= bytes) return false;
            last = end;
        }
        return true;
    }
    case KIND_INTERP_RECORD: {
        // records with a counted payload hold all of it
        unsigned cls = unsigned(p->flags >> 12) & 0xF;
        if (len <= 4) return true;
        uint64_t count = pword(p, 4);
        if (cls == 4) return count <= (len - 5) / 3;
        if (cls == 5 || cls == 9) return count <= len - uint64_t(MISC_HEADER_WORDS);
        return true;
    }
    case KIND_EIGHT_REF:
        // a function record of the current layout (older ones are not read)
        return len >= uint64_t(FR_WORDS) && ((p->flags >> 28) & 0xF) == FR_VERSION;
    case KIND_PAIR_RECORD:
        if (((p->flags >> 8) & 0xFF) == 6 && len > 3 && pword(p, 3) > len) return false;
        return true;
    default: return true;
    }
}

// Root-area words that hold counted references, as the root walker names them.
bool root_word_is_reference(int i) {
    if (i == RW_HELD || i == RW_TOKEN_VECTOR || i == RW_SI_HEAD || i == RW_ZERO || i == RW_ONE ||
        i == RW_EMPTY_NUM || i == RW_HELD2 || i == RW_INT_CACHE || i == RW_PFUNCTION || i == RW_OPERAND)
        return true;
    int k = i - RW_SLOT_BASE;
    if (k < -1 || k > 78) return false;
    return k != 33 && k != 34 && k != 49;
}

bool is_kind(image_check& c, word v, unsigned kind) {
    if (v < SMALL_VALUE_LIMIT) return false;
    pocket* p = referenced_block(c, v);
    return p && pocket_kind_of(p) == kind;
}

bool is_holder(image_check& c, word v) {
    if (!is_kind(c, v, KIND_NESTED_ARRAY)) return false;
    pocket* p = referenced_block(c, v);
    return pocket_rank(p) == 1 && pocket_type(p) == ET_NESTED;
}

bool is_space_record(image_check& c, word v) {
    if (!is_kind(c, v, KIND_INTERP_RECORD)) return false;
    pocket* p = referenced_block(c, v);
    uint64_t tag = p->flags & 0xFFFF;
    return (tag == NS_RECORD_FLAGS || tag == NS_OLD_RECORD_FLAGS || tag == NS_REF_FLAGS) &&
           pocket_block_words(p) > 6;
}

// The symbol tree of every namespace is a tree: from its header, left links
// and right links that are no threads reach each node once, and a node that
// is no thread has a right link (a search would step to nothing).
bool trees_sound(image_check& c, uint64_t blocks) {
    constexpr uint64_t SEEN = uint64_t(1) << 63;
    pocket** stack = static_cast<pocket**>(malloc((blocks + 1) * 2 * sizeof(pocket*)));
    if (!stack) return false;
    pocket** seen = stack + blocks + 1;  // the nodes marked, to unmark them
    bool ok = true;
    word* h = c.heap;
    for (uint64_t i = 0; ok && i < c.words; i += pocket_block_words(reinterpret_cast<pocket*>(h + i))) {
        if (int64_t(h[i]) >= 0) continue;
        pocket* ns = reinterpret_cast<pocket*>(h + i);
        if (pocket_kind_of(ns) != KIND_INTERP_RECORD || (ns->flags & 0xFFFF) != NS_RECORD_FLAGS ||
            pocket_block_words(ns) <= uint64_t(NS_TREE))
            continue;
        pocket* header = referenced_block(c, pword(ns, NS_TREE));
        if (!header || pocket_kind_of(header) != KIND_TREE_NODE) continue;
        uint64_t depth = 0, marked = 0;
        if (pword(header, SN_LEFT)) stack[depth++] = referenced_block(c, pword(header, SN_LEFT));
        while (ok && depth) {
            pocket* node = stack[--depth];
            if (!node || pocket_kind_of(node) != KIND_TREE_NODE || (node->flags & SEEN) || marked > blocks) {
                ok = false;
                break;
            }
            node->flags |= SEEN;
            seen[marked++] = node;
            uint64_t len = pocket_block_words(node);
            word left = len > 3 ? pword(node, SN_LEFT) : 0, right = len > 4 ? pword(node, SN_RIGHT) : 0;
            bool thread = node->flags & SN_THREAD;
            if (!thread && !right) ok = false;
            if (left) stack[depth++] = referenced_block(c, left);
            if (!thread && right && depth <= blocks) stack[depth++] = referenced_block(c, right);
            if (depth > blocks) ok = false;
        }
        for (uint64_t k = 0; k < marked; k++) seen[k]->flags &= ~SEEN;
    }
    free(stack);
    return ok;
}

// The checks of the heap words and root area; the upper halves of the flags
// words are clear again afterwards. False when the image is unfit.
bool check_image(staged_image* s, bool whole) {
    image_check c{s->heap, s->words, s->base, nullptr, false, false};
    word* h = s->heap;
    uint64_t n = s->words;
    if (h[n] != 0) return false;
    c.starts = static_cast<uint64_t*>(calloc(n / 64 + 1, 8));
    if (!c.starts) return false;
    bool ok = true;
    // the block chain lands exactly on the end word
    uint64_t i = 0, blocks = 0;
    while (i < n && ok) {
        int64_t sz = int64_t(h[i]);
        uint64_t len = sz < 0 ? uint64_t(-sz) : uint64_t(sz);
        if (sz == 0 || sz == INT64_MIN || len > n - i) ok = false;
        else if (sz < 0) {
            if (len < 3 || !block_sound(reinterpret_cast<pocket*>(h + i), len)) ok = false;
            else c.starts[i >> 6] |= uint64_t(1) << (i & 63), blocks++;
        }
        i += len;
    }
    if (ok && i != n) ok = false;
    bool chain_sound = ok;
    // every reference names an in-use block of the image
    for (i = 0; ok && i < n; i += uint64_t(int64_t(h[i]) < 0 ? -int64_t(h[i]) : int64_t(h[i]))) {
        if (int64_t(h[i]) >= 0) continue;
        pocket* q = reinterpret_cast<pocket*>(h + i);
        c.uncounted = (q->flags & 0xFFFF) == WEAK_TABLE_TAG;
        walk_references_of(check_reference, q, &c);
        c.uncounted = false;
        if (c.bad) ok = false;
    }
    // a function record's body is a code body
    for (i = 0; ok && i < n; i += uint64_t(int64_t(h[i]) < 0 ? -int64_t(h[i]) : int64_t(h[i]))) {
        if (int64_t(h[i]) >= 0) continue;
        pocket* q = reinterpret_cast<pocket*>(h + i);
        if (pocket_kind_of(q) == KIND_EIGHT_REF && !is_kind(c, pword(q, FR_BODY), KIND_NOREF_14)) ok = false;
    }
    // the links of symbol trees lead to tree nodes or nowhere
    for (i = 0; ok && i < n; i += uint64_t(int64_t(h[i]) < 0 ? -int64_t(h[i]) : int64_t(h[i]))) {
        if (int64_t(h[i]) >= 0) continue;
        pocket* q = reinterpret_cast<pocket*>(h + i);
        if (pocket_kind_of(q) != KIND_TREE_NODE) continue;
        uint64_t len = pocket_block_words(q);
        for (int k = 3; k <= 4 && ok; k++)
            if (uint64_t(k) < len && pword(q, k) && !is_kind(c, pword(q, k), KIND_TREE_NODE)) ok = false;
        // a shared constant's node holds its value
        if (ok && len == 6 && ((q->flags >> 12) & 0xF) == 0xC && !referenced_block(c, pword(q, 5))) ok = false;
    }
    // registers are reset by the load; what else the root area holds is checked
    for (int r = RW_REGISTERS; r < RW_REGISTERS + 33; r++) s->root[r] = 0;
    for (int r = 0; ok && r < 129; r++) {
        if (!root_word_is_reference(r)) continue;
        check_reference(&s->root[r], &c);
        if (c.bad) ok = false;
    }
    // what the interpreter takes for granted in every workspace
    if (ok && whole) {
        word* rt = s->root;
        ok = is_space_record(c, rt[RW_SLOT_BASE + RS_ROOT_SPACE]) &&
             is_space_record(c, rt[RW_SLOT_BASE + RS_CURRENT_SPACE]) &&
             is_kind(c, rt[RW_SLOT_BASE + RS_CURRENT_TREE], KIND_TREE_NODE) &&
             is_kind(c, rt[RW_SLOT_BASE + RS_CONST_TREE], KIND_TREE_NODE) &&
             is_kind(c, rt[RW_SLOT_BASE + RS_CONST_LIST], KIND_POCKET_LIST) &&
             is_holder(c, rt[RW_SLOT_BASE + RS_SESSION_HOLDER]) && is_holder(c, rt[RW_SLOT_BASE + RS_WS_HOLDER]) &&
             is_holder(c, rt[RW_SLOT_BASE + RS_SYSVAR_RECORD]) && is_kind(c, rt[RW_ZERO], KIND_SIMPLE_ARRAY) &&
             is_kind(c, rt[RW_ONE], KIND_SIMPLE_ARRAY) && is_kind(c, rt[RW_EMPTY_NUM], KIND_SIMPLE_ARRAY) &&
             is_kind(c, rt[RW_SLOT_BASE + RS_EMPTY_CHAR], KIND_SIMPLE_ARRAY);
    }
    // the state indicator is a chain of records that ends
    if (ok && whole) {
        word f = s->root[RW_SI_HEAD];
        uint64_t frames = 0;
        while (ok && f) {
            if (!is_kind(c, f, KIND_INTERP_RECORD) || ++frames > blocks) ok = false;
            else {
                pocket* p = referenced_block(c, f);
                f = pocket_block_words(p) > 3 ? pword(p, 3) : 0;
            }
        }
        if (ok && frames == 0) ok = false;
    }
    // no block is held by more references than it counts (a block that
    // counts fewer would be freed while still in use)
    for (i = 0; chain_sound && i < n; i += uint64_t(int64_t(h[i]) < 0 ? -int64_t(h[i]) : int64_t(h[i]))) {
        if (int64_t(h[i]) >= 0) continue;
        pocket* q = reinterpret_cast<pocket*>(h + i);
        uint64_t found = q->flags >> 32;
        q->flags &= 0xFFFFFFFFu;
        if (found > q->ref_count) ok = false;
        // what the temporaries of the saving code held is not in the image:
        // counts of the pockets without release floors become exact
        unsigned k = pocket_kind_of(q);
        if (k != KIND_INTERP_RECORD && k != KIND_TREE_NODE && k != KIND_PLACEHOLDER && k != KIND_SMALL_REF)
            q->ref_count = found;
    }
    if (ok && chain_sound) ok = trees_sound(c, blocks);
    free(c.starts);
    return ok;
}

struct shift {
    word lo, hi;
    int64_t delta;
};

void shift_reference(word* w, void* u) {
    auto* s = static_cast<shift*>(u);
    if (*w >= s->lo && *w < s->hi) *w += word(s->delta);
}

uint64_t frames_on_si() {
    uint64_t n = 0;
    for (pocket* f = si_top(); f; f = frame_link(f)) n++;
    return n;
}
}  // namespace

bool image_header_is_workspace(const uint8_t* header) {
    return header[0] == WS_IMAGE_MAGIC && header[1] == WS_KIND_WS;
}

int workspace_image_stage(int fd, uint64_t offset, uint64_t length, staged_image* out) {
    out->heap = nullptr;
    out->mapped = 0;
    uint8_t* hd = out->header;
    if (!read_at(fd, hd, WS_HEADER_BYTES, offset)) return WS_NOT_A_WS;
    if (hd[0] != WS_IMAGE_MAGIC || hd[1] != WS_KIND_WS) return WS_NOT_A_WS;
    uint16_t revision = uint16_t(hd[2] << 8 | hd[3]);
    if (revision < 0x0B00) return WS_TOO_OLD;
    if (revision > WS_REVISION) return hd[2] == 'c' ? WS_OTHER_EDITION : WS_LATER_VERSION;
    // older layouts are written by nothing of this system and are not read
    if (revision != WS_REVISION) return WS_NOT_A_WS;
    // an image of another byte order, word size or character width, or one
    // that needs converting, is not read
    if (hd[6] != 0xEC || hd[7] != 0xA4) return WS_NOT_A_WS;
    uint64_t base = get_le(hd + 8, 8), heap_bytes = get_le(hd + 16, 8), root_bytes = get_le(hd + 24, 8);
    uint64_t segments = get_le(hd + 32, 4), extra = get_le(hd + 36, 4);
    if (root_bytes != WS_ROOT_AREA_BYTES || segments != 1 || extra != 0) return WS_NOT_A_WS;
    if (heap_bytes < 8 || (heap_bytes & 7) || base < SMALL_VALUE_LIMIT || (base & 7) ||
        base > ~uint64_t(0) - heap_bytes)
        return WS_NOT_A_WS;
    if (g_maxws < WS_ROOM_KEPT || heap_bytes > g_maxws - WS_ROOM_KEPT) return WS_TOO_LARGE;
    uint64_t total = WS_HEADER_BYTES + WS_ROOT_AREA_BYTES + heap_bytes;
    struct stat st;
    if (fstat(fd, &st) != 0) return WS_NOT_A_WS;
    if (S_ISREG(st.st_mode)) {
        uint64_t available = uint64_t(st.st_size) > offset ? uint64_t(st.st_size) - offset : 0;
        if (length ? (total > length || length > available) : total != available) return WS_NOT_A_WS;
    }
    if (!read_at(fd, out->root, WS_ROOT_AREA_BYTES, offset + WS_HEADER_BYTES)) return WS_NOT_A_WS;
    // pages of their own, so that they can become the heap's without a copy
    uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    uint64_t mapped = (heap_bytes + page - 1) & ~(page - 1);
    void* m = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return WS_TOO_LARGE;
    word* h = static_cast<word*>(m);
    out->heap = h;
    out->mapped = mapped;
    if (!read_at(fd, h, heap_bytes, offset + WS_HEADER_BYTES + WS_ROOT_AREA_BYTES)) {
        workspace_image_discard(out);
        return WS_NOT_A_WS;
    }
    out->words = heap_bytes / 8 - 1;
    out->base = base;
    if (!check_image(out, true)) {
        workspace_image_discard(out);
        return WS_NOT_A_WS;
    }
    return 0;
}

void workspace_image_discard(staged_image* s) {
    if (s->mapped) munmap(s->heap, s->mapped);
    else free(s->heap);
    s->heap = nullptr;
    s->mapped = 0;
}

// The session namespace and the session's system variables (⎕PW, ⎕PATH)
// outlive a load or a clear: taken out of the heap before, put back after.
bool session_keep(staged_image* kept) {
    word h = root_slot(RS_SESSION_HOLDER);
    if (!is_pocket_word(h)) return false;
    return workspace_graph_detach(h, RW_SLOT_BASE + RS_SESSION_HOLDER, kept);
}

void session_restore(staged_image* kept) {
    word h = workspace_image_graft(kept, RW_SLOT_BASE + RS_SESSION_HOLDER);
    if (!h) return;
    word old = root_slot(RS_SESSION_HOLDER);
    if (is_pocket_word(old) && pocket_element_count(as_pocket(old)) > 1)
        if (pocket* se = space_of_ref(pword(as_pocket(old), 5))) ns_flags(se) &= ~NSF_SESSION;
    root_slot(RS_SESSION_HOLDER) = h;
    release_word(old);
    if (pocket_element_count(as_pocket(h)) > 1)
        if (pocket* se = space_of_ref(pword(as_pocket(h), 5))) ns_flags(se) |= NSF_SESSION;
}

void workspace_image_install(staged_image* s) {
    if (heap_switch(WORKSPACE_HEAP) != WORKSPACE_HEAP) system_error(86);
    staged_image session;
    bool kept = session_keep(&session);
    profile_clear();
    heap_init();
    uint64_t n = s->words;
    heap_extend(n + 1, -1);
    if (uint64_t(g_heap.end - g_heap.start) < n) {
        // the room was checked against the workspace size before; a heap
        // that cannot grow to it now leaves a clear workspace
        workspace_image_discard(s);
        if (kept) workspace_image_discard(&session);
        clear_workspace();
        return;
    }
    word* start = g_heap.start;
    heap_unpoison_words(start, n + 1);
    // the staged pages become the heap's own (no copy, no fresh pages to
    // clear) where the heap lies in a reserved range of whole pages
    bool moved = false;
    if (s->mapped && heap_records[WORKSPACE_HEAP].provider == 3 &&
        reinterpret_cast<uintptr_t>(start) % uint64_t(sysconf(_SC_PAGESIZE)) == 0 &&
        heap_records[WORKSPACE_HEAP].committed_bytes >= s->mapped) {
        void* m = mremap(s->heap, s->mapped, s->mapped, MREMAP_MAYMOVE | MREMAP_FIXED, start);
        if (m == start) {
            moved = true;
            s->heap = nullptr;
            s->mapped = 0;
        }
    }
    if (!moved) memcpy(start, s->heap, n * 8);
    uint64_t rest = uint64_t(g_heap.end - start) - n;
    if (rest) {
        start[n] = rest;
        heap_poison_free_block(start + n, rest);
    }
    workspace_image_discard(s);
    g_heap.rover = g_heap.lowest_free = start + n;
    if (!rest) g_heap.rover = g_heap.lowest_free = start;
    // the image's own free blocks are poisoned like every other
    heap_poison_hold();
    heap_poison_release();
    // the root area: its first two words are the pseudo-pocket's own
    for (int i = 2; i < 129; i++) g_root[i] = s->root[i];
    g_root[0] = word(-128);
    g_root[1] = 0;
    shift d{s->base, s->base + n * 8, int64_t(reinterpret_cast<word>(start)) - int64_t(s->base)};
    if (d.delta) for_each_reference(shift_reference, &d);
    si_frame_count = int64_t(frames_on_si());
    // the threads of the saving process are not this one's: thread 0 alone
    // runs on, as after a clear
    release_slot(&root_slot(RS_THREAD_TABLE));
    if (threads_init_hook) threads_init_hook();
    small_int_cache_reload(0);
    release_thread_context(0);
    set_current_space(root_slot(RS_ROOT_SPACE));
    heap_collect();
    compact(0, -1);
    if (kept) {
        session_restore(&session);
        heap_collect();
    }
    if (run_event_hooks_hook) run_event_hooks_hook(7);
    g_compaction_count = 0;
    g_collection_count = 0;
}

word workspace_image_graft(staged_image* s, int keep) {
    uint64_t n = s->words;
    uint64_t page = uint64_t(sysconf(_SC_PAGESIZE)), page_words = page / 8;
    // a large image goes to a page boundary, so that its whole pages can be
    // moved in rather than copied
    bool move = s->mapped && n * 8 >= GRAFT_MOVE_BYTES && heap_records[WORKSPACE_HEAP].provider == 3 &&
                g_heap.current == WORKSPACE_HEAP;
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
            munmap(reinterpret_cast<char*>(s->heap) + whole, s->mapped - whole);
            s->heap = nullptr;
            s->mapped = 0;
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
    if (s->heap) workspace_image_discard(s);
    if (g_heap.lowest_free > block) g_heap.lowest_free = block;
    shift d{s->base, s->base + n * 8, int64_t(reinterpret_cast<word>(b)) - int64_t(s->base)};
    for (word* p = b; p < b + n; p += pocket_block_words(reinterpret_cast<pocket*>(p))) {
        if (int64_t(*p) >= 0) continue;
        pocket* q = reinterpret_cast<pocket*>(p);
        walk_references_of(shift_reference, q, &d);
        // one root and one session namespace per heap: the image's are plain ones here
        if (pocket_kind_of(q) == KIND_INTERP_RECORD && is_namespace_pocket(q) && pocket_block_words(q) > NS_FLAGS)
            ns_flags(q) &= ~(NSF_ROOT | NSF_SESSION);
    }
    word kept = 0;
    for (int r = 0; r < 129; r++) {
        if (!root_word_is_reference(r) || s->root[r] < SMALL_VALUE_LIMIT) continue;
        shift_reference(&s->root[r], &d);
        pocket* q = as_pocket(s->root[r]);
        if (r == keep) kept = s->root[r];  // its count passes to the caller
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

bool workspace_graph_detach(word value, int root_word, staged_image* out) {
    out->heap = nullptr;
    out->mapped = 0;
    graph_map g{static_cast<word*>(calloc(1024, 8)), static_cast<uint64_t*>(malloc(1024 * 8)), 1023,
                static_cast<pocket**>(malloc(256 * sizeof(pocket*))), 0, 256, 0, false};
    bool ok = g.keys && g.at && g.queue;
    if (ok) {
        word v = value;
        graph_visit(&v, &g);
        for (uint64_t k = 0; k < g.count && !g.failed; k++) walk_references_of(graph_visit, g.queue[k], &g);
        ok = !g.failed && g.count;
    }
    word* h = ok ? static_cast<word*>(malloc((g.words + 1) * 8)) : nullptr;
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
        memset(out->root, 0, sizeof out->root);
        out->root[0] = word(-128);
        word v = value;
        graph_remap(&v, &g);
        out->root[root_word] = v;
        out->heap = h;
        out->mapped = 0;
        out->words = g.words;
        out->base = WS_RECORDED_BASE;
    }
    free(g.keys), free(g.at), free(g.queue);
    if (!out->heap) return false;
    if (!check_image(out, false)) {
        workspace_image_discard(out);
        return false;
    }
    return true;
}

int workspace_load_descriptor(int fd, uint64_t offset, uint64_t length) {
    staged_image s;
    int status = workspace_image_stage(fd, offset, length, &s);
    if (status) return status;
    workspace_image_install(&s);
    latent_pending = uint8_t(latent_expression_present());
    return 0;
}
