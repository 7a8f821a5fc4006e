// The line tokeniser: one left-to-right pass that turns a line of APL text
// into a token stream, with the character classes and the driver's handlers
// for everything but literals and names.
#include <cstdlib>
#include <cstring>
#include "error.h"
#include "exec.h"
#include "heap.h"
#include "names.h"
#include "text.h"
#include "tokscan.h"
#include "util.h"

// Turns the character line in Rarg into a byte stream in token_register, where operand bytes stand
// in front of the token byte they belong to. scan copies the line, classifies the character at
// pos, and either writes its class as the token or calls a handler through class_handlers. The
// handlers share g_scan: they move pos past what they have read, append at wpos once scan_reserve
// has made room, and answer 0, 1 if they set item_start themselves, or a negative status that
// makes scan give up. The line header is filled in last, and tokenise_line adds the handling of
// the name table.
scan_state g_scan;
// While this is null idiom_feed returns at once, so lines are scanned without any idiom tokens.
const idiom_node* idiom_trie = nullptr;

// The line is copied out of the heap so that no allocation can move it; the
// copy is kept for the next line.
static char32_t* line_copy = nullptr;
// Counted in characters, including the terminating zero that take_line adds.
static uint64_t line_copy_room = 0;
// Stands in for the caller's flag array when scan is given none; scan clears it each time it is
// used so.
static uint32_t local_dfn_flags[SCAN_DFN_DEPTHS];

constexpr uint64_t SCAN_FIRST_ROOM = 128;  // token bytes of a new stream (doubled as needed)

// ---- character classes ----

static uint8_t latin_class[256];
// The table is built at the first lookup of a character below 256.
static bool latin_class_ready = false;

static void build_latin_class() {
    // The default comes first and the later lines overwrite it, so a character not named below,
    // such as $ or @, is unreadable. Blanks get no class of their own because the driver skips
    // them before it classifies.
    for (unsigned c = 0; c < 256; c++) latin_class[c] = TK_ERR_UNI;
    for (unsigned c = '0'; c <= '9'; c++) latin_class[c] = 'p';
    for (unsigned c = 'A'; c <= 'Z'; c++) latin_class[c] = latin_class[c + 32] = 's';
    // The range also covers × (215), Þ (222) and ÷ (247), so the lines that reclassify those three
    // must stay after this loop. It stops at 252, which leaves 253 and 255 unreadable.
    for (unsigned c = 192; c <= 252; c++) latin_class[c] = 's';
    latin_class[215] = TK_TIMES;    // ×
    latin_class[247] = TK_DIVIDE;   // ÷
    latin_class[222] = TK_ERR_UNI;  // Þ
    latin_class[254] = 's';         // þ
    latin_class['_'] = 's';
    latin_class['+'] = TK_PLUS;
    latin_class['-'] = TK_MINUS;
    latin_class['*'] = TK_STAR;
    latin_class['|'] = TK_STILE;
    latin_class['!'] = TK_BANG;
    latin_class['~'] = TK_TILDE;
    latin_class['^'] = TK_AND;
    latin_class['<'] = TK_LESS;
    latin_class['='] = TK_EQUAL;
    latin_class['>'] = TK_GREATER;
    latin_class[','] = TK_COMMA;
    latin_class['?'] = TK_QUERY;
    latin_class['/'] = TK_SLASH;
    latin_class['\\'] = TK_SLOPE;
    latin_class['&'] = TK_AMPERSAND;
    latin_class[';'] = TK_SEMICOLON;
    latin_class['\''] = 'q';
    latin_class[':'] = 't';
    latin_class['.'] = 'y';
    latin_class['#'] = 'z';
    latin_class['{'] = '|';
    latin_class['}'] = '}';
    latin_class['('] = latin_class[')'] = latin_class['['] = latin_class[']'] = '~';
    latin_class[0xA8] = TK_EACH;  // ¨
    latin_class[0xAF] = 'u';      // ¯
    latin_class_ready = true;
}

