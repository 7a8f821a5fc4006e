// Walking token streams backwards, and moving their keyword links when a
// stream is copied into a record whose header has another length.
#include "tokens.h"

int64_t token_step_back(const uint8_t* s, int64_t q, unsigned w) {
    switch (s[q]) {
        case TK_COMMENT: case TK_SCRIPT_ARG: case TK_IDIOM: case TK_NDOT: case TK_NICS:
        case TK_ERR_UNI: case TK_DIAMOND:
            return q - 3;
        case TK_SYSFN: case TK_SYSVAR: case TK_SYSNILADIC: case TK_NSREF: case TK_METATOKEN:
        case TK_CONSTANT: case TK_PRIMCONST: case TK_WHITE: case TK_ERR_MORVANE:
            return q - 2;
        case TK_LONG: {
            uint8_t b = s[q - 3];
            if (b == TK_CONSTANT || b == TK_PRIMCONST || b == TK_WHITE) return q - 5;
            if (b == TK_FIRST_NAME) return q - 4;
            // an older literal form: L content bytes before its two length bytes
            return q - 4 - (256 * int64_t(s[q - 2]) + s[q - 1]);
        }
        case TK_LAMP_MORVANE:
            return q - 1 - s[q - 1];
        case TK_EOL:
            return q - 1 - int64_t(w);
        case TK_KEYWORD:
            return s[q - 1] == KW_DFN_LINE_OPEN ? q - 7 : q - 5;
        default:
            return q - 1;
    }
}

static void add_to_link(uint8_t* hi, int delta) {
    unsigned v = 256u * hi[0] + hi[1];
    // 0 means "no link" (the first keyword of a line, an unset dfn end): it stays 0
    if (v == 0) return;
    v = unsigned(int(v) + delta) & 0xFFFF;
    hi[0] = uint8_t(v >> 8);
    hi[1] = uint8_t(v);
}

void token_scan_back(uint8_t* start, uint8_t* last, int delta, unsigned w) {
    int64_t q = last - start;
    while (q >= 0) {
        if (start[q] == TK_KEYWORD) {
            add_to_link(start + q - 3, delta);
            if (start[q - 1] == KW_DFN_LINE_OPEN) add_to_link(start + q - 6, delta);
        }
        q = token_step_back(start, q, w);
    }
}
