// The passes in their order over a unit's words: transfers tidied before
// values are forwarded, constants let go unread, and a dfn's words (tail
// calls, guards, a return's token offset) through the transfer passes; and
// the walk from a bracket to its partner that both compilers use.
#include <gtest/gtest.h>
#include <vector>
#include "bc_compile_shared.h"
#include "bc_passes.h"
#include "bytecode.h"
#include "tokens.h"

namespace bc_passes_test {

namespace {

// Constant 5 of the name list is the integer 3.
bool int_value(unsigned k, int32_t& v) {
    if (k != 5) return false;
    v = 3;
    return true;
}
int find_int(int32_t v) { return v == 3 ? 5 : -1; }
bool result_name(unsigned k) { return k == 0; }
const bc_constant_source constants{int_value, find_int, result_name};

constexpr unsigned HEADER = 4;
uint32_t load(unsigned r, unsigned kind, unsigned k) { return bc_word(BC_LOAD, r, kind != BK_TOKEN, kind, k); }
uint32_t store(unsigned k) { return bc_word(BC_STORE, BR_RSLT, false, BK_RAWSYM, k); }
uint32_t tokoff(unsigned pos) { return bc_numbered(BC_TOKOFF, pos); }
uint32_t at(unsigned op, unsigned word) { return bc_numbered(op, HEADER + word); }
const uint32_t release_rslt = bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_RSLT);

std::vector<uint32_t> with_header(std::vector<uint32_t> body) {
    std::vector<uint32_t> code{uint32_t(BC_VERSION), bc_numbered(BC_HDR_SYSVARS, 0), bc_numbered(BC_HDR_SLOTS, 0),
                               bc_numbered(BC_HDR_USLOTS, 0)};
    code.insert(code.end(), body.begin(), body.end());
    return code;
}

// A traditional function's words (one line, starting at word 0) through
// every pass; the words after the header come back.
std::vector<uint32_t> function_passes(std::vector<uint32_t> body) {
    std::vector<uint32_t> code = with_header(body);
    code.push_back(bc_numbered(BC_RET, 0));
    std::vector<uint32_t> line_code{uint32_t(code.size() - 1), HEADER};
    unsigned n = unsigned(code.size());
    bc_run_passes(code.data(), n, HEADER, line_code.data(), unsigned(line_code.size()), &constants);
    EXPECT_EQ(line_code[0], n - 1);
    return std::vector<uint32_t>(code.begin() + HEADER, code.begin() + n - 1);
}

TEST(BcPasses, AJumpToTheNextWordGoesBeforeValuesAreForwardedAcrossIt) {
    // A←3 ⋄ →next ⋄ …A…: with the jump gone nothing enters between, so the
    // read is the constant
    std::vector<uint32_t> out = function_passes({load(BR_RSLT, BK_RAWLST, 5), store(1), tokoff(1), at(BC_JUMP, 4),
                                                 load(BR_RARG, BK_LST, 1), tokoff(2), bc_numbered(BC_BRANCH, 0)});
    std::vector<uint32_t> expect{load(BR_RSLT, BK_RAWLST, 5), store(1), tokoff(1), load(BR_RARG, BK_RAWLST, 5),
                                 bc_numbered(BC_BRANCH, 0)};
    EXPECT_EQ(out, expect);
}

TEST(BcPasses, AConstantAssignmentNobodyReadsMakesNoWords) {
    struct row {
        const char* what;
        std::vector<uint32_t> body, expect;
    } rows[] = {
        {"overwritten",
         {load(BR_RSLT, BK_RAWLST, 5), store(1), tokoff(1), load(BR_RSLT, BK_TOKEN, 1), store(1), tokoff(3),
          load(BR_RARG, BK_LST, 1), tokoff(4), bc_numbered(BC_BRANCH, 0)},
         {load(BR_RSLT, BK_TOKEN, 1), store(1), tokoff(3), load(BR_RARG, BK_TOKEN, 1), bc_numbered(BC_BRANCH, 0)}},
        // the second value can fail: a suspension there shows the first
        {"overwritten by a read",
         {load(BR_RSLT, BK_RAWLST, 5), store(1), tokoff(1), load(BR_RSLT, BK_LST, 2), tokoff(2), store(1), tokoff(3)},
         {load(BR_RSLT, BK_RAWLST, 5), store(1), tokoff(1), load(BR_RSLT, BK_LST, 2), tokoff(2), release_rslt}},
        {"before the return", {load(BR_RSLT, BK_RAWLST, 5), store(1), tokoff(1)}, {}},
        // a value that can fail is still made, then let go
        {"made by a read",
         {load(BR_RSLT, BK_LST, 2), tokoff(2), store(1), tokoff(1)},
         {load(BR_RSLT, BK_LST, 2), tokoff(2), release_rslt}},
        {"the result", {load(BR_RSLT, BK_RAWLST, 5), store(0), tokoff(1)},
         {load(BR_RSLT, BK_RAWLST, 5), store(0), tokoff(1)}},
        // a called function sees the local
        {"a call follows",
         {load(BR_RSLT, BK_RAWLST, 5), store(1), tokoff(1), load(BR_RARG, BK_RAWLST, 5), bc_numbered(BC_EVAL, 0, 1),
          tokoff(2)},
         {load(BR_RSLT, BK_RAWLST, 5), store(1), tokoff(1), load(BR_RARG, BK_RAWLST, 5), bc_numbered(BC_EVAL, 0, 1),
          tokoff(2)}},
    };
    for (auto& r : rows) EXPECT_EQ(function_passes(r.body), r.expect) << r.what;
}

TEST(BcPasses, DfnWordsKeepTheirTailCallsGuardsAndReturnOffsets) {
    // {⍵=0:⍺ ⋄ (⍺+1)∇⍵-1}, with a word nothing reaches after the tail call
    std::vector<uint32_t> body{
        bc_word(BC_STORE, BR_LARG, false, BK_SLOT, 0),           // 0
        bc_word(BC_STORE, BR_RARG, false, BK_SLOT, 1),           // 1
        bc_word(BC_LOAD, BR_RARG, true, BK_SLOT, 1),             // 2
        load(BR_LARG, BK_TOKEN, 0),                              // 3
        bc_numbered(BC_EVAL, TK_EQUAL, 1), tokoff(3),            // 4 5
        bc_word(BC_LOAD, BR_RARG, false, BK_REGISTER, BR_RSLT),  // 6
        at(BC_JUMPFALSE, 11), tokoff(4),                         // 7 8
        bc_word(BC_LOAD, BR_RSLT, true, BK_SLOT, 0),             // 9
        bc_numbered(BC_RET, 0),                                  // 10
        tokoff(5),                                               // 11: the return's offset stays
        bc_word(BC_LOAD, BR_RARG, true, BK_SLOT, 1),             // 12
        at(BC_TAILRECURSE, 0),                                   // 13
        load(BR_RSLT, BK_TOKEN, 1),                              // 14, 15: never reached
        bc_numbered(BC_RET, 0),
    };
    body[7] = at(BC_JUMPFALSE, 12);
    std::vector<uint32_t> code = with_header(body);
    unsigned n = unsigned(code.size());
    bc_dfn_passes(code.data(), n);
    ASSERT_EQ(n, HEADER + 14);
    std::vector<uint32_t> kept = with_header(body);
    kept.resize(HEADER + 14);
    code.resize(n);
    EXPECT_EQ(code, kept);

    // a word removed before a guard's target and the tail call's moves both
    std::vector<uint32_t> jumpy = body;
    jumpy.insert(jumpy.begin() + 2, at(BC_JUMP, 3));
    jumpy[8] = at(BC_JUMPFALSE, 13);
    code = with_header(jumpy);
    n = unsigned(code.size());
    bc_dfn_passes(code.data(), n);
    ASSERT_EQ(n, HEADER + 14);
    EXPECT_EQ(code[HEADER + 7], at(BC_JUMPFALSE, 12));
    EXPECT_EQ(code[HEADER + 13], at(BC_TAILRECURSE, 0));
    EXPECT_EQ(code[HEADER + 11], tokoff(5));
}

}  // namespace

}  // namespace bc_passes_test