// Answers one of two things in a single byte: a value below TK_FIRST_NAME, which is the token
// itself, or a letter from 'p' to '~', which picks a handler. The driver tells them apart by value
// alone, so the two ranges must not overlap.
uint8_t char_token_class(uint32_t c) {
    if (c < 256) {
        if (!latin_class_ready) build_latin_class();
        return latin_class[c];
    }
    if (c >= 0x24B6 && c <= 0x24CF) return 's';  // Ⓐ-Ⓩ
    switch (c) {
        case U'⌈': return TK_UPSTILE;
        case U'⌊': return TK_DOWNSTILE;
        case U'⍟': return TK_LOG;
        case U'∣': return TK_STILE;
        case U'○': return TK_CIRCLE;
        case U'∨': return TK_OR;
        case U'∧': return TK_AND;
        case U'⍱': return TK_NOR;
        case U'⍲': return TK_NAND;
        case U'≤': return TK_LESS_EQ;
        case U'≥': return TK_GREAT_EQ;
        case U'≠': return TK_NOT_EQUAL;
        case U'≡': return TK_MATCH;
        case U'≢': return TK_NOT_MATCH;
        case U'⍴': return TK_RHO;
        case U'⍪': return TK_COMMA_BAR;
        case U'⍳': return TK_IOTA;
        case U'↑': return TK_UP_ARROW;
        case U'↓': return TK_DOWN_ARROW;
        case U'⍒': return TK_DOWN_GRADE;
        case U'⍋': return TK_UP_GRADE;
        case U'⍉': return TK_TRANSPOSE;
        case U'⌽': return TK_CIRCLE_STILE;
        case U'⊖': return TK_CIRCLE_BAR;
        case U'∊': return TK_EPSILON;
        case U'⊥': return TK_DECODE;
        case U'⊤': return TK_ENCODE;
        case U'⍎': return TK_EXECUTE;
        case U'⍕': return TK_FORMAT;
        case U'⌹': return TK_DOMINO;
        case U'⊂': return TK_LEFT_SHOE;
        case U'⊃': return TK_RIGHT_SHOE;
        case U'∪': return TK_DOWN_SHOE;
        case U'∩': return TK_UP_SHOE;
        case U'⍷': return TK_EPSILON_UNDERBAR;
        case U'⌷': return TK_SQUAD;
        case U'∘': return TK_JOT;
        case U'→': return TK_RIGHT_ARROW;
        case U'⍞': return TK_QUOTE_QUAD;
        case U'⌿': return TK_SLASH_BAR;
        case U'⍀': return TK_SLOPE_BAR;
        case U'⍣': return TK_POWER_OP;
        case U'⍨': return TK_COMMUTE;
        case U'⌶': return TK_IBEAM;
        case U'⊣': return TK_LEFT_TACK;
        case U'⊢': return TK_RIGHT_TACK;
        case U'⍠': return TK_VARIANT;
        case U'⍤': return TK_RANK;
        case U'⌸': return TK_KEY;
        case U'⍬': return TK_ZILDE;
        case U'⎕': return 'r';
        case U'∆': case U'⍙': return 's';
        case U'∇': case U'⍵': case U'⍺': return 'v';
        case U'⍝': return 'w';
        case U'⋄': return 'x';
        case U'←': return '{';
        default: return TK_ERR_UNI;
    }
}

// Tokens that may be the left operand of an inner or outer product.
static bool product_operand(uint8_t b) {
    // The ranges are over raw token values, so a token that is added or renumbered has to be
    // checked against them. dot_handler uses the answer to choose between TK_DOT and a namespace
    // dot.
    return (b >= 2 && b <= 12) || (b >= 14 && b <= 24) || (b >= 30 && b <= 61) || (b >= 64 && b <= 67) ||
           b == 69 || b == 71 || b == 74 || b == 75 || (b >= 82 && b <= 85);
}

// ---- writing ----

[[noreturn]] void scan_fail(uint32_t error, int line) {
    // scan took the interrupt flag away when it began, so it is handed back before the error
    // leaves; otherwise the Ctrl-C would be lost.
    if (g_scan.saved_interrupt) interrupt_requested = 1;
    g_scan.saved_interrupt = false;
    signal_error(error, 0, 0, "scan", line);
}

// Makes sure that n more bytes fit at wpos; scan_put is called only after this. The stream may be
// resized here, so a pointer from scan_out should be fetched again afterwards.
void scan_reserve(uint64_t n) {
    scan_state& s = g_scan;
    if (s.wpos + n <= s.cap) return;
    // Growing is also the point where a long line notices a held-back interrupt. It is raised
    // directly and not through scan_fail, which would set the flag again and report the same
    // interrupt twice.
    if (s.saved_interrupt && interrupts_allowed) {
        s.saved_interrupt = false;
        signal_error(ERR_INTERRUPT, 0, 0, "scan", __LINE__);
    }
    // Room doubles until the request fits: with a capacity of 200, wpos at 199 and n of 3, it
    // becomes 400.
    uint64_t room = s.cap;
    while (room < s.wpos + n) room *= 2;
    uint64_t have = pocket_block_words(as_pocket(token_register));
    // The block may already hold more words than the old capacity needed, so it is resized only
    // when the new size really exceeds it.
    uint64_t need = pocket_size_words(ET_WCHAR8, 1, room);
    if (need > have) pocket_resize(&token_register, need - have);
    as_pocket(token_register)->w[0] = room;
    s.cap = room;
}

// Writes an index with its token, in two bytes when it is below 256 and in five otherwise. Index
// 300 comes out as 44, token, 1, 44, TK_LONG: the last byte shows the long form, and the full
// index stands high byte first before it.
void scan_write_indexed(uint64_t index, uint8_t token) {
    if (index < 256) {
        scan_reserve(2);
        scan_put(uint8_t(index));
        scan_put(token);
        return;
    }
    if (index > 0xFFFF) scan_fail(ERR_LIMIT, __LINE__);
    scan_reserve(5);
    scan_put(uint8_t(index));
    scan_put(token);
    scan_put(uint8_t(index >> 8));
    scan_put(uint8_t(index));
    scan_put(TK_LONG);
}

