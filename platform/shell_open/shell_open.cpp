// The "open" verb on Linux: xdg-open started in the background by a short-lived
// sh that only passes the target on as "$1" (never reads it as a command), so
// the handler is never left a zombie of this process.
#include "shell_open.h"
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <string>
#include "utf8form.h"

extern char** environ;

namespace {

std::vector<std::u16string> requests;
bool record_only = false;

std::string to_utf8(const char16_t* s) {
    std::string out;
    for (uint64_t i = 0; s[i];) {
        char b[4];
        out.append(b, utf8_encode_scalar(utf16_next(s, UINT64_MAX, &i), b));
    }
    return out;
}

}  // namespace

bool shell_open(const char16_t* target) {
    if (record_only) {
        requests.push_back(target);
        return true;
    }
    std::string t = to_utf8(target);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // the handler runs in its own group: Ctrl+C in the session is not its
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                    const_cast<char*>("command -v xdg-open >/dev/null || exit 1; xdg-open \"$1\" &"),
                    const_cast<char*>("sh"), t.data(), nullptr};
    pid_t pid;
    int rc = posix_spawn(&pid, "/bin/sh", &fa, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::vector<std::u16string>& shell_open_requests() { return requests; }
void shell_open_record_only(bool on) { record_only = on; }
void shell_open_reset() { requests.clear(); }
