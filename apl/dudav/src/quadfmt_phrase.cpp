// The ⎕FMT phrase reader: one phrase at a time out of the format text,
// with repetitions, groups, qualifiers, decorators and texts, and the checks
// of each finished phrase.
#include <cstdlib>
#include <cstring>
#include "quadfmt.h"
#include "error.h"
#include "format_phrase.h"
#include "numread.h"
#include "display.h"

bool format_data_seen = false;
bool format_group_event = false;
bool format_restarted = false;

namespace {

constexpr int MAX_GROUP_DEPTH = 15;
// The limit is tested before another digit is taken in: 1637 followed by 9 gives 16379, while 1638
// can stand as a number but refuses any further digit.
constexpr int64_t NUMBER_DIGIT_LIMIT = 1637;  // a number stays within 16379

char32_t* ftext = nullptr;  // malloc'd, kept for the next call
uint64_t ftext_length = 0, spec_room = 0;
// Scanning looks at cursor + 1, so -1 means that the next character is the first one.
int64_t cursor = -1;  // the last character read
int depth = 0;
// Both arrays are indexed by depth from 1, so slot 0 stays unused. group_start holds the position
// of the "(" itself, and group_left counts the passes still due, including the current one.
int64_t group_start[MAX_GROUP_DEPTH + 1];
int64_t group_left[MAX_GROUP_DEPTH + 1];

[[noreturn]] void fail(int line) { format_error(ERR_FORMAT, line); }

bool at_end() { return cursor + 1 >= int64_t(ftext_length); }

// Past the end the reader starts again; an open group or no data phrase so
// far makes the format text unusable.
void wrap() {
    // Without a data phrase, walk_item would go round the format text forever looking for a data
    // letter.
    if (depth > 0 || !format_data_seen) fail(__LINE__);
    cursor = -1;
    format_restarted = true;
}

bool is_delimiter(char32_t c) { return c == U'<' || c == U'⊂' || c == U'¨' || c == U'⍞' || c == U'⎕'; }

// Reads a delimited text and leaves the cursor on its closing delimiter. The result points into
// ftext and is not a copy, so it lasts only until format_spec_set runs again. An empty text is
// accepted; a missing closing delimiter is a format error.
format_text read_text() {
    while (!at_end() && ftext[cursor + 1] == U' ') cursor++;
    if (at_end()) fail(__LINE__);
    char32_t open = ftext[++cursor];
    if (!is_delimiter(open)) fail(__LINE__);
    char32_t close = open == U'<' ? U'>' : open == U'⊂' ? U'⊃' : open;
    int64_t start = cursor + 1;
    while (!at_end() && ftext[cursor + 1] != close) cursor++;
    if (at_end()) fail(__LINE__);
    cursor++;
    // The cursor is already on the closing delimiter: for <ab> at index 0, start is 1 and cursor
    // is 3, which gives a count of 2.
    return format_text{uint32_t(cursor - start), ftext + start};
}

void read_o_value() {
    while (!at_end() && ftext[cursor + 1] == U' ') cursor++;
    int64_t start = cursor + 1, end = start;
    while (end < int64_t(ftext_length) && !is_delimiter(ftext[end])) end++;
    int64_t stop = end;
    while (stop > start && ftext[stop - 1] == U' ') stop--;
    decQuad value = dq_zero();
    if (stop > start) {
        parsed_number n;
        uint64_t used = 0;
        int status = parse_number_text(&n, &apl_real_syntax, ftext + start, uint64_t(stop - start), &used,
                                       NUMREAD_DECIMAL);
        if (status != NUMREAD_OK || int64_t(used) != stop - start) fail(__LINE__);
        if (n.kind == 12) memcpy(&value, n.dec, sizeof value);
        else value = double_to_dec(n.re);
    }
    // Stepping to just before the delimiter lets read_text find it as the next character.
    cursor = end - 1;
    format_add_o_text(value, read_text());
    format_phrase.qualifiers |= FQ_O;
}

int symbol_index(char32_t c) {
    // The positions must agree with the FS_ constants, because apply_symbols compares the index
    // with them and also uses it to subscript format_phrase.symbols.
    static const char32_t standard[8] = {U'9', U'Z', U'*', U'.', U',', U'_', U'0', U' '};
    for (int i = 0; i < 8; i++)
        if (standard[i] == c) return i;
    return -1;
}

// The S pairs of the finished phrase, checked against its letter.
void apply_symbols(const format_text& s, char32_t letter) {
    // The text is read as pairs, standard symbol first and its replacement second: S<*#> puts # in
    // the slot of the star. An odd count or a symbol replaced twice is refused.
    if (s.count % 2) fail(__LINE__);
    bool replaced[8] = {};
    for (uint32_t i = 0; i < s.count; i += 2) {
        int k = symbol_index(s.text[i]);
        if (k < 0 || replaced[k]) fail(__LINE__);
        bool g = letter == U'G';
        if ((k == FS_DIGIT || k == FS_ZDIGIT || k == FS_BLANK) && !g) fail(__LINE__);
        if (k == FS_POINT && letter != U'F') fail(__LINE__);
        if ((k == FS_SEPARATOR || k == FS_ZERO) && g) fail(__LINE__);
        replaced[k] = true;
        format_phrase.symbols[k] = s.text[i + 1];
    }
    // This is tested only after all pairs are in, so exchanging the two symbols with S<9ZZ9>
    // passes although they are equal halfway through.
    if (format_phrase.symbols[FS_DIGIT] == format_phrase.symbols[FS_ZDIGIT]) fail(__LINE__);
}

// After a group's ")": repeat it, or close it and expect ")", "," or the end.
void close_group() {
    // The loop handles runs such as "))": each finished group drops one level, and the next ")" is
    // then counted against the group around it.
    for (;;) {
        if (depth == 0) fail(__LINE__);
        // only a repeat is an event: a group that closes lets a trailing text through
        if (--group_left[depth] > 0) {
            format_group_event = true;
            // The cursor goes back onto the "(", so the next read starts with the first phrase
            // inside and does not open the group again.
            cursor = group_start[depth];
            return;
        }
        depth--;
        while (!at_end() && ftext[cursor + 1] == U' ') cursor++;
        if (at_end()) return wrap();
        char32_t c = ftext[++cursor];
        if (c == U',') return;
        if (c != U')') fail(__LINE__);
    }
}

}  // namespace

