// Calls from outside the interpreter that wait for their answer: where an
// error the called function does not trap goes, in a process with and
// without an interactive session, and nested calls each returning to their
// own caller.
#include <gtest/gtest.h>
#include <string>
#include "test_support.h"
#include "wrapcall.h"
#include "../../interop/native_calls.h"

namespace guarded_call_test {

using namespace test_support;

namespace {

int report_fd = -1;
std::string report;
const char32_t* const* script = nullptr;
int step = 0;
int shown = 0;
int returned = 0;

// I-beam of the child: runs the function named by its argument on 0 as a
// native caller would; the result is the call's error number, or the
// function's result when there was none (¯1 when it gave none). No C++ object lives here: the
// session may run inside the call.
void guarded_service() {
    char name[16] = {};
    pocket* text = as_pocket(Rarg.pocket);
    for (uint64_t i = 0; i < pocket_element_count(text) && i < 15; i++)
        name[i] = char(static_cast<uint8_t*>(pocket_data(text))[i]);
    release_register(Rarg);
    release_register(Larg);
    pocket* f = node(name);
    PFUNCTION = as_word(add_ref(as_pocket(sn_value(f))));
    Rarg.pocket = as_word(scalar_int_array(0));
    int code = run_now_guarded_call(CALLER_NATIVE_CALLBACK);
    returned++;
    if (code || !is_pocket_word(Rslt.pocket)) {
        release_register(Rslt);
        Rslt.pocket = as_word(scalar_int_array(code ? code : -1));
    }
}

std::string value_of(const char* name) {
    word v = sn_value(node(name));
    return is_pocket_word(v) ? integers_or_no_result(v) : "none";
}

// Lines of the script; "?" reports what the call has done so far and names
// the variables to read; the end of the script ends the child.
long script_lines(int) {
    for (;;) {
        const char32_t* line = script[step++];
        if (!line) end_child_session(report_fd, report);
        if (line[0] != U'?') {
            input_line_text = line;
            return long(std::char_traits<char32_t>::length(line));
        }
        report += "returned " + std::to_string(returned) + " shown " + std::to_string(shown) + ";";
        for (const char32_t* c = line + 1; *c; c++) {
            char n[2] = {char(*c), 0};
            report += std::string(n) + "=" + value_of(n) + ";";
        }
    }
}

std::string run_script(const char32_t* const* lines, bool interactive) {
    script = lines;
    step = 0;
    report.clear();
    static bool interactive_flag;
    interactive_flag = interactive;
    return run_child_session(&report_fd, script_lines, [] {
        ibeam_install(2001, guarded_service);
        native_calls_install();
        host_flags &= ~HOST_RUNTIME;
        console_session_flag = interactive_flag ? 0 : 1;
        // the program leaves session_show_hook unset: the terminal's session
        // is shown from the start, so a call from outside has none to show;
        // the test counts the calls that would show a hidden one
        session_show_hook = [] { shown++; };
    });
}

const char32_t* const functions[] = {
    U"⎕FX 'R←F X' 'R←÷X'",
    U"⎕FX 'R←H X' 'R←X+5'",
    U"⎕FX 'R←G X' 'R←2001⌶''H''' 'R←R+÷X'",
};

std::vector<const char32_t*> with_functions(std::initializer_list<const char32_t*> lines) {
    std::vector<const char32_t*> v(std::begin(functions), std::end(functions));
    v.insert(v.end(), lines);
    v.push_back(nullptr);
    return v;
}

TEST(GuardedCall, WithoutASessionAnUntrappedErrorReturnsToTheCallerAtOnce) {
    // a primitive, a defined function, and an outer call failing after an
    // inner one has returned: each call returns to its own caller
    auto lines = with_functions({U"A←2001⌶'F'", U"B←2001⌶'H'", U"C←2001⌶'G'", U"?ABC"});
    EXPECT_EQ(run_script(lines.data(), false), "returned 4 shown 0;A=11 ;B=5 ;C=11 ;");
}

TEST(GuardedCall, InASessionTheErrorSuspendsAndTheCallerWaitsUntilTheCallIsCutBack) {
    auto lines = with_functions({
        U"A←2001⌶'F'", U"?A",  // suspended in F: the caller waits
        U"÷0", U"?A",           // a second error in the session: still waiting
        U"→", U"?A",            // F cut back: the call returns, abandoned
        U"B←2001⌶'H'", U"?B",
    });
    EXPECT_EQ(run_script(lines.data(), true),
              "returned 0 shown 1;A=none;"
              "returned 0 shown 2;A=none;"
              "returned 1 shown 2;A=-1 ;"
              "returned 2 shown 2;B=5 ;");
}

TEST(GuardedCall, ResetInTheSessionAbandonsTheWaitingCallAndTheCallingLineGoesOn) {
    auto lines = with_functions({U"A←1+2001⌶'F'", U"?A", U")RESET", U"?A", U"B←2001⌶'H'", U"?B"});
    EXPECT_EQ(run_script(lines.data(), true),
              "returned 0 shown 1;A=none;"
              "returned 1 shown 1;A=0 ;"
              "returned 2 shown 1;B=5 ;");
}

TEST(GuardedCall, AnErrorInAnOuterCallAfterAnInnerOneReturnedSuspendsInTheOuterFunction) {
    auto lines = with_functions({U"C←2001⌶'G'", U"?C", U"→", U"?C"});
    EXPECT_EQ(run_script(lines.data(), true),
              "returned 1 shown 1;C=none;"
              "returned 2 shown 1;C=-1 ;");
}

// A native library's callbacks take the same road: the library waits in its
// call while the error is suspended, and goes on with its next callback once
// the function is cut back; a callback that itself makes a native call
// returns to its own library.
TEST(GuardedCall, ANativeCallbacksErrorWaitsInTheLibraryOnlyWhenASessionIsThere) {
    const std::u32string library = std::u32string(TAVREL_TEST_NATIVE, TAVREL_TEST_NATIVE + strlen(TAVREL_TEST_NATIVE));
    const std::u32string define = U"'en' ⎕NA 'I4 " + library + U"|enumerate ∇(P P) I4'";
    std::vector<const char32_t*> lines = {
        define.c_str(),
        U"⎕FX 'bad w' '÷0'",
        U"⎕FX 'r←ok w' 'r←w'",
        U"⎕FX 'outer w' 'x←en ''ok'' 1' '÷0'",
        U"A←en 'bad' 2", U"?A",
        U"→", U"?A",   // the library calls again, which fails again
        U"→", U"?A",   // and then returns
        U"C←en 'outer' 1", U"?C", U"→", U"?C",
        nullptr,
    };
    struct case_ { bool interactive; const char* report; };
    for (const case_& c : {
             case_{false, "returned 0 shown 0;A=2 ;returned 0 shown 0;A=2 ;returned 0 shown 0;A=2 ;"
                          "returned 0 shown 0;C=1 ;returned 0 shown 0;C=1 ;"},
             case_{true, "returned 0 shown 1;A=none;returned 0 shown 2;A=none;returned 0 shown 2;A=2 ;"
                         "returned 0 shown 3;C=none;returned 0 shown 3;C=1 ;"},
         }) {
        SCOPED_TRACE(c.interactive ? "interactive" : "without a session");
        shown = 0;
        EXPECT_EQ(run_script(lines.data(), c.interactive), c.report);
    }
}

}  // namespace

}  // namespace guarded_call_test
