// The command line at start-up: splitting it into parameter words, stream
// redirections and argument words; test-run redirection; and making sure the
// three standard descriptors exist.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include "config.h"
#include "startup.h"
#include "leave.h"

namespace {

// The private copy of the command line; argument words point into it, so it
// lives until the process ends.
char16_t* words_copy = nullptr;
size_t words_len = 0;
size_t scan_pos = 0;

bool is_sep(char16_t c) { return c == u' ' || c == u'\t'; }

bool has_char(const char16_t* s, size_t n, char16_t c) {
    for (size_t i = 0; i < n; i++)
        if (s[i] == c) return true;
    return false;
}

// The next word after the scan position, terminated in place; null at the end.
char16_t* next_plain_word() {
    while (scan_pos < words_len && is_sep(words_copy[scan_pos])) scan_pos++;
    if (scan_pos >= words_len) return nullptr;
    size_t s = scan_pos;
    while (scan_pos < words_len && !is_sep(words_copy[scan_pos])) scan_pos++;
    if (scan_pos < words_len) words_copy[scan_pos++] = 0;
    return words_copy + s;
}

void redirection_failure(const char16_t* file) {
    char path[1024];
    if (utf16_to_utf8_lossless(file, path, sizeof path) < 0) strcpy(path, "?");
    char message[1200];
    snprintf(message, sizeof message, "Tavrel APL redirection failure: %s", path);
    startup_message(message);
    leave_interpreter(1);
}

}  // namespace

void redirect_stream(const char16_t* text, int stream, int mode) {
    if (text[0] == u'>') {
        if (mode != 1) leave_interpreter(1);  // "<>" or a third ">"
        mode = 9;
        text++;
        if (text[0] == u'>') leave_interpreter(1);
    }
    if (text[0] == u'&') {
        if (text[1] == u'-' && text[2] == 0) {
            close(stream);
            return;
        }
        if (text[1] >= u'0' && text[1] <= u'9' && text[2] == 0) {
            int from = text[1] - u'0';
            if (from != stream && dup2(from, stream) < 0) redirection_failure(text);
            return;
        }
        leave_interpreter(1);
    }
    if (text[0] == 0) {
        text = next_plain_word();
        if (!text) leave_interpreter(1);
    }
    char path[4096];
    if (utf16_to_utf8_lossless(text, path, sizeof path) < 0) redirection_failure(text);
    int flags = mode == 0 ? O_RDONLY : mode == 1 ? (O_WRONLY | O_CREAT | O_TRUNC)
                                                 : (O_WRONLY | O_CREAT | O_APPEND);
    int fd = open(path, flags, 0666);
    if (fd < 0) redirection_failure(text);
    if (fd == stream) return;
    if (dup2(fd, stream) < 0) redirection_failure(text);
    if (close(fd) < 0) redirection_failure(text);
}

