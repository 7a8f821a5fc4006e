// The compiler's passes over a unit's words (a traditional function's or a
// dfn's): words after an unconditional transfer that nothing jumps to, jumps
// to the next word, values forwarded, assignments and values nobody reads,
// and a conditional jump over a lone jump turned into the opposite one.
#include "bc_passes.h"
#include <cstring>
#include "bytecode.h"
#include "bc_intstep.h"
#include "tokens.h"

namespace {

// Tuned as the compiler's own limit on a function's words.
constexpr unsigned MAX_WORDS = 16384;

bool is_jump(uint32_t w) {
    unsigned op = bc_op(w);
    return op == BC_JUMP || op == BC_JUMPFALSE || op == BC_JUMPTRUE;
}
// A word whose number is a word index: a jump, or a dfn's tail call to its
// start.
bool targets(uint32_t w) { return is_jump(w) || bc_op(w) == BC_TAILRECURSE; }

uint8_t entry[MAX_WORDS + 1];
uint8_t dead[MAX_WORDS + 1];
uint32_t moved[MAX_WORDS + 1];

// The words a run may start at: every line's first word (a branch, a
// resumed or walked line enter there) and every jump's target.
void mark_entries(const uint32_t* code, unsigned n, unsigned header, const uint32_t* line_code, unsigned lines) {
    memset(entry, 0, n + 1);
    for (unsigned i = 0; i < lines; i++) entry[line_code[i]] = 1;
    for (unsigned p = header; p < n; p++)
        if (targets(code[p]) && bc_number(code[p]) <= n) entry[bc_number(code[p])] = 1;
}

// The next word at or after p that is kept.
unsigned live_from(unsigned p, unsigned n) {
    while (p < n && dead[p]) p++;
    return p;
}

// Drops the words marked dead: a removed word's place goes to the next word
// kept.
void compact(uint32_t* code, unsigned& n, unsigned header, uint32_t* line_code, unsigned lines) {
    unsigned m = 0;
    for (unsigned p = 0; p <= n; p++) {
        moved[p] = m;
        if (p < n && !dead[p]) m++;
    }
    for (unsigned p = header; p < n; p++)
        if (!dead[p] && targets(code[p])) code[p] = (code[p] & 0xFF) | moved[bc_number(code[p])] << 8;
    for (unsigned i = 0; i < lines; i++) line_code[i] = moved[line_code[i]];
    m = 0;
    for (unsigned p = 0; p < n; p++)
        if (!dead[p]) code[m++] = code[p];
    n = m;
}

// One round of the tidying: unreachable words, then jumps to the next word;
// with `link`, conditional jumps over a lone jump first.
bool one_pass(uint32_t* code, unsigned& n, unsigned header, uint32_t* line_code, unsigned lines, bool link) {
    mark_entries(code, n, header, line_code, lines);
    memset(dead, 0, n + 1);
    bool changed = false;
    // unreachable: what follows a jump, a tail call or a return up to the
    // next entry
    for (unsigned p = header; p < n; p++) {
        unsigned op = bc_op(code[p]);
        if (op != BC_JUMP && op != BC_RET && op != BC_TAILRECURSE) continue;
        for (unsigned q = p + 1; q < n && !entry[q]; q++) {
            // a word's token offset stays with it
            if (q == p + 1 && bc_op(code[q]) == BC_TOKOFF) continue;
            dead[q] = 1;
            changed = true;
        }
    }
    // linked: "jump-if c to L ⋄ jump M ⋄ L:" is "jump-unless c to M"
    for (unsigned p = header; link && p < n; p++) {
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
    compact(code, n, header, line_code, lines);
    return true;
}

// ---- values ----

// Tuned as the compiler's limit on a function's name list entries it tracks.
constexpr unsigned MAX_NAMES = 4096;

// The constant a local was last assigned in the current run, valid while
// its stamp is the run's.
uint32_t known_operand[MAX_NAMES];
uint32_t known_stamp[MAX_NAMES];
uint32_t stamp = 0;

constexpr uint32_t NONE = UINT32_MAX;

bool constant_load(uint32_t w) {
    return bc_op(w) == BC_LOAD && bc_sub(w) != BR_NONE && (bc_kind(w) == BK_RAWLST || bc_kind(w) == BK_TOKEN);
}
// A constant's operand part (kind and index), as a load word of it carries.
uint32_t operand_of(uint32_t w) { return w & ~uint32_t(0x1FF); }
// A load of that constant into register r, as the compiler writes one.
uint32_t load_of(unsigned r, uint32_t operand) {
    unsigned kind = (operand >> 9) & 15;
    return bc_word(BC_LOAD, r, kind == BK_RAWLST, kind, operand >> 13);
}

bool constant_value(uint32_t operand, const bc_constant_source& c, int32_t& v) {
    unsigned kind = (operand >> 9) & 15, k = operand >> 13;
    if (kind == BK_TOKEN) {
        v = k ? 1 : 0;
        return true;
    }
    return c.int_value(k, v);
}

// x f y between integer scalars when it cannot fail and the answer is a
// constant the function already has (a comparison's is the shared 0 or 1).
bool fold_step(unsigned f, int32_t x, int32_t y, const bc_constant_source& c, uint32_t& operand) {
    int64_t r;
    bool truth;
    if (!bc_int_step(f, x, y, r, truth)) return false;
    if (truth) {
        operand = bc_word(0, 0, false, BK_TOKEN, unsigned(r));
        return true;
    }
    if (r != int64_t(int32_t(r))) return false;
    int k = c.find_int(int32_t(r));
    if (k < 0) return false;
    operand = bc_word(0, 0, false, BK_RAWLST, unsigned(k));
    return true;
}

// The live word before p that is not a token offset, or NONE.
uint32_t previous_word(const uint32_t* code, unsigned header, unsigned p) {
    while (p > header) {
        p--;
        if (!dead[p] && bc_op(code[p]) != BC_TOKOFF) return p;
    }
    return NONE;
}

bool entered_within(unsigned from, unsigned to) {
    for (unsigned q = from; q <= to; q++)
        if (entry[q]) return true;
    return false;
}

// Forwarding of constants and folding, in one walk: `rslt` is the constant
// Rslt holds (NONE when it holds anything else).
bool forward_and_fold(uint32_t* code, unsigned n, unsigned header, const bc_constant_source& c) {
    bool changed = false;
    uint32_t rslt = NONE;
    auto forget_all = [&] {
        stamp++;
        rslt = NONE;
    };
    forget_all();
    for (unsigned p = header; p < n; p++) {
        if (entry[p]) forget_all();
        uint32_t w = code[p];
        switch (bc_op(w)) {
        case BC_TOKOFF: break;
        case BC_LOAD: {
            unsigned r = bc_sub(w), kind = bc_kind(w), k = bc_index(w);
            if (kind == BK_LST && bc_copy(w) && r != BR_NONE && k < MAX_NAMES && known_stamp[k] == stamp) {
                // the name was just given this constant: nothing else could
                // have set it, and its read cannot fail
                w = code[p] = load_of(r, known_operand[k]);
                if (p + 1 < n && bc_op(code[p + 1]) == BC_TOKOFF && !entry[p + 1]) dead[p + 1] = 1;
                changed = true;
            }
            if (bc_kind(w) == BK_SYM_FUNCTION) forget_all();
            else if (r == BR_RSLT) rslt = constant_load(w) ? operand_of(w) : NONE;
            else if (bc_kind(w) == BK_REGISTER && k == BR_RSLT && !bc_copy(w)) rslt = NONE;
            break;
        }
        case BC_STORE: {
            unsigned k = bc_index(w);
            if (bc_kind(w) != BK_SLOT && k < MAX_NAMES) {
                if (bc_sub(w) == BR_RSLT && rslt != NONE) {
                    known_operand[k] = rslt;
                    known_stamp[k] = stamp;
                } else {
                    known_stamp[k] = 0;
                }
            } else if (bc_kind(w) != BK_SLOT) {
                forget_all();
            }
            if (bc_sub(w) == BR_RSLT && !bc_copy(w)) rslt = NONE;
            break;
        }
        case BC_EVAL: {
            rslt = NONE;
            if (!bc_number(w)) {
                // a called function sees and sets this one's locals
                forget_all();
                break;
            }
            uint32_t pl = previous_word(code, header, p);
            if (pl == NONE || !constant_load(code[pl]) || bc_sub(code[pl]) != BR_LARG) break;
            uint32_t pr = previous_word(code, header, pl);
            if (pr == NONE || !constant_load(code[pr]) || bc_sub(code[pr]) != BR_RARG) break;
            if (entered_within(pr + 1, p)) break;
            int32_t x, y;
            uint32_t answer;
            if (!constant_value(operand_of(code[pl]), c, x) || !constant_value(operand_of(code[pr]), c, y) ||
                !fold_step(bc_number(w), x, y, c, answer))
                break;
            code[pr] = load_of(BR_RSLT, answer);
            for (unsigned q = pr + 1; q <= p; q++) dead[q] = 1;
            if (p + 1 < n && bc_op(code[p + 1]) == BC_TOKOFF && !entry[p + 1]) dead[++p] = 1;
            rslt = answer;
            changed = true;
            break;
        }
        case BC_ARGUMENT: break;
        case BC_STRAND:
        case BC_BRACKETINDEX: rslt = NONE; break;
        default:
            // transfers, walked lines, ⎕ and ⍞ (input may run anything)
            forget_all();
            break;
        }
    }
    return changed;
}

// name←… overwritten by name←…, or followed by the return, with nothing
// between that can fail, call, poll or read it: the first lets its value go
// instead (still computed). The return reads only the result names.
bool dead_assignments(uint32_t* code, unsigned n, unsigned header, const bc_constant_source& c) {
    bool changed = false;
    for (unsigned p = header; p < n; p++) {
        uint32_t w = code[p];
        if (dead[p] || bc_op(w) != BC_STORE || bc_kind(w) == BK_SLOT || bc_sub(w) != BR_RSLT || bc_copy(w)) continue;
        bool drop = false;
        for (unsigned q = p + 1, hops = 0; q < n; q++) {
            uint32_t v = code[q];
            if (dead[q] || bc_op(v) == BC_TOKOFF) continue;
            if (constant_load(v) || (bc_op(v) == BC_STORE && bc_kind(v) == BK_SLOT)) continue;
            if (bc_op(v) == BC_STORE && bc_kind(v) != BK_SLOT && bc_index(v) == bc_index(w)) {
                drop = true;
                break;
            }
            // a forward jump does not poll; a backward one may stop here
            if (bc_op(v) == BC_JUMP && bc_number(v) > q && bc_number(v) <= n && ++hops < 16 && c.read_at_return) {
                q = bc_number(v) - 1;
                continue;
            }
            if (bc_op(v) == BC_RET && c.read_at_return && !c.read_at_return(bc_index(w))) drop = true;
            break;
        }
        if (drop) {
            code[p] = bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_RSLT);
            if (bc_op(code[p + 1]) == BC_TOKOFF) dead[p + 1] = 1;
            changed = true;
        }
    }
    return changed;
}

// A constant loaded into Rslt and let go at once: neither can fail or act.
bool dead_values(uint32_t* code, unsigned n, unsigned header) {
    bool changed = false;
    for (unsigned p = header; p < n; p++) {
        if (dead[p] || code[p] != bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_RSLT) || entry[p]) continue;
        uint32_t q = previous_word(code, header, p);
        if (q == NONE || !constant_load(code[q]) || bc_sub(code[q]) != BR_RSLT || entered_within(q + 1, p)) continue;
        dead[q] = dead[p] = 1;
        changed = true;
    }
    return changed;
}

