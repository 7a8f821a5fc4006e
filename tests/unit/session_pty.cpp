// The pseudo-terminal driver of the session tests.
#include "session_pty.h"
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include "term_width.h"

namespace {

// Encodes one code point in one to four bytes: ⍳ (U+2373) takes the three-byte branch and becomes
// E2 8D B3.
void utf8_append(std::string* s, char32_t c) {
    if (c < 0x80) *s += char(c);
    else if (c < 0x800) { *s += char(0xC0 | (c >> 6)); *s += char(0x80 | (c & 0x3F)); }
    else if (c < 0x10000) { *s += char(0xE0 | (c >> 12)); *s += char(0x80 | ((c >> 6) & 0x3F)); *s += char(0x80 | (c & 0x3F)); }
    else { *s += char(0xF0 | (c >> 18)); *s += char(0x80 | ((c >> 12) & 0x3F)); *s += char(0x80 | ((c >> 6) & 0x3F)); *s += char(0x80 | (c & 0x3F)); }
}

// The monotonic clock keeps the deadlines built on it unaffected when the system time is set.
long long now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

// The old contents are dropped, not reflowed, so a row can be found again only after the program
// repaints.
void pty_screen::resize(int r, int c) {
    rows = r;
    cols = c;
    cells.assign(size_t(r), std::u32string(size_t(c), U' '));
    row = col = 0;
    region_top = 0, region_bottom = -1;
}

// The scroll region moves by one row: up (a line feed on its last row) or
// down (a reverse index on its first).
void pty_screen::scroll(bool up) {
    int bottom = region_bottom < 0 ? rows - 1 : region_bottom;
    std::u32string blank(size_t(cols), U' ');
    if (up) {
        // Erasing first shortens the vector by one, so the blank lands on index bottom and the
        // rows below the region keep their places. With a region of rows 1 to 3, rows 2 and 3 move
        // to 1 and 2, and row 3 becomes blank.
        cells.erase(cells.begin() + region_top);
        cells.insert(cells.begin() + bottom, blank);
    } else {
        cells.erase(cells.begin() + bottom);
        cells.insert(cells.begin() + region_top, blank);
    }
}

void pty_screen::put(char32_t ch) {
    if (ch == '\r') { col = 0; pending_wrap = false; return; }
    if (ch == '\n') {
        int bottom = region_bottom < 0 ? rows - 1 : region_bottom;
        // Only the region's last row scrolls; below the region the caret moves down until the
        // screen's last row and stays there. The column is kept, since the carriage return comes
        // separately.
        if (row == bottom) scroll(true);
        else if (row + 1 < rows) row++;
        pending_wrap = false;
        return;
    }
    if (ch == 7 || ch == 8) { if (ch == 8 && col > 0) col--; return; }
    if (ch < 32) return;
    int w = term_char_cells(ch);
    // The wrap is put off until another character is printed, so a row filled exactly causes no
    // line feed. A wide character at column 59 of 60 has no room for its tail and wraps first.
    if (pending_wrap || (w == 2 && col + 1 >= cols)) { col = 0; put('\n'); }
    // a character over either half of a wide one leaves its other half blank
    auto split = [this](int c) {
        std::u32string& l = cells[size_t(row)];
        if (l[size_t(c)] == WIDE_TAIL && c > 0) l[size_t(c - 1)] = U' ';
        else if (c + 1 < cols && l[size_t(c + 1)] == WIDE_TAIL) l[size_t(c + 1)] = U' ';
    };
    split(col);
    if (w == 2) split(col + 1);
    cells[size_t(row)][size_t(col)] = ch;
    // The caret steps onto the tail here, so the advance below passes both cells: placed at 57 of
    // 60 it ends at 59, placed at 58 it leaves the wrap pending.
    if (w == 2) cells[size_t(row)][size_t(++col)] = WIDE_TAIL;
    if (col + 1 < cols) col++;
    else pending_wrap = true;
}

void pty_screen::sequence(const std::string& params, char final) {
    std::vector<int> n;
    int v = 0;
    bool any = false;
    for (char c : params) {
        if (c >= '0' && c <= '9') { v = v * 10 + (c - '0'); any = true; }
        else if (c == ';') { n.push_back(any ? v : 0); v = 0; any = false; }
    }
    // The last number has no semicolon after it. Empty parameters therefore give one 0, which
    // makes n[0] valid below; ";5" gives 0 and 5.
    n.push_back(any ? v : 0);
    pending_wrap = false;
    if (final == 'H') {
        // Positions count from 1, and a missing or zero one means 1: "3;7" gives row 2, column 6.
        // The clamp below keeps the caret inside cells.
        row = (n.size() > 0 && n[0] ? n[0] : 1) - 1;
        col = (n.size() > 1 && n[1] ? n[1] : 1) - 1;
        if (row >= rows) row = rows - 1;
        if (col >= cols) col = cols - 1;
    } else if (final == 'J' && n[0] == 2) {
        for (auto& l : cells) l.assign(size_t(cols), U' ');
    } else if (final == 'r' && params.find('?') == std::string::npos) {
        region_top = n.size() > 0 && n[0] ? n[0] - 1 : 0;
        region_bottom = n.size() > 1 && n[1] ? n[1] - 1 : -1;
        // A region reaching the last row is stored as −1, the same as no bottom given. On 10 rows
        // "2;5" gives rows 1 to 4, "2;10" gives 1 and −1.
        if (region_bottom >= rows - 1) region_bottom = -1;
        row = col = 0;
    } else if (final == 'K') {
        for (int c = (n[0] == 2 ? 0 : col); c < cols; c++) cells[size_t(row)][size_t(c)] = U' ';
    }
}

void pty_screen::feed(const std::string& bytes) {
    raw += bytes;
    // A read may end in the middle of a sequence or a character. Each break below leaves the
    // incomplete part in pending, and the next call starts again from its first byte.
    pending += bytes;
    size_t i = 0;
    while (i < pending.size()) {
        unsigned char b = (unsigned char)pending[i];
        if (b == 0x1B) {
            if (i + 1 >= pending.size()) break;
            char k = pending[i + 1];
            if (k == '[') {
                size_t j = i + 2;
                while (j < pending.size() && !((unsigned char)pending[j] >= 0x40 && (unsigned char)pending[j] <= 0x7E)) j++;
                if (j >= pending.size()) break;
                sequence(pending.substr(i + 2, j - i - 2), pending[j]);
                i = j + 1;
            } else if (k == ']') {
                // A command to the terminal itself, such as a title, is skipped up to its BEL and
                // leaves no text in the cells.
                size_t j = pending.find('\x07', i);
                if (j == std::string::npos) break;
                i = j + 1;
            } else {
                static int saved_row = 0, saved_col = 0;
                if (k == '7') { saved_row = row; saved_col = col; }
                if (k == '8') { row = saved_row; col = saved_col; }
                if (k == 'M') {
                    if (row == region_top) scroll(false);
                    else if (row > 0) row--;
                }
                i += 2;
            }
            continue;
        }
        int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (i + size_t(len) > pending.size()) break;
        // The lead byte keeps only its payload bits, and each following byte adds six: E2 8D B3
        // gives 2, then 0x8D, then 0x2373.
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k < len; k++) c = (c << 6) | ((unsigned char)pending[i + size_t(k)] & 0x3F);
        put(c);
        i += size_t(len);
    }
    pending.erase(0, i);
}

