// The tokeniser: token stream forms and their long forms, stepping backwards
// and rebasing keyword links, literals, names and ⎕ names, keywords and dfns,
// the statuses for an open quote and a full name list, a character 0 inside
// a line, the tables of keywords and system names, and the stored forms the
// image check holds every token to.
#include <gtest/gtest.h>
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>
#include "decquad.h"
#include "error.h"
#include "exec.h"
#include "heap.h"
#include "host.h"
#include "names.h"
#include "root.h"
#include "sysnames.h"
#include "tokens.h"
#include "tokforms.h"
#include "util.h"
#include "test_support.h"

namespace tokenise_test {

namespace {

// The name list is released before the shared set-up runs, while the token register is only zeroed
// after it, so a test begins with neither a stream nor a list in the registers.
void fresh_workspace() {
    release_slot(&name_table_register);
    name_table_register = 0;
    test_support::fresh_workspace();
    token_register = 0;
}

using test_support::signalled;

// Builds the vector from the string's own length, not from a terminator, so a character 0 inside
// the text is carried along. The old argument is released only once the new one is filled, and
// Rarg then owns the new pocket.
void put_line(const std::u32string& text) {
    pocket* p = pocket_alloc(ET_WCHAR32, 1, text.size());
    memcpy(pocket_data(p), text.data(), text.size() * 4);
    release_register(Rarg);
    Rarg.pocket = as_word(p);
}

// Tokenises a line with a fresh name list of its own.
int tok(const std::u32string& text) {
    // The old list goes first, so indexes count from 0 for this line. The result is the status
    // alone: the stream is left in token_register and the names in name_table_register, and the
    // helpers below read both from there.
    put_line(text);
    discard_line_name_table();
    return tokenise_line();
}

// Looked up again from the register at each call, because a pocket may move when another is
// allocated; do not keep the pointer across a call that allocates.
const uint8_t* stream_data() { return static_cast<const uint8_t*>(pocket_data(as_pocket(token_register))); }
uint64_t stream_length() { return pocket_shape(as_pocket(token_register))[0]; }
// The token bytes after the line start.
std::vector<uint8_t> tokens() {
    // Needs a stream in token_register, so check the status of tok first. The bytes are copied
    // out, which lets a test compare them with those of a later line.
    const uint8_t* d = stream_data();
    EXPECT_EQ(d[LINE_HEADER_BYTES], TK_EOL);
    return std::vector<uint8_t>(d + LINE_HEADER_BYTES + 1, d + stream_length());
}
// Low byte first: bytes 61 and 0 give 61. The shift binds tighter than the bitwise or, so no
// brackets are needed.
unsigned header16(unsigned at) { return stream_data()[at] | stream_data()[at + 1] << 8; }
// Copied with memcpy because the field need not lie on a four-byte boundary within the stream.
uint32_t header32(unsigned at) {
    uint32_t v;
    memcpy(&v, stream_data() + at, 4);
    return v;
}

// The pointer is borrowed: no reference is added, so it is good only as long as the list holds the
// entry and nothing moves.
pocket* entry(uint64_t i) {
    pocket* l = as_pocket(name_table_register);
    EXPECT_LT(i, name_list_count(l));
    return as_pocket(l->w[i]);
}
// Tells names from constants by the null that name_list_constant gives for a name. A scalar has no
// shape to read, so rank 0 counts as one character; an element that is not a character shows as a
// question mark.
std::u32string entry_text(uint64_t i) {
    pocket* a = name_list_constant(entry(i));
    if (!a) return U"<name>";
    std::u32string s;
    uint64_t n = pocket_rank(a) == 0 ? 1 : pocket_shape(a)[0];
    for (uint64_t k = 0; k < n; k++) {
        switch (pocket_type(a)) {
            case ET_WCHAR8: s += char32_t(static_cast<uint8_t*>(pocket_data(a))[k]); break;
            case ET_WCHAR16: s += char32_t(static_cast<uint16_t*>(pocket_data(a))[k]); break;
            case ET_WCHAR32: s += char32_t(static_cast<uint32_t*>(pocket_data(a))[k]); break;
            default: s += U'?';
        }
    }
    return s;
}
// Reads the 16-bit name up to its terminating 0 and widens it, so that a test can compare it with
// a U"" literal.
std::u32string entry_name(uint64_t i) {
    pocket* n = entry(i);
    EXPECT_EQ(pocket_kind_of(n), unsigned(KIND_TREE_NODE));
    std::u32string s;
    for (const char16_t* c = sn_name(n); *c; c++) s += char32_t(*c);
    return s;
}
// Interning may store the same number in different types, so the value is read by the type found.
// Booleans are packed eight to a byte, highest bit first: element 2 of 1 0 1 is byte 0 shifted
// right by 5. A type without a case, complex among them, gives -999, which no table here expects.
double number_at(pocket* a, uint64_t k) {
    const void* d = pocket_data(a);
    switch (pocket_type(a)) {
        case ET_BOOLEAN: return (static_cast<const uint8_t*>(d)[k / 8] >> (7 - k % 8)) & 1;
        case ET_INT8: return static_cast<const int8_t*>(d)[k];
        case ET_INT16: return static_cast<const int16_t*>(d)[k];
        case ET_INT32: return static_cast<const int32_t*>(d)[k];
        case ET_FLOAT64: return static_cast<const double*>(d)[k];
        case ET_DECF_DPD: {
            decQuad q;
            memcpy(&q, static_cast<const uint8_t*>(d) + 16 * k, 16);
            return dq_to_double(q);
        }
        default: return -999;
    }
}

// A line of n distinct names n0 n1 ... in one statement.
std::u32string many_names(unsigned n) {
    // The blank after each name also ends the last one, so a caller can append text directly:
    // many_names(3) is "n0 n1 n2 ".
    std::u32string s;
    for (unsigned i = 0; i < n; i++) {
        std::string w = "n" + std::to_string(i) + " ";
        s += std::u32string(w.begin(), w.end());
    }
    return s;
}

// A short name is one byte, 112 plus its index; a constant is its index, then 86 for a numeric
// strand or 87. A statement closed by ⋄ ends with its length, low byte first, and 102: A←1 2 is
// 112 58 1 86, hence 4 0 102. In a dotted name the two bytes before 28 or 29 give the length of
// the part just written, high byte first, as 0 3 for (x); 29 marks the last part.
TEST(TokenStream, StatementsLabelsDotsAndEmptyParentheses) {
    fresh_workspace();
    struct { std::u32string line; std::vector<uint8_t> bytes; } cases[] = {
        {U"", {}},
        {U"A←1 2⋄B←A", {112, 58, 1, 86, 4, 0, 102, 114, 58, 112, 3, 0, 102}},
        {U"a.b.c", {112, 0, 1, 28, 113, 0, 1, 28, 114, 0, 1, 29}},
        {U"+.×", {2, 68, 4}},
        {U"∘.=", {56, 68, 21}},
        {U"()", {0, 0, 81, 97}},
        {U"(x).y", {96, 112, 97, 0, 3, 28, 113, 0, 1, 29}},
        {U"#.a", {78, 0, 1, 28, 112, 0, 1, 29}},
        {U"⍬[1;]", {107, 98, 0, 87, 100, 99}},
    };
    // The label field is checked along with the bytes: 0xFFFF stands for a line without a label,
    // since 0 is a valid name index.
    for (auto& c : cases) {
        ASSERT_EQ(tok(c.line), SCAN_OK);
        EXPECT_EQ(tokens(), c.bytes) << std::string(c.line.begin(), c.line.end());
        EXPECT_EQ(header16(LH_LABEL), 0xFFFFu);
    }
    // the empty line is the header and the line start alone
    ASSERT_EQ(tok(U""), SCAN_OK);
    EXPECT_EQ(stream_length(), LINE_HEADER_BYTES + 1);

    ASSERT_EQ(tok(U"L:X←0"), SCAN_OK);
    // L takes index 0 and X index 1, so the constant gets 2. The label field then holds 0, the
    // index of L.
    EXPECT_EQ(tokens(), (std::vector<uint8_t>{112, 106, 113, 58, 2, 87}));
    EXPECT_EQ(header16(LH_LABEL), 0u);
    EXPECT_EQ(entry_name(0), U"L");
    // a colon that follows anything but a first name is unreadable
    ASSERT_EQ(tok(U"X L:"), SCAN_OK);
    // An unreadable character becomes a constant in the name list, written as index high, index
    // low, 81. X and L hold 0 and 1, so the colon is entry 2.
    EXPECT_EQ(tokens(), (std::vector<uint8_t>{112, 113, 0, 2, 81}));
    EXPECT_EQ(entry_text(2), U":");
    EXPECT_EQ(header16(LH_LABEL), 0xFFFFu);
    ASSERT_EQ(tok(U"()"), SCAN_OK);
    EXPECT_EQ(entry_text(0), U"(");
    // indentation
    ASSERT_EQ(tok(U"   x"), SCAN_OK);
    // Leading blanks before a statement are counted in the header and leave no token in the
    // stream.
    EXPECT_EQ(header32(LH_INDENT), 3u);
}

TEST(TokenStream, CommentsAndWhiteSpace) {
    fresh_workspace();
    ASSERT_EQ(tok(U"X ⍝ note  "), SCAN_OK);
    // The blank before ⍝ is a white-space token, 1 94, and the comment is 0 1 13, its text being
    // entry 1. The text keeps its leading blank but loses the two at the end.
    EXPECT_EQ(tokens(), (std::vector<uint8_t>{112, 1, 94, 0, 1, 13}));
    EXPECT_EQ(entry_text(1), U" note");
    // a comment that is the whole line: no indentation, the blanks in the white-space token
    ASSERT_EQ(tok(U"    ⍝x"), SCAN_OK);
    EXPECT_EQ(header32(LH_INDENT), 0u);
    EXPECT_EQ(tokens(), (std::vector<uint8_t>{4, 94, 0, 0, 13}));
    // 300 blanks take the long form: low byte, token, high, low, 95
    ASSERT_EQ(tok(U"x" + std::u32string(300, U' ') + U"⍝"), SCAN_OK);
    // 300 is 1 × 256 + 44, so 44 stands before the token 94 and 1 44 95 after it. The empty
    // comment still takes an entry.
    EXPECT_EQ(tokens(), (std::vector<uint8_t>{112, 44, 94, 1, 44, 95, 0, 1, 13}));
    EXPECT_EQ(entry_text(1), U"");
}

TEST(TokenStream, LongFormsOfNamesAndConstants) {
    fresh_workspace();
    // 150 names: index 143 is the last one-byte name, 144 the first long one
    ASSERT_EQ(tok(many_names(150)), SCAN_OK);
    std::vector<uint8_t> t = tokens();
    // Indexes 0 to 143 take one byte each, and 112 + 143 = 255 is the largest byte there is. The
    // six names 144 to 149 take four bytes each: 112, index high, index low, 95.
    ASSERT_EQ(t.size(), 144u + 6 * 4);
    EXPECT_EQ(t[143], 255);
    EXPECT_EQ((std::vector<uint8_t>(t.begin() + 144, t.begin() + 148)), (std::vector<uint8_t>{112, 0, 144, 95}));
    EXPECT_EQ(entry_name(149), U"n149");

    // a constant at index 300 after 300 names: 44, 87, 1, 44, 95
    ASSERT_EQ(tok(many_names(300) + U"⋄'q'"), SCAN_OK);
    t = tokens();
    std::vector<uint8_t> tail(t.end() - 8, t.end());
    // The constant's long form is five bytes, and the statement length that follows counts them
    // all: 5 0, then 102.
    EXPECT_EQ(tail, (std::vector<uint8_t>{44, 87, 1, 44, 95, 5, 0, 102}));
    EXPECT_EQ(entry_text(300), U"q");
}

TEST(TokenStream, SteppingBackReachesTheLineStartAndRebasingIsReversible) {
    fresh_workspace();
    // 146 names put the last two in the long form, and the keywords after them give the rebasing
    // links to change.
    std::u32string line = many_names(146) + U"⋄:If 'a''b'≡{⍺←1 ⋄ ⍺⍺ ⍵ ⎕IO} ⍝ c" + std::u32string(260, U' ') + U"⍝x";
    // (the second ⍝ belongs to the comment: one comment and its white space)
    std::u32string lines[] = {line, U"x←1 2 3.5 ¯4 ⋄ a.b.(c d).e ⋄ ⎕NC 'x' ⋄ ()", U"{a:b ⋄ c}"};
    for (auto& l : lines) {
        ASSERT_EQ(tok(l), SCAN_OK);
        pocket* p = as_pocket(token_register);
        uint8_t* first = static_cast<uint8_t*>(pocket_data(p)) + LINE_HEADER_BYTES;
        // Offsets here count from the line start at 0, so the walk begins at the last byte of the
        // stream, which is a token's final byte.
        int64_t q = int64_t(stream_length() - LINE_HEADER_BYTES - 1);
        int steps = 0;
        // Each step must pass over a token together with its operands. One wrong width would take
        // an operand for a token, and the walk could then miss offset 0, which the check after the
        // loop would show.
        while (q > 0) {
            q = token_step_back(first, q, 0);
            steps++;
        }
        EXPECT_EQ(q, 0) << "lands exactly on the line start";
        EXPECT_GT(steps, 3);
        std::vector<uint8_t> before = tokens();
        token_scan_back(first, first + (stream_length() - LINE_HEADER_BYTES - 1), 16, 0);
        // Only a line with a keyword has links to shift; for the others the stream may stay as it
        // was, so a difference is not asked for.
        if (header16(LH_LAST_KEYWORD)) {
            EXPECT_NE(tokens(), before);
        }
        // Moving by the opposite amount must restore every byte, which also shows that the first
        // pass touched nothing but reversible links.
        token_scan_back(first, first + (stream_length() - LINE_HEADER_BYTES - 1), -16, 0);
        EXPECT_EQ(tokens(), before);
    }
}

TEST(TokenStream, KeywordChainAndDfnKeywords) {
    fresh_workspace();
    // keyword links count from the record start: the first token byte is at 48
    ASSERT_EQ(tok(U":If x ⋄ :EndIf"), SCAN_OK);
    std::vector<uint8_t> t = tokens();
    // A keyword is five bytes; the second and third link to the previous keyword, high byte first,
    // then come the code and 111. The line start is at 48 and the code of :If is the fourth byte
    // after it, so :EndIf holds the link 0 52; the first keyword holds 0 0. The lengths 6 and 5
    // count the keyword bytes too.
    std::vector<uint8_t> want = {0, 0, 0, 0, 111, 112, 6, 0, 102, 0, 0, 52, 5, 111, 5, 0, 102};
    EXPECT_EQ(t, want);
    EXPECT_EQ(header16(LH_LAST_KEYWORD), 48u + 13);

    auto keyword_codes = [] {
        std::vector<uint8_t> codes;
        const uint8_t* d = stream_data();
        // Follows the links from the last keyword back to the link 0 that ends the chain. Links
        // count from the record start, 32 bytes before the data, so 32 is taken off each time.
        // Inserting at the front gives the codes in the order of the text.
        for (unsigned at = header16(LH_LAST_KEYWORD); at; at = d[at - 32 - 2] << 8 | d[at - 32 - 1])
            codes.insert(codes.begin(), d[at - 32]);
        return codes;
    };
    // Inside a dfn the ⋄ is itself a keyword, 29, and the closing brace shows the kind: 30 plain,
    // 31 after ⍺⍺, 32 after ⍵⍵. :ElseIf and :Case bring a second keyword, 17, where :If has one.
    // The label before :While is not part of the chain.
    struct { std::u32string line; std::vector<uint8_t> codes; } cases[] = {
        {U"{⍺←0 ⋄ ⍺+⍵}", {27, 33, 29, 30}},
        {U"{⍺⍺ ⍵}", {27, 31}},
        {U"{⍵⍵ ⍵}", {27, 32}},
        {U"{⍵>0:1 ⋄ 0}", {27, 28, 29, 30}},
        {U"{0::1 ⋄ ÷0}", {27, 34, 29, 30}},
        {U":if x", {0}},
        {U":IF x", {0}},
        {U":ElseIf y", {3, 17}},
        {U":Case 1 ⋄ x", {15, 17}},
        {U"L: :While 1", {6}},
    };
    for (auto& c : cases) {
        ASSERT_EQ(tok(c.line), SCAN_OK);
        EXPECT_EQ(keyword_codes(), c.codes) << std::string(c.line.begin(), c.line.end());
    }
    // {⍺←0 ...}: ⍺← is one keyword, not a meta-name and an arrow
    ASSERT_EQ(tok(U"{⍺←0}"), SCAN_OK);
    t = tokens();
    // The opening brace fills bytes 0 to 4, so the second keyword's code is at 5 + 3. The constant
    // 0 follows at byte 10 with index 0, which shows that ⍺← took no entry in the name list.
    EXPECT_EQ(t[5 + 3], 33);
    EXPECT_EQ(t[5 + 5], 0);
    EXPECT_EQ(t[5 + 6], 87);

    // an unknown :word outside a dfn: keyword 28, the word as a name, an unreadable blank
    ASSERT_EQ(tok(U":Foo"), SCAN_OK);
    EXPECT_EQ(tokens(), (std::vector<uint8_t>{0, 0, 0, 28, 111, 112, 0, 1, 81}));
    EXPECT_EQ(entry_name(0), U"Foo");
    EXPECT_EQ(entry_text(1), U" ");
    // internal entries cannot be typed
    ASSERT_EQ(tok(U":dodgy"), SCAN_OK);
    EXPECT_EQ(keyword_codes(), (std::vector<uint8_t>{28}));
    // class-script keywords take the rest of the line as text
    ASSERT_EQ(tok(U":Access Public Shared"), SCAN_OK);
    // After the keyword come 0 0 26: the index of the text, high byte first, and its token. The
    // text starts right after the word, so its leading blank is kept.
    EXPECT_EQ(tokens(), (std::vector<uint8_t>{0, 0, 0, 43, 111, 0, 0, 26}));
    EXPECT_EQ(entry_text(0), U" Public Shared");
}

TEST(TokenStream, DfnOpenAtTheEndOfALineContinuesOnTheNext) {
    fresh_workspace();
    // This status still leaves a stream, unlike an open quote, so the bytes can be read.
    ASSERT_EQ(tok(U"f←{⍺⍺"), SCAN_OPEN_CONSTRUCT);
    std::vector<uint8_t> t = tokens();
    ASSERT_GE(t.size(), 7u);
    // The line closes with keyword 35, linked to the open brace: f and ← take two bytes, so the
    // brace's code is the sixth byte after the line start, 48 + 6 = 54.
    EXPECT_EQ((std::vector<uint8_t>(t.end() - 7, t.end())), (std::vector<uint8_t>{0, 0, 0, 0, 54, 35, 111}));
    EXPECT_EQ(header32(LH_BRACE_DEPTH), 1u);
    uint8_t state[LINE_CONTINUATION_BYTES];
    // Copied out now because the next scan replaces the stream that holds it.
    memcpy(state, stream_data() + LH_BRACE_DEPTH, sizeof state);

    // the next line, given the state and the same dfn flags, closes the operator
    uint32_t flags[256] = {};
    flags[1] = 0x80;  // ⍺⍺ seen at depth 1
    put_line(U"⍵}");
    // Calls scan directly: tok would discard the name list and has no way to pass the state on.
    ASSERT_EQ(scan(state, flags), SCAN_OK);
    t = tokens();
    EXPECT_EQ(t.back(), 111);
    // The text ⍵} alone would close a plain dfn; the flag carried over from the line before makes
    // it close a monadic operator.
    EXPECT_EQ(t[t.size() - 2], KW_DFN_CLOSE_MONADIC_OP);
    EXPECT_EQ(header32(LH_BRACE_DEPTH), 0u);
    trim_line_name_table();
}

TEST(Literals, NumbersStringsAndTheirConstants) {
    fresh_workspace();
    ASSERT_EQ(tok(U"1 2 3"), SCAN_OK);
    EXPECT_EQ(tokens(), (std::vector<uint8_t>{0, 86}));
    EXPECT_EQ(pocket_rank(entry(0)), 1u);
    EXPECT_EQ(pocket_type(entry(0)), unsigned(ET_INT8)) << "interning narrows the strand";

    // The tab counts as a blank between numbers. The 150 nines try a very long literal, whose
    // nearest double is 1e150, and 1J0 must count as real: left complex, the strand would read as
    // -999.
    struct { std::u32string line; std::vector<double> values; unsigned rank; } numbers[] = {
        {U"1", {1}, 0},
        {U"¯3", {-3}, 0},
        {U"1E3", {1000}, 0},
        {U"2.5e¯2", {0.025}, 0},
        {U".5 ¯.5", {0.5, -0.5}, 1},
        {U"1.25  ¯7\t0", {1.25, -7, 0}, 1},
        {U"1 0 1", {1, 0, 1}, 1},
        {std::u32string(150, U'9') + U" 1J0", {1e150, 1}, 1},
    };
    for (auto& c : numbers) {
        ASSERT_EQ(tok(c.line), SCAN_OK);
        pocket* a = entry(0);
        ASSERT_EQ(pocket_rank(a), c.rank) << std::string(c.line.begin(), c.line.end());
        for (size_t k = 0; k < c.values.size(); k++) EXPECT_DOUBLE_EQ(number_at(a, k), c.values[k]);
        EXPECT_EQ(tokens().back(), c.rank ? 86 : 87);
    }
    ASSERT_EQ(tok(U"1 0 1"), SCAN_OK);
    EXPECT_EQ(pocket_type(entry(0)), unsigned(ET_BOOLEAN));

    // complex: the strand becomes complex
    ASSERT_EQ(tok(U"0J1 2"), SCAN_OK);
    ASSERT_EQ(pocket_type(entry(0)), unsigned(ET_CMPX));
    const double* z = static_cast<const double*>(pocket_data(entry(0)));
    // Complex elements are stored as pairs, real part first, so the plain 2 becomes 2 0.
    EXPECT_EQ((std::vector<double>(z, z + 4)), (std::vector<double>{0, 1, 2, 0}));
    ASSERT_EQ(tok(U"1.5j¯2"), SCAN_OK);
    z = static_cast<const double*>(pocket_data(entry(0)));
    EXPECT_EQ(z[0], 1.5);
    EXPECT_EQ(z[1], -2);

    // beyond the float range the strand is read again in decimal
    ASSERT_EQ(tok(U"1E400 2"), SCAN_OK);
    // A double ends near 1.8E308, so 1E400 does not fit, and the whole strand, the 2 included,
    // changes to decimal.
    EXPECT_EQ(pocket_type(entry(0)), unsigned(ET_DECF_DPD));
    char text[64];
    decQuad q;
    memcpy(&q, pocket_data(entry(0)), 16);
    EXPECT_STREQ(dq_to_string(q, text), "1E+400");
    // beyond the decimal range too: unreadable
    ASSERT_EQ(tok(U"1E9999"), SCAN_OK);
    // The literal is kept whole as one unreadable entry rather than cut into a number and a rest.
    EXPECT_EQ(tokens(), (std::vector<uint8_t>{0, 0, 81}));
    EXPECT_EQ(entry_text(0), U"1E9999");

    // a strand ends where no blank follows; trailing blanks are not part of it
    ASSERT_EQ(tok(U"1 2x"), SCAN_OK);
    // The x takes index 1, straight after the strand, although no blank parts it from the 2.
    EXPECT_EQ(tokens(), (std::vector<uint8_t>{0, 86, 113}));
    EXPECT_EQ(entry_name(1), U"x");
    ASSERT_EQ(tok(U"¯"), SCAN_OK);
    EXPECT_EQ(tokens(), (std::vector<uint8_t>{0, 0, 81}));

    // strings: a scalar for one character, doubled quotes, the shared empty vector
    ASSERT_EQ(tok(U"'a' 'ab' 'it''s' ''"), SCAN_OK);
    // Strings side by side stay separate constants, where numbers join into one strand. They take
    // 87 even when they are vectors.
    EXPECT_EQ(tokens(), (std::vector<uint8_t>{0, 87, 1, 87, 2, 87, 3, 87}));
    EXPECT_EQ(pocket_rank(entry(0)), 0u);
    EXPECT_EQ(entry_text(1), U"ab");
    EXPECT_EQ(entry_text(2), U"it's");
    // Compared by address: the empty string is the shared array itself, not an equal copy.
    EXPECT_EQ(entry(3), shared_empty_char());
    // equal constants share one entry and one array
    ASSERT_EQ(tok(U"'ab' 'ab' 3 3"), SCAN_OK);
    // The second 'ab' reuses index 0, while 3 3 is one strand and takes index 1.
    EXPECT_EQ(tokens(), (std::vector<uint8_t>{0, 87, 0, 87, 1, 86}));
}

TEST(Literals, DecimalFloatRepresentation) {
    fresh_workspace();
    uint64_t* fr = sysvar_cell(21);
    if (!fr) GTEST_SKIP() << "no ⎕FR cell in this workspace";
    // The old word keeps the reference the cell held. At the end the temporary value is released
    // first and the word put back, so the counts balance without adding a reference.
    word old = *fr;
    *fr = as_word(scalar_int_array(1287));
    ASSERT_EQ(tok(U"0.1 2.5"), SCAN_OK);
    pocket* a = entry(0);
    ASSERT_EQ(pocket_type(a), unsigned(ET_DECF_DPD));
    char text[64];
    decQuad q;
    memcpy(&q, pocket_data(a), 16);
    // A number read as a double and then converted would show the digits of the binary
    // approximation.
    EXPECT_STREQ(dq_to_string(q, text), "0.1") << "exactly one tenth, not the nearest double";
    release_slot(fr);
    *fr = old;
}

TEST(Literals, OpenQuoteIsReportedNotRun) {
    fresh_workspace();
    EXPECT_EQ(tok(U"x←'abc"), SCAN_OPEN_QUOTE);
    EXPECT_EQ(token_register, 0u) << "no stream is left to run";
    EXPECT_EQ(name_table_register, 0u);
    // The doubled quote stands for one quote character, so this string is still open; the next
    // line adds a third quote, which closes it.
    EXPECT_EQ(tok(U"'it''"), SCAN_OPEN_QUOTE);
    EXPECT_EQ(tok(U"'it'''"), SCAN_OK);
}

TEST(Literals, CharacterZeroInsideALineDoesNotCutIt) {
    fresh_workspace();
    std::u32string line = U"1 2";
    // Appended as a single character, because a literal containing 0 would be cut there when
    // turned into a string.
    line += char32_t(0);
    line += U"3+'a";
    line += char32_t(0);
    line += U"b'";
    ASSERT_EQ(tok(line), SCAN_OK);
    // The strand 1 2 is entry 0, the character 0 is the unreadable entry 1, and 3 is a new
    // constant, entry 2, not part of the strand. The lone 2 is the + and the string is entry 3.
    EXPECT_EQ(tokens(), (std::vector<uint8_t>{0, 86, 0, 1, 81, 2, 87, 2, 3, 87}));
    EXPECT_EQ(entry_text(1), std::u32string(1, char32_t(0)));
    EXPECT_EQ(entry_text(3), std::u32string(U"a") + char32_t(0) + U"b");
}

TEST(Names, NamesQuadNamesAndTheNameList) {
    fresh_workspace();
    // repeated names share an entry; values are back in place afterwards
    ASSERT_EQ(tok(U"abc←abc+∆x1⍙"), SCAN_OK);
    // Both uses of abc give 112 and the new name takes index 1, so the list has two entries for
    // three names in the text.
    EXPECT_EQ(tokens(), (std::vector<uint8_t>{112, 58, 112, 2, 113}));
    EXPECT_EQ(entry_name(1), U"∆x1⍙");
    EXPECT_EQ(name_list_count(as_pocket(name_table_register)), 2u);
    EXPECT_EQ(sn_value(entry(0)), 0u) << "no marker is left in a value cell";

    // A ⎕ name in any case is its code followed by a token: 62 for a system variable, and 61, 63
    // or 69 for others here. One that is unknown, or that may not be typed such as ⎕MM, falls
    // apart into an unreadable ⎕, an ordinary name and an unreadable blank.
    struct { std::u32string line; std::vector<uint8_t> bytes; } cases[] = {
        {U"⎕io", {2, 62}},
        {U"⎕Io←0", {2, 62, 58, 0, 87}},
        {U"⎕FX", {0x74, 61}},
        {U"⎕AN", {0x1E, 63}},
        {U"⎕R", {0x09, 69}},
        {U"⎕WD", {0x47, 61}},
        {U"⎕ 1", {59, 0, 87}},
        {U"⎕QNULL", {0, 0, 81, 113, 0, 2, 81}},
        {U"⎕FOO", {0, 0, 81, 113, 0, 2, 81}},
        {U"⎕MM", {0, 0, 81, 113, 0, 2, 81}},
        {U"⎕SE.x", {13, 62, 0, 2, 28, 112, 0, 1, 29}},
        {U"##.⍵⍵ ∇∇ ⍺", {77, 0, 1, 28, 4, 76, 0, 2, 29, 5, 76, 0, 76}},
    };
    for (auto& c : cases) {
        ASSERT_EQ(tok(c.line), SCAN_OK);
        EXPECT_EQ(tokens(), c.bytes) << std::string(c.line.begin(), c.line.end());
    }
    ASSERT_EQ(tok(U"⎕FOO"), SCAN_OK);
    EXPECT_EQ(entry_text(0), U"⎕");
    EXPECT_EQ(entry_name(1), U"FOO");
    EXPECT_EQ(entry_text(2), U" ");
}

TEST(Names, NameListGrowsAndStopsAt4095Entries) {
    fresh_workspace();
    line_name_table_new();
    // A new list has three words of its own and room for 144 entries, as many as there are
    // one-byte names.
    EXPECT_EQ(pocket_block_words(as_pocket(name_table_register)), 3u + 144);
    put_line(many_names(145));
    // Scanned without tok so that the list's size can be seen before it is trimmed: the 145th name
    // makes it grow to 1023 places, and trimming then leaves exactly the 145 in use.
    ASSERT_EQ(scan(nullptr, nullptr), SCAN_OK);
    EXPECT_EQ(pocket_block_words(as_pocket(name_table_register)), 3u + 1023);
    trim_line_name_table();
    EXPECT_EQ(pocket_block_words(as_pocket(name_table_register)), 3u + 145);

    ASSERT_EQ(tok(many_names(4095)), SCAN_OK);
    EXPECT_EQ(name_list_count(as_pocket(name_table_register)), 4095u);
    std::vector<uint8_t> t = tokens();
    // Index 4094 is 15 × 256 + 254, which gives 0F FE in the long form.
    EXPECT_EQ((std::vector<uint8_t>(t.end() - 4, t.end())), (std::vector<uint8_t>{112, 0x0F, 0xFE, 95}));
    EXPECT_EQ(entry_name(4094), U"n4094");

    // a name with a value keeps it: no marker is left behind
    pocket* n = symbol_lookup(U"n17", 3, ET_WCHAR32, new_symbol_node, 0);
    // n17 comes early in the line, so it is already in the list when the scan fails at the 4096th
    // name. The clean-up on failure must therefore restore its value as well.
    sn_value(n) = as_word(add_ref(shared_one()));
    sn_set_class(n, NC_VARIABLE);
    EXPECT_EQ(tok(many_names(4096)), SCAN_TOO_MANY_NAMES);
    EXPECT_EQ(token_register, 0u);
    EXPECT_EQ(tok(many_names(4095) + U"'more'"), SCAN_TOO_MANY_NAMES) << "a constant needs an entry too";
    // Looked up without inserting, so a null here would mean the failed scan had lost the symbol;
    // the same value must still be in its cell.
    n = symbol_lookup(U"n17", 3, ET_WCHAR32, lookup_no_insert, 0);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(sn_value(n), as_word(shared_one()));
}

TEST(Names, ARightArgumentIsALineOfItsOwnWhateverListIsHeld) {
    // the list the running line left: none, an empty one (a line without
    // names, such as a bare branch), and one with names
    struct { const char* what; std::u32string line; } runs[] = {
        {"no list", U""}, {"an empty list", U"→"}, {"a list with names", U"a b"}};
    for (auto& run : runs) {
        const char* what = run.what;
        fresh_workspace();
        pocket* x = symbol_lookup(U"x", 1, ET_WCHAR32, new_symbol_node, 0);
        sn_value(x) = as_word(add_ref(shared_one()));
        sn_set_class(x, NC_VARIABLE);
        word held = 0;
        uint64_t held_count = 0;
        if (!run.line.empty()) {
            ASSERT_EQ(tok(run.line), SCAN_OK);
            // The extra reference keeps the old list alive after the register has moved on, so its
            // entry count can be compared afterwards.
            held = as_word(add_ref(as_pocket(name_table_register)));
            held_count = name_list_count(as_pocket(held));
        }
        put_line(U"x←x+y");
        ASSERT_EQ(tokenise_right_arg(), SCAN_OK) << what;
        ASSERT_TRUE(is_pocket_word(name_table_register)) << what;
        EXPECT_NE(name_table_register, held) << what;
        // The new line has two names, x and y. Added to the held list a b they would have made
        // four.
        EXPECT_EQ(name_list_count(as_pocket(name_table_register)), 2u) << what;
        EXPECT_EQ(entry_name(0), U"x") << what;
        EXPECT_EQ(sn_value(x), as_word(shared_one())) << what << ": no marker is left in a value cell";
        if (held) {
            EXPECT_EQ(name_list_count(as_pocket(held)), held_count) << what << ": the held list is as it was";
            release_slot(&held);
        }
        // Both registers are emptied before the next run sets up its workspace, so the case with
        // no list starts without one.
        release_slot(&token_register);
        discard_line_name_table();
    }
}

TEST(Names, NameLengthsPathsAndSystemVariableIds) {
    // The result counts characters, not bytes, whatever the width. A digit cannot start a name,
    // and ¯ ends one, so A¯B gives 1.
    EXPECT_EQ(name_length(U"∆x1", ET_WCHAR32, 3), 3u);
    EXPECT_EQ(name_length("1x", ET_CHAR8, 2), 0u);
    EXPECT_EQ(name_length(u"A¯B", ET_WCHAR16, 3), 1u);
    EXPECT_EQ(name_length("abc", ET_NESTED, 3), 0u) << "not a character width";

    struct part { std::u32string text; int kind; };
    // Static so that the callback can reach it without capturing: a lambda that captures would not
    // convert to a plain function pointer.
    static std::vector<part> parts;
    auto record = [](const void* start, uint64_t n, unsigned, int kind, void*) -> const void* {
        parts.push_back({std::u32string(static_cast<const char32_t*>(start), n), kind});
        return start;
    };
    auto path = [&](std::u32string s) {
        parts.clear();
        return scan_name_path(s.data(), s.size(), ET_WCHAR32, record, nullptr);
    };
    // The kinds recorded are 0 for #, 1 for ##, 2 for ⎕SE, 3 for a name with more after it and 4
    // for the last name. The result is the length of the path, so ##.x+1 gives 4.
    EXPECT_EQ(path(U"#.a.b"), 5u);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].kind, 0);
    EXPECT_EQ(parts[1].text, U"a");
    EXPECT_EQ(parts[1].kind, 3);
    EXPECT_EQ(parts[2].text, U"b");
    EXPECT_EQ(parts[2].kind, 4);
    EXPECT_EQ(path(U"⎕se.x"), 5u);
    EXPECT_EQ(parts[0].kind, 2);
    EXPECT_EQ(path(U"##.x+1"), 4u);
    EXPECT_EQ(parts[0].kind, 1);
    // A path must end in a name: after a trailing dot the result is 0, not the length of the part
    // before it, and a lone # gives 0 too.
    EXPECT_EQ(path(U"a."), 0u);
    EXPECT_EQ(path(U"#"), 0u);
    EXPECT_EQ(path(U"a+b"), 1u);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].kind, 4);
    EXPECT_EQ(name_path_length(U"x.y z", ET_WCHAR32, 5), 3u);

    EXPECT_EQ(system_variable_id("io", ET_CHAR8, 2), 2);
    EXPECT_EQ(system_variable_id(u"IO", ET_WCHAR16, 2), 2);
    EXPECT_EQ(system_variable_id(U"Io", ET_WCHAR32, 2), 2);
    EXPECT_EQ(system_variable_id("CR", ET_CHAR8, 2), -1) << "a function, not a variable";
    EXPECT_EQ(system_variable_id("WSIDX", ET_CHAR8, 5), -1);
    EXPECT_EQ(system_variable_id_hook, &system_variable_id);
}

