// The interpreter inside a fuzz target: started once on its own start-up
// path; each input then re-enters the session loop on a cleared workspace
// and leaves it through the line source when its lines are used up.
#include "session_driver.h"
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ctime>
#include <unistd.h>
#include "config.h"
#include "console_io.h"
#include "exec.h"
#include "heap.h"
#include "host.h"
#include "root.h"
#include "si.h"
#include "startup.h"
#include "util.h"
#include "../../appmain/app_main.h"

namespace {

jmp_buf back_to_driver;
int lines_left = 0;
int input_fd = -1;
bool started = false;

// Tuned: an input that runs longer than this is interrupted, the way a user
// would stop a loop that does not end (the fuzzer's own timeout is longer).
constexpr int INPUT_TIME_LIMIT_MS = 2000;

long next_session_line(int kind) {
    if (lines_left <= 0) longjmp(back_to_driver, 1);
    lines_left--;
    return console_input_callback(kind);
}

void leave_to_driver(unsigned) { longjmp(back_to_driver, 2); }

// As Ctrl-C would: the interpreter's own signal path, which re-installs its
// SIGINT handler; the fuzzer's is put back.
void interrupt_after_limit(int) {
    struct sigaction keep;
    sigaction(SIGINT, nullptr, &keep);
    on_signal(SIGINT);
    sigaction(SIGINT, &keep, nullptr);
}

// The fuzzer keeps SIGALRM for its own time limit: the interrupt timer has
// a signal of its own. It repeats, since a line may resume what the last
// interrupt stopped.
timer_t interrupt_timer;
const int INTERRUPT_SIGNAL = SIGRTMIN + 3;

void arm_timer(int ms) {
    itimerspec t{};
    t.it_value.tv_sec = ms / 1000;
    t.it_value.tv_nsec = long(ms % 1000) * 1000000;
    t.it_interval = t.it_value;
    timer_settime(interrupt_timer, 0, &t, nullptr);
}

// The start-up path of the program itself, up to the first line request.
void start_interpreter() {
    // the interpreter's handlers would take these from the fuzzer
    struct sigaction keep_int, keep_term, keep_ill;
    sigaction(SIGINT, nullptr, &keep_int);
    sigaction(SIGTERM, nullptr, &keep_term);
    sigaction(SIGILL, nullptr, &keep_ill);
    host_flags = 0x2;  // console input and output
    static char16_t line[] = u"";
    install_process_services();
    leave_interpreter_hook = leave_to_driver;
    line_input_callback = next_session_line;
    argument_word_add(u"apl");
    argument_word_add(u"-C");
    command_line_copy = line;
    interpreter_started = 1;
    if (setjmp(back_to_driver) == 0) interpreter_startup();
    leave_interpreter_hook = leave_to_driver;
    // the interrupt reset before each line must not take them back
    for (signal_row* r = signal_table; r->handler; r++) r->installed = 0;
    sigaction(SIGINT, &keep_int, nullptr);
    sigaction(SIGTERM, &keep_term, nullptr);
    sigaction(SIGILL, &keep_ill, nullptr);
}

// What the abandoned line left behind goes with the heap: the temporaries
// nodes lived in C frames that are gone, the registers and the state
// indicator in the heap that is cleared.
void reset_session() {
    g_temps_head = nullptr;
    g_temps_base_mark = nullptr;
    if (g_heap.current != WORKSPACE_HEAP) heap_switch(WORKSPACE_HEAP);
    registers_reset();
    clear_workspace();
    si_frame_count = 1;
    reset_interrupt_state();
    interrupts_allowed = 1;
    running_flag = 0;
    startup_finished = 1;
}

}  // namespace

