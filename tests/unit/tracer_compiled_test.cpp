// The tracer stepping through compiled dfns: the same stops, lines and
// values as through the interpreted ones, for a dfn whose loop runs its
// calls and for one that calls out and runs in its own frame.
#include <gtest/gtest.h>

#include <string>

#include "session_pty.h"

namespace tracer_compiled_test {

namespace {

const std::string TC = "\xef\xa0\xa9", RM = "\xef\xa1\x94", TB = "\xef\xa0\x82", BT = "\xef\xa0\x83";

struct step {
    std::string keys, caption;
};

// Runs f from its stop through both dfns; compiled: g and h are compiled
// first (and must be).
void step_through(bool compiled) {
    pty_session s(24, 100, {"-DS"}, {"TRACE_ON_ERROR=1", "Focus_trace_on_error=1"});  // the heap moves at every allocation
    ASSERT_TRUE(s.wait_ready());
    for (const char* line : {"⎕NC ⎕FX 'R←Note X' 'R←X×10'", "⎕FX 'g←{' 'a←⍵+1' 'b←a×3' 'a×2' '}'",
                             "⎕FX 'h←{' 'a←Note ⍵' '⍵>100:a' 'a+1}'", "⎕NC ⎕FX 'r←f x' 'r←g x' 'r←r+h x' '⎕←r'"}) {
        s.type(std::string(line) + "\r");
        s.pump(200);
    }
    s.type("1 ⎕STOP 'f'\r");
    if (compiled) {
        s.type("≢⍪⊃⍪/2(400⌶)¨'g' 'h'\r");
        s.pump(200);
        s.type("1(400⌶)¨'g' 'h'\r");
        ASSERT_TRUE(s.wait_for("\n0\n      1(400⌶)¨'g' 'h'\n1 1\n")) << s.screen.text();
    }
    ASSERT_TRUE(s.wait_for("      1 ⎕STOP 'f'\n")) << s.screen.text();
    s.type("f 5\r");
    ASSERT_TRUE(s.wait_for(" f[1] (Trace)")) << s.screen.text();
    const step steps[] = {
        {TC, " g[1] (Trace)"},
        {"\r", " g[2] (Trace)"},
        {"\r", " g[3] (Trace)"},
        {"\r", " g[4] (Trace)"},  // the value of line 3 held at the closing line
        {"\r", " f[2] (Trace)"},
        {TC, " h[1] (Trace)"},
        {"\r", " h[2] (Trace)"},
        {"\r", " h[3] (Trace)"},  // the guard failed: the closing line, its code not yet run
    };
    for (const step& st : steps) {
        s.type(st.keys);
        ASSERT_TRUE(s.wait_for(st.caption)) << st.caption << "\n" << s.screen.text();
    }
    s.type(TB + ")SI\r");
    ASSERT_TRUE(s.wait_for("      )SI\n#.h[3]*\n#.f[2]\n")) << s.screen.text();
    s.type("a\r");
    ASSERT_TRUE(s.wait_for("      a\n50\n")) << s.screen.text();
    s.type(BT + "\r");
    ASSERT_TRUE(s.wait_for(" f[3] (Trace)")) << s.screen.text();
    s.type(RM);
    ASSERT_TRUE(s.wait_for("\n63\n")) << s.screen.text();
    s.type("⍴⎕SI\r");
    ASSERT_TRUE(s.wait_for("      ⍴⎕SI\n0\n")) << s.screen.text();
    // a compiled dfn called while nothing steps still runs whole
    s.type("(g 2)(h 20)\r");
    ASSERT_TRUE(s.wait_for("\n6 201\n")) << s.screen.text();
}

TEST(TracerCompiled, InterpretedDfnsStepLineByLine) { step_through(false); }
TEST(TracerCompiled, CompiledDfnsStepAsTheInterpretedOnes) { step_through(true); }

}  // namespace

}  // namespace tracer_compiled_test