TEST(Tables, SystemNamesByNameAndByCode) {
    auto text = [](unsigned code, int cls) {
        const char16_t* t = system_name_text(code, cls);
        return std::u16string(t);
    };
    EXPECT_EQ(text(10, 1), u"⎕WSID");
    EXPECT_EQ(text(0x1E, 2), u"⎕AN");
    EXPECT_EQ(text(0x74, 0), u"⎕FX");
    // A code is unique only within its class: 0x10 is ⎕PATH in class 1 and ⎕A in class 2.
    EXPECT_EQ(text(0x10, 1), u"⎕PATH");
    EXPECT_EQ(text(0x10, 2), u"⎕A");
    EXPECT_EQ(text(0x41, 0), u"⎕MM") << "found by code although it cannot be typed";
    // A code that is not found gives an empty text and not a null, so the result can be used as a
    // string straight away.
    EXPECT_EQ(text(0xEE, 0), u"");

    system_name_row r{u"io", 0, 0};
    EXPECT_EQ(system_name_entry(&r), 0) << "the lookup itself is exact";
    r = {u"IO", 0, 0};
    ASSERT_EQ(system_name_entry(&r), 1);
    // The low byte, 2, is the code that stands in the stream for ⎕IO, and the bit 0x100 marks a
    // name that may be typed.
    EXPECT_EQ(r.value, 0x702u);
    EXPECT_EQ(r.cls, 1);
    // every row is found by its own name and by its own key
    for (const system_name_row& row : system_name_table) {
        system_name_row by_name{row.name, 0, -1};
        ASSERT_EQ(system_name_entry(&by_name), 1);
        EXPECT_EQ(by_name.value, row.value);
        // Without a name the search goes by code and class. If two rows shared a key, one of them
        // would come back under the other's name and fail here.
        system_name_row by_code{nullptr, row.value & 0xFF, row.cls};
        ASSERT_EQ(system_name_entry(&by_code), 1);
        EXPECT_EQ(std::u16string(by_code.name), std::u16string(row.name));
    }
}

