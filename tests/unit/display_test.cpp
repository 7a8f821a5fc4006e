// The display of values: number text under a precision, number columns,
// planes, nested items with their separators, empty arrays, ⍕'s result
// shapes, folding at the print width, and the same under relocation.
#include <gtest/gtest.h>
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "disp1.h"
#include "error.h"
#include "heap.h"
#include "host.h"
#include "root.h"
#include "si.h"
#include "sysvars.h"
#include "test_support.h"
#include "../../platform/windows/winapi.h"

void pending_input_install();

namespace display_test {

namespace {

using test_support::fresh_workspace;
using test_support::signalled;

// Replaces the value of one system variable for the displays that follow. The old word is released
// last, after the slot holds the new one, and only if it is a pocket, since another word has no
// reference to drop.
void set_sysvar(int id, int v) {
    word* s = sysvar_slot_quiet(id);
    ASSERT_NE(s, nullptr);
    word old = *s;
    *s = as_word(scalar_int_array(v));
    if (is_pocket_word(old)) _relpref(&old);
}

std::u32string u32(const char16_t* t) { return std::u32string(t, t + std::char_traits<char16_t>::length(t)); }

// Without a shape the result is a vector of the listed values. With one, the pocket is allocated
// by the number of values and the axes are written in afterwards, so their product must equal that
// number: {2, 2, 2} needs eight values. Nothing here checks it.
pocket* ints(std::initializer_list<int32_t> v, std::initializer_list<uint64_t> shape = {}) {
    unsigned rank = shape.size() ? unsigned(shape.size()) : 1;
    pocket* p = pocket_alloc(ET_INT32, rank, v.size());
    unsigned k = 0;
    if (shape.size()) for (uint64_t s : shape) p->w[k++] = s;
    if (v.size()) memcpy(pocket_data(p), v.begin(), v.size() * 4);  // an empty list may have no storage
    return p;
}

// Built like ints, with eight bytes copied per element.
pocket* floats(std::initializer_list<double> v, std::initializer_list<uint64_t> shape = {}) {
    unsigned rank = shape.size() ? unsigned(shape.size()) : 1;
    pocket* p = pocket_alloc(ET_FLOAT64, rank, v.size());
    unsigned k = 0;
    if (shape.size()) for (uint64_t s : shape) p->w[k++] = s;
    if (v.size()) memcpy(pocket_data(p), v.begin(), v.size() * 8);
    return p;
}

pocket* chars(const char* s) { return narrow_string_array(s); }

// A nested vector of the given items (each counted once by the vector).
pocket* nest(std::initializer_list<pocket*> items) {
    pocket* p = pocket_alloc(ET_NESTED, 1, items.size());
    word* d = static_cast<word*>(pocket_data(p));
    for (pocket* q : items) *d++ = as_word(q);
    return p;
}

pocket* nest_matrix(uint64_t rows, uint64_t cols, std::initializer_list<pocket*> items) {
    pocket* p = pocket_alloc(ET_NESTED, 2, items.size());
    // The allocation knows only the number of items, so both axes are filled in here. rows * cols
    // must match the length of the list, which is laid out row by row.
    p->w[0] = rows, p->w[1] = cols;
    word* d = static_cast<word*>(pocket_data(p));
    for (pocket* q : items) *d++ = as_word(q);
    return p;
}

// The lines of the display through the character-matrix destination.
// When set, every allocation of the display moves every pocket, so that a
// pointer held across one shows.
bool relocate = false;

// Takes over the value: it goes into Rarg and is released there. Each row of the result is copied
// into a string of its own before Rslt is released.
std::vector<std::u32string> lines_of(pocket* value) {
    release_register(Rarg);
    Rarg.pocket = as_word(value);
    std::vector<std::u32string> out;
    // Switched on only now, when the value is already built and in its register, so the moves hit
    // the display and not the test's own raw pointers.
    if (relocate) g_debug_flags |= DBG_RELOCATE_COUNTDOWN, g_alloc_countdown = 0;
    display_capture(1);
    g_debug_flags &= ~DBG_RELOCATE_COUNTDOWN;
    // The result's address is taken from the register after the display and after the switch is
    // cleared, so it stays good while the rows are copied.
    pocket* r = as_pocket(Rslt.pocket);
    uint64_t rows = r->w[0], cols = r->w[1];
    const uint32_t* d = static_cast<const uint32_t*>(pocket_data(r));
    // Row i starts i * cols characters in. With zero columns each row still gives an empty string,
    // so a 3 by 0 result gives three of them.
    for (uint64_t i = 0; i < rows; i++) out.emplace_back(reinterpret_cast<const char32_t*>(d + i * cols), cols);
    release_register(Rslt);
    release_register(Rarg);
    return out;
}

std::u32string session_text;
void collect(uint32_t c) { session_text += char32_t(c); }

// Mode 2 sends characters to output_callback, so the text gathers in session_text and Rslt is not
// read. The callback in place before is put back at the end.
std::u32string session_display(pocket* value) {
    session_text.clear();
    output_callback_fn saved = output_callback;
    output_callback = collect;
    release_register(Rarg);
    Rarg.pocket = as_word(value);
    display_capture(2);
    release_register(Rarg);
    output_callback = saved;
    return session_text;
}

using L = std::vector<std::u32string>;

class DisplayOf : public ::testing::Test {
protected:
    void SetUp() override { fresh_workspace(); }
    // an error taken before start-up skips the dispatcher's clean-up
    void TearDown() override {
        // An error that leaves display_capture passes over the line in lines_of that clears this
        // flag, and the next test would then run with relocation still on.
        g_debug_flags &= ~DBG_RELOCATE_COUNTDOWN;
        display_error_reset();
    }
};

TEST(NumberText, DigitsUnderAPrecisionAndTheirLayout) {
    // pp limits the significant digits. A whole part longer than that turns to exponent form: 12
    // at 2 stays 12, while 123 at 2 is 1.2E2. Rounding goes by the stored double: 0.15 lies just
    // below the tie and gives 0.1, 0.45 just above and gives 0.5, and the exact tie 2.5 goes up to
    // 3. On the small side 0.000001 is still written out and a tenth of it is not.
    struct { double x; int pp; const char16_t* s; } rows[] = {
        {0, 10, u"0"}, {-0.0, 10, u"0"}, {12, 2, u"12"}, {123, 2, u"1.2E2"}, {100, 2, u"1E2"},
        {99.6, 2, u"1E2"}, {0.000001, 10, u"0.000001"}, {0.0000001, 10, u"1E¯7"}, {-0.05, 10, u"¯0.05"},
        {0.15, 1, u"0.1"}, {0.45, 1, u"0.5"}, {2.5, 1, u"3"}, {0.96, 1, u"1"}, {0.1234567, 3, u"0.123"},
        {99.96, 3, u"100"}, {0.1, 17, u"0.1"}, {1e23, 17, u"1E23"}, {1.0 / 3, 17, u"0.3333333333333333"},
        {0.000123, 2, u"0.00012"}, {-0.00000015, 10, u"¯1.5E¯7"}, {123456789012345.0, 10, u"1.23456789E14"},
        {1.5, 10, u"1.5"}, {-2.25, 10, u"¯2.25"}, {1e10, 10, u"1E10"}, {123456789, 10, u"123456789"},
        {1234567890123.0, 10, u"1.23456789E12"}, {3.14159265358979, 10, u"3.141592654"},
        {-1.5e-20, 10, u"¯1.5E¯20"}, {0.001, 10, u"0.001"}, {1e100, 10, u"1E100"},
    };
    for (auto& r : rows) {
        number_text_measure m;
        const char16_t* t = double_to_text(r.x, r.pp, 0, 0, &m, u'.', HIGH_MINUS);
        EXPECT_EQ(u32(t), u32(r.s)) << r.x << " at " << r.pp;
        // The measured length counts characters without the terminator, and the high minus counts
        // as one.
        EXPECT_EQ(m.length, int(std::char_traits<char16_t>::length(r.s)));
    }
    number_text_measure m;
    // A third argument of 1 forces the exponent form even for zero. The fourth asks for a fixed
    // number of decimals, so 2 gives 0.00E0.
    EXPECT_EQ(u32(double_to_text(0, 10, 1, 0, &m, u'.', HIGH_MINUS)), U"0E0");
    EXPECT_EQ(u32(double_to_text(0, 10, 1, 2, &m, u'.', HIGH_MINUS)), U"0.00E0");
    EXPECT_EQ(u32(double_to_text(12.5, 10, 0, 3, &m, u'.', HIGH_MINUS)), U"12.500");
    // The fraction's width includes the point: 12.500 splits into 2 and 4.
    EXPECT_EQ(m.frac_width, 4);
    EXPECT_EQ(m.int_width, 2);
    EXPECT_EQ(u32(double_to_text(12, 10, 0, 3, &m, u'.', HIGH_MINUS)), U"12.000");
    EXPECT_EQ(u32(double_to_text(-1.5e-7, 10, 0, 0, &m, u'.', HIGH_MINUS)), U"¯1.5E¯7");
    // The signs count in the widths: ¯1.5E¯7 splits into ¯1, .5 and E¯7, which is 2, 2 and 3.
    EXPECT_EQ(m.int_width, 2);
    EXPECT_EQ(m.frac_width, 2);
    EXPECT_EQ(m.exp_width, 3);
    // Decimal numbers lose their trailing zeros too, although the decimal type itself keeps 1.10
    // apart from 1.1.
    EXPECT_EQ(u32(dec_to_text(dq_from_string("1.10"), 34, 0, 0, &m, u'.', HIGH_MINUS)), U"1.1");
    EXPECT_EQ(u32(dec_to_text(dq_from_string("1E-7"), 34, 0, 0, &m, u'.', HIGH_MINUS)), U"1E¯7");
    EXPECT_EQ(u32(dec_to_text(dq_from_string("-2.5E40"), 10, 0, 0, &m, u'.', HIGH_MINUS)), U"¯2.5E40");
}

// Numbers in rendered code keep every digit that makes them read back the
// same; only texts past the exponent threshold (34 by default) are shortened.
TEST(NumberText, CodeTextReadsBackAndShortensPastTheThreshold) {
    struct { double x; const char32_t* s; } rows[] = {
        {2.33e-10, U"2.33E¯10"}, {0.1, U"0.1"}, {1.0 / 3, U"0.3333333333333333"}, {-0.00001234, U"¯0.00001234"},
        {1e21, U"1000000000000000000000"}, {1.5e300, U"1.5E300"}, {-2.5, U"¯2.5"}, {0, U"0"},
    };
    for (auto& r : rows) {
        char32_t t[48];
        // Two steps on one buffer: the first writes the digits and returns their count, the second
        // may shorten them in place and returns the new count. The text is read by that count, not
        // up to a terminator.
        int n = double_code_text(r.x, 34, t, HIGH_MINUS);
        n = number_code_text(t, n);
        EXPECT_EQ(std::u32string(t, size_t(n)), r.s) << r.x;
    }
    // The threshold applies to the digits of the whole part. A 1 with 38 zeros has 39 digits and
    // becomes 1E38; 12 with 34 zeros has 36 and becomes 1.2E35. Exactly 34 digits before the point
    // stay as they are.
    struct { std::u32string in, out; } texts[] = {
        {U"1" + std::u32string(38, U'0'), U"1E38"},
        {U"¯12" + std::u32string(34, U'0'), U"¯1.2E35"},
        {U"1234567890123456789012345678901234.5", U"1234567890123456789012345678901234.5"},
        {U"2.5E300", U"2.5E300"}, {U"¯123", U"¯123"},
    };
    for (auto& r : texts) {
        char32_t t[48];
        std::copy(r.in.begin(), r.in.end(), t);
        int n = number_code_text(t, int(r.in.size()));
        EXPECT_EQ(std::u32string(t, size_t(n)), r.out);
    }
}

TEST_F(DisplayOf, NumberColumnsAlignOnPointsAndExponents) {
    EXPECT_EQ(lines_of(ints({1, -2, 30})), L({U"1 ¯2 30"}));
    // In a vector each number is a column of its own, so 2 gets no padding for the fraction of its
    // neighbour.
    EXPECT_EQ(lines_of(floats({1.5, 2})), L({U"1.5 2"}));
    // In a matrix the points line up within a column, so 2 is followed by two blanks where .5
    // stands above it.
    EXPECT_EQ(lines_of(floats({1.5, 2}, {2, 1})), L({U"1.5", U"2  "}));
    EXPECT_EQ(lines_of(floats({3.0})), L({U"3"}));
    // One number that needs an exponent puts its whole column in that form, so 1 is shown as 1E0.
    EXPECT_EQ(lines_of(floats({1e-7, 1}, {2, 1})), L({U"1E¯7", U"1E0 "}));
    EXPECT_EQ(lines_of(ints({1, 100, 22, 3}, {2, 2})), L({U" 1 100", U"22   3"}));
    // The first column reserves two places before the point and three from the point on, for
    // ¯1.25. The second is four wide, for ¯300, and one blank separates them.
    EXPECT_EQ(lines_of(floats({-1.25, 10, 0.5, -300}, {2, 2})), L({U"¯1.25   10", U" 0.5  ¯300"}));
    EXPECT_EQ(lines_of(cmpx_scalar(1, 2)), L({U"1J2"}));
    pocket* z = pocket_alloc(ET_CMPX, 2, 2);
    z->w[0] = 2, z->w[1] = 1;
    // Pairs of real and imaginary parts. The shorter imaginary part is filled with a leading zero,
    // so 1J2 above 3J45 becomes 1J02.
    double zd[4] = {1, 2, 3, 45};
    memcpy(pocket_data(z), zd, sizeof zd);
    EXPECT_EQ(lines_of(z), L({U"1J02", U"3J45"}));
    // A zero imaginary part is left out together with its J.
    EXPECT_EQ(lines_of(cmpx_scalar(-2, 0)), L({U"¯2"}));
    decQuad q = dq_from_string("1.10");
    EXPECT_EQ(lines_of(decf_scalar(&q)), L({U"1.1"}));
    // From here on three digits are shown, so 1234.5, with four before the point, takes an
    // exponent.
    set_sysvar(SV_PP, 3);
    EXPECT_EQ(lines_of(floats({3.14159, 1234.5})), L({U"3.14 1.23E3"}));
    // Booleans are packed with the first element in the highest bit: 0xA0 is 10100000, and its
    // first three bits read 1 0 1.
    pocket* b = pocket_alloc(ET_BOOLEAN, 1, 3);
    *static_cast<uint8_t*>(pocket_data(b)) = 0xA0;
    EXPECT_EQ(lines_of(b), L({U"1 0 1"}));
}

TEST_F(DisplayOf, PlanesBlankLinesAndEmptyArrays) {
    // The line between planes is made of blanks as wide as the others, not an empty one.
    EXPECT_EQ(lines_of(ints({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2})), L({U"1 2", U"3 4", U"   ", U"5 6", U"7 8"}));
    // Stepping along the first of four axes crosses two levels above the rows, so two blank lines
    // stand between the planes.
    EXPECT_EQ(lines_of(ints({1, 2}, {2, 1, 1, 1})), L({U"1", U" ", U" ", U"2"}));
    EXPECT_EQ(lines_of(chars("abc")), L({U"abc"}));
    // An empty vector still shows one line, a matrix without rows shows none, and three rows
    // without columns show three empty lines.
    EXPECT_EQ(lines_of(ints({}, {0})), L({U""}));
    EXPECT_EQ(lines_of(ints({}, {0, 3})), L({}));
    EXPECT_EQ(lines_of(ints({}, {3, 0})), L({U"", U"", U""}));
    EXPECT_EQ(session_display(ints({}, {0})), U"\n");
    EXPECT_EQ(session_display(ints({}, {0, 3})), U"");
    EXPECT_EQ(session_display(ints({1, 2, 3, 4}, {2, 1, 2})), U"1 2\n   \n3 4\n");
}

TEST_F(DisplayOf, NestedItemsSeparatorsAndAlignment) {
    int64_t frames = si_frame_count;
    // The second pass repeats each display with the heap moving at allocations. The expected lines
    // are the same, so a difference points to an address held too long.
    for (int pass = 0; pass < 2; pass++) {
        relocate = pass == 1;
        // A box brings one blank on each side, and a number beside it adds a separating blank of
        // its own, hence two blanks around 2 3.
        EXPECT_EQ(lines_of(nest({scalar_int_array(1), ints({2, 3}), scalar_int_array(4)})), L({U"1  2 3  4"}));
        // Two boxes side by side get no further separator: the two blanks between 2 and 3 are
        // their own margins.
        EXPECT_EQ(lines_of(nest({ints({1, 2}), ints({3, 4})})), L({U" 1 2  3 4 "}));
        // Single characters are joined without any blank, so a nested vector of them reads like
        // plain text.
        EXPECT_EQ(lines_of(nest({wchar32_scalar('a'), wchar32_scalar('b'), wchar32_scalar('c')})), L({U"abc"}));
        EXPECT_EQ(lines_of(nest({chars("ab"), ints({1, 2, 3, 4}, {2, 2})})), L({U" ab  1 2 ", U"     3 4 "}));
        // a nested item inside a nested item, and a float scalar beside a box
        EXPECT_EQ(lines_of(nest({scalar_int_array(1), nest({chars("xy"), ints({5, 6})})})),
                  L({U"1   xy  5 6  "}));
        EXPECT_EQ(lines_of(nest({float_scalar(2.5), chars("q")})), L({U"2.5  q "}));
        // a scalar beside a taller item shows on the row's first line only
        EXPECT_EQ(lines_of(nest({ints({1, 2, 3, 4}, {2, 2}), wchar32_scalar('x')})), L({U" 1 2 x", U" 3 4  "}));
        // a nested matrix: columns take the widest item, rows the tallest
        pocket* m = nest_matrix(2, 2, {ints({1}), ints({22, 33}), chars("abc"), ints({1, 2, 3, 4}, {2, 2})});
        // The first column is five wide for the boxed abc, the second seven for the boxed 22 33.
        // The smaller boxes are padded on the right, and the second row takes two lines for its 2
        // by 2 item.
        EXPECT_EQ(lines_of(m), L({U" 1    22 33 ", U" abc  1 2   ", U"      3 4   "}));
        EXPECT_EQ(si_frame_count, frames);
    }
    // The switch is a global, and the later tests expect the heap to stay put.
    relocate = false;
}

TEST_F(DisplayOf, FormatShapesAndFolding) {
    release_register(Rarg);
    Rarg.pocket = as_word(ints({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}));
    // Mode 0 keeps the axes of a simple array and turns only the last into characters: 2 2 2
    // becomes 2 2 3, as a row such as 1 2 takes three. No blank lines go between the planes here.
    display_capture(0);
    pocket* r = as_pocket(Rslt.pocket);
    ASSERT_EQ(pocket_rank(r), 3u);
    EXPECT_EQ(r->w[0], 2u);
    EXPECT_EQ(r->w[1], 2u);
    EXPECT_EQ(r->w[2], 3u);
    release_register(Rslt);
    Rarg.pocket = as_word(nest({ints({1, 2}), ints({1, 2, 3, 4}, {2, 2})}));
    display_capture(0);
    // A nested vector whose display needs two lines comes back as a matrix, where a simple scalar
    // below gives a vector.
    EXPECT_EQ(pocket_rank(as_pocket(Rslt.pocket)), 2u);
    release_register(Rslt);
    Rarg.pocket = as_word(scalar_int_array(7));
    display_capture(0);
    EXPECT_EQ(pocket_rank(as_pocket(Rslt.pocket)), 1u);
    release_register(Rslt);
    release_register(Rarg);

    set_sysvar(SV_PW, 30);
    pocket* v = pocket_alloc(ET_INT32, 1, 20);
    for (int i = 0; i < 20; i++) static_cast<int32_t*>(pocket_data(v))[i] = i + 1;
    // Numbers are not split. The text up to 13 is 29 wide and 14 would bring it to 32, over the
    // width of 30, so it moves to the next line behind six blanks.
    EXPECT_EQ(session_display(v), U"1 2 3 4 5 6 7 8 9 10 11 12 13\n      14 15 16 17 18 19 20\n");
    // Text is cut at the exact width. The first line holds 30 characters and a continued one 24
    // behind its six blanks, so 62 characters fall into 30, 24 and 8.
    EXPECT_EQ(session_display(chars("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")),
              U"abcdefghijklmnopqrstuvwxyz0123\n      456789ABCDEFGHIJKLMNOPQR\n      STUVWXYZ\n");
    EXPECT_EQ(session_display(chars("short")), U"short\n");
}

size_t runs_seen = 0;
// Appends to the same string as collect, so text sent in runs and text sent by single characters
// can be compared directly.
void collect_run(const uint32_t* s, size_t n) {
    runs_seen++;
    for (size_t i = 0; i < n; i++) session_text += char32_t(s[i]);
}
// Only its address is used, as a partner that differs from the callback session_display installs.
void other_callback(uint32_t) {}

TEST_F(DisplayOf, FoldedLinesGoAsRunsOnlyToTheCallbackTheyWereInstalledWith) {
    set_sysvar(SV_PW, 42);
    // a vector folds as it is written, a matrix through its rows
    auto numbers = [](bool matrix) {
        // Both forms hold the same 300 values, so only the way of folding differs between them.
        uint64_t shape[2] = {2, 150};
        pocket* p = matrix ? pocket_alloc_shaped(ET_INT32, 2, shape) : pocket_alloc(ET_INT32, 1, 300);
        for (int i = 0; i < 300; i++) static_cast<int32_t*>(pocket_data(p))[i] = i * 7 - 40;
        return p;
    };
    // Taken before this test installs a run callback, as the text both ways of delivery must
    // match.
    std::u32string text[2] = {session_display(numbers(false)), session_display(numbers(true))};
    ASSERT_GT(std::count(text[0].begin(), text[0].end(), U'\n'), 20);
    output_run_callback = collect_run;
    // session_display installs collect as the output callback, so the partner matches and the runs
    // may be used.
    output_run_partner = collect;
    for (int matrix = 0; matrix < 2; matrix++) {
        runs_seen = 0;
        EXPECT_EQ(session_display(numbers(matrix)), text[matrix]);
        EXPECT_GT(runs_seen, 20u);
    }
    // a callback put in the partner's place sees every character itself
    output_run_partner = other_callback;
    runs_seen = 0;
    // The partner no longer matches, so the full text must arrive through collect alone, with no
    // run delivered.
    EXPECT_EQ(session_display(numbers(false)), text[0]);
    EXPECT_EQ(runs_seen, 0u);
    // Both are globals that the fixture does not reset, so they are cleared before later tests
    // display anything.
    output_run_callback = nullptr;
    output_run_partner = nullptr;
}

TEST_F(DisplayOf, ControlCharactersAndErrors) {
    // A carriage return starts a new line of the matrix. A backspace steps back one place, so the
    // underscore below replaces the b.
    EXPECT_EQ(lines_of(chars("ab\rcd")), L({U"ab", U"cd"}));
    EXPECT_EQ(lines_of(chars("ab\b_")), L({U"a_"}));
    pocket* big = pocket_alloc(ET_INT64, 1, 1);
    *static_cast<int64_t*>(pocket_data(big)) = 5;
    // A 64-bit integer pocket flagged like this is refused by the display, although its value 5
    // would fit a smaller type.
    big->flags |= FLAG_NO_SQUEEZE | FLAG_SQUEEZED;
    release_register(Rarg);
    Rarg.pocket = as_word(big);
    EXPECT_EQ(signalled([] { display_capture(1); }), uint32_t(ERR_NONCE));
    release_register(Rarg);
    // An empty register gives the same error as a value of a refused type.
    EXPECT_EQ(signalled([] { Rarg.pocket = 0; display_capture(1); }), uint32_t(ERR_NONCE));
}

// An error that leaves a display through the dispatcher leaves nothing of
// it behind: a later display given up for an interrupt takes the interrupt
// itself rather than handing it to the first one's recovery.
TEST_F(DisplayOf, AnErrorLeavingADisplayLeavesNoRecoveryBehind) {
    pocket* big = pocket_alloc(ET_INT64, 1, 1);
    *static_cast<int64_t*>(pocket_data(big)) = 5;
    big->flags |= FLAG_NO_SQUEEZE | FLAG_SQUEEZED;
    release_register(Rarg);
    Rarg.pocket = as_word(big);
    // Cleared first, so the check below cannot be met by an error from an earlier test.
    last_signalled_error = 0;
    test_support::dispatched([] { display_capture(1); });
    EXPECT_EQ(last_signalled_error, uint32_t(ERR_NONCE));
    fresh_workspace();
    // An ordinary display in between must work as if the first had never failed.
    EXPECT_EQ(lines_of(chars("ab")), L({U"ab"}));
    int allowed = interrupts_allowed;
    last_signalled_error = 0;
    test_support::dispatched([] {
        release_register(Rarg);
        // The value is built before the interrupt is raised, so its allocation cannot be what
        // takes it.
        Rarg.pocket = as_word(chars("abc"));
        g_alloc_no_interrupt = 1;   // the display's own check takes it
        interrupts_allowed = 1;
        weak_interrupt_raise();
        display_capture(1);
    });
    // The interrupt leaves through the dispatcher, and anything after display_capture in the
    // function would be skipped. The settings are therefore put back out here.
    g_alloc_no_interrupt = 0;
    interrupts_allowed = allowed;
    reset_interrupt_state();
    EXPECT_EQ(last_signalled_error, uint32_t(ERR_INTERRUPT));
}

// ---- window messages between the lines of a display ----
// The display's text when window messages run between its lines and move
// every pocket: the same as without them, in every destination and every
// way a session display is folded.
namespace pumped {


// An assertion that fails here ends only this function, and the caller carries on with the old
// width.
void set_pw(int v) {
    word* s = sysvar_slot_quiet(SV_PW);
    ASSERT_NE(s, nullptr);
    word old = *s;
    *s = as_word(scalar_int_array(v));
    if (is_pocket_word(old)) _relpref(&old);
}

// f is called once per element with its flat index, and its double is stored in the form the type
// needs. Types other than the 32-bit integer and the double are written as complex pairs. At most
// four axes fit in s.
pocket* numbers(unsigned type, std::initializer_list<uint64_t> shape, const std::function<double(uint64_t)>& f) {
    uint64_t n = 1, s[4];
    unsigned rank = 0;
    for (uint64_t k : shape) n *= k, s[rank++] = k;
    pocket* p = pocket_alloc_shaped(type, rank, s);
    for (uint64_t i = 0; i < n; i++) {
        double x = f(i);
        if (type == ET_INT32) static_cast<int32_t*>(pocket_data(p))[i] = int32_t(x);
        else if (type == ET_FLOAT64) static_cast<double*>(pocket_data(p))[i] = x;
        else static_cast<double*>(pocket_data(p))[2 * i] = x, static_cast<double*>(pocket_data(p))[2 * i + 1] = -x / 3;
    }
    return p;
}
// With step 13 the longest case, 40000 elements, ends at 39999 * 13 - 40 = 519947, well within 32
// bits.
pocket* int_values(std::initializer_list<uint64_t> shape, int64_t step = 1) {
    return numbers(ET_INT32, shape, [step](uint64_t i) { return double(int64_t(i) * step - 40); });
}

// rows = 0 selects a vector, so nested(0, 3, ...) is a vector of three items and not an empty
// matrix. The references to the items pass to the new pocket.
pocket* nested(uint64_t rows, uint64_t cols, std::initializer_list<pocket*> items) {
    uint64_t shape[2] = {rows, cols};
    pocket* p = rows ? pocket_alloc_shaped(ET_NESTED, 2, shape) : pocket_alloc(ET_NESTED, 1, cols);
    word* d = static_cast<word*>(pocket_data(p));
    for (pocket* q : items) *d++ = as_word(q);
    return p;
}

std::u32string sent_text;
void collect_sent(uint32_t c) { sent_text += char32_t(c); }

// The text of the value through the destination: what the session was sent,
// or the rows of the result (and the colour classes of the editor's).
std::u32string text_of(pocket* value, int mode) {
    // Uses up the value, since Rarg is released after the display. The text is collected anew on
    // each call, so two results can be compared as whole strings.
    sent_text.clear();
    output_callback_fn saved = output_callback;
    output_callback = collect_sent;
    release_register(Rarg);
    Rarg.pocket = as_word(value);
    display_capture(mode);
    output_callback = saved;
    release_register(Rarg);
    if (mode == 2 || mode == 3) return sent_text;
    std::u32string t;
    pocket* r = as_pocket(Rslt.pocket);
    uint64_t n = array_element_count(r), cols = r->w[pocket_rank(r) - 1];
    for (uint64_t i = 0; i < n; i++) {
        t += char32_t(static_cast<const uint32_t*>(pocket_data(r))[i]);
        // Ends a row after its last column. A vector result counts as one row, so it gets a single
        // newline at the end.
        if ((i + 1) % cols == 0) t += U'\n';
    }
    // Only the editor's mode reads Larg, which then holds a class for each of the n characters.
    if (mode == 5 && is_pocket_word(Larg.pocket))
        for (uint64_t i = 0; i < n; i++) t += char32_t('0' + static_cast<const int8_t*>(pocket_data(as_pocket(Larg.pocket)))[i]);
    release_register(Rslt);
    release_register(Larg);
    return t;
}

// A message that allocates, then moves every pocket of the heap, and makes
// the text of a number as a window painting one would.
int messages_run = 0;
// Allocating and releasing first leaves the heap changed as well as moved. The number text is made
// last, and its result is dropped on purpose.
void moving_message() {
    messages_run++;
    pocket* p = pocket_alloc(ET_INT32, 1, 64);
    word w = as_word(p);
    _relpref(&w);
    relocation_test();
    number_text_measure m;
    double_to_text(-98765.4321, 10, 1, 0, &m, u'.', HIGH_MINUS);
}

// The pump in place before a test, put back after it.
struct hook_kept {
    // Takes the hook as it is when the object is made, so a test must declare one before it
    // changes the hook. The destructor also runs when a failed assertion returns from the test.
    void (*kept)() = pump_pending_input_hook;
    ~hook_kept() { pump_pending_input_hook = kept; }
};

// A window whose message uses the registers as APL code would, allocates,
// moves the heap and posts itself again, until it has run this many times.
constexpr unsigned BUSY = WM_USER + 17;
int busy_left = 0;
// Passes other messages on to the default procedure, so creating and destroying the window works
// as usual and does not count as a run.
LRESULT busy_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg != BUSY) return DefWindowProcW(w, msg, wp, lp);
    messages_run++;
    // Overwrites the registers a display works with, including its array and node. The display has
    // to bring its own values back after the pump for the text to come out unchanged.
    for (int r : {REG_LARG, REG_RARG, REG_RSLT, REG_DISPLAY_ARRAY, REG_DISPLAY_NODE}) {
        release_register(reg(r));
        reg(r).pocket = as_word(scalar_int_array(r));
    }
    relocation_test();
    if (--busy_left > 0) PostMessageW(w, BUSY, 0, 0);
    return 0;
}

}  // namespace pumped

