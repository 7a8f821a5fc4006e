// The answers the object table keeps for member reads: a workspace whose
// table was saved without them (as older ones were), or with a damaged one,
// gets this build's when it loads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../../gui/gui_model.h"
#include "../../gui/gui_shared_answers.h"
#include "../../gui/style_table.h"
#include "host.h"
#include "test_support.h"
#include "gui_script_support.h"
#include "window_test_support.h"

void gui_install();

namespace gui_shared_answers_test {

namespace {

int report_fd = -1;
std::u32string lines_of[8];
int at = 0;

// Item 1 of the table as a table saved before the answers were kept holds it.
void table_without_answers() {
    word* cell = &gui_items(root_slot(RS_GUI_OBJECTS))[T_SHARED];
    release_slot(cell);
    *cell = as_word(add_ref(shared_zero()));
}

// One kept keyword changed, its length kept: the load must not take it.
void one_answer_damaged() {
    int k = GSA_STYLE_KEYWORDS + style_table_keyword_index(u"FlatButtons");
    word* cell = &gui_items(gui_items(root_slot(RS_GUI_OBJECTS))[T_SHARED])[k];
    release_slot(cell);
    *cell = as_word(gui_ascii_text("FlatBxttons"));
}

void (*damage)() = table_without_answers;

long lines(int) {
    flush_deferred_gui(1);
    window_test_support::pump();
    if (at == 1) damage();
    if (at < 8 && !lines_of[at].empty()) {
        input_line_text = lines_of[at++].c_str();
        return long(lines_of[at - 1].size());
    }
    test_support::end_child_session(report_fd,
                                    test_support::integers_or_no_result(sn_value(test_support::node("r"))));
}

std::u32string wide(const std::string& s) { return std::u32string(s.begin(), s.end()); }

}  // namespace

TEST(GuiSharedAnswers, ATableSavedWithoutThemHasThemAfterTheLoad) {
    test_support::temp_folder folder("tavrel_shared_");
    ASSERT_FALSE(folder.path.empty());
    const std::string& base = folder.path;
    std::u32string ws = U"'" + wide(base) + U"/old'";
    lines_of[0] = U"'F'⎕WC'Form' ⋄ 'F.B'⎕WC'Button'";
    // ⎕WG makes its own pair while the table has none
    lines_of[1] = U"b←('F'⎕WG'Picture')≡'' 0";
    lines_of[2] = U"⎕SAVE " + ws;
    lines_of[3] = U"⎕LOAD " + ws;
    lines_of[4] = U"r←b,(F.Picture≡'' 0),(F.B.Picture≡'F.B'⎕WG'Picture'),(F.AlphaBlend≡256),F.Dockable≡'Never'";
    at = 0;
    damage = table_without_answers;
    std::string got = test_support::run_child_session(&report_fd, lines, [] {
        platform_windows_reset();
        platform_reset_facts();
        gui_install();
    });
    std::filesystem::remove_all(base);
    EXPECT_EQ(got, "1 1 1 1 1 ");
}

TEST(GuiSharedAnswers, ADamagedKeptAnswerIsMadeAgainAtTheLoad) {
    test_support::temp_folder folder("tavrel_shared_");
    ASSERT_FALSE(folder.path.empty());
    const std::string& base = folder.path;
    std::u32string ws = U"'" + wide(base) + U"/bad'";
    lines_of[0] = U"'F'⎕WC'Form' ⋄ 'F.TC'⎕WC'TabControl'('Style' 'FlatButtons')";
    // the damage shows before the save: the member read takes the kept answer
    lines_of[1] = U"b←F.TC.Style≡'FlatBxttons'";
    lines_of[2] = U"⎕SAVE " + ws;
    lines_of[3] = U"⎕LOAD " + ws;
    lines_of[4] = U"r←b,(F.TC.Style≡'FlatButtons'),('F.TC'⎕WG'Style')≡'FlatButtons'";
    at = 0;
    damage = one_answer_damaged;
    std::string got = test_support::run_child_session(&report_fd, lines, [] {
        platform_windows_reset();
        platform_reset_facts();
        gui_install();
    });
    std::filesystem::remove_all(base);
    EXPECT_EQ(got, "1 1 1 ");
}

}  // namespace gui_shared_answers_test
