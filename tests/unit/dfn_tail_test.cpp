// The tail test of a dfn's error guard over token bytes laid out by hand:
// comments, blanks and lamp comments are passed over, and an opening brace's
// node answers by the class of the node its link names.
#include <gtest/gtest.h>
#include <vector>
#include "dfn_tail.h"
#include "test_support.h"
#include "tokens.h"

namespace dfn_tail_test {

namespace {

constexpr unsigned NODE = 100;  // offset of the keyword's type byte
constexpr unsigned OUTER = 60;  // offset of the enclosing node's class byte

struct tail_case {
    const char* what;
    unsigned node_class;              // class byte of the keyword node (0: no node)
    unsigned outer_class;             // class byte the link names
    std::vector<uint8_t> after_node;  // tokens after the node, lowest first
    int expected;
};

TEST(DfnTail, NearestTokenDecides) {
    test_support::fresh_workspace();
    const std::vector<uint8_t> lamp0 = {0, TK_LAMP_MORVANE};
    const std::vector<uint8_t> lamp2 = {'a', 'b', 2, TK_LAMP_MORVANE};
    const std::vector<uint8_t> mixed = {0, 0, TK_COMMENT, 0, TK_WHITE, 0, TK_LAMP_MORVANE};
    const tail_case cases[] = {
        {"brace inside ⍺←", KW_DFN_OPEN_BRACE, KW_DEFAULT_ALPHA, {}, 1},
        {"brace inside a dfn's close", KW_DFN_OPEN_BRACE, KW_DFN_CLOSE, {}, 0},
        {"another separator", KW_DFN_DIAMOND, KW_DFN_CLOSE, {}, 1},
        {"no separator", 0, KW_DFN_CLOSE, {}, 1},
        {"empty lamp comment: two bytes passed", KW_DFN_OPEN_BRACE, KW_DFN_CLOSE, lamp0, 0},
        {"lamp comment of two", KW_DFN_OPEN_BRACE, KW_DFN_CLOSE, lamp2, 0},
        {"comment, blank and lamp", KW_DFN_OPEN_BRACE, KW_DFN_CLOSE, mixed, 0},
        {"comment, blank and lamp before ⍺←", KW_DFN_OPEN_BRACE, KW_DEFAULT_ALPHA, mixed, 1},
    };
    for (const tail_case& c : cases) {
        pocket* code = pocket_alloc(ET_CHAR8, 1, 200);
        auto* b = reinterpret_cast<uint8_t*>(code);
        memset(pocket_data(code), 0x40, 200);  // a token that is none of those read
        b[OUTER] = uint8_t(c.outer_class);
        if (c.node_class) {
            b[NODE] = TK_KEYWORD;
            b[NODE - 1] = uint8_t(c.node_class);
            b[NODE - 3] = OUTER >> 8;
            b[NODE - 2] = OUTER & 0xFF;
        }
        unsigned at = NODE;
        for (uint8_t x : c.after_node) b[++at] = x;
        test_support::put(REG_CODE, code);
        EXPECT_EQ(dfn_tail_separator_test(b + at), c.expected) << c.what;
        release_register(code_register);
    }
}

}  // namespace

}  // namespace dfn_tail_test