TEST_F(DisplayOf, TextIsTheSameWhenEveryLineLetsMessagesMoveTheHeap) {
    using namespace pumped;
    hook_kept keep;
    // Each case names the width, the mode and whether messages may run in it. The widths from 16
    // to 42 force folding in the session modes, while 80 leaves the small arrays on whole lines.
    struct {
        const char* what;
        int pw, mode;
        bool pumps;
        std::function<pocket*()> value;
    } cases[] = {
        {"matrix streamed to the session", 80, 2, true, [] { return int_values({6, 5}, 37); }},
        {"matrix of planes, session line reader", 80, 3, true, [] { return int_values({2, 3, 4}); }},
        {"matrix folded through its rows", 42, 2, true, [] { return int_values({2, 150}, 7); }},
        {"planes folded through their rows", 30, 2, true, [] { return int_values({2, 2, 40}, 3); }},
        {"one line of integers folded as it is written", 20, 2, true, [] { return int_values({30}); }},
        {"one line of a rank-3 array folded as it is written", 25, 2, true, [] { return int_values({1, 1, 60}, 11); }},
        {"floats folded as they are written", 30, 2, true,
         [] { return numbers(ET_FLOAT64, {45}, [](uint64_t i) { return (double(i) - 9) / 7; }); }},
        {"complex numbers folded as they are written", 30, 2, true,
         [] { return numbers(ET_CMPX, {25}, [](uint64_t i) { return double(i) * 1.5 - 4; }); }},
        {"a long vector the layout checks for interrupts in", 80, 2, true, [] { return int_values({40000}, 13); }},
        {"nested boxes streamed", 80, 2, true,
         [] { return nested(0, 3, {int_values({2}), int_values({2, 2}), narrow_string_array("abc")}); }},
        {"nested matrix folded", 24, 2, true,
         [] { return nested(2, 2, {int_values({12}, 9), narrow_string_array("text"), int_values({3, 3}), int_values({4}, 5)}); }},
        {"mixed scalars, text and numbers streamed", 80, 2, true,
         [] { return nested(0, 4, {scalar_int_array(7), narrow_string_array("ab"), float_scalar(2.5), int_values({3, 2})}); }},
        {"mixed folded", 16, 2, true,
         [] { return nested(0, 4, {scalar_int_array(7), narrow_string_array("abcdefgh"), float_scalar(2.5), int_values({9})}); }},
        {"format of a vector", 20, 0, false, [] { return int_values({30}); }},
        {"format of nested boxes", 80, 0, false, [] { return nested(0, 2, {int_values({2}), int_values({2, 2})}); }},
        {"matrix of a nested value", 80, 1, false,
         [] { return nested(0, 3, {int_values({2}), int_values({2, 2}), narrow_string_array("abc")}); }},
        {"editor text and colours", 80, 5, false, [] { return nested(0, 2, {int_values({3}), narrow_string_array("xy")}); }},
    };
    for (auto& c : cases) {
        set_pw(c.pw);
        pump_pending_input_hook = nullptr;
        // A fresh value is made for each of the two runs, because text_of releases the one it
        // gets.
        std::u32string plain = text_of(c.value(), c.mode);
        int64_t frames = si_frame_count;
        // Installed only now, after the reference text and the frame count have been taken.
        pump_pending_input_hook = moving_message;
        messages_run = 0;
        EXPECT_EQ(text_of(c.value(), c.mode), plain) << c.what;
        EXPECT_EQ(messages_run > 0, c.pumps) << c.what;
        EXPECT_EQ(si_frame_count, frames) << c.what;
        // The text could still match with a damaged heap, so the heap is checked after each case.
        heap_check_all(1);
    }
}

