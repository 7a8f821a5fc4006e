// The workspace explorer's name checks: which names are the same name, when
// a copy asks before overwriting, and the hook that returns an error raised
// during the switch to global values to the tools' recovery point.
#include <gtest/gtest.h>
#include <csetjmp>
#include <string>
#include "../../session/explorer_names.h"
#include "names.h"
#include "nspath.h"
#include "test_support.h"

namespace explorer_names_test {

namespace {

TEST(ExplorerNames, SystemNamesIgnoreTheCaseOfAToZOnly) {
    struct row { const char16_t *a, *b; int expected; } rows[] = {
        {u"⎕se", u"⎕SE", 0},  {u"⎕SE", u"⎕se", 0}, {u"se", u"SE", 1},    {u"SE", u"se", -1},
        {u"⎕SE", u"SE", 1},   {u"⎕", u"⎕", 0},     {u"⎕", u"⎕A", -1},    {u"⎕AB", u"⎕a", 1},
        {u"⎕a", u"⎕_", -1},   {u"a", u"_", 1},     {u"⎕é", u"⎕É", 1},    {u"abc", u"abc", 0},
        {u"ab", u"abc", -1},  {u"ns.x", u"ns.y", -1},
    };
    for (const row& r : rows)
        EXPECT_EQ(explorer_name_compare(r.a, r.b), r.expected)
            << std::string(r.a, r.a + std::char_traits<char16_t>::length(r.a)).size();
}

int dialog_calls = 0;
std::u16string asked_name, asked_other;
int answer_three(void*, const char16_t* name, const char16_t* other) {
    dialog_calls++;
    asked_name = name;
    asked_other = other;
    return 3;
}

TEST(ExplorerNames, OnlyANameWithAValueIsAskedAbout) {
    test_support::fresh_workspace();
    explorer_confirm_dialog_hook = answer_three;
    dialog_calls = 0;
    EXPECT_EQ(explorer_confirm_replace(u"absent", u"src"), 1);
    pocket* node = lookup_name_text(u"empty", 5, ET_WCHAR16, 1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(explorer_confirm_replace(u"empty", u"src"), 1);
    EXPECT_EQ(dialog_calls, 0);
    sn_set_class(node, NC_VARIABLE);
    store_counted(&sn_value(node), as_word(shared_one()));
    EXPECT_EQ(explorer_confirm_replace(u"empty", u"src"), 3);
    EXPECT_EQ(dialog_calls, 1);
    EXPECT_EQ(asked_name, u"empty");
    EXPECT_EQ(asked_other, u"src");
    // no dialog to show: the object is left alone
    explorer_confirm_dialog_hook = nullptr;
    EXPECT_EQ(explorer_confirm_replace(u"empty", u"src"), -1);
}

TEST(ExplorerNames, AnErrorDuringTheSwapReturnsToTheToolsAndTheHookIsPutBack) {
    test_support::fresh_workspace();
    int started = startup_finished;
    startup_finished = 1;  // the error takes the dispatcher's path
    error_hook_fn kept = one_shot_error_hook;
    one_shot_error_hook = global_scope_error_hook;
    volatile int n = setjmp(global_scope_recovery_point);
    if (n == 0) signal_error(ERR_DOMAIN, 0, 0, "test", 1);
    one_shot_error_hook = kept;
    startup_finished = started;
    EXPECT_EQ(n, int(ERR_DOMAIN));
    EXPECT_EQ(one_shot_error_hook, kept);
}

}  // namespace

}  // namespace explorer_names_test