std::string pty_screen::line(int r) const {
    std::string s;
    const std::u32string& l = cells[size_t(r)];
    size_t e = l.size();
    while (e && l[e - 1] == U' ') e--;
    for (size_t i = 0; i < e; i++)
        if (l[i] != WIDE_TAIL) utf8_append(&s, l[i]);
    return s;
}

std::string pty_screen::text() const {
    std::string s;
    for (int r = 0; r < rows; r++) s += line(r) + "\n";
    return s;
}

// Gives the topmost matching row. The text must lie within one row; contains() can match across
// rows through the line feeds.
int pty_screen::find_row(const std::string& s) const {
    for (int r = 0; r < rows; r++)
        if (line(r).find(s) != std::string::npos) return r;
    return -1;
}

pty_session::pty_session(int rows, int cols, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, const char* stdout_path)
    : screen(rows, cols) {
    struct winsize w = {};
    w.ws_row = (unsigned short)rows;
    w.ws_col = (unsigned short)cols;
    pid = forkpty(&master, nullptr, nullptr, &w);
    if (pid == 0) {
        // putenv keeps the pointer it is given, so each word needs a copy of its own that is not
        // freed.
        for (const std::string& e : env) putenv(strdup(e.c_str()));
        // This one overrides the caller's env, while the setenv below, with overwrite 0, lets a
        // value from env stand.
        setenv("MaxRirorezs", "0", 1);
        // the edit windows' marks column offers the stop mark, one cell wide,
        // unless the test says otherwise
        setenv("TraceStopMonitor", "64", 0);
        if (stdout_path) {
            int fd = open(stdout_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Only descriptor 1 is replaced; standard input and standard error stay on the
            // pseudo-terminal.
            if (fd >= 0) dup2(fd, 1);
        }
        std::vector<char*> argv;
        argv.push_back(strdup(TAVREL_PROGRAM));
        for (const std::string& a : args) argv.push_back(strdup(a.c_str()));
        argv.push_back(nullptr);
        execv(TAVREL_PROGRAM, argv.data());
        // Reached only if execv fails. _exit leaves the child without running the exit handlers or
        // flushing the stdio buffers copied from the test process.
        _exit(127);
    }
}

pty_session::~pty_session() {
    // pid is −1 after wait_exit has reaped the child or when forkpty failed, and kill with −1
    // would signal every process the user may signal.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
}

// Reads for the whole of ms even when output has already come, and returns early only when poll or
// read fails or the other end is closed. Once time is up it still takes whatever is ready.
void pty_session::pump(int ms) {
    long long end = now_ms() + ms;
    for (;;) {
        long long left = end - now_ms();
        if (left < 0) left = 0;
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0) return;
        char buf[65536];
        ssize_t k = read(master, buf, sizeof buf);
        if (k <= 0) return;
        screen.feed(std::string(buf, size_t(k)));
    }
}

