// Edit and trace windows on a pseudo-terminal: row colours on the terminal's
// palette, line numbers kept for the next run, and the function-key
// buffer's limit on ⎕PFKEY definitions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "session_pty.h"
#include "temp_root.h"

namespace editor_colours_terminal_test {

namespace {

const std::string QT = "\xef\xa0\x80", BT = "\xef\xa0\x83", LN = "\xef\xa0\xb1";

// A grey background on the terminal (bright black, SGR 100).
bool has_grey_rows(const std::string& raw, size_t from) { return raw.find(";100m", from) != std::string::npos; }

// The window of a suspended function keeps the terminal's background; the
// window of the function that called it, pendent, is painted grey.
TEST(EditorColoursTerminal, ATraceWindowOfAPendentFrameIsPaintedGrey) {
    pty_session s(16, 60, {}, {"TRACE_ON_ERROR=1", "Focus_trace_on_error=1"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' 'g' '⎕←1'\r⎕NC ⎕FX 'g' '÷0'\rf\r");
    ASSERT_TRUE(s.wait_for(" g[1] (Trace)")) << s.screen.text();
    s.pump(200);
    EXPECT_FALSE(has_grey_rows(s.screen.raw, 0));
    size_t mark = s.screen.raw.size();
    s.type(BT);
    ASSERT_TRUE(s.wait_for(" f[1] (Trace)")) << s.screen.text();
    s.pump(200);
    EXPECT_TRUE(has_grey_rows(s.screen.raw, mark));
}

// LN switches line numbers for the function kind and saves the choice: the
// next run opens functions with them.
TEST(EditorColoursTerminal, LineNumbersSwitchedOnAreThereInTheNextRun) {
    std::string dir = test_support::make_temp_folder("ln_saved");
    std::vector<std::string> env = {"INIFILE=HKEY_CURRENT_USER\\Software\\LineNumbersTest", "XDG_CONFIG_HOME=" + dir};
    {
        pty_session s(16, 60, {}, env);
        ASSERT_TRUE(s.wait_ready());
        s.type(")ED f\r");
        ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
        EXPECT_EQ(s.screen.find_row("[0]"), -1) << s.screen.text();
        s.type(LN);
        ASSERT_TRUE(s.wait_for("[0]   f")) << s.screen.text();
        s.type(QT + ")OFF\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    {
        pty_session s(16, 60, {}, env);
        ASSERT_TRUE(s.wait_ready());
        s.type(")ED g\r");
        ASSERT_TRUE(s.wait_for(" g (Function)")) << s.screen.text();
        ASSERT_TRUE(s.wait_for("[0]   g")) << s.screen.text();
        s.type(QT + ")OFF\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    (void)test_support::remove_temp_folder(dir);
}

// The keys' records share a buffer of 10,240 bytes: a definition that does
// not fit beside the others is refused and nothing changes; a key's own old
// record makes room for its new one.
TEST(EditorColoursTerminal, PfkeyDefinitionsThatOverflowTheBufferAreRefused) {
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("⍴(2000⍴'a')⎕PFKEY 1\r");
    ASSERT_TRUE(s.wait_for("\n2000\n")) << s.screen.text();
    s.type("(600⍴'a')⎕PFKEY 2\r");
    ASSERT_TRUE(s.wait_for("LIMIT ERROR")) << s.screen.text();
    s.type("⍴⎕PFKEY 2\r");
    ASSERT_TRUE(s.wait_for("      ⍴⎕PFKEY 2\n0\n")) << s.screen.text();
    s.type("⍴(2541⍴'b')⎕PFKEY 1\r");
    ASSERT_TRUE(s.wait_for("\n2541\n")) << s.screen.text();
    s.type("'c' ⎕PFKEY 2\r");
    ASSERT_TRUE(s.wait_for("      'c' ⎕PFKEY 2\nLIMIT ERROR")) << s.screen.text();
    s.type("⍴⎕PFKEY 1\r");
    ASSERT_TRUE(s.wait_for("      ⍴⎕PFKEY 1\n2541\n")) << s.screen.text();
    s.type("⍴'d' ⎕PFKEY 1\r⍴(600⍴'e')⎕PFKEY 2\r");
    ASSERT_TRUE(s.wait_for("\n600\n")) << s.screen.text();
}

}  // namespace

}  // namespace editor_colours_terminal_test