// Writes a two-byte operand, high byte first, then the token: 300 gives 1, 44, token. dot_handler
// relies on this three-byte layout when it takes a TK_NICS back.
void scan_write_hilo(uint64_t value, uint8_t token) {
    if (value > 0xFFFF) scan_fail(ERR_LIMIT, __LINE__);
    scan_reserve(3);
    scan_put(uint8_t(value >> 8));
    scan_put(uint8_t(value));
    scan_put(token);
}

// Text that cannot be read does not stop the scan: it is entered in the name table and the stream
// refers to it by index. Only a full table gives a negative status, which the handlers must pass
// up.
int scan_unreadable(const char32_t* text, uint64_t n) {
    int64_t index = scan_enter_text(text, n, false);
    if (index < 0) return SCAN_TOO_MANY_NAMES;
    scan_write_hilo(uint64_t(index), TK_ERR_UNI);
    scan_idiom_reset();
    return 0;
}

// A keyword token: 0, the previous keyword's position, code, 111 (and two
// more bytes in front for the end of a line inside an open dfn). Keyword
// positions count from the start of the array record.
static void write_keyword(unsigned code) {
    scan_state& s = g_scan;
    unsigned extra = code == KW_DFN_LINE_OPEN ? 2 : 0;
    // This is the position the code byte will have, not that of the first byte written. With wpos
    // at 40 the code lands at 43, or at 45 for KW_DFN_LINE_OPEN with its two extra zeros. Each
    // keyword stores the position of the one before, which makes a backward chain ending in 0.
    uint64_t at = STREAM_RECORD_HEADER + s.wpos + extra + 3;
    if (at > 0xFFFF) scan_fail(ERR_LIMIT, __LINE__);
    scan_reserve(5 + extra);
    for (unsigned i = 0; i < extra; i++) scan_put(0);
    scan_put(0);
    scan_put(uint8_t(s.last_keyword >> 8));
    scan_put(uint8_t(s.last_keyword));
    scan_put(uint8_t(code));
    scan_put(TK_KEYWORD);
    s.last_keyword = uint16_t(at);
}

// ---- idiom recognition ----

void scan_idiom_reset() {
    // A null idiom_at means that the next character is matched from the root; -1 means that no
    // phrase start is recorded.
    g_scan.idiom_at = nullptr;
    g_scan.idiom_start = -1;
}

// Moves one character down the trie. A character with no child here drops the phrase, and is then
// tried once more from the root; again is false on that second try, so the recursion is one level
// deep. If at is null the root has already been tried.
static void idiom_feed(uint32_t c, bool again) {
    scan_state& s = g_scan;
    if (!idiom_trie) return;
    // Look-alike characters are folded to one form, the same pairs that char_token_class gives a
    // single token, so that either spelling matches a phrase.
    if (c == U'^') c = U'∧';
    else if (c == U'∣') c = U'|';
    const idiom_node* at = s.idiom_at;
    const idiom_node* child = (at ? at : idiom_trie)->first_child;
    while (child && child->ch != c) child = child->next_sibling;
    if (!child) {
        scan_idiom_reset();
        // a character that breaks one phrase may begin the next
        if (at && again) idiom_feed(c, false);
        return;
    }
    s.idiom_at = child;
    // The handlers here feed a character before they write its token, so wpos is still the place
    // where that token will begin.
    if (child->result == -3) s.idiom_start = int64_t(s.wpos);
}

void scan_idiom_feed(uint32_t c) { idiom_feed(c, true); }

// ---- handlers of the driver ----

static bool dfn_open() { return g_scan.depth != 0; }

// True when the tokens so far are the line start and one name.
static bool only_a_name_so_far(uint16_t* index) {
    // A name is either one byte, TK_FIRST_NAME plus its index, or four: TK_FIRST_NAME, high byte,
    // low byte, TK_LONG. Index 300 is thus read back from the bytes 1 and 44. The name must
    // directly follow the header and the TK_EOL byte, so a label can stand only at the start of
    // the line.
    const uint8_t* o = scan_out();
    uint64_t w = g_scan.wpos;
    uint64_t first = LINE_HEADER_BYTES + 1;
    if (w == first + 1 && o[first] >= TK_FIRST_NAME) {
        *index = uint16_t(o[first] - TK_FIRST_NAME);
        return true;
    }
    if (w == first + 4 && o[first] == TK_FIRST_NAME && o[first + 3] == TK_LONG) {
        *index = uint16_t(256 * o[first + 1] + o[first + 2]);
        return true;
    }
    return false;
}