TEST_F(DisplayOf, QueuedWindowMessagesRunAtTheCutsOfALineWithTheRegistersKept) {
    using namespace pumped;
    hook_kept keep;
    platform_windows_reset();
    WNDCLASSW wc{};
    wc.lpfnWndProc = busy_proc;
    wc.lpszClassName = u"DisplayPumpedBusy";
    RegisterClassW(&wc);
    // Made without the visible style, as the window is needed only to receive messages.
    HWND w = CreateWindowExW(0, u"DisplayPumpedBusy", u"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(w, HWND(0));
    set_pw(30);
    auto folded = [] { return int_values({200}, 7); };
    pump_pending_input_hook = nullptr;
    std::u32string plain = text_of(folded(), 2);
    // Puts the real pump in the hook, so the messages come from the window queue. keep restores
    // the previous one when the test ends.
    pending_input_install();
    messages_run = 0;
    busy_left = 20;
    PostMessageW(w, BUSY, 0, 0);
    EXPECT_EQ(text_of(folded(), 2), plain);
    // Fewer would mean that messages were still queued when the display finished.
    EXPECT_EQ(messages_run, 20);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), U'\n') > 20, true);
    heap_check_all(1);
    // The window goes before the reset, so neither it nor its class is left to the tests that
    // follow.
    DestroyWindow(w);
    platform_windows_reset();
}

}  // namespace

}  // namespace display_test
