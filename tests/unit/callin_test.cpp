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

namespace {

int report_fd = -1;

void* foreign(void*) {
    std::string out;
    struct { const char16_t* expression; } calls[] = {{u"2+3"}, {u"⍳4"}, {u"÷0"}, {u"2 2⍴'abcd'"}};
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
void quiet(uint32_t) {}
void leave(unsigned code) { _exit(int(code)); }

TEST(CallIn, ForeignThreadsGetResultsAndErrors) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        report_fd = fds[1];
        test_support::fresh_workspace();
        startup_finished = 1;
        line_input_callback = lines;
        output_callback = quiet;
        leave_interpreter_hook = leave;
        pthread_t t;
        pthread_create(&t, nullptr, foreign, nullptr);
        immediate_execute(0, EXEC_FIRST_ENTRY);
    }
    close(fds[1]);
    std::string got;
    char b[512];
    for (ssize_t k; (k = read(fds[0], b, sizeof b)) > 0;) got.append(b, size_t(k));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(got, "0:5;0:1 2 3 4;11:-;0:ab\ncd;");
}

}  // namespace
