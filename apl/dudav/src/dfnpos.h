// Reading a running dfn's keywords: positions count bytes from the start of
// the code pocket in code_register. Every segment reads several, so these are
// inline; anything amiss goes to the out-of-line forms, which signal.
#pragma once
#include "dfn.h"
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