// The comparison runs through the terminating zero, so a longer name with the same beginning does
// not match.
static bool is_internal_keyword(const char16_t* name) {
    static const char16_t internal[] = u"dodgy";
    for (unsigned i = 0;; i++) {
        if (name[i] != internal[i]) return false;
        if (!name[i]) return true;
    }
}

// Reads what follows a colon as a keyword, or writes the colon as a guard and leaves pos just
// after it, so that the word is scanned again as ordinary text.
static int keyword_handler() {
    scan_state& s = g_scan;
    uint64_t at = s.pos + 1;  // after the colon
    uint64_t n;
    char16_t word[32];
    if (scan_char(at) == ':') {
        n = 1;
        word[0] = u':';
    } else {
        n = name_length(s.text + at, ET_WCHAR32, s.len - at);
        // The copy stops at 31 characters to leave room for the zero. A longer word is cut here
        // but is not looked up, because n keeps its full length and fails the test below.
        for (uint64_t i = 0; i < n && i < 31; i++) word[i] = char16_t(s.text[at + i]);
    }
    bool found = false;
    ctl_keyword_record r;
    if (n <= 31) {
        word[n] = 0;
        r.name = word;
        found = ctl_keyword_lookup(&r);
        // The spelling as typed is tried first, and only then the word folded to upper case.
        if (!found) {
            for (uint64_t i = 0; i < n; i++) word[i] = char16_t(fold_upper(word[i]));
            r.name = word;
            found = ctl_keyword_lookup(&r);
        }
        if (found) {
            // The second lookup goes from the code back to its name, so the check is made on the
            // name the table gives and not on the spelling typed.
            ctl_keyword_record probe{};
            probe.code = r.code;
            ctl_keyword_lookup(&probe);
            if (is_internal_keyword(probe.name)) found = false;  // only the tokeniser writes these
        }
    }
    scan_idiom_reset();
    // Inside a dfn a colon is a guard unless the word's code lies in the brace range. In {⍵=0:r}
    // the guard is written and r is then scanned as a name; a known keyword outside that range is
    // treated the same way.
    if (dfn_open()) {
        if (found && r.code >= KW_DFN_OPEN_BRACE && r.code <= KW_DFN_LINE_OPEN) {
            write_keyword(r.code);
            s.pos = at + n;
        } else {
            write_keyword(KW_GUARD);
            s.pos = at;
        }
        return 0;
    }
    if (!found) {
        write_keyword(KW_GUARD);
        s.pos = at;
        s.blank_after_name = true;
        return 0;
    }
    // The script-check byte rides in the continuation state only: a class
    // script's keywords are placed by the script reader as it fixes the
    // script (oo_fix.cpp), so the line scan takes every keyword.
    write_keyword(r.code);
    s.pos = at + n;
    // These three leave a clause open, which gets its KW_CLAUSE_END at the next diamond outside a
    // dfn or at the end of the line.
    if (r.code == KW_ELSEIF || r.code == KW_CASE || r.code == KW_CASELIST) s.pending = 1;
    // A script keyword takes the rest of the line as one piece of text, leading blanks included,
    // and moving pos to len ends the scan.
    if (r.code >= KW_SCRIPT_FIRST && r.code <= KW_SCRIPT_LAST) {
        int64_t index = scan_enter_text(s.text + s.pos, s.len - s.pos, false);
        if (index < 0) return SCAN_TOO_MANY_NAMES;
        scan_write_hilo(uint64_t(index), TK_SCRIPT_ARG);
        s.pos = s.len;
    }
    return 0;
}

// The order of the tests matters. In "L: :If x" the first colon follows a lone name and makes a
// label; the second follows TK_COLON, a statement start, and goes to keyword_handler. Once a
// keyword has been written, every later colon goes there too. A colon in any other place, as in "A
// B:C", becomes unreadable text.
static int colon_handler() {
    scan_state& s = g_scan;
    if (dfn_open() || s.last_keyword != 0) return keyword_handler();
    uint16_t label;
    if (only_a_name_so_far(&label)) {
        s.label = label;
        scan_reserve(1);
        scan_put(TK_COLON);
        s.pos++;
        return 0;
    }
    uint8_t last = scan_last_byte();
    if (last == TK_EOL || last == TK_DIAMOND || last == TK_COLON) return keyword_handler();
    s.pos++;
    return scan_unreadable(U":", 1);
}

static int comment_handler() {
    scan_state& s = g_scan;
    // When nothing precedes the comment its blanks are kept in the TK_WHITE token instead of the
    // indent: three blanks before ⍝ give indent 0 and a white count of 3.
    if (s.wpos == LINE_HEADER_BYTES + 1) s.indent = 0;
    if (s.blanks) scan_write_indexed(s.blanks, TK_WHITE);
    // Only trailing blanks are dropped; those right after the ⍝ belong to the text.
    uint64_t from = s.pos + 1, to = s.len;
    while (to > from && scan_blank(s.text[to - 1])) to--;
    int64_t index = scan_enter_text(s.text + from, to - from, false);
    if (index < 0) return SCAN_TOO_MANY_NAMES;
    scan_write_hilo(uint64_t(index), TK_COMMENT);
    s.pos = s.len;
    scan_idiom_reset();
    return 0;
}

