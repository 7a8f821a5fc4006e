// The answers the object table keeps for member reads: a workspace whose
// table was saved without them (as older ones were) gets them when it loads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../../gui/gui_model.h"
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

long lines(int) {
    flush_deferred_gui(1);
    window_test_support::pump();
    if (at == 1) table_without_answers();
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
    std::string base = (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + std::string("/tavrel_shared_XXXXXX");
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    std::u32string ws = U"'" + wide(base) + U"/old'";
    lines_of[0] = U"'F'⎕WC'Form' ⋄ 'F.B'⎕WC'Button'";
    // ⎕WG makes its own pair while the table has none
    lines_of[1] = U"b←('F'⎕WG'Picture')≡'' 0";
    lines_of[2] = U"⎕SAVE " + ws;
    lines_of[3] = U"⎕LOAD " + ws;
    lines_of[4] = U"r←b,(F.Picture≡'' 0),(F.B.Picture≡'F.B'⎕WG'Picture'),(F.AlphaBlend≡256),F.Dockable≡'Never'";
    at = 0;
    std::string got = test_support::run_child_session(&report_fd, lines, [] {
        platform_windows_reset();
        platform_reset_facts();
        gui_install();
    });
    std::filesystem::remove_all(base);
    EXPECT_EQ(got, "1 1 1 1 1 ");
}

}  // namespace gui_shared_answers_test
