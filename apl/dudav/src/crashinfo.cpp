// Crash information: report lines, the native stack by backtrace(), the
// address space from /proc/self/maps, and faults caught on an alternate
// stack.
#include "crashinfo.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>
#include "error.h"
#include "utf8form.h"

namespace {

// The report buffer (tuned: one flush per 2 KiB of text). A text longer
// than the buffer is written in pieces, never dropped.
constexpr size_t REPORT_BUFFER_BYTES = 2048;
// Deeper stacks are cut here: backtrace fills at most this many entries, innermost first, so the
// outermost callers are the ones lost.
constexpr int NATIVE_FRAMES_MAX = 128;

// A short write goes on from where it stopped and an interrupted one is retried; on another error,
// or when nothing is taken, the rest is dropped without notice to the caller.
void write_all(int fd, const char* p, size_t n) {
    while (n) {
        ssize_t k = write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return;
        p += k, n -= size_t(k);
    }
}

void append_ascii(int fd, const char* text) {
    char16_t wide[256];
    size_t n = 0;
    while (text[n] && n < 255) wide[n] = char16_t(uint8_t(text[n])), n++;
    wide[n] = 0;
    report_append(fd, wide);
}

// label padded to 32 characters
void label_line(int fd, const char16_t* label, const char* value) {
    // "!" takes index 0 and the label starts at 1, so "BuildID:" (8 characters) gets 24 blanks of
    // padding and its value starts at index 34. The limits 90 and 125 leave room for the newline
    // and the terminator in 128 units.
    char16_t line[128];
    size_t n = 0;
    line[n++] = u'!';
    for (size_t i = 0; label[i] && n < 90; i++) line[n++] = label[i];
    while (n < 33) line[n++] = u' ';
    line[n++] = u' ';
    for (size_t i = 0; value[i] && n < 125; i++) line[n++] = char16_t(uint8_t(value[i]));
    line[n++] = u'\n';
    line[n] = 0;
    report_append(fd, line);
}

}  // namespace

void report_append(int fd, const char16_t* text) {
    char buffer[REPORT_BUFFER_BYTES];
    size_t o = 0;
    for (; *text; text++) {
        // One UTF-16 unit gives at most three bytes, so the flush comes while three are still
        // free: from offset 2046 on in a buffer of 2048.
        if (o + 3 > sizeof buffer) {
            write_all(fd, buffer, o);
            o = 0;
        }
        // each unit on its own: a surrogate pair gives two three-byte sequences
        o += utf8_encode_char(uint32_t(*text), buffer + o);
    }
    write_all(fd, buffer, o);
}

void report_label_pointer_long(int fd, const char16_t* label, const void* value) {
    char v[32];
    snprintf(v, sizeof v, "0x%016llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(value)));
    label_line(fd, label, v);
}

// No zero padding, unlike the long form: 0 prints as 0x0. The crash dump also passes plain numbers
// through here, so a code of -1 widened to 64 bits shows as sixteen f digits.
void report_label_pointer(int fd, const char16_t* label, const void* value) {
    char v[32];
    snprintf(v, sizeof v, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(value)));
    label_line(fd, label, v);
}

void report_label_number(int fd, const char16_t* label, int64_t value) {
    char v[32];
    snprintf(v, sizeof v, "%10lld", static_cast<long long>(value));
    label_line(fd, label, v);
}

void report_text(int fd, const char16_t* text) {
    report_mark(fd);
    report_append(fd, text);
}

void report_new_line(int fd) { report_append(fd, u"!\n"); }
void report_mark(int fd) { report_append(fd, u"!"); }

void report_address_space(int fd) {
    int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) return;
    char buffer[4096];
    char line[512];
    size_t n = 0;
    for (;;) {
        ssize_t k = read(maps, buffer, sizeof buffer);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        for (ssize_t i = 0; i < k; i++) {
            // n outlives each read, so a line split between two blocks is joined again. At most
            // 510 characters are kept, which leaves room for the newline and the terminator.
            if (buffer[i] != '\n' && n < sizeof line - 2) {
                line[n++] = buffer[i];
                continue;
            }
            if (buffer[i] != '\n') continue;   // the rest of an overlong line
            line[n++] = '\n';
            line[n] = 0;
            report_mark(fd);
            write_all(fd, line, n);
            n = 0;
        }
    }
    close(maps);
}

void report_native_stack(int fd) {
    void* frames[NATIVE_FRAMES_MAX];
    int n = backtrace(frames, NATIVE_FRAMES_MAX);
    for (int i = 0; i < n; i++) {
        char line[64];
        snprintf(line, sizeof line, "%-32s 0x%016llx\n", i == 0 ? "Native stack" : "",
                 static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(frames[i])));
        report_mark(fd);
        append_ascii(fd, line);
    }
}

namespace {

volatile sig_atomic_t in_fault = 0;

void on_fault(int s, siginfo_t* info, void*) {
    // a fault while reporting one ends the process at once
    if (in_fault) _exit(3);
    in_fault = 1;
    static const char head[] = "!Fault\n";
    write_all(2, head, sizeof head - 1);
    report_label_number(2, u"Signal", s);
    report_label_pointer_long(2, u"Address", info ? info->si_addr : nullptr);
    report_native_stack(2);
    system_error(999);
}

}  // namespace

void crash_handlers_install() {
    static bool done = false;
    if (done) return;
    // Set before the work is done, so a failed sigaltstack is not tried again by a later call.
    done = true;
    // the alternate stack lets a stack overflow be reported too
    static char alternate[1 << 16];
    stack_t ss{};
    ss.ss_sp = alternate;
    ss.ss_size = sizeof alternate;
    if (sigaltstack(&ss, nullptr) != 0) return;
    for (int s : {SIGSEGV, SIGBUS, SIGFPE}) {
        struct sigaction old {};
        if (sigaction(s, nullptr, &old) != 0) continue;
        // An ignored signal counts as taken too, since SIG_IGN is not SIG_DFL.
        bool taken = (old.sa_flags & SA_SIGINFO) || (old.sa_handler != SIG_DFL);
        if (taken) continue;
        struct sigaction sa {};
        sa.sa_sigaction = on_fault;
        // SA_ONSTACK moves the handler to the alternate stack; without it a stack overflow would
        // leave on_fault no room to run.
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        // The mask adds no other signal, so a different one of the three raised during the report
        // enters on_fault again and meets the in_fault test.
        sigemptyset(&sa.sa_mask);
        sigaction(s, &sa, nullptr);
    }
}