// Writes the byte length of the statement just ended, low byte first, unlike scan_write_hilo: 300
// gives 44, 1, TK_DIAMOND. The separator's own three bytes are not counted, as the length is taken
// before they are written and the next statement starts after them.
static void write_separator() {
    scan_state& s = g_scan;
    uint64_t n = s.wpos - s.stmt_start;
    if (n > 0xFFFF) scan_fail(ERR_LIMIT, __LINE__);
    scan_reserve(3);
    scan_put(uint8_t(n));
    scan_put(uint8_t(n >> 8));
    scan_put(TK_DIAMOND);
    s.stmt_start = s.wpos;
    s.separator_written = true;
}

static int diamond_handler() {
    scan_state& s = g_scan;
    s.pos++;
    // The clause end goes in before the separator so that the statement's length covers it. A
    // diamond inside a dfn leaves the clause pending.
    if (s.pending && !dfn_open()) {
        write_keyword(KW_CLAUSE_END);
        s.pending = 0;
    }
    // Inside a dfn a diamond is a keyword and not a separator, so the enclosing statement's length
    // runs over the whole dfn. The idiom match is fed and not reset, so a phrase may contain the
    // diamond.
    if (dfn_open()) {
        scan_idiom_feed(U'⋄');
        write_keyword(KW_DFN_DIAMOND);
        return 0;
    }
    write_separator();
    scan_idiom_reset();
    return 0;
}

static int bracket_handler() {
    scan_state& s = g_scan;
    uint32_t c = s.text[s.pos++];
    scan_idiom_feed(c);
    switch (c) {
        case '(': {
            if (s.paren_sp >= SCAN_PAREN_DEPTH) scan_fail(ERR_LIMIT, __LINE__);
            s.paren_count++;
            // The dotted chain around the parenthesis is put aside here and taken up again at the
            // matching ")". If ns_mode stayed set, the driver would close the chain right after
            // the "(" token.
            s.parens[s.paren_sp++] = scan_paren{s.ns_mode, s.ns_start, s.wpos};
            s.ns_mode = false;
            scan_reserve(1);
            scan_put(TK_LEFT_PAREN);
            return 0;
        }
        case ')': {
            if (s.paren_count) s.paren_count--;
            uint64_t start = s.wpos;
            // A ")" with no partner has no saved state to restore and counts as an item that
            // starts at itself.
            if (s.paren_sp) {
                const scan_paren& p = s.parens[--s.paren_sp];
                s.ns_mode = p.ns_mode;
                s.ns_start = p.ns_start;
                start = p.item_start;
            } else {
                s.ns_mode = false;
            }
            // The "(" is a single byte, so stepping wpos back removes it whole, and start still
            // points to where its replacement begins.
            if (scan_last_byte() == TK_LEFT_PAREN) {
                // an empty pair cannot be used: its "(" is kept as unreadable text
                s.wpos--;
                int r = scan_unreadable(U"(", 1);
                if (r) return r;
            }
            scan_reserve(1);
            scan_put(TK_RIGHT_PAREN);
            s.item_start = start;
            return 1;  // the item began at its "("
        }
        // Brackets are only counted; unlike parentheses they save no chain state and do not move
        // item_start back to their opening.
        case '[':
            s.bracket_count++;
            scan_reserve(1);
            scan_put(TK_AXIS);
            return 0;
        default:
            if (s.bracket_count) s.bracket_count--;
            scan_reserve(1);
            scan_put(TK_RIGHT_BRACKET);
            return 0;
    }
}

static int dot_handler() {
    scan_state& s = g_scan;
    uint32_t next = scan_char(s.pos + 1);
    // A dot before a digit, as in .5, begins a number, and so does a second dot followed by a
    // digit.
    if (char_token_class(next) == 'p' || (next == '.' && char_token_class(scan_char(s.pos + 2)) == 'p'))
        return scan_number();
    s.pos++;
    scan_idiom_reset();
    const uint8_t* o = scan_out();
    // A closed chain ends in the three bytes high, low, TK_NICS, so the token that matters for a
    // product lies four bytes back.
    bool after_chain = o[s.wpos - 1] == TK_NICS;
    uint8_t before = after_chain ? o[s.wpos - 4] : o[s.wpos - 1];
    if (product_operand(before)) {
        scan_reserve(1);
        scan_put(TK_DOT);
        return 0;
    }
    uint64_t left;
    // A further dot reopens the chain: its TK_NICS is removed and the length it held goes into the
    // new TK_NDOT. With one-byte names, a.b.c becomes a, 0, 1, TK_NDOT, b, 0, 1, TK_NDOT, c, 0, 1,
    // TK_NICS.
    if (after_chain) {
        left = 256u * o[s.wpos - 3] + o[s.wpos - 2];
        s.wpos -= 3;
    } else {
        left = s.wpos - s.item_start;
    }
    scan_write_hilo(left, TK_NDOT);
    s.ns_mode = true;
    // Set after the write, so the length in TK_NICS counts only what follows this dot.
    s.ns_start = s.wpos;
    return 0;
}

