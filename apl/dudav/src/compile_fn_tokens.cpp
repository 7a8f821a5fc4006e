// The compiler of traditional functions: a line's tokens, and its statements as the walk
// runs them, read from the function's body.
#include <cstring>
#include "bc_lines.h"
#include "error.h"
#include "fnbody.h"
#include "compile_fn_state.h"

namespace fn_compiler {

bool is_name(const token& t) { return t.code >= TK_FIRST_NAME; }
unsigned name_index(const token& t) { return t.code - TK_FIRST_NAME; }

bool read_line_tokens(unsigned line) {
    C.tok_count = 0;
    unsigned w = body_indent_bytes(C.body);
    int64_t start = int64_t(body_line_start(C.body, line));
    int64_t q = int64_t(body_line_last(C.body, line));
    token rev[MAX_TOKENS];
    unsigned k = 0;
    while (q > start) {
        uint8_t t = C.bytes[q];
        if (t == TK_LONG) {
            diagnose(ERR_LIMIT, "Too many constants");
            return false;
        }
        if (t != TK_WHITE && t != TK_COMMENT) {
            if (k >= MAX_TOKENS) {
                diagnose(ERR_LIMIT, "Function too big");
                return false;
            }
            rev[k].pos = uint32_t(q);
            rev[k].code = t;
            rev[k].kw = t == TK_KEYWORD ? C.bytes[q - 1] : 0;
            k++;
        }
        q = token_step_back(C.bytes, q, w);
    }
    for (unsigned i = 0; i < k; i++) C.toks[i] = rev[k - 1 - i];
    C.tok_count = k;
    return true;
}

// Line i's statements as the walk runs them on line i: a statement whose dfn
// an earlier line left open starts there (after that line's last statement
// of its own), and one this line leaves open is a later line's.
bool read_line_statements(unsigned i) {
    // back over lines the open statement fills whole (no statement of their own)
    unsigned a = i;
    if (i > 1 && bc_open_tail(C.body, i - 1)) {
        a = i - 1;
        while (a > 1 && bc_open_tail(C.body, a) == body_line_start(C.body, a) + 1 && bc_open_tail(C.body, a - 1)) a--;
    }
    static token all[MAX_TOKENS];
    unsigned n = 0;
    for (unsigned k = a; k <= i; k++) {
        if (!read_line_tokens(k)) return false;
        unsigned from = 0, to = C.tok_count;
        if (k < i) {
            uint64_t tail = bc_open_tail(C.body, k);
            while (from < to && C.toks[from].pos < tail) from++;
            // the line's label, when the statement starts the line
            if (tail == body_line_start(C.body, k) + 1 && body_label_code(C.body, k) && to - from >= 2 &&
                is_name(C.toks[from]) && C.toks[from + 1].code == TK_COLON)
                from += 2;
            // a separator after the line's end keyword ends nothing
            if (to > from && C.toks[to - 1].code == TK_DIAMOND) to--;
        }
        if (n + (to - from) > MAX_TOKENS) {
            diagnose(ERR_LIMIT, "Function too big");
            return false;
        }
        for (unsigned t = from; t < to; t++) all[n++] = C.toks[t];
    }
    if (uint64_t tail = bc_open_tail(C.body, i)) {
        if (tail == body_line_start(C.body, i) + 1) n = 0;
        while (n && all[n - 1].pos >= tail) n--;
        if (n && all[n - 1].code == TK_DIAMOND) n--;
    }
    memcpy(C.toks, all, n * sizeof(token));
    C.tok_count = n;
    return true;
}

}  // namespace fn_compiler