namespace bc_brackets_test {

namespace {

struct walk_case {
    const char* text;
    int from, last, step;
    int expected;
};

int partner(const walk_case& c) {
    const char* t = c.text;
    char self = t[c.from], other = self == '(' ? ')' : self == ')' ? '(' : self == '[' ? ']' : '[';
    return matching_bracket(c.from, c.last, c.step, [&](int i) { return t[i] == self ? 1 : t[i] == other ? -1 : 0; });
}

}  // namespace

TEST(BracketWalk, FindsThePartnerOrNone) {
    const walk_case cases[] = {
        {"(a)", 2, 0, -1, 0},
        {"(a)", 0, 2, 1, 2},
        {"((a)(b))", 7, 0, -1, 0},
        {"((a)(b))", 6, 0, -1, 4},
        {"((a)(b))", 0, 7, 1, 7},
        {"((a)(b))", 1, 7, 1, 3},
        {"x[i[j]]", 6, 0, -1, 1},
        // the other kind of bracket is not counted
        {"([)", 2, 0, -1, 0},
        // a partner beyond the bound is not found
        {"((a)", 3, 1, -1, 1},
        {"((a)", 0, 3, 1, -1},
        {"a)", 1, 0, -1, -1},
        // a bound before the start walks nothing
        {"()", 1, 2, -1, -1},
    };
    for (const walk_case& c : cases) EXPECT_EQ(partner(c), c.expected) << c.text << " from " << c.from;
}

}  // namespace bc_brackets_test
