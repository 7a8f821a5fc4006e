// The "open" verb on Linux: xdg-open in a grandchild, so the interpreter
// neither waits for the opener nor leaves a zombie behind.
#include "shell_open.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

int shell_open(const char* target) {
    pid_t child = fork();
    if (child < 0) return errno;
    if (child == 0) {
        if (fork() == 0) {
            int null = open("/dev/null", O_RDWR);
            if (null >= 0) dup2(null, 0), dup2(null, 1), dup2(null, 2);
            setsid();
            execlp("xdg-open", "xdg-open", target, static_cast<char*>(nullptr));
            _exit(127);
        }
        _exit(0);
    }
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}