static int hash_handler() {
    scan_state& s = g_scan;
    // Three in a row are read as a parent token and then a root token.
    bool parent = scan_char(s.pos + 1) == '#';
    s.pos += parent ? 2 : 1;
    scan_reserve(1);
    scan_put(parent ? TK_PARENT_SPACE : TK_ROOT_SPACE);
    scan_idiom_reset();
    return 0;
}

static int meta_handler() {
    scan_state& s = g_scan;
    uint32_t c = s.text[s.pos];
    bool twice = scan_char(s.pos + 1) == c;
    // The number is the operand of TK_METATOKEN: ⍺ 0, ⍵ 1, ∇ 2, ⍺⍺ 3, ⍵⍵ 4, ∇∇ 5. assign_handler
    // depends on ⍺ being 0.
    uint8_t n;
    uint32_t flag = 0;
    if (c == U'∇') n = twice ? 5 : 2;
    else if (c == U'⍵') n = twice ? 4 : 1, flag = twice ? DFN_OMEGA_OMEGA : DFN_OMEGA;
    else n = twice ? 3 : 0, flag = twice ? DFN_ALPHA_ALPHA : DFN_ALPHA;
    // The flags gather in the slot of the current depth, where close_brace_handler reads them to
    // tell which kind of dfn is ending.
    s.dfn_flags[s.depth % SCAN_DFN_DEPTHS] |= flag;
    scan_idiom_feed(c);
    if (twice) scan_idiom_feed(c);
    s.pos += twice ? 2 : 1;
    scan_reserve(2);
    scan_put(n);
    scan_put(TK_METATOKEN);
    return 0;
}

static int assign_handler() {
    scan_state& s = g_scan;
    s.pos++;
    scan_idiom_feed(U'←');
    const uint8_t* o = scan_out();
    // tok_start still belongs to the previous token, because the driver updates it after the
    // handler returns. It proves that the two bytes are a whole token and not the tail of a longer
    // one.
    if (s.tok_start == s.wpos - 2 && o[s.wpos - 1] == TK_METATOKEN && o[s.wpos - 2] == 0) {
        // ⍺← is the default left argument of a dfn
        s.wpos -= 2;
        write_keyword(KW_DEFAULT_ALPHA);
        s.dfn_flags[s.depth % SCAN_DFN_DEPTHS] |= DFN_ALPHA_DEFAULT;
        return 0;
    }
    scan_reserve(1);
    scan_put(TK_LEFT_ARROW);
    return 0;
}

static int open_brace_handler() {
    scan_state& s = g_scan;
    s.pos++;
    scan_idiom_feed(U'{');
    write_keyword(KW_DFN_OPEN_BRACE);
    s.depth = (s.depth + 1) % SCAN_DFN_DEPTHS;
    // An earlier dfn at the same depth may have left its flags in this slot.
    s.dfn_flags[s.depth] = 0;
    return 0;
}

static int close_brace_handler() {
    scan_state& s = g_scan;
    s.pos++;
    scan_idiom_feed(U'}');
    uint32_t f = s.dfn_flags[s.depth % SCAN_DFN_DEPTHS];
    // The kind is known only now, after the body has been read. ⍵⍵ is tested first, so a body with
    // both ⍺⍺ and ⍵⍵ closes as a dyadic operator.
    write_keyword(f & DFN_OMEGA_OMEGA ? KW_DFN_CLOSE_DYADIC_OP
                  : f & DFN_ALPHA_ALPHA ? KW_DFN_CLOSE_MONADIC_OP
                                        : KW_DFN_CLOSE);
    if (s.depth) s.depth--;
    return 0;
}

using class_handler = int (*)();
// Indexed by class letter less 'p'.
static const class_handler class_handlers[15] = {
    scan_number,              // p digit
    scan_string,              // q quote
    scan_system_name,         // r ⎕
    scan_name,                // s name
    colon_handler,            // t colon
    scan_number,              // u high minus
    meta_handler,             // v ∇ ⍵ ⍺
    comment_handler,          // w ⍝
    diamond_handler,          // x ⋄
    dot_handler,              // y .
    hash_handler,             // z #
    assign_handler,           // { ←
    open_brace_handler,       // | {
    close_brace_handler,      // } }
    bracket_handler,          // ~ ( ) [ ]
};

// ---- the driver ----

// Ends a scan that gives up: the partial stream goes, the interrupt flag is back.
static int scan_abandon(int status) {
    release_slot(&token_register);
    if (g_scan.saved_interrupt) interrupt_requested = 1;
    g_scan.saved_interrupt = false;
    return status;
}