TEST(Tables, ControlKeywords) {
    ctl_keyword_record r{};
    r.name = u"IF";
    ASSERT_TRUE(ctl_keyword_lookup(&r));
    EXPECT_EQ(r.code, 0);
    // The record is both question and answer, so it is cleared before each new search; with no
    // name set, the code is what is looked up.
    r = {};
    r.name = u"If";
    EXPECT_FALSE(ctl_keyword_lookup(&r)) << "callers upper-case and try again";
    r = {};
    r.name = u":";
    ASSERT_TRUE(ctl_keyword_lookup(&r));
    EXPECT_EQ(r.code, 34);
    r = {};
    r.code = 21;
    ASSERT_TRUE(ctl_keyword_lookup(&r));
    EXPECT_EQ(std::u16string(r.typed), u":AndIf");
    EXPECT_EQ(ctl_keyword_typed_length(0), 3u);
    EXPECT_EQ(ctl_keyword_typed_length(17), 1u);
    // Keyword 20 has no typed form, so its length is 0 and its text is empty.
    EXPECT_EQ(ctl_keyword_typed_length(20), 0u);
    EXPECT_EQ(ctl_keyword_typed_length(34), 2u);
    EXPECT_EQ(std::u16string(ctl_keyword_typed_form(42)), u":InEach");
    EXPECT_EQ(std::u16string(ctl_keyword_typed_form(20)), u"");

    fresh_workspace();
    ctl_keyword_list();
    pocket* list = as_pocket(Rslt.pocket);
    ASSERT_EQ(pocket_shape(list)[0], 54u);
    std::vector<std::u16string> items;
    for (unsigned i = 0; i < 54; i++) {
        pocket* item = as_pocket(static_cast<word*>(pocket_data(list))[i]);
        EXPECT_EQ(pocket_type(item), unsigned(ET_WCHAR16));
        const char16_t* c = static_cast<const char16_t*>(pocket_data(item));
        items.emplace_back(c, c + pocket_shape(item)[0]);
    }
    EXPECT_EQ(items.front(), u":If");
    EXPECT_EQ(items.back(), u"::");
    // Two codes share this typed form, so a search from the text back to a code cannot tell them
    // apart.
    EXPECT_EQ(std::count(items.begin(), items.end(), u":AndIf"), 2);
    EXPECT_EQ(std::count(items.begin(), items.end(), u":OrIf"), 2);
    EXPECT_EQ(std::count(items.begin(), items.end(), u":"), 1);
    release_register(Rslt);
}

