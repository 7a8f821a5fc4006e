// The workspace search: names as whole words, ".*" taking the empty run,
// dates restricting to code, namespaces reached twice searched once, the
// names-only content search, nested text, the session namespace from the
// root, sizes beyond 32 bits, and the look-in and pattern errors.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "../../session/workspace_search.h"
#include "explorer_test_support.h"

namespace workspace_search_test {

namespace {

using namespace explorer_test_support;

std::vector<std::u16string> found;
int entered = 0;

void on_hit(pocket* node, void*) { found.push_back(sn_name(node)); }
int on_progress(int entering, void*) {
    entered += entering;
    return 1;
}

struct WorkspaceSearch : ::testing::Test {
    search_request r{};
    void SetUp() override {
        test_support::fresh_workspace();
        in_space(u"#");
        test_support::name_holding("a", char_vector(U"hello"));
        test_support::name_holding("ab", real_scalar(1));
        make_function({U"r←f x", U"r←goose x+1"}, U"f");
        pocket* matrix = test_support::lines({U"hay", U"needle"});
        test_support::name_holding("nv", test_support::nest({real_scalar(1), char_vector(U"x"), matrix}));
        make_space(u"sp");
        in_space(u"#.sp");
        test_support::name_holding("inner", char_vector(U"goose"));
        make_space(u"q");
        in_space(u"#.sp.q");
        pocket* sp = as_pocket(sn_value(explorer_node_at(u"#.sp")));
        test_support::name_holding("back", add_ref(sp), NC_NAMESPACE);
        in_space(u"#");
        found.clear();
        entered = 0;
        r.look_in = U"";
        r.name_pattern = U"";
        r.text_pattern = U"";
        r.owner_pattern = U"";
        r.extra_pattern = U"";
        r.modified_from = r.modified_before = -1;
        r.classes = MASK_ALL;
        r.hit = on_hit;
        r.progress = on_progress;
        workspace_search_stop = 0;
    }
    void TearDown() override { in_space(u"#"); }
    std::vector<std::u16string> run() {
        found.clear();
        search_clear_visited();
        EXPECT_EQ(workspace_search(&r), 0);
        search_clear_visited();
        std::vector<std::u16string> v = found;
        std::sort(v.begin(), v.end());
        return v;
    }
};

using names = std::vector<std::u16string>;

TEST_F(WorkspaceSearch, NamePatternsMatchWholeNames) {
    struct row {
        const char32_t* pattern;
        names want;
    } rows[] = {
        {U"a", {u"a"}},
        {U"a.*", {u"a", u"ab"}},
        {U"A", {u"a"}},
        {U"inn.*", {u"inner"}},
        {U"zz", {}},
    };
    r.flags = WSS_IGNORE_CASE;
    for (const row& c : rows) {
        r.name_pattern = c.pattern;
        EXPECT_EQ(run(), c.want) << std::u32string(c.pattern).size();
    }
    r.flags = 0;
    r.name_pattern = U"A";
    EXPECT_EQ(run(), names{});
}

TEST_F(WorkspaceSearch, EmptyNameFindsEveryObjectOfTheClassesOnce) {
    // #.sp is reached from # and again through #.sp.q.back: its names are
    // listed once, though the progress routine is asked for every entry
    names all = run();
    EXPECT_EQ(all, (names{u"a", u"ab", u"back", u"f", u"inner", u"nv", u"q", u"sp"}));
    EXPECT_EQ(entered, 4);   // #, sp, q and sp again through back
    r.classes = MASK_FNS_OPS;
    EXPECT_EQ(run(), names{u"f"});
    r.classes = MASK_SPACES;
    EXPECT_EQ(run(), (names{u"back", u"q", u"sp"}));
}

TEST_F(WorkspaceSearch, DatesRestrictToFunctionsAndOperators) {
    r.modified_from = 0;
    r.modified_before = INT64_MAX;
    EXPECT_EQ(run(), names{u"f"});
    r.modified_before = 1;
    EXPECT_EQ(run(), names{});
}

TEST_F(WorkspaceSearch, ContentSearchesValuesAndFunctionText) {
    r.text_pattern = U"needle";
    EXPECT_EQ(run(), names{u"nv"});   // the third item, a matrix
    r.text_pattern = U"goose";
    EXPECT_EQ(run(), (names{u"f", u"inner"}));
    // names only: variables never match; a function using the name does
    r.flags = WSS_NAMES_ONLY;
    EXPECT_EQ(run(), names{u"f"});
    r.flags = WSS_REGEX | WSS_NAMES_ONLY;
    r.text_pattern = U"goo.*";
    EXPECT_EQ(run(), names{u"f"});
    r.flags = WSS_WHOLE_WORD;
    r.text_pattern = U"hell";
    EXPECT_EQ(run(), names{});
}

TEST_F(WorkspaceSearch, LookInChoosesTheStartAndTheSessionNamespace) {
    r.look_in = U"#.sp";
    EXPECT_EQ(run(), (names{u"back", u"inner", u"q"}));
    r.look_in = U"#.nothere";
    search_clear_visited();
    EXPECT_EQ(workspace_search(&r), WSS_NO_PATH);
    if (pocket* se = session_namespace()) {
        set_current_space(as_word(se));
        test_support::name_holding("insession", real_scalar(3));
        in_space(u"#");
        r.name_pattern = U"insession";
        r.flags = WSS_SESSION_TOO;
        r.look_in = U"#";
        EXPECT_EQ(run(), names{u"insession"});
        r.look_in = U"#.sp";
        EXPECT_EQ(run(), names{});
        r.look_in = U"#";
        r.flags = 0;
        EXPECT_EQ(run(), names{});
    }
}

TEST_F(WorkspaceSearch, SizesAreSixtyFourBitAndExchangedWhenReversed) {
    search_request s{};
    struct row {
        int64_t low, high, size;
        bool want;
    } rows[] = {
        {0, 0, 5, true},                                  // no criterion
        {0, 3LL << 31, int64_t(5) << 31, false},          // beyond 2 GB still a bound
        {int64_t(4) << 31, int64_t(6) << 31, int64_t(5) << 31, true},
        {100, 10, 50, true},                              // reversed
        {10, 100, 101, false},
    };
    for (const row& c : rows) {
        s.min_size = c.low;
        s.max_size = c.high;
        EXPECT_EQ(search_size_match(&s, c.size), c.want) << c.low << " " << c.high;
    }
    r.min_size = 0;
    r.max_size = 1;
    EXPECT_EQ(run(), names{});   // nothing is that small
}

TEST_F(WorkspaceSearch, BadPatternsComeBackAsCodesBeforeSearching) {
    r.text_pattern = U"\\(ab";
    r.flags = WSS_REGEX;
    found.clear();
    EXPECT_EQ(workspace_search(&r), 42);   // \\( \\) imbalance
    EXPECT_TRUE(found.empty());
    int32_t buffer[WSS_PATTERN_WORDS];
    EXPECT_EQ(search_pattern_compile(U"ab", buffer, false, true, true), 0);
}

TEST_F(WorkspaceSearch, StopFlagEndsTheTests) {
    workspace_search_stop = 1;
    EXPECT_EQ(run(), names{});
    workspace_search_stop = 0;
}

}  // namespace

}  // namespace workspace_search_test