// Copies the line in Rarg (a character scalar or vector) out of the heap.
static void take_line() {
    if (!is_pocket_word(Rarg.pocket)) system_error(41);
    pocket* p = as_pocket(Rarg.pocket);
    if (!is_simple_char_array(p)) scan_fail(ERR_DOMAIN, __LINE__);
    if (pocket_rank(p) > 1) scan_fail(ERR_RANK, __LINE__);
    // A scalar is treated as a line of one character.
    uint64_t n = pocket_rank(p) == 0 ? 1 : pocket_shape(p)[0];
    if (n > 0xFFFFFFFFull) scan_fail(ERR_LIMIT, __LINE__);
    if (n + 1 > line_copy_room) {
        uint64_t room = n + 1 < 256 ? 256 : n + 1;
        // The old pointer and room are replaced only after the check, so a failed realloc leaves
        // the previous buffer in use for later lines.
        char32_t* b = static_cast<char32_t*>(realloc(line_copy, room * sizeof(char32_t)));
        if (!b) scan_fail(ERR_WS_FULL, __LINE__);
        line_copy = b;
        line_copy_room = room;
    }
    const void* d = pocket_data(p);
    // Narrower characters are widened to 32 bits, so the handlers deal with one text format only.
    switch (pocket_type(p)) {
        case ET_WCHAR32: memcpy(line_copy, d, n * sizeof(char32_t)); break;
        case ET_WCHAR16:
            for (uint64_t i = 0; i < n; i++) line_copy[i] = static_cast<const uint16_t*>(d)[i];
            break;
        default:
            for (uint64_t i = 0; i < n; i++) line_copy[i] = static_cast<const uint8_t*>(d)[i];
    }
    line_copy[n] = 0;
    g_scan.text = line_copy;
    g_scan.len = n;
}