TEST(Scan, ErrorsAndInterrupts) {
    fresh_workspace();
    // more than 256 open parentheses
    // built outside: the error jumps over the lambda's frame
    const std::u32string too_deep(257, U'('), deep(256, U'(');
    // The limit is exact: 257 open parentheses signal, 256 do not. The result 0 means that no
    // error was raised, even though the parentheses stay open.
    EXPECT_EQ(signalled([&] { tok(too_deep); }), uint32_t(ERR_LIMIT));
    EXPECT_EQ(signalled([&] { tok(deep); }), 0u);
    // a pending interrupt is kept through the scan and raised at its end
    interrupts_allowed = 1;
    interrupt_requested = 1;
    EXPECT_EQ(signalled([] { tok(U"x←1"); }), uint32_t(ERR_INTERRUPT));
    EXPECT_EQ(interrupt_requested, 0);
    interrupts_allowed = 0;
    // The flag must survive a scan during which interrupts are not allowed, to be raised later.
    // Both globals are then reset by hand, since the tests that follow share them.
    interrupt_requested = 1;
    EXPECT_EQ(tok(U"x←1"), SCAN_OK);
    EXPECT_EQ(interrupt_requested, 1) << "not allowed now: it stays pending";
    interrupt_requested = 0;
    interrupts_allowed = 1;
    // a line that is not characters
    release_register(Rarg);
    Rarg.pocket = as_word(scalar_int_array(5));
    EXPECT_EQ(signalled([] { tokenise_line(); }), uint32_t(ERR_DOMAIN));
    release_register(Rarg);
}