void run_session_input(const uint8_t* data, size_t size) {
    static const int devnull = open("/dev/null", O_WRONLY);
    if (input_fd < 0) {
        input_fd = memfd_create("session-input", 0);
        if (input_fd < 0) abort();
        console_input_fd = input_fd;
        struct sigaction sa{};
        sa.sa_handler = interrupt_after_limit;
        sa.sa_flags = SA_RESTART;
        sigaction(INTERRUPT_SIGNAL, &sa, nullptr);
        sigevent ev{};
        ev.sigev_notify = SIGEV_SIGNAL;
        ev.sigev_signo = INTERRUPT_SIGNAL;
        if (timer_create(CLOCK_MONOTONIC, &ev, &interrupt_timer) != 0) abort();
    }
    int lines = 1;
    for (size_t i = 0; i < size; i++) lines += data[i] == '\n';
    if (ftruncate(input_fd, 0) != 0 || pwrite(input_fd, data, size, 0) != ssize_t(size) ||
        pwrite(input_fd, "\n", 1, off_t(size)) != 1 || lseek(input_fd, 0, SEEK_SET) != 0)
        abort();
    // the session's output is not looked at
    int saved_stdout = dup(1);
    dup2(devnull, 1);
    lines_left = lines;
    arm_timer(INPUT_TIME_LIMIT_MS);
    if (!started) {
        started = true;
        start_interpreter();
    } else if (setjmp(back_to_driver) == 0) {
        reset_session();
        run_session_loop();
    }
    arm_timer(0);
    console_output_flush();
    fflush(stdout);
    dup2(saved_stdout, 1);
    close(saved_stdout);
}

// A crashed target never reaches its exit handlers: a watcher process, which
// sees the end of its pipe when the target ends however it ends, removes the
// folder then.
static void remove_folder_after(const std::string& folder) {
    int p[2];
    if (pipe(p) != 0) return;
    const char* path = folder.c_str();
    pid_t pid = fork();
    if (pid == 0) {
        // nothing of the target's is held open: not its output, which a
        // runner reads to its end, nor the pipe's own writing end
        int devnull = open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; fd++) dup2(devnull, fd);
        for (int fd = 3; fd < 1024; fd++)
            if (fd != p[0]) close(fd);
        setsid();  // a signal to the target's process group spares it
        char c;
        while (read(p[0], &c, 1) < 0 && errno == EINTR) {}
        // another thread may have held the allocator's lock at the fork
        execl("/bin/rm", "rm", "-rf", "--", path, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(p[0]);
    if (pid < 0) close(p[1]);
    else fcntl(p[1], F_SETFD, FD_CLOEXEC);  // the target's own children do not keep it open
}

// The targets name the folder through a descriptor held open on it: the
// folder's own name, which differs on every run, never reaches the inputs the
// interpreter sees, so that a run from a fixed seed takes the same branches.
const std::string& fuzz_folder() {
    static std::string folder, named;
    if (folder.empty()) {
        const char* tmp = getenv("TMPDIR");
        std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavrel-fuzz-XXXXXX";
        if (!mkdtemp(t.data())) abort();
        folder = t;
        remove_folder_after(folder);
        atexit([] {
            std::error_code e;
            std::filesystem::remove_all(folder, e);
        });
        int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        named = fd < 0 ? folder : "/proc/self/fd/" + std::to_string(fd);
    }
    return named;
}

std::string fuzz_file(const std::string& name, const uint8_t* data, size_t size) {
    std::string path = fuzz_folder() + "/" + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || (size && write(fd, data, size) != ssize_t(size))) abort();
    close(fd);
    return path;
}

std::string fuzz_file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void append_text(std::vector<uint8_t>& in, const std::string& text) { in.insert(in.end(), text.begin(), text.end()); }

void append_byte_line(std::vector<uint8_t>& in, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; i++) {
        unsigned c = 0x100u + data[i];
        in.push_back(uint8_t(0xC0 | (c >> 6)));
        in.push_back(uint8_t(0x80 | (c & 63)));
    }
    in.push_back('\n');
}

std::string patched_copy(const std::string& base, const uint8_t* data, size_t size) {
    std::string out = base;
    size_t i = 0;
    while (i + 4 <= size && !out.empty()) {
        size_t at = (size_t(data[i]) | size_t(data[i + 1]) << 8 | size_t(data[i + 2]) << 16) % out.size();
        unsigned n = data[i + 3];
        i += 4;
        if (n == 255) {
            out.resize(at);
            continue;
        }
        for (unsigned k = 0; k < n && i < size; k++, i++)
            if (at + k < out.size()) out[at + k] = char(data[i]);
    }
    return out;
}
