// Messages another system thread sends to the interpreter's windows, served
// in a child session: by two APL threads on their own machine stacks, one
// serving while the other's serving waits; and left by an APL error that
// jumps out of the window procedure serving it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "../../platform/windows/winapi.h"
#include "host.h"
#include "test_support.h"
#include "thread.h"
#include "threaddebug.h"

namespace windows_sent_interpreter_test {

namespace {

constexpr unsigned FIRST = WM_USER + 1, SECOND = WM_USER + 2, FAILING = WM_USER + 3, SERVED = WM_APP;

int report_fd = -1;
HWND target = 0;
const char32_t* const* script = nullptr;
int at = 0;
// what the child does before each line of the script, by its place
void (*before_line)(int) = nullptr;
std::string report;

long script_lines(int) {
    if (before_line) before_line(at);
    if (!script[at]) test_support::end_child_session(report_fd, report);
    input_line_text = script[at++];
    return long(std::char_traits<char32_t>::length(input_line_text));
}

std::string run(const char32_t* const* lines, void (*each)(int), WNDPROC proc) {
    script = lines;
    at = 0;
    before_line = each;
    static WNDPROC the_proc;
    the_proc = proc;
    return test_support::run_child_session(&report_fd, script_lines, [] {
        platform_windows_reset();
        platform_reset_facts();
        WNDCLASSW wc{};
        wc.lpfnWndProc = the_proc;
        wc.lpszClassName = u"SentToTheInterpreter";
        RegisterClassW(&wc);
        target = CreateWindowExW(0, u"SentToTheInterpreter", u"", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    });
}

// What a sender on another system thread was answered, or that it still waits.
struct sender {
    std::promise<LRESULT> answered;
    std::future<LRESULT> answer = answered.get_future();
    void send(unsigned msg, bool then_post = false) {
        std::thread([this, msg, then_post] {
            LRESULT r = SendMessageW(target, msg, 0, 0);
            answered.set_value(r);
            if (then_post) PostMessageW(target, SERVED, 0, 0);
        }).detach();
    }
    std::string result() {
        // tuned: only a sender that is never answered waits this long
        if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return "waits";
        return std::to_string(answer.get());
    }
};

sender* first_sender = nullptr;
sender* second_sender = nullptr;
std::promise<void>* first_in = nullptr;
bool second_in = false, first_back = false;

bool is_second_in(void*) { return second_in; }
bool is_first_back(void*) { return first_back; }

// The first message is served by thread 0, the second by thread 1 while the
// first's procedure waits, and the first's procedure returns before the
// second's does.
LRESULT two_threads_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == FIRST) {
        first_in->set_value();
        threads_set_pause_all(false);
        thread_wait(TS_DELAY, is_second_in, nullptr, 0);
        first_back = true;
        return 7;
    }
    if (m == SECOND) {
        second_in = true;
        thread_wait(TS_DELAY, is_first_back, nullptr, 0);
        return 5;
    }
    return DefWindowProcW(w, m, wp, lp);
}

LRESULT failing_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == FAILING) signal_error(ERR_DOMAIN, 0, 0, "windows_sent_interpreter_test", __LINE__);
    return DefWindowProcW(w, m, wp, lp);
}

}  // namespace

// Each APL thread's serving has its own record: the second thread's serving
// does not take the first's record as one a long jump left (its frame lies on
// another stack), and the first's answer does not settle the second's.
TEST(WindowsTestSentToTheInterpreter, APLThreadsServingOnOneSystemThreadAnswerTheirOwnMessages) {
    static const char32_t* lines[] = {U"⎕FX 'Y x' '{}⎕TGET 7' '{}10 ⎕TGET 8'", U"{}Y&0", U"⎕TPUT 7", U"⎕TPUT 8", U"0",
                                      nullptr};
    std::string got = run(lines, [](int line) {
        switch (line) {
        case 2:
            // thread 1 waits for the token; paused, it stays back when the token comes
            threads_set_pause_all(true);
            break;
        case 3: {
            static sender one, two;
            static std::promise<void> in;
            first_sender = &one, second_sender = &two, first_in = &in;
            one.send(FIRST, true);
            std::thread([] {
                first_in->get_future().wait();
                second_sender->send(SECOND);
            }).detach();
            // thread 0 serves the first until its sender is answered
            MSG m;
            while (GetMessageW(&m, 0, 0, 0) > 0 && m.message != SERVED) DispatchMessageW(&m);
            break;
        }
        case 5: report = first_sender->result() + " " + second_sender->result(); break;
        }
    }, two_threads_proc);
    EXPECT_EQ(got, "7 5");
}

// An APL error in the procedure serving another system thread's message
// jumps out of the serving: the sender is answered 0 as the jump lands, not
// only when the interpreter next sends or serves.
TEST(WindowsTestSentToTheInterpreter, AMessageWhoseServingAnErrorLeftIsAnsweredWhereTheErrorLands) {
    static const char32_t* lines[] = {U"⎕DL 30", nullptr};
    std::string got = run(lines, [](int line) {
        static sender one;
        if (line == 0) one.send(FAILING);
        if (line == 1) report = "answered " + one.result();
    }, failing_proc);
    EXPECT_EQ(got, "answered 0");
}

}  // namespace windows_sent_interpreter_test
