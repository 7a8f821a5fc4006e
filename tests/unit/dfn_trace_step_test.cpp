// The tracer's step through a multi-line dfn, run by the interpreter: a
// frame that has a trace window has it painted again when it resumes, and
// activated, shown at the line and painted again when it stops; a frame
// stepped into has no window to call.
#include <gtest/gtest.h>
#include <string>
#include "dfntrace.h"
#include "frameview.h"
#include "host.h"
#include "si.h"
#include "test_support.h"
#include "tracestep.h"

namespace dfn_trace_step_test {

using namespace test_support;

namespace {

int report_fd = -1;
std::string report;
int step = 0;

void note(char what, word key) { report += std::string(1, what) + std::to_string(key) + " "; }

// Lines of the script. "step" arms a step into the next line and resumes the
// top frame; "key" first gives the suspended frame on top trace window 7;
// "?" reports the window calls so far.
const char32_t* const script[] = {
    U"⎕FX 'g←{' 'a←⍵+1' 'b←a×3' 'a×2' '}'",
    U"⎕FX 'r←f x' 'r←g x'",
    U"1 ⎕STOP 'f'",
    U"f 5",
    U"step",  // f[1] calls g, which stops at its first line
    U"?",
    U"key",
    U"step",  // g resumes, runs g[1] and stops at line 2
    U"?",
    U"step",  // and again, at line 3
    U"?",
    nullptr,
};

long script_lines(int) {
    for (;;) {
        std::u32string line = script[step] ? script[step] : U"";
        if (!script[step++]) end_child_session(report_fd, report);
        if (line == U"?") {
            report += "| ";
            continue;
        }
        if (line == U"key") {
            pocket* top = si_top();
            if (top && frame_is_suspended(top)) frame_set_tracer_key(top, 7);
            continue;
        }
        if (line == U"step") {
            trace_step_begin(TRACE_STEP_INTO);
            input_line_text = U"→⎕LC";
            return 4;
        }
        input_line_text = script[step - 1];
        return long(line.size());
    }
}

TEST(DfnTraceStep, AFrameWithAWindowHasItRepaintedOnResumingAndShownAtEachStop) {
    report.clear();
    step = 0;
    std::string got = run_child_session(&report_fd, script_lines, [] {
        dfn_trace_windows.wm_activate_window = [](word key) { note('a', key); };
        dfn_trace_windows.tracer_show_line = [](word key, int64_t line) {
            note('s', key);
            report += "line" + std::to_string(line) + " ";
        };
        dfn_trace_windows.window_table_invalidate = [](word key) { note('i', key); };
    });
    EXPECT_EQ(got, "| i7 a7 s7 line2 i7 | i7 a7 s7 line3 i7 | ");
}

}  // namespace

}  // namespace dfn_trace_step_test
