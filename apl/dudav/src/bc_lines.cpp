// Lines of a traditional function as the walk runs them: a statement whose
// dfn stays open at a line's end belongs to the line where it ends.
#include "bc_lines.h"
#include "fnbody.h"
#include "fncall.h"
#include "tokens.h"

uint64_t bc_open_tail(pocket* body, unsigned i) {
    const uint8_t* b = body_bytes(body);
    unsigned w = body_indent_bytes(body);
    int64_t start = int64_t(body_line_start(body, i));
    int64_t q = int64_t(body_line_last(body, i));
    // a separator may follow the line's end keyword
    if (q > start && b[q] == TK_DIAMOND) q = token_step_back(b, q, w);
    if (q <= start || b[q] != TK_KEYWORD || b[q - 1] != KW_DFN_LINE_OPEN) return 0;
    // the dfn's own diamonds are keywords: a diamond token ends a statement
    int64_t after = q;
    for (q = token_step_back(b, q, w); q > start; q = token_step_back(b, q, w)) {
        if (b[q] == TK_DIAMOND) return uint64_t(after);
        after = q;
    }
    return uint64_t(start + 1);
}

void bc_line_own_range(pocket* body, unsigned i, uint64_t& first, uint64_t& last) {
    first = body_line_start(body, i);
    uint64_t tail = bc_open_tail(body, i);
    last = tail ? tail - 1 : body_line_last(body, i);
}

void bc_token_line(pocket* body, uint64_t pos, uint64_t& line, uint64_t& first, uint64_t& last) {
    unsigned i = unsigned(table_binary_search(body, pos));
    uint64_t tail = bc_open_tail(body, i);
    if (!tail || pos < tail) {
        line = i;
        bc_line_own_range(body, i, first, last);
        return;
    }
    // the open statement ends on the first later line that closes it: one
    // with a statement of its own after it, or not left open itself
    first = tail;
    last = body_line_last(body, i);
    unsigned n = body_line_count(body), j = i + 1;
    while (j + 1 < n && bc_open_tail(body, j) == body_line_start(body, j) + 1) j++;
    line = j < n ? j : i;
}
