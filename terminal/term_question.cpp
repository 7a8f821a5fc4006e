// Questions on the terminal pane's bottom rows, and the bell.
#include "term_question.h"
#include <sys/ioctl.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>
#include "root.h"
#include "../platform/dialogs/file_dialog.h"
#include "../platform/dialogs/popups.h"
#include "../platform/dialogs/questions.h"
#include "key_decoder.h"
#include "term_input.h"
#include "../platform/console/term_mode.h"
#include "term_width.h"
#include "utf8form.h"

namespace {

// Asks questions on the bottom rows of the terminal and reads the answers from its keys. The four
// adapters installed at the end add the stored descriptors and the pane's height, then call the
// matching term_ask function. The button question lays itself out with question_rows and runs its
// own key loop, while number, text and path questions share ask_line and differ in the key
// function they give it. Keys typed after an answer go to term_keys_hold for the next reader. The
// text line's caret and the path's fresh flag live at file scope, so one such question runs at a
// time.
int asker_in = -1, asker_out = -1;

// write may take only part of the bytes, so the loop goes on from where it stopped; the first
// failed or empty write drops the rest.
void put(int fd, const std::string& s) {
    size_t at = 0;
    while (at < s.size()) {
        ssize_t k = write(fd, s.data() + at, s.size() - at);
        if (k <= 0) return;
        at += size_t(k);
    }
}

// A null text gives an empty string.
std::string utf8(const char16_t* t) {
    std::string s;
    for (size_t i = 0; t && t[i]; i++) {
        uint32_t c = t[i];
        // Looking one unit ahead stays inside the text: after its last unit stands the terminating
        // zero, which is no low surrogate.
        if (utf16_high(c) && utf16_low(t[i + 1])) c = utf16_join(c, t[++i]);
        // The caption also passes through here into a title sequence that ends at a BEL, which a
        // control character could end early.
        if (c < 0x20 || c == 0x7F) c = ' ';  // one row: line ends and controls become blanks
        char u[4];
        s.append(u, utf8_encode_char(c, u));
    }
    return s;
}

// The letter is both the label shown and the key compared. It must be lower case, since button_for
// folds what is typed, and unique, since the last match in the list wins. Letters and words stay
// ASCII because question_rows counts their bytes as cells.
struct button_key {
    int id;
    char letter;
    const char* word;
};
const button_key button_keys[] = {
    {IDYES, 'y', "Yes"}, {IDNO, 'n', "No"},        {IDOK, 'o', "OK"},          {IDCANCEL, 'c', "Cancel"},
    {IDABORT, 'a', "Abort"}, {IDRETRY, 'r', "Retry"}, {IDIGNORE, 'i', "Ignore"}, {IDTRYAGAIN, 't', "Try again"},
    {IDCONTINUE, 'g', "Continue"}, {IDCLOSE, 'l', "Close"}, {IDHELP, 'h', "Help"},
};

// Null means a choice outside the table, which term_ask and button_for then number with a digit.
const button_key* key_of(int id) {
    for (const button_key& b : button_keys)
        if (b.id == id) return &b;
    return nullptr;
}

// The keys of one read, answered in order.
// Every key of one read: a pasted path may bring hundreds at once.
struct read_keys {
    std::vector<key_event> e;
};

// The sink given to term_read_keys; ctx must point to a read_keys.
void take_key(const key_event& e, void* ctx) { static_cast<read_keys*>(ctx)->e.push_back(e); }

// The button a key chooses: -1 none (a bell), 0 the default.
int button_for(const key_event& e, const std::vector<int>& buttons) {
    // Return answers 0, not the default button's id, and term_ask passes that 0 on to its caller.
    if (!e.is_char && e.vk == VK_RETURN) return 0;
    int chosen = -1;
    if (!e.is_char && e.vk == VK_ESCAPE) {
        // The later of the two in the list wins: with Yes, No, Cancel, Escape gives Cancel. With
        // neither present it stays −1 and the bell rings.
        for (int id : buttons)
            if (id == IDCANCEL || id == IDNO) chosen = id;
        return chosen;
    }
    uint32_t c = e.is_char ? e.ch : 0;
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    // Counts only the choices without a table entry, in the same order as term_ask labels them.
    // For {100, IDCANCEL, 101}, key 1 chooses 100, c chooses Cancel and 2 chooses 101.
    int digit = 0;
    for (int id : buttons) {
        if (const button_key* b = key_of(id)) {
            if (uint32_t(uint8_t(b->letter)) == c) chosen = id;
        } else if (uint32_t('1' + digit++) == c) {
            chosen = id;  // a choice of no standard button: its digit in turn
        }
    }
    return chosen;
}

// Only the height is passed on; term_ask reads the width itself.
int ask_terminal(const char16_t* caption, const char16_t* text, const std::vector<int>& buttons, int default_id) {
    int rows = 24, cols = 80;
    term_window_size(asker_out, &rows, &cols);
    return term_ask(asker_in, asker_out, rows, caption, text, buttons, default_id);
}

int ask_number_terminal(const char16_t* caption, const char16_t* prompt, long* value) {
    int rows = 24, cols = 80;
    term_window_size(asker_out, &rows, &cols);
    return term_ask_number(asker_in, asker_out, rows, caption, prompt, value);
}

// Eighteen nines stay below the limit of a 64-bit long, about 9.2 × 10^18; nineteen would not.
constexpr size_t NUMBER_DIGITS = 18;  // tuned: fits a long without overflow

// Counted in UTF-16 units and checked only when a character is typed, so a longer preset value is
// kept whole.
constexpr size_t TEXT_UNITS = 255;  // a name typed on one row

int ask_text_terminal(const char16_t* caption, const char16_t* prompt, std::u16string* value, long select_from,
                      long select_length) {
    int rows = 24, cols = 80;
    term_window_size(asker_out, &rows, &cols);
    return term_ask_text(asker_in, asker_out, rows, caption, prompt, value, select_from, select_length);
}

}  // namespace

