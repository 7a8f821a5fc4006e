// The compiler of traditional functions: the header's locals and what the body's
// assignments may give them (functions, dfn operators).
#include <cstring>
#include "error.h"
#include "fnbody.h"
#include "names.h"
#include "sysvars.h"
#include "sysnames.h"
#include "compile_fn_state.h"

namespace fn_compiler {

// The names of the header are the function's locals; its own name is not.
void header_names() {
    memset(C.local, 0, sizeof C.local);
    unsigned self = body_label_code(C.body, 0);
    int64_t self_index = self ? label_index_of_code(self) : -1;
    if (!read_line_tokens(0)) return;
    // the names left of the header's arrow hold the result: 2
    unsigned arrow = 0;
    for (unsigned i = 0; i < C.tok_count; i++)
        if (C.toks[i].code == TK_LEFT_ARROW) arrow = i;
    for (unsigned i = 0; i < C.tok_count; i++) {
        const token& t = C.toks[i];
        if (is_name(t) && i < arrow && name_index(t) < 4096) {
            C.local[name_index(t)] = 2;
            continue;
        }
        // the call localises them and its return restores them, compiled or
        // not (⎕TRAP and kin are refused below)
        if (is_name(t) && int64_t(name_index(t)) != self_index && name_index(t) < 4096 && !C.local[name_index(t)])
            C.local[name_index(t)] = 1;
    }
    // labels are the function's own constants
    for (unsigned i = 1; i < C.lines; i++) {
        int64_t k = label_index_of_code(body_label_code(C.body, i));
        if (k >= 0 && k < 4096) C.local[k] = 1;
    }
}

// A localised system variable compiled code cannot keep in step with the
// walk (the trap table, the session's and the error's objects).
void refuse_localised_system_variables() {
    if (!read_line_tokens(0)) return;
    for (unsigned i = 0; i < C.tok_count; i++) {
        if (C.toks[i].code != TK_SYSVAR) continue;
        unsigned id = C.bytes[C.toks[i].pos - 1];
        if (id == SV_TRAP || id == SV_SM || id == SV_SE || id == SV_DMX)
            diagnose(ERR_NONCE, "Unsupported system variable: %s", system_text(id, SYSNAME_VARIABLE));
    }
}

// The set of system variables the header line names, bit id for id.
uint32_t localised_system_variables() {
    uint32_t set = 0;
    if (!read_line_tokens(0)) return 0;
    for (unsigned i = 0; i < C.tok_count; i++) {
        if (C.toks[i].code != TK_SYSVAR) continue;
        unsigned id = C.bytes[C.toks[i].pos - 1];
        if (id < 27) set |= uint32_t(1) << id;
    }
    return set;
}

// ← or :In after a name or a list of names: they are assigned.
bool assigns_names(const token& t) {
    return t.code == TK_LEFT_ARROW || (t.code == TK_KEYWORD && (t.kw == KW_IN || t.kw == KW_INEACH));
}

// Whether the text reads a local (a header local or result name) before
// any statement assigns it, reading lines in order and each statement from
// its right end: such a function is not compiled (the walk's VALUE ERROR,
// or a value some called function gives the name, decides there).
bool reads_unassigned_local() {
    static uint8_t set[4096];
    memset(set, 0, sizeof set);
    if (!read_line_tokens(0)) return false;
    unsigned self = body_label_code(C.body, 0);
    int64_t self_index = self ? label_index_of_code(self) : -1;
    bool declared = false;
    for (unsigned i = 0; i < C.tok_count; i++) {
        const token& t = C.toks[i];
        declared |= t.code == TK_SEMICOLON;
        // the arguments hold values on entry
        if (is_name(t) && !declared && name_index(t) < 4096 && C.local[name_index(t)] == 1 &&
            int64_t(name_index(t)) != self_index)
            set[name_index(t)] = 1;
    }
    for (unsigned i = 1; i < C.lines; i++) {
        int64_t k = label_index_of_code(body_label_code(C.body, i));
        if (k >= 0 && k < 4096) set[k] = 1;
    }
    for (unsigned i = 1; i < C.lines; i++) {
        C.current_line = i;
        if (!read_line_statements(i)) return false;
        int n = int(C.tok_count), s = 0, depth = 0;
        for (int e = 0; e <= n; e++) {
            if (e < n) {
                // a dfn's diamonds are its own
                if (dfn_open(C.toks[e])) depth++;
                else if (dfn_close(C.toks[e])) depth--;
                if (C.toks[e].code != TK_DIAMOND || depth > 0) continue;
            }
            for (int k = e - 1; k >= s; k--) {
                const token& t = C.toks[k];
                if (dfn_close(t)) {
                    // a dfn's names are its own
                    for (int d = 0; k >= s; k--) {
                        if (dfn_close(C.toks[k])) d++;
                        else if (dfn_open(C.toks[k]) && --d == 0) break;
                    }
                    continue;
                }
                if (!is_name(t) || name_index(t) >= 4096 || !C.local[name_index(t)]) continue;
                unsigned x = name_index(t);
                // a plain target, a name of a target list, a :For variable
                bool target = k + 1 < e && assigns_names(C.toks[k + 1]);
                if (!target) {
                    int a = k, b = k;
                    while (a > s && is_name(C.toks[a - 1])) a--;
                    while (b + 1 < e && is_name(C.toks[b + 1])) b++;
                    target = a > s && C.toks[a - 1].code == TK_LEFT_PAREN && b + 2 < e &&
                             C.toks[b + 1].code == TK_RIGHT_PAREN && assigns_names(C.toks[b + 2]);
                    // :For A B :In
                    target |= b + 1 < e && C.toks[b + 1].code == TK_KEYWORD && assigns_names(C.toks[b + 1]);
                }
                if (target) set[x] = 1;
                else if (!set[x]) {
                    diagnose(ERR_NONCE, C.check ? "Undefined name: %s" : "Undefined name", name_text(x));
                    return true;
                }
            }
            s = e + 1;
        }
    }
    return false;
}

// Whether the tokens lo..hi may make a function (not an array): they end
// in a function, an operator, a dfn, a name not local, or an operand of a
// dyadic operator.
bool may_be_function(int lo, int hi) {
    if (lo > hi) return false;
    const token& t = C.toks[hi];
    if (t.code == TK_RIGHT_PAREN) {
        int open = matching_open(hi, lo, TK_RIGHT_PAREN, TK_LEFT_PAREN);
        if (open < 0) return true;
        if (may_be_function(open + 1, hi - 1)) return true;
        return open - 1 >= lo && dyadic_operator(C.toks[open - 1].code);
    }
    if (t.code == TK_RIGHT_BRACKET) return false;
    if (is_name(t)) {
        unsigned k = name_index(t);
        if (k < C.name_count && name_list_constant(as_pocket(pocket_item(C.names, k)))) return false;
        bool array = false;
        if (k < 4096 && !C.local[k] && C.name_source) {
            // the name source vouches for an array (checked at every read)
            // or a niladic function, applied where it is read
            pocket* e = as_pocket(pocket_item(C.names, k));
            unsigned c = source_class(k, e);
            array = c == NC_VARIABLE || c == NC_NAMESPACE || source_function_class(k, e) == 3;
        }
        if (!array && (k >= 4096 || !C.local[k] || C.maybe_function[k])) return true;
    } else if (!operand_end(t)) {
        return true;
    }
    return hi - 1 >= lo && dyadic_operator(C.toks[hi - 1].code);
}

// Walks the assignment targets among the locals marked in marks: a local
// seeded with the mark value, its arguments' marks cleared (the header's
// names right of its arrow, before its locals), then visit(a, start, k, next,
// target) for every marked name token a of each statement start..k-1 of the
// body, next the token after it and target whether the statement assigns it.
template <class Visit>
void survey_local_targets(uint8_t* marks, uint8_t seed, Visit visit) {
    bool any = false;
    for (unsigned k = 0; k < 4096 && k < C.name_count; k++)
        if (C.maybe_function[k] && C.local[k] == 1) marks[k] = seed, any = true;
    if (!any || !read_line_tokens(0)) return;
    unsigned arrow = 0;
    for (unsigned i = 0; i < C.tok_count; i++)
        if (C.toks[i].code == TK_LEFT_ARROW) arrow = i + 1;
    for (unsigned i = arrow; i < C.tok_count && C.toks[i].code != TK_SEMICOLON; i++)
        if (is_name(C.toks[i]) && name_index(C.toks[i]) < 4096) marks[name_index(C.toks[i])] = 0;
    for (unsigned i = 1; i < C.lines; i++) {
        if (!read_line_statements(i)) continue;
        int start = 0;
        for (int k = 0; k <= int(C.tok_count); k++) {
            if (k < int(C.tok_count) && C.toks[k].code != TK_DIAMOND) continue;
            for (int a = start; a < k; a++) {
                const token& t = C.toks[a];
                if (!is_name(t) || name_index(t) >= 4096 || !marks[name_index(t)]) continue;
                unsigned next = a + 1 < k ? unsigned(C.toks[a + 1].code) : unsigned(TK_DIAMOND);
                bool target = next == TK_LEFT_ARROW || next == TK_AXIS || next == TK_RIGHT_PAREN ||
                              (a + 2 < k && C.toks[a + 2].code == TK_LEFT_ARROW);
                visit(a, start, k, next, target);
            }
            start = k + 1;
        }
    }
}

// Of those, the locals every assignment gives a function (not an argument
// or result, never assigned an array, indexed or modified): their reads
// after the first assignment are calls.
void find_function_only_locals() {
    memset(C.fn_local, 0, sizeof C.fn_local);
    survey_local_targets(C.fn_local, FN_LOCAL, [](int a, int start, int k, unsigned next, bool target) {
        bool plain = next == TK_LEFT_ARROW && a == start && function_expression(a + 2, k - 1, true);
        if (target && !plain) C.fn_local[name_index(C.toks[a])] = 0;
    });
}

// Tokens lo..hi are one dfn operator, {…} alone: 4 monadic, 5 dyadic, 0 not.
unsigned dfn_operator_alone(int lo, int hi) {
    return lo < hi && dfn_open_at(hi, lo) == lo ? dfn_operator_close(C.toks[hi]) : 0;
}

// Of the locals some assignment may give a function, those every
// assignment gives a dfn operator of one valence written there (h←{⍺⍺ ⍵},
// not an argument): read as that operator once it is made.
void find_operator_locals() {
    memset(C.op_local, 0, sizeof C.op_local);
    memset(C.op_assigned, 0, sizeof C.op_assigned);
    survey_local_targets(C.op_local, 255, [](int a, int start, int k, unsigned next, bool target) {
        unsigned kind = next == TK_LEFT_ARROW && a == start ? dfn_operator_alone(a + 2, k - 1) : 0;
        uint8_t& c = C.op_local[name_index(C.toks[a])];
        if (target) c = kind && (c == 255 || c == kind) ? uint8_t(kind) : 0;
    });
    // never given an operator
    for (unsigned k = 0; k < 4096; k++)
        if (C.op_local[k] == 255) C.op_local[k] = 0;
}

// The locals that some statement may give a function (f←+/, f←{…},
// f←g): compiled lines read them as arrays, so those lines are the walk's.
void find_function_locals() {
    memset(C.maybe_function, 0, sizeof C.maybe_function);
    unsigned diag0 = C.diag_count;
    for (int round = 0; round < 2; round++)
        for (unsigned i = 1; i < C.lines; i++) {
            if (!read_line_statements(i)) continue;
            int start = 0;
            for (int k = 0; k <= int(C.tok_count); k++) {
                if (k < int(C.tok_count) && C.toks[k].code != TK_DIAMOND) continue;
                for (int a = start; a + 1 < k; a++) {
                    if (C.toks[a + 1].code != TK_LEFT_ARROW || !is_name(C.toks[a])) continue;
                    unsigned n = name_index(C.toks[a]);
                    if (n < 4096 && C.local[n] && may_be_function(a + 2, k - 1)) C.maybe_function[n] = 1;
                }
                start = k + 1;
            }
        }
    C.diag_count = diag0;
    C.fatal = 0;
    find_function_only_locals();
    find_operator_locals();
}

}  // namespace fn_compiler