// state is null for a fresh line, or eight bytes carried over from an earlier one: depth in four,
// then pending, script_check and carried, low byte first. flags, when given, must have
// SCAN_DFN_DEPTHS entries and keep its contents between lines, since a brace closed here may
// belong to a dfn whose ⍺⍺ or ⍵⍵ stood on an earlier line.
int scan(const uint8_t* state, uint32_t* flags) {
    scan_state& s = g_scan;
    // one exchange: a Ctrl-C landing between a read and a clear would be lost
    s.saved_interrupt = __atomic_exchange_n(&interrupt_requested, 0, __ATOMIC_SEQ_CST) != 0;
    // Comes after the exchange because a failure in it hands the interrupt flag back from
    // saved_interrupt.
    take_line();
    if (!is_pocket_word(name_table_register)) line_name_table_new();

    // the header, and the stream with its line start
    s.label = 0xFFFF;
    s.last_keyword = 0;
    s.indent = 0;
    s.depth = 0;
    s.pending = s.script_check = 0;
    s.carried = 0;
    if (state) {
        uint32_t depth;
        memcpy(&depth, state, 4);
        // The depth indexes dfn_flags, so a value out of range is replaced by 0.
        s.depth = depth < SCAN_DFN_DEPTHS ? depth : 0;
        s.pending = state[4];
        s.script_check = state[5];
        s.carried = uint16_t(state[6] | state[7] << 8);
    }
    s.dfn_flags = flags ? flags : local_dfn_flags;
    if (!flags) memset(local_dfn_flags, 0, sizeof local_dfn_flags);
    release_slot(&token_register);
    token_register = as_word(pocket_alloc(ET_WCHAR8, 1, LINE_HEADER_BYTES + SCAN_FIRST_ROOM));
    s.cap = LINE_HEADER_BYTES + SCAN_FIRST_ROOM;
    memset(scan_out(), 0, LINE_HEADER_BYTES);
    s.wpos = LINE_HEADER_BYTES;
    // No reserve is needed in a new stream. With this byte in place scan_last_byte has something
    // to read before the first token, and a wpos of LINE_HEADER_BYTES + 1 means that nothing has
    // been scanned yet.
    scan_put(TK_EOL);

    s.paren_count = s.bracket_count = s.paren_sp = 0;
    s.ns_mode = false;
    s.ns_start = 0;
    s.stmt_start = s.wpos;
    s.separator_written = false;
    s.blank_after_name = false;
    s.tok_start = s.item_start = s.wpos;
    s.pos = 0;
    uint32_t blanks = 0;
    while (s.pos < s.len && scan_blank(s.text[s.pos])) s.pos++, blanks++;
    // An indent of 256 or more is recorded as 0, not cut to 255.
    s.indent = blanks < 256 ? blanks : 0;
    // The cap keeps the count within what scan_write_indexed accepts when a comment writes it out.
    s.blanks = blanks < 0xFFFF ? blanks : 0xFFFF;
    scan_idiom_reset();

    while (s.pos < s.len) {
        uint32_t c = s.text[s.pos];
        // After a dot these characters cannot continue the chain. Leaving the mode set would make
        // the driver write a TK_NICS after a token that is not part of it.
        if (s.ns_mode && scan_last_byte() == TK_NDOT &&
            (c == ')' || c == ':' || c == '[' || c == ']' || c == '}' || c == U'→' || c == U'⋄' || c == U'⍝'))
            s.ns_mode = false;
        uint64_t start = s.wpos;
        uint8_t k = char_token_class(c);
        int r = 0;
        if (k == TK_ERR_UNI) {
            r = scan_unreadable(s.text + s.pos, 1);
            s.pos++;
        } else if (k < TK_FIRST_NAME) {
            scan_idiom_feed(c);
            scan_reserve(1);
            scan_put(k);
            s.pos++;
        } else {
            r = class_handlers[k - 'p']();
        }
        if (r < 0) return scan_abandon(r);
        // Both starts are updated only after the handler has run, since assign_handler and
        // dot_handler need the values of the token before.
        s.tok_start = start;
        if (r == 0) s.item_start = start;  // a handler answering 1 has set it
        // The first item after a namespace dot closes the chain with its length; if another dot
        // follows, dot_handler takes that token back.
        if (s.ns_mode && scan_last_byte() != TK_NDOT) {
            scan_write_hilo(s.wpos - s.ns_start, TK_NICS);
            s.ns_mode = false;
        }
        // The phrase's own tokens stay in the stream and the marker follows them. If the start was
        // recorded at ⊃, then ⊃⌽ gives a span of 2; if ⊃⌽, matches as well, its span is 6, because
        // the three bytes of the first marker are counted.
        if (s.idiom_start >= 0 && s.idiom_at && s.idiom_at->result >= 0 && s.idiom_at->result <= 255) {
            uint64_t span = s.wpos - uint64_t(s.idiom_start);
            if (span > 255) scan_fail(ERR_LIMIT, __LINE__);
            scan_reserve(3);
            scan_put(uint8_t(span));
            scan_put(uint8_t(s.idiom_at->result));
            scan_put(TK_IDIOM);
            // a longer pattern may go on from here (⊃⌽ then ⊃⌽,)
        }
        blanks = 0;
        while (s.pos < s.len && scan_blank(s.text[s.pos])) s.pos++, blanks++;
        s.blanks = blanks < 0xFFFF ? blanks : 0xFFFF;
    }

    // With a dfn still open the clause stays pending, and the header carries it on.
    if (s.pending && s.depth == 0) {
        write_keyword(KW_CLAUSE_END);
        s.pending = 0;
    }
    if (s.depth != 0) write_keyword(KW_DFN_LINE_OPEN);
    // The last statement gets a length only if an earlier separator was written. This comes after
    // the closing keywords so that the length includes them.
    if (s.separator_written) write_separator();

    // Fetched only after the last write, since scan_reserve may have resized the stream.
    pocket* p = as_pocket(token_register);
    uint8_t* h = static_cast<uint8_t*>(pocket_data(p));
    h[LH_LABEL] = uint8_t(s.label);
    h[LH_LABEL + 1] = uint8_t(s.label >> 8);
    h[LH_LAST_KEYWORD] = uint8_t(s.last_keyword);
    h[LH_LAST_KEYWORD + 1] = uint8_t(s.last_keyword >> 8);
    memcpy(h + LH_INDENT, &s.indent, 4);
    memcpy(h + LH_BRACE_DEPTH, &s.depth, 4);
    h[LH_PENDING] = s.pending;
    h[LH_SCRIPT_CHECK] = s.script_check;
    h[LH_CARRIED] = uint8_t(s.carried);
    h[LH_CARRIED + 1] = uint8_t(s.carried >> 8);
    pocket_shrink_to(p, s.wpos);

    // The line is complete by now. If interrupts are not allowed the flag goes back for a later
    // check; saved_interrupt is cleared first in either case.
    bool interrupted = s.saved_interrupt;
    s.saved_interrupt = false;
    if (interrupted) {
        if (interrupts_allowed) signal_error(ERR_INTERRUPT, 0, 0, "scan", __LINE__);
        interrupt_requested = 1;
    }
    return s.depth != 0 ? SCAN_OPEN_CONSTRUCT : SCAN_OK;
}

// Scans one line with no state from earlier lines. The result may still be SCAN_OPEN_CONSTRUCT
// when a dfn is left open.
int tokenise_line() {
    // A caller that keeps one name list for several lines hands it over
    // empty and trims it itself; otherwise the line gets its own list.
    bool own = !is_pocket_word(name_table_register) || name_list_count(as_pocket(name_table_register)) != 0;
    if (own) line_name_table_new();
    int r = scan(nullptr, nullptr);
    if (own) {
        // A status below SCAN_OPEN_CONSTRUCT throws the line's own list away; otherwise the list
        // is trimmed and stays with the stream, whose tokens refer to it by index.
        if (r < SCAN_OPEN_CONSTRUCT) discard_line_name_table();
        else trim_line_name_table();
    }
    return r;
}
