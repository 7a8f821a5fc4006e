// Tidying of a traditional function's compiled words: words after an
// unconditional jump that nothing jumps to, jumps to the next word, and a
// conditional jump over a lone jump turned into the opposite condition.
#include "bc_passes.h"
#include <cstring>
#include "bytecode.h"

namespace {

// Tuned as the compiler's own limit on a function's words.
constexpr unsigned MAX_WORDS = 16384;

bool is_jump(uint32_t w) {
    unsigned op = bc_op(w);
    return op == BC_JUMP || op == BC_JUMPFALSE || op == BC_JUMPTRUE;
}

uint8_t entry[MAX_WORDS + 1];
uint8_t dead[MAX_WORDS + 1];
uint32_t moved[MAX_WORDS + 1];

// The words a run may start at: every line's first word (a branch, a
// resumed or walked line enter there) and every jump's target.
void mark_entries(const uint32_t* code, unsigned n, unsigned header, const uint32_t* line_code, unsigned lines) {
    memset(entry, 0, n + 1);
    for (unsigned i = 0; i < lines; i++) entry[line_code[i]] = 1;
    for (unsigned p = header; p < n; p++)
        if (is_jump(code[p]) && bc_number(code[p]) <= n) entry[bc_number(code[p])] = 1;
}

// The next word at or after p that is kept.
unsigned live_from(unsigned p, unsigned n) {
    while (p < n && dead[p]) p++;
    return p;
}

bool one_pass(uint32_t* code, unsigned& n, unsigned header, uint32_t* line_code, unsigned lines) {
    mark_entries(code, n, header, line_code, lines);
    memset(dead, 0, n + 1);
    bool changed = false;
    // unreachable: what follows a jump or return up to the next entry
    for (unsigned p = header; p < n; p++) {
        unsigned op = bc_op(code[p]);
        if (op != BC_JUMP && op != BC_RET) continue;
        for (unsigned q = p + 1; q < n && !entry[q]; q++) {
            dead[q] = 1;
            changed = true;
        }
    }
    // linked: "jump-if c to L ⋄ jump M ⋄ L:" is "jump-unless c to M"
    for (unsigned p = header; p < n; p++) {
        unsigned op = bc_op(code[p]);
        if (dead[p] || (op != BC_JUMPFALSE && op != BC_JUMPTRUE)) continue;
        unsigned q = p + 1;
        if (q < n && bc_op(code[q]) == BC_TOKOFF) q++;
        if (q >= n || dead[q] || entry[q] || bc_op(code[q]) != BC_JUMP) continue;
        if (live_from(bc_number(code[p]), n) != live_from(q + 1, n)) continue;
        unsigned flipped = op == BC_JUMPFALSE ? BC_JUMPTRUE : BC_JUMPFALSE;
        code[p] = bc_numbered(flipped, bc_number(code[q]));
        dead[q] = 1;
        changed = true;
    }
    // needless: a jump to the word that runs next anyway
    for (unsigned p = header; p < n; p++)
        if (!dead[p] && bc_op(code[p]) == BC_JUMP && live_from(bc_number(code[p]), n) == live_from(p + 1, n)) {
            dead[p] = 1;
            changed = true;
        }
    if (!changed) return false;
    // a removed word's place goes to the next word kept
    unsigned m = 0;
    for (unsigned p = 0; p <= n; p++) {
        moved[p] = m;
        if (p < n && !dead[p]) m++;
    }
    for (unsigned p = header; p < n; p++)
        if (!dead[p] && is_jump(code[p])) code[p] = (code[p] & 0xFF) | moved[bc_number(code[p])] << 8;
    for (unsigned i = 0; i < lines; i++) line_code[i] = moved[line_code[i]];
    m = 0;
    for (unsigned p = 0; p < n; p++)
        if (!dead[p]) code[m++] = code[p];
    n = m;
    return true;
}

}  // namespace

void bc_tidy_words(uint32_t* code, unsigned& n, unsigned header, uint32_t* line_code, unsigned lines) {
    if (n > MAX_WORDS) return;
    for (unsigned p = header; p < n; p++)
        if (is_jump(code[p]) && bc_number(code[p]) > n) return;
    for (unsigned i = 0; i < lines; i++)
        if (line_code[i] > n) return;
    // each pass only removes words, so this ends
    while (one_pass(code, n, header, line_code, lines)) {
    }
}
