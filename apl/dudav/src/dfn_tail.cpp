// The tail test of a dfn's error guard: what stands before the walk's place,
// once comments and blanks are passed over.
#include "dfn_tail.h"
#include "root.h"
#include "tokens.h"

int dfn_tail_separator_test(const uint8_t* p) {
    if (!is_pocket_word(code_register.pocket)) return 1;
    pocket* code = as_pocket(code_register.pocket);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(code);
    uint64_t limit = pocket_block_words(code) * 8;
    if (p < base || uint64_t(p - base) >= limit) return 1;
    unsigned t = *p;
    while (t == TK_COMMENT || t == TK_WHITE || t == TK_LAMP_MORVANE) {
        if (uint64_t(p - base) < 2) return 1;
        uint64_t step = t == TK_COMMENT ? 3 : t == TK_WHITE ? 2 : uint64_t(p[-1]) + 2;
        if (uint64_t(p - base) < step) return 1;
        p -= step;
        t = *p;
    }
    if (t != TK_KEYWORD || p - base < 3 || p[-1] != KW_DFN_OPEN_BRACE) return 1;
    // the link names the class byte of the enclosing node
    uint64_t link = uint64_t(p[-3]) << 8 | p[-2];
    if (link >= limit) return 1;
    return base[link] == KW_DEFAULT_ALPHA ? 1 : 0;
}