void parse_command_line(const char16_t* line) {
    if (!line) return;
    words_len = u16_length(line);
    free(words_copy);
    words_copy = static_cast<char16_t*>(malloc((words_len + 1) * sizeof(char16_t)));
    if (!words_copy) leave_interpreter(1);
    memcpy(words_copy, line, (words_len + 1) * sizeof(char16_t));
    char16_t* w = words_copy;
    scan_pos = 0;
    for (;;) {
        while (scan_pos < words_len && is_sep(w[scan_pos])) scan_pos++;
        if (scan_pos >= words_len) break;
        size_t ws = scan_pos, we = ws;
        while (we < words_len && !is_sep(w[we])) we++;
        char16_t c = w[ws];

        if (c == u'"') {
            size_t q = ws + 1;
            while (q < words_len && w[q] != u'"') q++;
            if (q >= words_len) leave_interpreter(1);
            if (q == ws + 1) {  // an empty pair of quotes: an empty argument word
                argument_word_add(u"");
                scan_pos = q + 1;
                continue;
            }
            if (q > we) {  // the quoted text holds blanks: one word, quotes removed
                w[q] = 0;
                if (!has_char(w + ws + 1, q - ws - 1, u'=')) argument_word_add(w + ws + 1);
                scan_pos = q + 1;
                continue;
            }
            // a quote inside the word: both become blanks and the quoted text
            // is split again as the next word
            w[ws] = u' ';
            w[q] = u' ';
            scan_pos = ws + 1;
            continue;
        }

        int stream = -1;
        size_t op = ws;
        if (c == u'<' || c == u'>') stream = c == u'<' ? 0 : 1;
        else if (c >= u'0' && c <= u'9' && ws + 1 < we && (w[ws + 1] == u'<' || w[ws + 1] == u'>')) {
            stream = c - u'0';
            op = ws + 1;
        }
        if (stream >= 0) {
            int mode = w[op] == u'<' ? 0 : 1;
            scan_pos = we < words_len ? we + 1 : we;
            w[we] = 0;
            redirect_stream(w + op + 1, stream, mode);
            continue;
        }

        if (c >= u'0' && c <= u'9') {  // quotes are not special here
            scan_pos = we < words_len ? we + 1 : we;
            bool param = has_char(w + ws, we - ws, u'=');
            w[we] = 0;
            if (!param) argument_word_add(w + ws);
            continue;
        }

        size_t fq = ws;
        while (fq < we && w[fq] != u'"') fq++;
        if (fq < we) {  // a parameter whose value is quoted: blanks allowed up to the close
            size_t cq = fq + 1;
            while (cq < words_len && w[cq] != u'"') cq++;
            if (cq >= words_len) leave_interpreter(1);
            size_t end = cq;
            while (end < words_len && !is_sep(w[end])) end++;
            bool eq_before = has_char(w + ws, fq - ws, u'=');
            if (!eq_before && has_char(w + ws, end - ws, u'=')) leave_interpreter(1);
            // a parameter word stays in the saved line; one without "=" is skipped
            scan_pos = end;
            continue;
        }

        scan_pos = we < words_len ? we + 1 : we;
        bool param = has_char(w + ws, we - ws, u'=');
        w[we] = 0;
        if (!param) argument_word_add(w + ws);
    }
}

// A test run reads its input from the "QA" folder and writes its output to the
// folder "output" beside it; the paths are taken relative to the QA folder,
// which becomes the current directory.
void redirect_test_streams(const char16_t* name) {
    const char16_t* qa = config_lookup_wide(u"QA");
    if (!qa || !qa[0]) {
        startup_message("Tavrel APL: must have QA environment variable.");
        leave_interpreter(1);
    }
    char folder[4096];
    if (utf16_to_utf8_lossless(qa, folder, sizeof folder) < 0 || chdir(folder) != 0)
        leave_interpreter(1);
    const char16_t* part = name;
    for (const char16_t* p = name; *p; p++)
        if (*p == u'/' || *p == u'\\') part = p + 1;
    constexpr size_t N = 2048;
    char16_t in_path[N], out_path[N];
    size_t plen = u16_length(part);
    if (plen + 16 >= N) leave_interpreter(1);
    memcpy(in_path, u"./", 2 * sizeof(char16_t));
    memcpy(in_path + 2, part, (plen + 1) * sizeof(char16_t));
    memcpy(out_path, u"../output/", 10 * sizeof(char16_t));
    memcpy(out_path + 10, part, (plen + 1) * sizeof(char16_t));
    redirect_stream(in_path, 0, 0);
    redirect_stream(out_path, 1, 1);
    if (dup2(1, 2) < 0) leave_interpreter(1);
}

void ensure_standard_streams() {
    for (int fd = 0; fd < 3; fd++) std_stream_on_null[fd] = 0;
    // A program started without standard handles gets all three on the null
    // device: each open takes the lowest free descriptor.
    for (;;) {
        int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (fd < 0) break;
        if (fd >= 3) {
            close(fd);
            break;
        }
        fcntl(fd, F_SETFD, 0);  // a standard descriptor is inherited like the others
        std_stream_on_null[fd] = 1;
    }
}

void cmdline_install() {
    qa_redirect_hook = redirect_test_streams;
    std_streams_hook = ensure_standard_streams;
}
