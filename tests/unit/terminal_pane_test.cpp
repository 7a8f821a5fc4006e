// The terminal pane: raw mode on a pseudo-terminal and its restoration, and
// the screen flush that writes only changed cells.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <cstring>

#include "../../platform/console/console_mode.h"
#include "../../platform/console/term_mode.h"
#include "../../terminal/term_screen.h"
#include "../../terminal/term_input.h"
#include "../../platform/dialogs/questions.h"
#include "../../terminal/term_question.h"
#include "session_pty.h"

namespace terminal_pane_test {

namespace {

struct pty {
    int master = -1, slave = -1;
    pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) || unlockpt(master)) return;
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~pty() {
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
    }
};

TEST(TerminalMode, RawKeepsSignalsAndEveryWayOutRestores) {
    pty p;
    ASSERT_GE(p.slave, 0);
    struct termios before, during, after;
    ASSERT_EQ(tcgetattr(p.slave, &before), 0);
    ASSERT_TRUE(term_raw_begin(p.slave));
    EXPECT_TRUE(term_raw_active());
    ASSERT_EQ(tcgetattr(p.slave, &during), 0);
    EXPECT_EQ(during.c_lflag & ICANON, 0u);
    EXPECT_EQ(during.c_lflag & ECHO, 0u);
    EXPECT_NE(during.c_lflag & ISIG, 0u);  // Ctrl+C is still SIGINT
    EXPECT_EQ(during.c_iflag & ICRNL, 0u); // Enter arrives as CR
    // the restore the error and exit paths call gives the mode back
    console_mode_restore();
    EXPECT_FALSE(term_raw_active());
    ASSERT_EQ(tcgetattr(p.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    term_raw_end();  // twice is harmless
    EXPECT_FALSE(term_raw_begin(p.master + 1000));
}

TEST(TerminalMode, AFatalSignalRestoresTheTerminal) {
    pty p;
    ASSERT_GE(p.slave, 0);
    struct termios before, after;
    ASSERT_EQ(tcgetattr(p.slave, &before), 0);
    pid_t child = fork();
    if (child == 0) {
        term_raw_begin(p.slave);
        abort();
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(tcgetattr(p.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST(TerminalMode, WindowSize) {
    pty p;
    ASSERT_GE(p.slave, 0);
    struct winsize w = {30, 100, 0, 0};
    ASSERT_EQ(ioctl(p.master, TIOCSWINSZ, &w), 0);
    int rows = 0, cols = 0;
    ASSERT_TRUE(term_window_size(p.slave, &rows, &cols));
    EXPECT_EQ(rows, 30);
    EXPECT_EQ(cols, 100);
}

void append(const char* bytes, size_t n, void* ctx) { static_cast<std::string*>(ctx)->append(bytes, n); }

TEST(TerminalScreen, OnlyChangedCellsAreWritten) {
    term_screen s;
    ASSERT_TRUE(term_screen_init(&s, 3, 10));
    std::string out;
    term_screen_put_row(&s, 0, U"ab⍳", 3, TERM_DEFAULT_COLOUR, TERM_DEFAULT_COLOUR, 0);
    term_screen_caret(&s, 1, 6, CARET_BAR, true);
    EXPECT_EQ(term_screen_flush(&s, append, &out), 3u);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);  // the first flush clears
    EXPECT_NE(out.find("ab\xe2\x8d\xb3"), std::string::npos);
    EXPECT_NE(out.find("\x1b[2;7H\x1b[6 q\x1b[?25h"), std::string::npos);
    // nothing changed: no cell is written
    out.clear();
    EXPECT_EQ(term_screen_flush(&s, append, &out), 0u);
    EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
    // one changed cell, in colour and reverse video: one move, one SGR, one character
    out.clear();
    term_screen_put(&s, 2, 4, term_cell{U'x', 1, TERM_DEFAULT_COLOUR, TERM_REVERSE});
    EXPECT_EQ(term_screen_flush(&s, append, &out), 1u);
    EXPECT_NE(out.find("\x1b[3;5H\x1b[0;7;31mx"), std::string::npos) << out;
    EXPECT_EQ(out.find("ab"), std::string::npos);
    // after a resize everything is painted again
    out.clear();
    ASSERT_TRUE(term_screen_resize(&s, 4, 12));
    term_screen_put_row(&s, 0, U"z", 1, 9, 0, 0);
    term_screen_flush(&s, append, &out);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(out.find(";91;40mz"), std::string::npos) << out;
    // control characters never reach the terminal raw
    out.clear();
    term_screen_put(&s, 1, 0, term_cell{U'\x1b', TERM_DEFAULT_COLOUR, TERM_DEFAULT_COLOUR, 0});
    term_screen_flush(&s, append, &out);
    EXPECT_EQ(out.find("\x1b\x1b"), std::string::npos);
    term_screen_free(&s);
}

void keep(const key_event& e, void* ctx) { static_cast<std::string*>(ctx)->append(e.is_char ? "c" : "k"); }

TEST(TerminalInput, KeysFromAPseudoTerminalAndALoneEscape) {
    pty p;
    ASSERT_GE(p.slave, 0);
    ASSERT_TRUE(term_raw_begin(p.slave));
    key_decoder d;
    key_decoder_reset(&d);
    std::string got;
    ASSERT_EQ(write(p.master, "a\x1b[A", 4), 4);
    EXPECT_EQ(term_read_keys(p.slave, &d, keep, &got), TERM_READ_KEYS);
    EXPECT_EQ(got, "ck");
    // a lone Escape is taken once no more bytes come
    got.clear();
    ASSERT_EQ(write(p.master, "\x1b", 1), 1);
    EXPECT_EQ(term_read_keys(p.slave, &d, keep, &got), TERM_READ_KEYS);
    EXPECT_EQ(got, "k");
    term_raw_end();
}

// Bytes a wait saw, discarded before they are read (as the line discipline
// discards the input when it takes Ctrl+C): the read hands back at once for
// the caller to look at its flags, and takes later bytes as ever.
TEST(TerminalInput, BytesDiscardedAfterTheWaitSawThemLeaveNoReadWaiting) {
    pty p;
    ASSERT_GE(p.slave, 0);
    ASSERT_TRUE(term_raw_begin(p.slave));
    key_decoder d;
    key_decoder_reset(&d);
    std::string got;
    struct pollfd w = {p.slave, POLLIN, 0};
    ASSERT_EQ(write(p.master, "ab", 2), 2);
    ASSERT_EQ(poll(&w, 1, 5000), 1);
    ASSERT_EQ(tcflush(p.slave, TCIFLUSH), 0);
    EXPECT_EQ(term_read_waiting_keys(p.slave, &d, keep, &got), TERM_READ_SIGNAL);
    EXPECT_EQ(got, "");
    ASSERT_EQ(write(p.master, "c\x1b[B", 4), 4);
    ASSERT_EQ(poll(&w, 1, 5000), 1);
    EXPECT_EQ(term_read_waiting_keys(p.slave, &d, keep, &got), TERM_READ_KEYS);
    EXPECT_EQ(got, "ck");
    term_raw_end();
}

std::string drain(int fd) {
    std::string s;
    char b[4096];
    for (;;) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) break;
        ssize_t k = read(fd, b, sizeof b);
        if (k <= 0) break;
        s.append(b, size_t(k));
    }
    return s;
}

TEST(TerminalQuestion, ALetterChoosesAndEnterTakesTheDefault) {
    pty p;
    ASSERT_GE(p.slave, 0);
    ASSERT_TRUE(term_raw_begin(p.slave));
    unsetenv("TAVREL_NOPOPUPS");
    std::vector<int> yn = {IDYES, IDNO};
    ASSERT_EQ(write(p.master, "x", 1), 1);  // no button: a bell, and it waits on
    ASSERT_EQ(write(p.master, "N", 1), 1);
    EXPECT_EQ(term_ask(p.slave, p.slave, 24, u"Tavrel", u"Save?\nReally", yn, IDYES), IDNO);
    std::string shown = drain(p.master);
    EXPECT_NE(shown.find("\x1b]2;Tavrel\x07"), std::string::npos);
    EXPECT_NE(shown.find("Save?\x1b[24;1H\x1b[0;7m\x1b[2KReally  [y]Yes (n)No"), std::string::npos) << shown;
    EXPECT_NE(shown.find('\a'), std::string::npos);
    ASSERT_EQ(write(p.master, "\r", 1), 1);
    EXPECT_EQ(term_ask(p.slave, p.slave, 24, u"", u"Go?", yn, IDYES), 0);  // 0: the default
    setenv("TAVREL_NOPOPUPS", "1", 1);
    EXPECT_EQ(term_ask(p.slave, p.slave, 24, u"", u"Go?", yn, IDYES), 0);
    unsetenv("TAVREL_NOPOPUPS");
    drain(p.master);
    term_raw_end();
}

// A question longer than the row wraps over as many rows as it needs, at
// blanks where it can; its own line ends break rows; the keys follow.
TEST(TerminalQuestion, ALongQuestionWrapsOverRowsAndKeepsAllItsText) {
    using rows = std::vector<std::string>;
    struct {
        const char16_t* text;
        int cols, height;
        rows want;
    } cases[] = {
        {u"Go?", 80, 24, {"Go?  [o]OK"}},
        {u"The value specified (99) for PP is not within the allowed range.\r\nThe permitted range is 1 to 34", 40,
         24,
         {"The value specified (99) for PP is not", "within the allowed range.",
          "The permitted range is 1 to 34  [o]OK"}},
        {u"abcdefghijkl", 5, 24, {"abcde", "fghij", "kl", "[o]OK"}},
        {u"one two", 8, 24, {"one two", "[o]OK"}},
        {u"\u4e00\u4e01\u4e02", 9, 24, {"\xe4\xb8\x80\xe4\xb8\x81\xe4\xb8\x82", "[o]OK"}},
        {u"\u4e00\u4e01\u4e02", 4, 24, {"\xe4\xb8\x80\xe4\xb8\x81", "\xe4\xb8\x82", "[o]OK"}},
    };
    for (const auto& c : cases) EXPECT_EQ(question_rows(c.text, "[o]OK", c.cols, c.height), c.want) << c.cols;
}

// A question taller than the pane shows its start and a row that tells
// which rows show and holds the keys; scrolling moves the rows shown, kept
// inside the text.
TEST(TerminalQuestion, AQuestionTallerThanThePaneShowsItsStartAndScrolls) {
    using rows = std::vector<std::string>;
    struct {
        int cols, height, first, first_after;
        rows want;
    } cases[] = {
        {20, 2, 0, 0, {"a", "1-1/4  [o]OK"}},
        {60, 3, 0, 0, {"a", "b", "-- 1-2 of 4, Up/Down --  [o]OK"}},
        {60, 3, 1, 1, {"b", "c", "-- 2-3 of 4, Up/Down --  [o]OK"}},
        {60, 3, 9, 2, {"c", "d", "-- 3-4 of 4, Up/Down --  [o]OK"}},
        {60, 3, -4, 0, {"a", "b", "-- 1-2 of 4, Up/Down --  [o]OK"}},
        {8, 2, 0, 0, {"a", "1-1/4  ["}},
        {60, 5, 3, 0, {"a", "b", "c", "d  [o]OK"}},   // it fits: all of it
    };
    for (const auto& c : cases) {
        int first = c.first;
        EXPECT_EQ(question_rows(u"a\nb\nc\nd", "[o]OK", c.cols, c.height, &first), c.want) << c.cols << " " << c.first;
        EXPECT_EQ(first, c.first_after) << c.cols << " " << c.first;
    }
    // without a place to keep, the start
    EXPECT_EQ(question_rows(u"a\nb\nc\nd", "[o]OK", 20, 2), (rows{"a", "1-1/4  [o]OK"}));
}

// Choices of no standard button (named in the question's text) are chosen
// by their digit in turn; the standard ones keep their letters.
TEST(TerminalQuestion, ChoicesOfNoStandardButtonTakeDigits) {
    pty p;
    ASSERT_GE(p.slave, 0);
    ASSERT_TRUE(term_raw_begin(p.slave));
    unsetenv("TAVREL_NOPOPUPS");
    std::vector<int> choices = {300, 301, IDCANCEL};
    ASSERT_EQ(write(p.master, "2", 1), 1);
    EXPECT_EQ(term_ask(p.slave, p.slave, 24, u"", u"1 Fix, 2 File", choices, 300), 301);
    EXPECT_NE(drain(p.master).find("1 Fix, 2 File  [1] (2) (c)Cancel"), std::string::npos);
    ASSERT_EQ(write(p.master, "3c", 2), 2);  // no third choice: a bell, then Cancel
    EXPECT_EQ(term_ask(p.slave, p.slave, 24, u"", u"?", choices, 300), IDCANCEL);
    drain(p.master);
    term_raw_end();
}

// A file dialog's path row shows the proposal; the first key typed replaces
// it, Backspace edits it, Enter takes it and Escape cancels. A pasted path
// arrives in one read, every key of it kept.
TEST(TerminalQuestion, APathProposalIsReplacedByTypingOrEditedByBackspace) {
    pty p;
    ASSERT_GE(p.slave, 0);
    ASSERT_TRUE(term_raw_begin(p.slave));
    unsetenv("TAVREL_NOPOPUPS");
    const std::string pasted = "/" + std::string(300, 'p') + "\r";
    const std::u16string pasted_path = u"/" + std::u16string(300, u'p');
    struct {
        const char* keys;
        int outcome;
        const char16_t* path;
    } cases[] = {
        {"new.txt\r", 1, u"new.txt"},
        {"\x7f\x7f\x7f" "apl\r", 1, u"/home/ws.apl"},
        {"x\x1b", 0, u"/home/ws.txt"},
        {pasted.c_str(), 1, pasted_path.c_str()},
    };
    for (const auto& c : cases) {
        std::u16string path = u"/home/ws.txt";
        ASSERT_EQ(write(p.master, c.keys, strlen(c.keys)), ssize_t(strlen(c.keys)));
        EXPECT_EQ(term_ask_path(p.slave, p.slave, 24, u"Save As", u"File name:", &path), c.outcome) << c.keys;
        EXPECT_EQ(path, c.path) << c.keys;
        std::string shown = drain(p.master);
        EXPECT_NE(shown.find("\x1b]2;Save As\x07"), std::string::npos);
        EXPECT_NE(shown.find("File name: /home/ws.txt"), std::string::npos) << shown;
    }
    term_raw_end();
}

// A text question keeps its caret at the end, or after a preset selection
// that the first key typed (or Backspace) replaces; the arrows move the
// caret for typing inside the text.
TEST(TerminalQuestion, ATextSelectionIsTypedOverAndTheCaretMoves) {
    pty p;
    ASSERT_GE(p.slave, 0);
    ASSERT_TRUE(term_raw_begin(p.slave));
    unsetenv("TAVREL_NOPOPUPS");
    struct {
        const char* keys;
        long from, length;
        int outcome;
        const char16_t* text;
    } cases[] = {
        {"Area\r", 2, 7, 1, u"r←Area args"},
        {"\x7f\r", 2, 7, 1, u"r← args"},
        {"s\r", 0, 0, 1, u"r←Method2 argss"},               // no selection: typed at the end
        {"\x1b[D\x1b[D\x1b[DX\r", 2, 7, 1, u"r←MethXod2 args"},  // the arrows leave the selection
        {"\x1b[H\x1b[3~\x1b[3~q\r", 0, 0, 1, u"qMethod2 args"},  // Home, Delete twice
        {"zz\x1b", 2, 7, 0, u"r←Method2 args"},
    };
    for (const auto& c : cases) {
        std::u16string text = u"r←Method2 args";
        ASSERT_EQ(write(p.master, c.keys, strlen(c.keys)), ssize_t(strlen(c.keys)));
        EXPECT_EQ(term_ask_text(p.slave, p.slave, 24, u"Insert Item", u"Name:", &text, c.from, c.length), c.outcome)
            << c.keys;
        EXPECT_EQ(text, c.text) << c.keys;
        std::string shown = drain(p.master);
        if (c.length) EXPECT_NE(shown.find("Name: r←\x1b[27mMethod2\x1b[7m args"), std::string::npos) << shown;
    }
    term_raw_end();
}

// Rows that moved by one are scrolled, not written: each case paints the
// rows before, then the rows after, and counts the cells the second flush
// writes; a terminal fed both flushes shows the rows after.
TEST(TerminalScreen, RowsMovedByOneAreScrolled) {
    struct scroll_case {
        const char* name;
        std::vector<std::u32string> before, after;
        size_t written;
        const char* sequence;  // expected in the second flush's output
    };
    const scroll_case cases[] = {
        {"up by one with a new last row", {U"r0", U"r1", U"r2", U"r3", U"r4", U"r5"},
         {U"r1", U"r2", U"r3", U"r4", U"r5", U"new"}, 3, "\x1b[1;6r\x1b[6;1H\n\x1b[r"},
        {"a row inserted in the middle", {U"r1", U"r2", U"r3", U"r4", U"r5", U"r6"},
         {U"r1", U"X", U"r2", U"r3", U"r4", U"r5"}, 1, "\x1b[2;6r\x1b[2;1H\x1bM\x1b[r"},
        {"a row deleted in the middle", {U"a", U"b", U"c", U"d", U"e", U"f"},
         {U"a", U"c", U"d", U"e", U"f", U""}, 0, "\x1b[2;6r\x1b[6;1H\n\x1b[r"},
        {"nothing moved", {U"a", U"b", U"c", U"d", U"e", U"f"}, {U"a", U"b", U"x", U"d", U"e", U"f"}, 1, nullptr},
    };
    for (const scroll_case& c : cases) {
        term_screen s;
        ASSERT_TRUE(term_screen_init(&s, 6, 10));
        pty_screen shown(6, 10);
        std::string out;
        for (int r = 0; r < 6; r++)
            term_screen_put_row(&s, r, c.before[size_t(r)].data(), c.before[size_t(r)].size(), TERM_DEFAULT_COLOUR,
                                TERM_DEFAULT_COLOUR, 0);
        term_screen_caret(&s, 0, 0, CARET_BAR, false);
        term_screen_flush(&s, append, &out);
        shown.feed(out);
        out.clear();
        for (int r = 0; r < 6; r++)
            term_screen_put_row(&s, r, c.after[size_t(r)].data(), c.after[size_t(r)].size(), TERM_DEFAULT_COLOUR,
                                TERM_DEFAULT_COLOUR, 0);
        EXPECT_EQ(term_screen_flush(&s, append, &out), c.written) << c.name;
        if (c.sequence) EXPECT_NE(out.find(c.sequence), std::string::npos) << c.name;
        else EXPECT_EQ(out.find(";6r"), std::string::npos) << c.name;  // no scroll region
        shown.feed(out);
        for (int r = 0; r < 6; r++) {
            std::string want;
            for (char32_t ch : c.after[size_t(r)]) want += char(ch);
            EXPECT_EQ(shown.line(r), want) << c.name << " row " << r;
        }
        term_screen_free(&s);
    }
}

// Screens past 128 rows or 16384 cells skip the scroll pass: rows moved by
// one are written row by row; a screen refreshed against what it shows
// writes nothing.
TEST(TerminalScreen, LargeScreensAreComparedRowByRow) {
    struct {
        int rows, cols;
        bool scrolled;
    } cases[] = {{129, 10, false}, {100, 200, false}, {128, 10, true}};
    for (auto& c : cases) {
        term_screen s;
        ASSERT_TRUE(term_screen_init(&s, c.rows, c.cols));
        std::string out;
        auto paint = [&](int shift) {
            for (int r = 0; r < c.rows; r++) {
                std::u32string t = U"row" + std::u32string(1, char32_t(U'A' + (r + shift) % 26));
                term_screen_put_row(&s, r, t.data(), t.size(), TERM_DEFAULT_COLOUR, TERM_DEFAULT_COLOUR, 0);
            }
        };
        paint(0);
        term_screen_caret(&s, 0, 0, CARET_BAR, false);
        term_screen_flush(&s, append, &out);
        out.clear();
        EXPECT_EQ(term_screen_flush(&s, append, &out), 0u) << c.rows;
        paint(1);
        out.clear();
        size_t written = term_screen_flush(&s, append, &out);
        std::string region = ";" + std::to_string(c.rows) + "r";
        EXPECT_EQ(out.find(region) != std::string::npos, c.scrolled) << c.rows << "x" << c.cols;
        if (c.scrolled) EXPECT_EQ(written, 4u) << "only the row scrolled in";
        else EXPECT_GE(written, size_t(c.rows)) << c.rows << "x" << c.cols;
        term_screen_free(&s);
    }
}

}  // namespace

}  // namespace terminal_pane_test
