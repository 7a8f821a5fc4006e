// The value passes over a compiled function's words: constants read in a
// local's place, folded integer steps and overwritten assignments, and where
// each of them must stop (an entry, a call, a step that can fail).
#include <gtest/gtest.h>
#include <vector>
#include "bc_passes.h"
#include "bytecode.h"
#include "tokens.h"

namespace bc_values_test {

namespace {

// Constants 5 (3), 6 (2), 7 (5) and 8 (a float the passes cannot read).
bool int_value(unsigned k, int32_t& v) {
    static const int32_t values[] = {3, 2, 5};
    if (k < 5 || k > 7) return false;
    v = values[k - 5];
    return true;
}
int find_int(int32_t v) { return v == 3 ? 5 : v == 2 ? 6 : v == 5 ? 7 : -1; }
const bc_constant_source constants{int_value, find_int};
// Name 0 is the result, which the return reads.
bool result_name(unsigned k) { return k == 0; }
const bc_constant_source with_result{int_value, find_int, result_name};

constexpr unsigned HEADER = 4;
uint32_t load(unsigned r, unsigned kind, unsigned k) { return bc_word(BC_LOAD, r, kind != BK_TOKEN, kind, k); }
uint32_t store(unsigned k) { return bc_word(BC_STORE, BR_RSLT, false, BK_RAWSYM, k); }
uint32_t tokoff(unsigned pos) { return bc_numbered(BC_TOKOFF, pos); }
uint32_t eval(unsigned f) { return bc_numbered(BC_EVAL, f, 1); }
const uint32_t release_rslt = bc_word(BC_LOAD, BR_NONE, false, BK_REGISTER, BR_RSLT);

// The words after the header, run through every pass as the compiler runs
// them; `starts` are the lines' first words (counted after the header), the
// last word a return.
struct words {
    std::vector<uint32_t> code;
    std::vector<uint32_t> line_code;
    words(std::vector<uint32_t> body, std::vector<uint32_t> starts) {
        code = {uint32_t(BC_VERSION), bc_numbered(BC_HDR_SYSVARS, 0), bc_numbered(BC_HDR_SLOTS, 0),
                bc_numbered(BC_HDR_USLOTS, 0)};
        code.insert(code.end(), body.begin(), body.end());
        code.push_back(bc_numbered(BC_RET, 0));
        line_code.push_back(uint32_t(code.size() - 1));
        for (uint32_t s : starts) line_code.push_back(HEADER + s);
    }
    std::vector<uint32_t> refined(const bc_constant_source& source = constants) {
        unsigned n = unsigned(code.size());
        bc_run_passes(code.data(), n, HEADER, line_code.data(), unsigned(line_code.size()), &source);
        return std::vector<uint32_t>(code.begin() + HEADER, code.begin() + n - 1);
    }
};

TEST(BcValues, ConstantIsReadInTheLocalsPlaceUntilSomethingCanEnterOrCall) {
    // A←3 ⋄ …A… : the read becomes the constant, its token offset goes
    words plain({load(BR_RSLT, BK_RAWLST, 5), store(1), tokoff(9), load(BR_RARG, BK_LST, 1), tokoff(10),
                 bc_numbered(BC_BRANCH, 0)},
                {0});
    std::vector<uint32_t> expect{load(BR_RSLT, BK_RAWLST, 5), store(1), tokoff(9), load(BR_RARG, BK_RAWLST, 5),
                                 bc_numbered(BC_BRANCH, 0)};
    EXPECT_EQ(plain.refined(), expect);

    struct {
        const char* what;
        std::vector<uint32_t> between;
        std::vector<uint32_t> starts;
    } cases[] = {
        {"a line starts between", {}, {0, 3}},
        {"a function is called between", {load(BR_RARG, BK_RAWLST, 6), eval(0), tokoff(11)}, {0}},
        {"a function is loaded between", {load(6, BK_SYM_FUNCTION, 2), tokoff(11)}, {0}},
        {"another value is assigned between", {load(BR_RSLT, BK_LST, 4), tokoff(11), store(1), tokoff(12)}, {0}},
        {"a walked line lies between", {bc_numbered(BC_WALK, 0)}, {0}},
        {"a system variable is read between", {bc_numbered(BC_QUADVAR, 1), tokoff(11)}, {0}},
    };
    for (auto& c : cases) {
        std::vector<uint32_t> body{load(BR_RSLT, BK_RAWLST, 5), store(1), tokoff(9)};
        body.insert(body.end(), c.between.begin(), c.between.end());
        body.push_back(load(BR_RARG, BK_LST, 1));
        body.push_back(tokoff(10));
        body.push_back(bc_numbered(BC_BRANCH, 0));
        words w(body, c.starts);
        std::vector<uint32_t> out = w.refined();
        EXPECT_EQ(out[out.size() - 3], load(BR_RARG, BK_LST, 1)) << c.what;
    }
}

TEST(BcValues, IntegerStepsBetweenConstantsFoldOnlyToAConstantTheFunctionHas) {
    struct {
        unsigned f;
        unsigned right, left;  // rawlst indexes; 100 + t: the token t
        uint32_t answer;       // 0: not folded
    } cases[] = {
        {TK_PLUS, 5, 6, load(BR_RSLT, BK_RAWLST, 7)},    // 2+3 is the constant 5
        {TK_MINUS, 6, 7, load(BR_RSLT, BK_RAWLST, 5)},   // 5-2
        {TK_TIMES, 5, 6, 0},                             // 6 is no constant of the function
        {TK_LESS, 5, 6, load(BR_RSLT, BK_TOKEN, 1)},     // 2<3
        {TK_EQUAL, 5, 6, load(BR_RSLT, BK_TOKEN, 0)},    // 2=3
        {TK_PLUS, 101, 100, 0},                          // 0+1 may be a shared 1: left alone
        {TK_DIVIDE, 5, 6, 0},                            // ÷ can fail: not a step that folds
        {TK_PLUS, 8, 6, 0},                              // a float constant
    };
    for (auto& c : cases) {
        auto operand = [](unsigned r, unsigned k) { return k >= 100 ? load(r, BK_TOKEN, k - 100) : load(r, BK_RAWLST, k); };
        words w({operand(BR_RARG, c.right), operand(BR_LARG, c.left), eval(c.f), tokoff(3), store(1), tokoff(4)}, {0});
        std::vector<uint32_t> out = w.refined();
        if (c.answer) {
            std::vector<uint32_t> expect{c.answer, store(1), tokoff(4)};
            EXPECT_EQ(out, expect) << c.f;
        } else {
            EXPECT_EQ(out.size(), 6u) << c.f;
        }
    }
    // a step that another run enters midway stays
    words entered({load(BR_RARG, BK_RAWLST, 5), load(BR_LARG, BK_RAWLST, 6), eval(TK_PLUS), tokoff(3), store(1)}, {0, 1});
    EXPECT_EQ(entered.refined().size(), 5u);
}

TEST(BcValues, AnAssignmentOverwrittenBeforeAnythingCanFailOnlyLetsItsValueGo) {
    // A←… ⋄ A←3: the first value is still made, then let go
    words dead({load(BR_RARG, BK_LST, 2), tokoff(1), eval(TK_DIVIDE), tokoff(2), store(1), tokoff(3),
                load(BR_RSLT, BK_RAWLST, 5), store(1), tokoff(4)},
               {0});
    std::vector<uint32_t> expect{load(BR_RARG, BK_LST, 2), tokoff(1), eval(TK_DIVIDE), tokoff(2), release_rslt,
                                 load(BR_RSLT, BK_RAWLST, 5), store(1), tokoff(4)};
    EXPECT_EQ(dead.refined(), expect);
    // the second value can fail (a suspension shows the first), or the
    // name is read, or another name is assigned first: the store stays
    std::vector<uint32_t> middles[] = {
        {load(BR_RARG, BK_RAWLST, 5), eval(TK_DIVIDE), tokoff(5)},
        {load(BR_RSLT, BK_LST, 1), tokoff(5)},
        {load(BR_RSLT, BK_RAWLST, 6), store(2), tokoff(5), load(BR_RSLT, BK_RAWLST, 6)},
    };
    for (auto& m : middles) {
        std::vector<uint32_t> body{load(BR_RSLT, BK_LST, 2), tokoff(1), store(1), tokoff(3)};
        body.insert(body.end(), m.begin(), m.end());
        body.push_back(store(1));
        body.push_back(tokoff(4));
        words w(body, {0});
        std::vector<uint32_t> out = w.refined();
        EXPECT_EQ(out[2], store(1));
    }
}

TEST(BcValues, AnAssignmentTheReturnDoesNotReadOnlyLetsItsValueGo) {
    // T←÷X, then only a constant and a forward jump before the return
    std::vector<uint32_t> made{load(BR_RARG, BK_LST, 2), tokoff(1), eval(TK_DIVIDE), tokoff(2)};
    struct row {
        unsigned name;
        std::vector<uint32_t> between;
        bool dropped;
    } rows[] = {
        {1, {}, true},
        {1, {load(BR_NONE + 4, BK_RAWLST, 5), bc_numbered(BC_JUMP, HEADER + 8)}, true},
        {0, {}, false},                                            // the result
        {1, {load(BR_RSLT, BK_LST, 1), tokoff(5)}, false},         // read
        {1, {load(BR_RSLT, BK_LST, 3), tokoff(5)}, false},         // a read that can fail
        {1, {bc_numbered(BC_JUMP, HEADER)}, false},                // a backward jump polls
        {1, {load(BR_RSLT, BK_RAWLST, 5), store(2), tokoff(5)}, false},  // a store that can fail
    };
    for (auto& r : rows) {
        std::vector<uint32_t> body = made;
        body.push_back(store(r.name));
        body.push_back(tokoff(3));
        body.insert(body.end(), r.between.begin(), r.between.end());
        words w(body, {0});
        std::vector<uint32_t> out = w.refined(with_result);
        ASSERT_GT(out.size(), 4u);
        EXPECT_EQ(out[4], r.dropped ? release_rslt : store(r.name)) << r.name << " " << r.between.size();
        // without the result names every name counts as read there
        words kept(body, {0});
        EXPECT_EQ(kept.refined()[4], store(r.name));
    }
}

}  // namespace

}  // namespace bc_values_test