// Returns the rows to paint, keys included. A width of 0 means unknown and turns wrapping off.
// *first is the first text row to show; it comes back clamped, which is how the caller learns that
// scrolling has reached an end.
std::vector<std::string> question_rows(const char16_t* text, const std::string& keys, int cols, int rows, int* first) {
    // the text's own line ends break rows; a row too long for the width wraps
    // at its last blank, else where it is full; the buttons follow the last
    // row when they fit there
    std::vector<std::u32string> paragraphs(1);
    // A null or empty text leaves the one empty paragraph, so there is still a last row for the
    // keys to follow.
    for (size_t i = 0; text && text[i]; i++) {
        char32_t c = text[i];
        if (utf16_high(c) && utf16_low(text[i + 1]))
            c = utf16_join(c, text[++i]);
        // Drops the first half of a CR LF pair so that it breaks the row once; a lone CR still
        // breaks it below.
        if (c == '\r' && text[i + 1] == '\n') continue;
        if (c == '\n' || c == '\r') {
            paragraphs.emplace_back();
            continue;
        }
        if (c < 0x20 || c == 0x7F) c = ' ';
        paragraphs.back() += c;
    }
    // Width in screen columns, which differs from the character count when wide characters occur.
    auto cells = [](const std::u32string& t) {
        int n = 0;
        for (char32_t c : t) n += term_char_cells(c);
        return n;
    };
    auto to_utf8 = [](const std::u32string& t) {
        std::u16string u;
        for (char32_t c : t) {
            utf16_append(u, c);
        }
        return utf8(u.c_str());
    };
    std::vector<std::u32string> wrapped;
    for (const std::u32string& p : paragraphs) {
        std::u32string rest = p;
        while (cols > 0 && cells(rest) > cols) {
            size_t cut = 0;
            int used = 0;
            while (cut < rest.size() && used + term_char_cells(rest[cut]) <= cols) used += term_char_cells(rest[cut++]);
            // Without this nothing would be taken from the rest and the loop would not end.
            if (cut == 0) cut = 1;  // a wide character on a one-cell pane
            // The search starts at the cut itself, so a blank just past a full row counts. At
            // width 11, "hello brave world" has its cut at 11, on the second blank, and gives
            // "hello brave" and "world".
            size_t blank = rest.rfind(U' ', cut);
            // A blank at position 0 is passed over, as breaking there would take nothing.
            size_t take = blank != std::u32string::npos && blank > 0 ? blank : cut;
            wrapped.push_back(rest.substr(0, take));
            rest.erase(0, take);
            // Only the blank at the break goes; further blanks stay as indentation of the next
            // row.
            if (!rest.empty() && rest[0] == U' ') rest.erase(0, 1);
        }
        // An empty paragraph is kept as an empty row, so blank lines inside the text survive.
        wrapped.push_back(rest);
    }
    while (wrapped.size() > 1 && wrapped.back().empty()) wrapped.pop_back();
    std::vector<std::string> out;
    for (const std::u32string& w : wrapped) out.push_back(to_utf8(w));
    int last = cells(wrapped.back());
    int key_cells = int(keys.size());
    // Two blanks part text and keys. "(y)Yes [n]No " takes 13 cells, so at width 80 it joins a
    // last row of 65 cells (65 + 2 + 13 = 80) but not one of 66.
    bool keys_join = cols <= 0 || last + 2 + key_cells <= cols;
    int whole = int(out.size()) + (keys_join ? 0 : 1);
    // A single row has no room for both text and a marker, so then everything is returned
    // unscrolled.
    if (rows <= 1 || whole <= rows) {
        if (keys_join)
            out.back() += "  " + keys;
        else
            out.push_back(keys);
        if (first) *first = 0;
        return out;
    }
    // a text taller than the pane shows rows − 1 of its rows from *first on,
    // then a row that tells which they are, how to scroll, and the keys
    int shown = rows - 1, total = int(out.size());
    // With 10 rows and 30 lines, 9 are shown and from runs from 0 to 21; a request for 25 becomes
    // 21, and the marker reads 22-30 of 30. Here total is always more than shown, so the upper
    // bound is never negative.
    int from = first ? std::clamp(*first, 0, total - shown) : 0;
    if (first) *first = from;
    std::vector<std::string> view(out.begin() + from, out.begin() + from + shown);
    std::string span = std::to_string(from + 1) + "-" + std::to_string(from + shown);
    std::string marker = "-- " + span + " of " + std::to_string(total) + ", Up/Down --  " + keys;
    if (cols > 0 && int(marker.size()) > cols) marker = span + "/" + std::to_string(total) + "  " + keys;
    // Cut so that the marker cannot wrap to another row. Labels lost here still answer, since
    // button_for goes by the button list.
    if (cols > 0 && int(marker.size()) > cols) marker.resize(size_t(cols));
    view.push_back(marker);
    return view;
}