TEST(Scan, IdiomsAreMarked) {
    fresh_workspace();
    // a small idiom tree: ⍴⍴ (number 7), starting at its first symbol
    static idiom_node second{nullptr, nullptr, 7, U'⍴'};
    static idiom_node first{&second, nullptr, -3, U'⍴'};
    static idiom_node root{&first, nullptr, -1, 0};
    // The tree is a global, so the old one is kept and put back at the end; otherwise later tests
    // would find idioms marked in their streams.
    const idiom_node* saved = idiom_trie;
    idiom_trie = &root;
    ASSERT_EQ(tok(U"x←⍴⍴y"), SCAN_OK);
    // The two ⍴ stay in the stream as 32 32, and the mark follows them, ending with the idiom's
    // number 7 and the token 27.
    EXPECT_EQ(tokens(), (std::vector<uint8_t>{112, 58, 32, 32, 2, 7, 27, 113}));
    ASSERT_EQ(tok(U"⍴x⍴"), SCAN_OK);
    EXPECT_EQ(tokens(), (std::vector<uint8_t>{32, 112, 32})) << "a name breaks the sequence";
    idiom_trie = saved;
}

}  // namespace

namespace {

// Every token the tokeniser writes has a stored form, so that the image
// check of a saved function refuses none of them; the line start stands only
// at the start.
void expect_stored_forms(const std::u32string& line) {
    const uint8_t* d = stream_data();
    int64_t start = LINE_HEADER_BYTES;
    // Walks from the last token to the first, since operands stand before their token. Offsets
    // count from the start of the data here, so the line start is at LINE_HEADER_BYTES and not at
    // 0.
    for (int64_t q = int64_t(stream_length()) - 1; q > start; q = token_step_back(d, q, 0)) {
        EXPECT_NE(stored_token_form(d[q]), STF_NONE) << "code " << unsigned(d[q]) << " in line of "
                                                    << line.size() << " characters, first "
                                                    << unsigned(line[0]);
        EXPECT_NE(d[q], TK_EOL);
        // In a long form the real token stands three bytes before the end mark: in 87 1 44 95 it
        // is the 87. It needs a stored form too.
        if (d[q] == TK_LONG) EXPECT_NE(stored_token_form(d[q - 3]), STF_NONE);
    }
}

TEST(Scan, EveryTokenWrittenHasAStoredForm) {
    std::vector<std::u32string> lines = {
        many_names(150) + U"⋄ x←1 2.5 ¯3 'ab' 'it''s' ⋄ a.b.(c d).e ⍝ note",
        U"L: :If {⍺←0 ⋄ ⍺⍺ ⍵}⍴⍳10 ⋄ ⎕IO+0J1 1E400 ⋄ :EndIf",
        U"{r}←{a} f w;x   ⍝ blanks, then a comment",
        U"x←{⍵≤1:⍵ ⋄ ∇∇ ⍵⍵ ⍵}⋄ #.a.b←##.c ⋄ (a b)←⍳2 ⋄ m[1;2]←⊂⍬ ⋄ →L ⋄ ⎕SE.x",
        U"0::⍵ ⋄ :Trap 11 ⋄ :For i :In ⍳3 ⋄ :Select x ⋄ :Case 1 ⋄ :EndSelect ⋄ :EndFor ⋄ :EndTrap",
        U":Access Public Shared",
        U"('a'⎕R'b')⍵ ⋄ ⎕NL 3 ⋄ x⍠'IC' 1⊢y ⋄ f⍤1⊢m ⋄ {≢⍵}⌸k ⋄ $ ¥ £",
        U"{(0∊⍴⍵),(⍴⍴⍵),({⍵[⍋⍵]}⍵),(⊃⌽⍵),+/∧\\' '=⍵} ⋄ x,←1 ⋄ {",
    };
    // every character alone, and every ⎕ name that may be typed
    for (char32_t c = 1; c < 0x2500; c++) lines.push_back(std::u32string(1, c));
    for (const system_name_row& r : system_name_table) {
        // Names without the bit 0x100 cannot be typed and would only repeat the unreadable case.
        if (!(r.value & 0x100)) continue;
        std::u32string l = U"⎕";
        for (const char16_t* n = r.name; *n; n++) l += char32_t(*n);
        lines.push_back(l);
    }
    for (auto& l : lines) {
        fresh_workspace();
        // A status below SCAN_OPEN_CONSTRUCT leaves no stream to walk. An open brace is still
        // checked, such as the one that ends the last line of the list.
        if (tok(l) < SCAN_OPEN_CONSTRUCT) continue;  // an open quote
        expect_stored_forms(l);
    }
}

}  // namespace