void pty_session::type(const std::string& keys) {
    size_t o = 0;
    while (o < keys.size()) {
        // The terminal may accept only part of the keys, so the rest is written from offset o.
        ssize_t k = write(master, keys.data() + o, keys.size() - o);
        if (k <= 0) return;
        o += size_t(k);
    }
}

bool pty_session::wait_until(bool (*done)(const pty_screen&, const void*), const void* ctx, int ms) {
    long long end = now_ms() + ms;
    // The predicate is asked before anything is read, so text already on the screen satisfies it
    // at once; a caller must wait for something that was not there before.
    while (!done(screen, ctx)) {
        if (now_ms() > end) return false;
        pump(20);
    }
    return true;
}

bool pty_session::wait_for(const std::string& text, int ms) {
    return wait_until([](const pty_screen& s, const void* t) { return s.contains(*static_cast<const std::string*>(t)); },
                      &text, ms);
}

int pty_session::wait_exit(int ms) {
    long long end = now_ms() + ms;
    for (;;) {
        // Output is drained before each check, since a program blocked on writing to a full
        // terminal would never end.
        pump(20);
        int status;
        int r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            pid = -1;
            // Death by a signal gives −1, as running out of time does; pid tells them apart, being
            // −1 only once the child has been reaped.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (now_ms() > end) return -1;
    }
}

void pty_session::resize(int rows, int cols) {
    struct winsize w = {};
    w.ws_row = (unsigned short)rows;
    w.ws_col = (unsigned short)cols;
    // The kernel's window size and the screen model must change together, or the program would
    // paint for a width the model does not have.
    ioctl(master, TIOCSWINSZ, &w);
    screen.resize(rows, cols);
}

bool pty_session::wait_ready(int ms) {
    // The sequence that shows the caret leaves nothing in the cells, so it is looked for in raw.
    // As raw is never trimmed, this stays true after the first painting.
    return wait_until([](const pty_screen& s, const void*) { return s.raw.find("\x1b[?25h") != std::string::npos; },
                      nullptr, ms);
}
