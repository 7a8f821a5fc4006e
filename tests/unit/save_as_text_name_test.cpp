// The name "Save as text in the workspace" is given: taken exactly when the
// interpreter would take it as a name at the session, over a store of its own.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "../../platform/dialogs/questions.h"
#include "../../session/editor.h"
#include "../../session/link_save_text.h"

namespace save_as_text_name_test {

namespace {

std::vector<std::u32string> fixed;  // the names the store was asked to fix

int read(const char32_t*, size_t, uint32_t, edit_object_lines*, edit_object_info*) { return 0; }

void fix(const char32_t* name, size_t n, const edit_object_info*, edit_object_lines*, edit_fix_result* r) {
    *r = edit_fix_result{};
    r->bad_line = -1;
    fixed.emplace_back(name, n);
}

struct SaveAsTextName : ::testing::Test {
    editor_object_store saved;
    void SetUp() override {
        saved = editor_objects;
        editor_objects = {read, fix};
        fixed.clear();
        questions_reset();
    }
    void TearDown() override {
        editor_objects = saved;
        questions_reset();
    }
};

TEST_F(SaveAsTextName, OnlyTheInterpretersOwnNamesAreTaken) {
    struct row {
        const char16_t* typed;
        bool taken;
    };
    const row rows[] = {
        {u"tv", true},
        {u"a∆⍙_9", true},
        {u"∆", true},
        {u"_x", true},
        {u"Ⓐb", true},    // circled letters are name characters
        {u"Àé", true},
        {u"a¯1", false},  // read as a followed by ¯1
        {u"Ā", false},    // outside the interpreter's letters
        {u"⎕IO", false},
        {u"ns.x", false},
        {u"1abc", false},
        {u"a b", false},
        {u"", false},
    };
    const std::vector<std::u32string> lines{U"one", U"two"};
    for (size_t i = 0; i < std::size(rows); i++) {
        const row& r = rows[i];
        const std::u16string typed(r.typed);
        const std::u32string name(typed.begin(), typed.end());
        edit_window w;
        w.name = U"file:///tmp/notes.txt";
        w.file = true;
        fixed.clear();
        questions_script_text({typed});
        bool saved_it = editor_save_as_text(&w, lines);
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(saved_it, r.taken);
        if (r.taken) {
            EXPECT_EQ(fixed, std::vector<std::u32string>{name});
            EXPECT_EQ(w.saved_as, name);
            EXPECT_TRUE(w.text.message.empty());
        } else {
            EXPECT_TRUE(fixed.empty());
            EXPECT_TRUE(w.saved_as.empty());
            // an empty answer gives no name; any other says which name was wrong
            EXPECT_EQ(w.text.message, name.empty() ? U"Not saved in the workspace: no variable name was given"
                                                   : U"Not saved in the workspace: " + name + U" is not a valid variable name");
        }
    }
}

}  // namespace

}  // namespace save_as_text_name_test
