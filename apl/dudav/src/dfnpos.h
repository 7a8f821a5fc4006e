// Reading a running dfn's keywords: positions count bytes from the start of
// the code pocket in code_register. Every segment reads several, so these are
// inline; anything amiss goes to the out-of-line forms, which signal.
#pragma once
#include "dfn.h"
#include "heap.h"
#include "tokens.h"

inline uint8_t* dfn_base_inline() { return reinterpret_cast<uint8_t*>(as_pocket(code_register.pocket)); }

inline unsigned dfn_kw_code_inline(uint64_t pos) {
    uint8_t* b = dfn_base_inline();
    if (!pos || b[pos + 1] != TK_KEYWORD) return dfn_kw_code(pos);
    return b[pos];
}

inline uint64_t dfn_kw_link_inline(uint64_t pos) {
    uint8_t* b = dfn_base_inline();
    return uint64_t(b[pos - 2]) << 8 | b[pos - 1];
}

inline void dfn_cursor_before_inline(uint64_t pos) {
    uint8_t* b = dfn_base_inline();
    code_register.cursor = word(b + pos - (b[pos] == KW_DFN_LINE_OPEN ? 6 : 4));
}

// The nearest dfn frame from `from` down; none past a level frame.
inline pocket* nearest_dfn_frame_inline(pocket* from) {
    for (pocket* f = from; f; f = frame_link(f)) {
        if (is_dfn_frame(f)) return f;
        unsigned cls = frame_class_of(f);
        if (cls == FC_BASE || cls == FC_CONTEXT) return nullptr;
    }
    return nullptr;
}

// ---- the frame cache ----
// Calls and returns come in a stack pattern the allocator's rover does not
// serve, so a frame the return path freed whole waits here for the next
// call. The cache is a chain from a root slot through the frames' link words
// (word 3), which every heap walk follows; the compactor lets it go. Only
// frames of the workspace heap, with the root area of that heap loaded, are
// kept. A cached frame is a used block with count 1, no references and its
// place in the chain (1 = last) in DW_SEGMENT.
constexpr uint64_t DFN_FRAME_CACHE_MAX = 8;  // tuned: a recursion's runs of returns are short

inline bool dfn_frame_cache_usable() {
    return g_heap.current == WORKSPACE_HEAP && g_heap.root_owner == WORKSPACE_HEAP;
}

// A cached frame as a fresh block (only its size and count words are
// meaningful), or nullptr.
inline word* dfn_frame_cache_take() {
    word h = root_slot(RS_DFN_FRAME_CACHE);
    if (!h || !dfn_frame_cache_usable()) return nullptr;
    word* b = reinterpret_cast<word*>(h);
    root_slot(RS_DFN_FRAME_CACHE) = b[DW_LINK];
    b[DW_LINK] = 0;
    b[2] = 0;
    return b;
}

// Keeps frame f, unlinked, with count 1 and every reference word cleared;
// false when it is to be freed instead.
inline bool dfn_frame_cache_put(pocket* f) {
    word h = root_slot(RS_DFN_FRAME_CACHE);
    uint64_t n = h ? pword(as_pocket(h), DW_SEGMENT) : 0;
    word* b = pw(f);
    if (n >= DFN_FRAME_CACHE_MAX || f->size_words != -int64_t(DFN_WORDS) || (f->flags & FLAG_PAD_MASK) ||
        !dfn_frame_cache_usable() || b < g_heap.start || b >= g_heap.end)
        return false;
    b[DW_LINK] = h;
    b[DW_SEGMENT] = n + 1;
    root_slot(RS_DFN_FRAME_CACHE) = as_word(f);
    return true;
}