bool well_formed(const uint32_t* code, unsigned n, unsigned header, const uint32_t* line_code, unsigned lines) {
    if (n > MAX_WORDS) return false;
    for (unsigned p = header; p < n; p++)
        if (targets(code[p]) && bc_number(code[p]) > n) return false;
    for (unsigned i = 0; i < lines; i++)
        if (line_code[i] > n) return false;
    return true;
}

// The value passes in their order: forwarding (with the folding of the
// steps it makes constant), dead assignments, then dead values. Within runs
// of words that nothing enters midway and no call, walked line or transfer
// interrupts: a local read after a constant was assigned to it reads the
// constant; integer scalar steps between constants that cannot fail become
// their answer; an assignment overwritten, or followed by a return that does
// not read it, before anything can read the name or stop the run only lets
// its value go, and a constant let go is not loaded. Words removed move jump
// targets and line starts as bc_tidy_words does.
void value_passes(uint32_t* code, unsigned& n, unsigned header, uint32_t* line_code, unsigned lines,
                  const bc_constant_source& constants) {
    mark_entries(code, n, header, line_code, lines);
    memset(dead, 0, n + 1);
    bool changed = forward_and_fold(code, n, header, constants);
    changed |= dead_assignments(code, n, header, constants);
    changed |= dead_values(code, n, header);
    if (changed) compact(code, n, header, line_code, lines);
}

}  // namespace

void bc_run_passes(uint32_t* code, unsigned& n, unsigned header, uint32_t* line_code, unsigned lines,
                   const bc_constant_source* constants) {
    if (!well_formed(code, n, header, line_code, lines)) return;
    // reachability and jump tidying; each round only removes words
    while (one_pass(code, n, header, line_code, lines, false)) {
    }
    if (constants) value_passes(code, n, header, line_code, lines, *constants);
    // jump linking, and what it leaves needless
    while (one_pass(code, n, header, line_code, lines, true)) {
    }
}

void bc_dfn_passes(uint32_t* code, unsigned& n) {
    // a dfn's locals are its own slots, written once before any read: only
    // the transfer passes have work there
    bc_run_passes(code, n, 4, nullptr, 0, nullptr);
}