void format_spec_set(const char32_t* text, uint64_t length) {
    // The buffer only grows. If realloc fails, the old block and its recorded size still belong
    // together.
    if (length > spec_room) {
        void* grown = realloc(ftext, length * sizeof(char32_t));
        if (!grown) signal_error(ERR_LIMIT, 0, 0, "fmt", __LINE__);
        ftext = static_cast<char32_t*>(grown);
        spec_room = length;
    }
    if (length) memcpy(ftext, text, length * sizeof(char32_t));
    ftext_length = length;
}

// The layout calls this before measuring and again before filling, so that both walks read the
// same sequence of phrases.
void format_reader_reset() {
    cursor = -1;
    depth = 0;
    format_data_seen = false;
    format_restarted = false;
    format_group_event = false;
    format_o_clear();
    format_phrase_clear();
}

// Scans one phrase character by character up to its comma, closing parenthesis or the end of the
// text, opening groups on the way. What a run of digits means depends on the reading state, and
// rules that need the whole phrase are checked after the loop.
void format_next_phrase() {
    format_group_event = false;
    format_restarted = false;
    // The cursor is already past the phrase, so repeating it reads nothing: 3I5 is returned with
    // the count at 3, then 2, then 1, and the fourth call reads on.
    if (format_phrase.repetition > 1) {
        format_phrase.repetition--;
        return;
    }
    format_o_clear();
    format_phrase_clear();
    format_phrase_record& ph = format_phrase;

    enum { R_REPETITION, R_SCALE, R_WIDTH, R_DECIMALS, R_NOTHING } reading = R_REPETITION;
    int64_t number = -1;  // -1: no digit yet
    // These flags tell a number that was left out from one written as 0.
    bool repetition_given = false, width_given = false, decimals_given = false, scale_given = false;
    bool point = false, is_text = false, sign_allowed = false, negative = false, anything = false;
    format_text symbols{0, nullptr};
    // Ends the number being read, storing it where it belongs.
    auto end_number = [&]() {
        if (number < 0) return;
        switch (reading) {
        case R_REPETITION: ph.repetition = number; repetition_given = true; break;
        case R_SCALE: ph.scale = int32_t(number); scale_given = true; break;
        case R_WIDTH: ph.width = int32_t(number); width_given = true; break;
        case R_DECIMALS: ph.decimals = int32_t(number); decimals_given = true; break;
        default: break;
        }
        number = -1;
    };
    auto qualifier_or_letter_seen = [&]() { return ph.letter || ph.qualifiers || ph.decorator_mask; };
    bool done = false;
    while (!done) {
        if (at_end()) {
            // the end of the format text ends the phrase
            end_number();
            wrap();
            break;
        }
        const char32_t c = ftext[++cursor];
        // Blanks are skipped before the number is ended, so they may even split one: "I1 0" has
        // width 10.
        if (c == U' ') continue;
        if (c >= U'0' && c <= U'9') {
            if (reading == R_NOTHING || is_text || ph.letter == U'G') fail(__LINE__);
            if (number > NUMBER_DIGIT_LIMIT) fail(__LINE__);
            number = (number < 0 ? 0 : number * 10) + (c - U'0');
            sign_allowed = false;
            anything = true;
            continue;
        }
        // a K or X sign must be followed by its digits
        const bool sign = (c == U'-' || c == HIGH_MINUS);
        if (!sign) {
            if (sign_allowed && negative) fail(__LINE__);
            if (reading == R_SCALE && number < 0) fail(__LINE__);
            sign_allowed = false;
        }
        // The number must be stored before the character is acted on, because "." tests
        // width_given and "(" takes over the repetition.
        end_number();
        if (is_text && c != U',' && c != U')') fail(__LINE__);
        switch (c) {
        case U'(':
            if (qualifier_or_letter_seen() || (repetition_given && ph.repetition == 0) || depth >= MAX_GROUP_DEPTH)
                fail(__LINE__);
            depth++;
            group_start[depth] = cursor;
            group_left[depth] = repetition_given ? ph.repetition : 1;
            format_group_event = true;
            // The number read so far belonged to the group, so the phrase state is made fresh for
            // the first phrase inside: in 2(3I5) the 2 goes to group_left and the 3 to the phrase.
            ph.repetition = 0;
            repetition_given = false;
            anything = false;
            break;
        case U')':
            close_group();
            done = true;
            break;
        case U',':
            done = true;
            break;
        case U'-':
        case HIGH_MINUS:
            if (!sign_allowed || negative) fail(__LINE__);
            negative = true;
            break;
        case U'.':
            if ((ph.letter != U'E' && ph.letter != U'F') || !width_given || point) fail(__LINE__);
            point = true;
            reading = R_DECIMALS;
            break;
        case U'A': case U'T': case U'X':
            if (qualifier_or_letter_seen() || scale_given) fail(__LINE__);
            ph.letter = c;
            // T and X only move the position, so they do not count as data phrases for wrap.
            if (c == U'A') format_data_seen = true;
            reading = R_WIDTH;
            sign_allowed = c == U'X';
            break;
        case U'E': case U'F': case U'G': case U'I':
            if (ph.letter) fail(__LINE__);
            ph.letter = c;
            // The sign of K is held until the letter arrives: K-2F8.1 stores 2 first and turns it
            // into -2 here. Clearing the flag marks the sign as used.
            if (negative) ph.scale = -ph.scale;
            negative = false;
            format_data_seen = true;
            reading = c == U'G' ? R_NOTHING : R_WIDTH;
            // G takes no width number; the length of its pattern is the field width, so G<99/99>
            // is 5 wide.
            if (c == U'G') ph.text = read_text(), ph.width = int32_t(ph.text.count);
            break;
        case U'B': case U'C': case U'L': case U'Z': {
            uint32_t bit = c == U'B' ? FQ_B : c == U'C' ? FQ_C : c == U'L' ? FQ_L : FQ_Z;
            if (ph.letter || (ph.qualifiers & bit)) fail(__LINE__);
            ph.qualifiers |= bit;
            reading = R_NOTHING;
            break;
        }
        case U'K':
            if (ph.letter || (ph.qualifiers & FQ_K)) fail(__LINE__);
            ph.qualifiers |= FQ_K;
            reading = R_SCALE;
            sign_allowed = true;
            break;
        case U'O':
            read_o_value();
            if (!ph.letter) reading = R_NOTHING;
            break;
        case U'M': case U'N': case U'P': case U'Q': case U'R': case U'S': {
            static const char32_t order[FD_COUNT] = {U'M', U'N', U'P', U'Q', U'R', U'S'};
            int k = 0;
            while (order[k] != c) k++;
            if (ph.letter || (ph.decorator_mask & (1u << k))) fail(__LINE__);
            ph.decorator_mask |= 1u << k;
            format_text t = read_text();
            // The S pairs wait until the phrase is finished, since the letter that decides which
            // symbols are allowed comes later.
            if (k == FD_S) symbols = t;
            else ph.decorators[k] = t;
            reading = R_NOTHING;
            break;
        }
        default:
            // A text must open its phrase, and even a repetition before it is refused: 2<ab>
            // fails, but 2(<ab>) works because "(" resets the flag.
            if (!is_delimiter(c) || anything || ph.letter || ph.qualifiers || ph.decorator_mask) fail(__LINE__);
            cursor--;
            ph.text = read_text();
            ph.width = int32_t(ph.text.count);
            is_text = true;
            reading = R_NOTHING;
            break;
        }
        if (c != U'(') anything = true;
    }
    // The loop makes this check when another character follows; here it catches a sign that ends
    // the format text.
    if (sign_allowed && negative) fail(__LINE__);
    if (reading == R_SCALE) fail(__LINE__);

    // checks of the finished phrase
    const char32_t letter = ph.letter;
    // This also refuses an empty phrase, such as the one after a trailing comma.
    if (!letter && !is_text) fail(__LINE__);
    if (repetition_given && ph.repetition == 0) fail(__LINE__);
    if (!repetition_given) ph.repetition = 1;
    if (letter && letter != U'G' && !width_given) fail(__LINE__);
    if (point && !decimals_given) fail(__LINE__);
    const uint32_t q = ph.qualifiers;
    if ((q & FQ_L) && (q & FQ_Z)) fail(__LINE__);
    if (letter == U'G' && (q & (FQ_L | FQ_Z))) fail(__LINE__);
    if (is_text || letter == U'A' || letter == U'T' || letter == U'X') {
        if (q || ph.decorator_mask) fail(__LINE__);
    }
    if (ph.decorator_mask & (1u << FD_S)) apply_symbols(symbols, letter);
    if (letter == U'X' && negative) ph.width = -ph.width;
    if (letter == U'E') {
        // E needs at least one decimal and at most width - 2: E10.8 passes, E10.9 does not.
        if (ph.decimals == 0 || ph.decimals >= ph.width - 1) fail(__LINE__);
        format_e_widths();
    } else if (letter == U'F') {
        format_fi_widths(1);
    } else if (letter == U'I') {
        format_fi_widths(0);
    } else if (letter == U'G') {
        format_g_pattern();
    }
}
