// Messages another system thread sends to the interpreter's windows, served
// in a child session: by two APL threads on their own machine stacks, one
// serving while the other's serving waits; left by an APL error that jumps
// out of the window procedure serving it; and pumped by the idle wait of a
// thread whose wait they end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "../../platform/windows/winapi.h"
#include "host.h"
#include "idlewait.h"
#include "test_support.h"
#include "thread.h"
#include "threaddebug.h"

namespace windows_sent_interpreter_test {

namespace {

constexpr unsigned FIRST = WM_USER + 1, SECOND = WM_USER + 2, FAILING = WM_USER + 3, PING = WM_USER + 4,
                   SERVED = WM_APP;
// tuned: a child session that hangs is ended after this many seconds; the
// cases here take a fraction of one
constexpr unsigned HANG_LIMIT_S = 60;
// a wait's deadline that no passing case reaches
constexpr uint64_t NEVER_MS = 3600 * 1000;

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
        // a hang ends the child, and the report it never wrote fails the case
        alarm(HANG_LIMIT_S);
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

bool pinged = false;
bool is_pinged(void*) { return pinged; }

LRESULT ping_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == PING) {
        pinged = true;
        return 9;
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
// another stack), and the first's answer does not settle the second's. The
// second thread's ⎕TGET, whose idle wait pumped its message, takes the token
// thread 0 put meanwhile as soon as the serving returns.
TEST(WindowsTestSentToTheInterpreter, APLThreadsServingOnOneSystemThreadAnswerTheirOwnMessages) {
    static const char32_t* lines[] = {U"⎕FX 'Y x' '{}⎕TGET 7' '(3600 ⎕TGET 8)⎕TPUT 9'", U"{}Y&0", U"⎕TPUT 7",
                                      U"⎕TPUT 8", U"got←⎕TGET 9", nullptr};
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
        case 5:
            report = first_sender->result() + " " + second_sender->result() + " / " +
                     test_support::integers_or_no_result(sn_value(test_support::node("got")));
            break;
        }
    }, two_threads_proc);
    EXPECT_EQ(got, "7 5 / 8 ");
}

// A message pumped while no APL thread can run readies a waiting thread:
// the idle wait ends as the pump returns and the thread runs at once, not
// at the next deadline (an hour off). The thread that sleeps in the idle
// wait is the ready one itself, or a second thread whose turn comes after.
TEST(WindowsTestSentToTheInterpreter, AThreadAMessagePumpedWhileItWaitsReadiesRunsAtOnce) {
    static const char32_t* alone[] = {U"0", nullptr};
    static const char32_t* beside[] = {U"⎕FX 'Y x' '{}⎕TGET 7' '{}3600 ⎕TGET 8'", U"{}Y&0", U"⎕TPUT 7", nullptr};
    struct row {
        const char* what;
        const char32_t* const* lines;
        int pause_before;   // thread 1 stays back from its first wait's end
        int wait_before;    // thread 0 waits for the message, and reports
    };
    static const row rows[] = {
        {"the thread that sleeps", alone, -1, 1},
        {"another thread than the one that sleeps", beside, 2, 3},
    };
    for (const row& r : rows) {
        static const row* at_row;
        at_row = &r;
        std::string got = run(r.lines, [](int line) {
            if (line == at_row->pause_before) threads_set_pause_all(true);
            if (line != at_row->wait_before) return;
            threads_set_pause_all(false);
            static sender one;
            one.send(PING);
            int ended = thread_wait(TS_DELAY, is_pinged, nullptr, monotonic_ms() + NEVER_MS);
            report = std::to_string(ended) + " " + one.result();
        }, ping_proc);
        EXPECT_EQ(got, "1 9") << r.what;
    }
}

// An APL error in the procedure serving another system thread's message
// jumps out of the serving: the sender is answered 0 as the jump lands, not
// only when the interpreter next sends or serves, and the idle wait whose
// pump ran the message no longer counts as serving.
TEST(WindowsTestSentToTheInterpreter, AMessageWhoseServingAnErrorLeftIsAnsweredWhereTheErrorLands) {
    static const char32_t* lines[] = {U"⎕DL 30", nullptr};
    std::string got = run(lines, [](int line) {
        static sender one;
        if (line == 0) one.send(FAILING);
        if (line == 1) report = "answered " + one.result() + ", pumps serving " + std::to_string(idle_pumps_serving);
    }, failing_proc);
    EXPECT_EQ(got, "answered 0, pumps serving 0");
}

}  // namespace windows_sent_interpreter_test