namespace {

// Every pocket moves at each allocation: the stream, the name list, the
// names and the constants must all be reached through places that follow.
TEST(Scan, SameStreamWhenEveryAllocationMovesThePockets) {
    std::u32string lines[] = {
        many_names(150) + U"⋄ x←1 2.5 ¯3 'ab' 'it''s' ⋄ a.b.(c d).e ⍝ note",
        U"L: :If {⍺←0 ⋄ ⍺⍺ ⍵}⍴⍳10 ⋄ ⎕IO+0J1 1E400 ⋄ :EndIf",
    };
    for (auto& l : lines) {
        fresh_workspace();
        ASSERT_EQ(tok(l), SCAN_OK);
        // The first pass runs without forced moves and gives the stream to compare with. The
        // workspace is then made anew, so both passes start from the same state.
        std::vector<uint8_t> plain = tokens();
        fresh_workspace();
        ASSERT_NE(si_head, 0u);
        uint32_t saved = g_debug_flags;
        g_debug_flags |= DBG_RELOCATE_COUNTDOWN;
        // A count of 0 makes the moves begin with the first allocation of the scan.
        g_alloc_countdown = 0;
        int r = tok(l);
        // Restored before the status is checked, because a failed ASSERT leaves the function at
        // once and would leave the flag set for the tests after it.
        g_debug_flags = saved;
        ASSERT_EQ(r, SCAN_OK);
        EXPECT_EQ(tokens(), plain);
        // The same stream is not enough: a write through an old address could damage another
        // pocket without changing the tokens, so the heap is checked as well.
        EXPECT_EQ(heap_check_guarded(), 0);
    }
}

}  // namespace

}  // namespace tokenise_test
