// The terminal's reader of form views: the dialog's rows in reverse video
// at the bottom of the pane, one key read at a time.
#include "term_form.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <cstring>
#include <string>

#include "../platform/dialogs/form_reader.h"
#include "key_decoder.h"
#include "term_colours.h"
#include "term_screen.h"
#include "term_input.h"
#include "../platform/console/term_mode.h"
#include "term_question.h"
#include "../platform/dialogs/popups.h"
#include "utf8form.h"

namespace {

int form_in = -1, form_out = -1;
int drawn_rows = 0;   // rows the last drawing used, cleared on the next

void put(const std::string& s) {
    size_t at = 0;
    while (at < s.size()) {
        ssize_t k = write(form_out, s.data() + at, s.size() - at);
        if (k <= 0) return;
        at += size_t(k);
    }
}

std::string utf8(const std::u16string& t, size_t width) {
    std::string s;
    size_t shown = 0;
    for (uint64_t i = 0; i < t.size() && shown < width; shown++) {
        uint32_t c = utf16_next(t.data(), t.size(), &i);
        if (c < 0x20 || c == 0x7F) c = ' ';
        char u[4];
        s.append(u, utf8_encode_char(c, u));
    }
    return s;
}

// A row of colour cells: each two blanks in its colour, the current one
// between brackets, on the form's reverse video.
std::string swatch_row(const form_swatches& sw, size_t first, int cols) {
    std::string out = " ";
    int used = 1;
    for (size_t i = first; i < sw.colours.size() && i < first + size_t(sw.columns) && used + 4 < cols; i++) {
        bool current = int(i) == sw.current;
        term_cell c{U' ', TERM_DEFAULT_COLOUR, TERM_DEFAULT_COLOUR, 0};
        term_cell_colour(&c, sw.colours[i], true);
        char sgr[80];
        term_cell_sgr(c, sgr, sizeof sgr);
        out += current ? "[" : " ";
        out += sgr;
        out += "  \x1b[0;7m";
        out += current ? "]" : " ";
        used += 4;
    }
    return out;
}

void draw(HWND dialog, int rows, int cols) {
    std::vector<std::u16string> lines = form_view_lines(dialog);
    form_swatches sw;
    std::vector<std::string> cells;
    if (form_view_swatches(dialog, &sw))
        for (size_t at = 0; at < sw.colours.size(); at += size_t(sw.columns)) cells.push_back(swatch_row(sw, at, cols));
    // the cells keep their room below the caption
    int room_for_lines = std::max(2, rows - int(cells.size()));
    // a form taller than the screen keeps its caption and shows the rows
    // around the focused one
    if (room_for_lines > 2 && int(lines.size()) > room_for_lines) {
        int focus = 1;
        for (size_t i = 1; i < lines.size(); i++)
            if (lines[i].rfind(u"> ", 0) == 0) {
                focus = int(i);
                break;
            }
        int room = room_for_lines - 1;
        int start = std::max(1, std::min(focus - room / 2, int(lines.size()) - room));
        std::vector<std::u16string> shown{lines[0]};
        shown.insert(shown.end(), lines.begin() + start, lines.begin() + start + room);
        lines = shown;
    }
    std::vector<std::string> out_lines;
    for (size_t i = 0; i < lines.size(); i++) {
        out_lines.push_back(utf8(lines[i], size_t(cols > 1 ? cols - 1 : 1)));
        if (i == 0) out_lines.insert(out_lines.end(), cells.begin(), cells.end());
    }
    int n = int(out_lines.size()) < rows ? int(out_lines.size()) : rows;
    std::string out = "\x1b" "7";
    for (int i = 0; i < drawn_rows; i++) out += "\x1b[" + std::to_string(rows - i) + ";1H\x1b[2K";
    for (int i = 0; i < n; i++)
        out += "\x1b[" + std::to_string(rows - n + 1 + i) + ";1H\x1b[0;7m\x1b[2K" + out_lines[size_t(i)] + "\x1b[0m";
    drawn_rows = n;
    put(out);
}

void clear(int rows) {
    std::string out;
    for (int i = 0; i < drawn_rows; i++) out += "\x1b[" + std::to_string(rows - i) + ";1H\x1b[2K";
    put(out + "\x1b" "8");
    drawn_rows = 0;
}

// Keys of one read wait here for the calls that follow: a paste or a fast
// typist delivers several at once.
std::deque<key_event> pending;
key_decoder decoder;
bool decoder_ready = false;

key_event_sink leftover_sink = nullptr;

void take(const key_event& e, void*) { pending.push_back(e); }

// Typed ahead past the form: the session's keys.
void hand_back() {
    while (!pending.empty()) {
        key_event e = pending.front();
        pending.pop_front();
        if (leftover_sink) leftover_sink(e, nullptr);
    }
}

int read_form_key(HWND dialog, form_key* out) {
    // pop-ups switched off hide the modal forms, not a tool the user opened
    if (popups_switched_off() && !form_view_running_modeless()) return 0;
    int rows = 24, cols = 80;
    term_window_size(form_out, &rows, &cols);
    term_questions_asked++;
    term_question_active = 1;
    draw(dialog, rows, cols);
    if (!decoder_ready) {
        key_decoder_reset(&decoder);
        decoder_ready = true;
    }
    for (;;) {
        if (pending.empty()) {
            term_read_result r = term_read_keys(form_in, &decoder, take, nullptr);
            if (r == TERM_READ_SIGNAL) continue;
            if (r != TERM_READ_KEYS) {
                clear(rows);
                term_question_active = 0;
                return 0;   // the end of input cancels
            }
            if (pending.empty()) continue;
        }
        struct {
            key_event e;
        } k{pending.front()};
        pending.pop_front();
        uint32_t c = k.e.is_char ? k.e.ch : 0;
        int vk = c == u' ' ? VK_SPACE : c == 9 ? VK_TAB : c == 13 ? VK_RETURN : c == 27 ? VK_ESCAPE
                 : c == 8 || c == 127 ? VK_BACK : 0;
        if (k.e.is_char) {
            *out = form_key{vk, vk ? char16_t(0) : char16_t(c < 0x10000 ? c : u'?'), false};
        } else {
            *out = form_key{k.e.vk, 0, (k.e.mods & KEYMOD_SHIFT) != 0};
        }
        clear(rows);
        term_question_active = 0;
        return 1;
    }
}

}  // namespace

void term_form_install(int in_fd, int out_fd, key_event_sink leftover) {
    form_in = in_fd;
    form_out = out_fd;
    leftover_sink = leftover;
    form_view_set_reader(read_form_key, hand_back);
}