// Questions in this file count even when pop-ups are switched off and nothing is drawn.
int term_questions_asked = 0;
// Of a type that a signal handler may read; set while a question is under way and cleared on each
// way out.
volatile sig_atomic_t term_question_active = 0;

// Returns the id of the chosen button, or 0 for the default: on Return, Ctrl+C, end of input, or
// when pop-ups are switched off.
int term_ask(int in_fd, int out_fd, int rows, const char16_t* caption, const char16_t* text,
             const std::vector<int>& buttons, int default_id) {
    term_questions_asked++;
    term_question_active = 1;
    if (popups_switched_off()) {
        term_question_active = 0;
        return 0;
    }
    std::string keys;
    int digit = 0;
    for (int id : buttons) {
        const button_key* b = key_of(id);
        if (!b) {
            // named in the text: only its digit shows
            keys += id == default_id ? "[" : "(";
            keys += char('1' + digit++);
            keys += id == default_id ? "] " : ") ";
            continue;
        }
        keys += id == default_id ? "[" : "(";
        keys += b->letter;
        keys += id == default_id ? "]" : ")";
        keys += b->word;
        keys += ' ';
    }
    // Stays 0 when the width cannot be read, and question_rows then does not wrap.
    int cols = 0;
    struct winsize ws;
    if (ioctl(out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) cols = ws.ws_col;
    int first = 0;
    std::vector<std::string> lines = question_rows(text, keys, cols, rows, &first);
    // Aligns the question with the bottom: 3 lines on 24 rows start at row 22.
    int top = rows - int(lines.size()) + 1;
    // the caption is the title; the question sits on the bottom rows in reverse video
    std::string paint = "\x1b]2;" + utf8(caption) + "\x07\x1b" "7";
    bool painted = false;
    int chosen = -1;
    key_decoder d;
    key_decoder_reset(&d);
    while (chosen < 0) {
        if (!painted) {
            for (size_t i = 0; i < lines.size(); i++)
                paint += "\x1b[" + std::to_string(top + int(i)) + ";1H\x1b[0;7m\x1b[2K" + lines[i];
            put(out_fd, paint + "\x1b[0m");
            // The title and the cursor save (ESC 7) must go out only once. Saving again on a
            // repaint would make the final ESC 8 return into the question.
            paint.clear();
            painted = true;
        }
        read_keys got;
        term_read_result r = term_read_keys(in_fd, &d, take_key, &got);
        // other signals (a resize, the painter's timer) only interrupt the wait
        if (r == TERM_READ_SIGNAL && !weak_interrupt_waiting()) continue;
        // A signal gets this far only when an interrupt is waiting.
        if (r != TERM_READ_KEYS) {
            chosen = 0;  // Ctrl+C or the end: the default
            break;
        }
        for (size_t i = 0; i < got.e.size() && chosen < 0; i++) {
            const key_event& e = got.e[i];
            // a question taller than the pane scrolls
            int step = e.is_char ? 0 : e.vk == VK_UP ? -1 : e.vk == VK_DOWN ? 1 : e.vk == VK_PRIOR ? -(rows - 1)
                                                       : e.vk == VK_NEXT ? rows - 1 : 0;
            // When top is 1 the question fills the pane. If it fits exactly, question_rows sets
            // first back to 0 and the key just beeps.
            if (step && top == 1 && rows > 1) {
                int was = first;
                first += step;
                // Clamps first, so with 10 rows and 30 lines Page Down goes 0, 9, 18, 21, and the
                // next press beeps. A scrolled view always has as many lines as before, so top
                // stays right.
                lines = question_rows(text, keys, cols, rows, &first);
                if (first == was) term_beep_on(out_fd);
                else painted = false;
                // A scrolling key must not reach button_for, which would answer it with a bell.
                continue;
            }
            chosen = button_for(e, buttons);
            if (chosen < 0) term_beep_on(out_fd);
            // what was typed after the answer goes on to whoever reads next
            if (chosen >= 0)
                for (size_t k = i + 1; k < got.e.size(); k++) term_keys_hold(got.e[k]);
        }
    }
    std::string wipe;
    for (int r = top; r <= rows; r++) wipe += "\x1b[" + std::to_string(r) + ";1H\x1b[2K";
    // ESC 8 puts the cursor back where ESC 7 saved it. The wiped rows stay blank; what stood there
    // is not redrawn here.
    put(out_fd, wipe + "\x1b" "8");
    term_question_active = 0;
    return chosen;
}

namespace {

// A key typed into the bottom-row line: 1 accept, 0 cancel, -1 go on.
using line_key_fn = int (*)(const key_event& e, std::u16string* text, int out_fd);

// The text line's caret and selection: the caret stands at the end unless
// a caller preset a selection, which the first typed key replaces.
struct text_line_state {
    // Set only during term_ask_text; number and path lines leave it false and are shown without
    // caret or selection.
    bool active = false;
    size_t caret = 0, select_from = 0, select_length = 0;
};
// Shared because line_key_fn has no context argument: term_ask_text fills it, text_key changes it
// and shown_text reads it.
text_line_state text_line;

// The line as shown: the selection in plain video inside the reversed row,
// and the cursor put back on the caret.
std::string shown_text(const char16_t* prompt, const std::u16string& text, int rows) {
    if (!text_line.active) return utf8(text.c_str());
    size_t from = std::min(text_line.select_from, text.size());
    size_t length = std::min(text_line.select_length, text.size() - from);
    std::u16string head = text.substr(0, from), mid = text.substr(from, length), tail = text.substr(from + length);
    std::string out = utf8(head.c_str());
    if (length) out += "\x1b[27m" + utf8(mid.c_str()) + "\x1b[7m";
    out += utf8(tail.c_str());
    // The prompt starts in column 1 and one blank follows it. After the prompt "Name" the text
    // begins in column 6, so a caret of 3 stands in column 9.
    size_t column = std::char_traits<char16_t>::length(prompt) + 2 + std::min(text_line.caret, text.size());
    return out + "\x1b[" + std::to_string(rows) + ";" + std::to_string(column) + "H";
}

// One line typed on the bottom row in reverse video under a caption, each
// key handed to `key`; Ctrl+C or the end of input cancel.
int ask_line(int in_fd, int out_fd, int rows, const char16_t* caption, const char16_t* prompt,
             std::u16string* text, line_key_fn key) {
    term_questions_asked++;
    if (popups_switched_off()) return 0;
    term_question_active = 1;
    std::string head = "\x1b]2;" + utf8(caption) + "\x07\x1b" "7";
    bool first = true;
    int outcome = -1;
    key_decoder d;
    key_decoder_reset(&d);
    while (outcome < 0) {
        // Redrawn once per read rather than per key, so a pasted burst shows only its result. The
        // title and cursor save go out on the first pass alone.
        put(out_fd, (first ? head : std::string()) + "\x1b[" + std::to_string(rows) + ";1H\x1b[0;7m\x1b[2K" +
                        utf8(prompt) + " " + shown_text(prompt, *text, rows) + "\x1b[0m");
        first = false;
        read_keys got;
        term_read_result r = term_read_keys(in_fd, &d, take_key, &got);
        if (r == TERM_READ_SIGNAL && !weak_interrupt_waiting()) continue;
        if (r != TERM_READ_KEYS) {
            // Same result as Escape: the callers copy the line back only on 1, so what was typed
            // is dropped.
            outcome = 0;
            break;
        }
        for (size_t i = 0; i < got.e.size() && outcome < 0; i++) {
            outcome = key(got.e[i], text, out_fd);
            if (outcome >= 0)
                for (size_t k = i + 1; k < got.e.size(); k++) term_keys_hold(got.e[k]);
        }
    }
    put(out_fd, "\x1b[" + std::to_string(rows) + ";1H\x1b[2K\x1b" "8");
    term_question_active = 0;
    return outcome;
}

int number_key(const key_event& e, std::u16string* digits, int out_fd) {
    uint32_t c = e.is_char ? e.ch : 0;
    // A digit past the limit fails this test and falls through to the bell at the end.
    if (c >= '0' && c <= '9' && digits->size() < NUMBER_DIGITS) *digits += char16_t(c);
    else if ((!e.is_char && e.vk == VK_BACK) || c == 8 || c == 127) {
        if (digits->empty()) term_beep_on(out_fd);
        else digits->pop_back();
    } else if (!e.is_char && e.vk == VK_RETURN) {
        if (!digits->empty()) return 1;
        term_beep_on(out_fd);  // nothing typed: nothing to go to
    } else if (!e.is_char && e.vk == VK_ESCAPE) {
        return 0;
    } else {
        term_beep_on(out_fd);
    }
    return -1;
}

// Takes the selected characters out; false when none were selected.
bool erase_selection(std::u16string* text) {
    text_line_state& s = text_line;
    size_t from = std::min(s.select_from, text->size());
    size_t length = std::min(s.select_length, text->size() - from);
    // Cleared before the test, so the selection serves one edit at most.
    s.select_length = 0;
    if (!length) return false;
    text->erase(from, length);
    // With "report" selected in "report.txt", ".txt" remains and the caret is at 0; typing a then
    // gives "a.txt".
    s.caret = from;
    return true;
}

int text_key(const key_event& e, std::u16string* text, int out_fd) {
    text_line_state& s = text_line;
    s.caret = std::min(s.caret, text->size());
    uint32_t c = e.is_char ? e.ch : 0;
    if ((!e.is_char && e.vk == VK_BACK) || c == 8 || c == 127) {
        // With a selection, Backspace removes just that and no character before it.
        if (erase_selection(text)) return -1;
        if (!s.caret) term_beep_on(out_fd);
        else text->erase(--s.caret, 1);
    } else if (!e.is_char && e.vk == VK_DELETE) {
        if (erase_selection(text)) return -1;
        if (s.caret == text->size()) term_beep_on(out_fd);
        else text->erase(s.caret, 1);
    } else if (!e.is_char && (e.vk == VK_LEFT || e.vk == VK_RIGHT || e.vk == VK_HOME || e.vk == VK_END)) {
        // A preset selection has its caret at its end, so Left and Right start from there.
        s.select_length = 0;
        if (e.vk == VK_LEFT && s.caret) s.caret--;
        if (e.vk == VK_RIGHT && s.caret < text->size()) s.caret++;
        if (e.vk == VK_HOME) s.caret = 0;
        if (e.vk == VK_END) s.caret = text->size();
    } else if (!e.is_char && e.vk == VK_RETURN) {
        // An empty text is accepted here, unlike an empty number or path.
        return 1;
    } else if (!e.is_char && e.vk == VK_ESCAPE) {
        return 0;
    } else if (c >= 0x20 && c < 0x10000 && c != 0x7F) {
        // Done before the length check, so that a full line with a selection can still be typed
        // over.
        erase_selection(text);
        if (text->size() < TEXT_UNITS) text->insert(s.caret++, 1, char16_t(c));
        else term_beep_on(out_fd);
    } else {
        term_beep_on(out_fd);
    }
    return -1;
}

constexpr size_t PATH_UNITS = 4095;  // a path typed on one row

// The proposal stands until the first key: typing replaces it, Backspace
// edits it.
bool path_fresh = false;

int path_key(const key_event& e, std::u16string* text, int out_fd) {
    uint32_t c = e.is_char ? e.ch : 0;
    // The flag is lowered for every key at first; only the last branch raises it again.
    bool fresh = path_fresh;
    path_fresh = false;
    if ((!e.is_char && e.vk == VK_BACK) || c == 8 || c == 127) {
        if (text->empty()) term_beep_on(out_fd);
        else text->pop_back();
    } else if (!e.is_char && e.vk == VK_RETURN) {
        // Return as the first key accepts the proposal unchanged.
        if (!text->empty()) return 1;
        term_beep_on(out_fd);
    } else if (!e.is_char && e.vk == VK_ESCAPE) {
        return 0;
    } else if (c >= 0x20 && c < 0x10000 && c != 0x7F) {
        // With "/tmp/a" proposed, typing b gives "b", but Backspace and then b gives "/tmp/b".
        if (fresh) text->clear();
        if (text->size() < PATH_UNITS) *text += char16_t(c);
        else term_beep_on(out_fd);
    } else {
        path_fresh = fresh;  // a key that does nothing keeps the proposal whole
        term_beep_on(out_fd);
    }
    return -1;
}

int ask_path_terminal(const char16_t* caption, const char16_t* prompt, std::u16string* path) {
    int rows = 24, cols = 80;
    term_window_size(asker_out, &rows, &cols);
    return term_ask_path(asker_in, asker_out, rows, caption, prompt, path);
}

}  // namespace

int term_ask_path(int in_fd, int out_fd, int rows, const char16_t* caption, const char16_t* prompt,
                  std::u16string* path) {
    // Edits a copy, so a cancelled question leaves the caller's path as it was.
    std::u16string text = *path;
    path_fresh = true;
    int outcome = ask_line(in_fd, out_fd, rows, caption, prompt, &text, path_key);
    if (outcome == 1) *path = text;
    return outcome;
}

int term_ask_number(int in_fd, int out_fd, int rows, const char16_t* caption, const char16_t* prompt, long* value) {
    std::u16string digits;
    int outcome = ask_line(in_fd, out_fd, rows, caption, prompt, &digits, number_key);
    if (outcome == 1) {
        long v = 0;
        // number_key lets in digits only, at least one and at most NUMBER_DIGITS, so the result is
        // never negative.
        for (char16_t c : digits) v = v * 10 + (c - u'0');
        *value = v;
    }
    return outcome;
}

int term_ask_text(int in_fd, int out_fd, int rows, const char16_t* caption, const char16_t* prompt,
                  std::u16string* value, long select_from, long select_length) {
    std::u16string text = *value;
    text_line.active = true;
    text_line.caret = text.size();
    text_line.select_from = text_line.select_length = 0;
    // A range that is negative, empty or starts past the end is ignored, leaving the caret at the
    // end of the text.
    if (select_length > 0 && select_from >= 0 && size_t(select_from) < text.size()) {
        text_line.select_from = size_t(select_from);
        // For "report.txt", from 7 with length 20 is cut to 3, which puts the caret at 10.
        text_line.select_length = std::min(size_t(select_length), text.size() - size_t(select_from));
        text_line.caret = text_line.select_from + text_line.select_length;
    }
    int outcome = ask_line(in_fd, out_fd, rows, caption, prompt, &text, text_key);
    // Left on, it would make the next number or path question draw this line's stale caret and
    // selection.
    text_line.active = false;
    if (outcome == 1) *value = text;
    return outcome;
}

// The descriptors are stored before the askers are registered, since the adapters take them from
// here.
void term_questions_install(int in_fd, int out_fd) {
    asker_in = in_fd;
    asker_out = out_fd;
    questions_set_asker(ask_terminal);
    questions_set_number_asker(ask_number_terminal);
    questions_set_text_asker(ask_text_terminal);
    file_dialogs_set_asker(ask_path_terminal);
}

void term_beep_on(int fd) {
    // Into a file or pipe the bell would only add a stray byte to the output.
    if (isatty(fd)) put(fd, "\a");
}
