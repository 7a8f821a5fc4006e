// Calls into APL from foreign threads: a pthread posts expressions through
// the exported entry while the interpreter thread waits in ⎕DL; each call
// runs in an APL thread and its result (or error number) comes back.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include "callin.h"
#include "config.h"
#include "error.h"
#include "exec.h"
#include "host.h"
#include "test_support.h"

namespace callin_test {

namespace {

int report_fd = -1;

void* foreign(void*) {
    std::string out;
    struct { const char16_t* expression; } calls[] = {{u"2+3"}, {u"⍳4"}, {u"÷0"}, {u"2 2⍴'abcd'"},
                                                   {u"'é⍳'"}, {u"⎕UCS 97 55296 98"}};
    for (auto& c : calls) {
        char* text = nullptr;
        int code = tavrel_call_in(c.expression, &text);
        out += std::to_string(code) + ":" + (text ? text : "-") + ";";
        free(text);
    }
    ssize_t k = write(report_fd, out.data(), out.size());
    (void)k;
    close(report_fd);
    _exit(0);   // the interpreter thread is still waiting: the process ends here
}

// The interpreter reads one line that waits, then no more.
long lines(int) {
    static int n = 0;
    static const char32_t wait[] = U"⎕DL 30";
    if (n++) return -1;
    input_line_text = wait;
    return 6;
}

TEST(CallIn, ForeignThreadsGetResultsAndErrors) {
    std::string got = test_support::run_child_session(&report_fd, lines, [] {
        pthread_t t;
        pthread_create(&t, nullptr, foreign, nullptr);
    });
    // the text is valid UTF-8: a surrogate, which has no UTF-8 form, comes as U+FFFD
    EXPECT_EQ(got, "0:5;0:1 2 3 4;11:-;0:ab\ncd;0:\xC3\xA9\xE2\x8D\xB3;0:a\xEF\xBF\xBD" "b;");
}

}  // namespace

}  // namespace callin_test
