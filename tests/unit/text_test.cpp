// Text routines: comparisons, searches, width-converting copies, the UTF-16
// bridge and integer text.
#include <gtest/gtest.h>
#include <csetjmp>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>
#include "text.h"
#include "root.h"
#include "heap.h"
#include "error.h"
#include "si.h"
#include "test_support.h"

namespace text_test {

namespace {

// Runs f and returns the error it signalled, 0 when it returned. Before the
// run loop starts, an error jumps to the start-up recovery point.
template <class F>
uint32_t error_of(F f) { return test_support::signalled_dropping_temps(f); }

// ---------------------------------------------------------------- kinds

// Every member of every pair table sits at 5a+b: copy a text of small values
// from kind b to kind a, then the same pair's comparisons must see it equal.
TEST(CharTables, EveryKindPairIsWiredAtItsIndex) {
    // The five characters all lie below 0x80, so they fit the narrowest kind and read the same
    // signed or unsigned; the closing 0 becomes the terminator.
    const uint32_t values[] = {'T', 'e', 'x', 't', 0x7F, 0};
    for (unsigned a = 0; a < 5; ++a) {
        for (unsigned b = 0; b < 5; ++b) {
            alignas(8) unsigned char src[64] = {}, dst[64] = {};
            // Cell width of kind b in bytes: kinds 0 and 1 take one, kinds 2 and 4 take two, kind
            // 3 takes four.
            unsigned wb = b == 3 ? 4 : (b >= 2 ? 2 : 1);
            // Copies the first wb bytes of a 32-bit value, which are its low bytes only on a
            // little-endian machine.
            for (int i = 0; i < 6; ++i) memcpy(src + i * wb, &values[i], wb);
            unsigned ix = char_table_index(a, b);
            SCOPED_TRACE(testing::Message() << "kinds " << a << "," << b);
            // The copy has to run first, because the calls below read the dst it fills.
            EXPECT_EQ(chars_copy_table[ix](dst, src), 5u);
            EXPECT_EQ(chars_length_table[ix](dst), 5u);
            EXPECT_EQ(chars_compare_table[ix](dst, src), 0);
            EXPECT_EQ(chars_compare_ci_table[ix](dst, src), 0);
            EXPECT_EQ(chars_compare_n_table[ix](dst, src, 5), 0);
            EXPECT_EQ(chars_compare_counted_table[ix](dst, src, 5), 0);
            // Only four of the five characters of dst are counted, so it runs out while src still
            // holds 0x7F, and the shorter text sorts first.
            EXPECT_EQ(chars_compare_counted_ci_table[ix](dst, src, 4), -1);
            EXPECT_EQ(chars_find_text_table[ix](dst, src), static_cast<void*>(dst));
            // Append comes last because it changes dst. It returns the new total, 5 + 5 = 10, and
            // with the terminator that is at most 11 cells of 4 bytes, within the 64 reserved.
            EXPECT_EQ(chars_append_table[ix](dst, src), 10u);
        }
    }
    unsigned short s16[] = {'a', 'b', 0};
    char32_t d32[4];
    // Width codes are a different numbering from the kinds above: here 9 goes with 32-bit cells
    // and 8 with 16-bit cells, while 6 is refused with ERR_INTERNAL.
    EXPECT_EQ(chars_copy_by_code(d32, 9, s16, 8), 2u);
    EXPECT_EQ(d32[1], U'b');
    EXPECT_EQ(error_of([&] { chars_copy_by_code(d32, 6, s16, 8); }), ERR_INTERNAL);
}

// ---------------------------------------------------------------- comparisons

TEST(CharCompare, CountedTextAgainstTerminated) {
    // The left text is a std::u16string so that its size can include characters 0; the right one
    // ends at its first 0.
    struct Case { std::u16string a; const char16_t* b; int want; };
    const Case cases[] = {
        {u"abc", u"abcd", -1},
        {u"abc", u"abc", 0},
        {u"abc", u"ab", 1},
        {u"", u"", 0},
        {u"", u"a", -1},
        // a character 0 inside the counted text is a character like any other
        {std::u16string(u"ab\0c", 4), u"ab", 1},
        {std::u16string(u"ab\0", 3), u"ab", 1},
        {std::u16string(u"a\0", 2), u"ab", -1},
        {u"\x8000", u"\x8000", 0},
        {u"\x8000", u"\x7FFF", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case with want " << c.want << " length " << c.a.size());
        // The count alone ends the left text. With "ab\0" and count 3, the right text ends at
        // index 2 while the left still has a character there, giving 1; with "a\0" the 0 is
        // compared with 'b' and gives -1.
        EXPECT_EQ(str16_compare_counted(c.a.data(), c.b, c.a.size()), c.want);
        // No case holds a capital letter or a pair that differs only in case, so folding must
        // leave the results as they are.
        EXPECT_EQ(chars_compare_counted_ci_table[char_table_index(2, 2)](c.a.data(), c.b, c.a.size()), c.want);
    }
    // The two values share their low 16 bits, 0xF600, so a comparison that cut them to 16 bits
    // would call them equal.
    const char32_t smile[] = {0x1F600, 0}, low[] = {0xF600, 0};
    EXPECT_EQ(str32_compare(smile, smile), 0);
    EXPECT_EQ(str32_compare(smile, low), 1);
    EXPECT_EQ(str32_compare_n(low, smile, 1), -1);
    EXPECT_EQ(str32_compare_str16_max(U"AbC", u"abc", 3), -1);
    EXPECT_EQ(str32_compare_str16_ci_max(U"AbC", u"abc", 3), 0);
    // The limit bounds the first text only: after three characters "AbC" is used up while "abcd"
    // still has 'd', hence -1. Comparing just three characters of both would give 0.
    EXPECT_EQ(str32_compare_str16_ci_max(U"AbC", u"abcd", 3), -1);
}

TEST(CharCompare, CaseFoldingCoversOnlyAtoZ) {
    struct Case { const char16_t* a; const char16_t* b; int want; };
    const Case cases[] = {
        {u"ABC", u"abc", 0},
        {u"a_", u"aZ", 1},          // folding is to upper case: _ sorts after letters
        {u"a[", u"AZ", 1},
        {u"\u00C9", u"\u00E9", -1},  // accented letters are not folded
        {u"ab", u"ABC", -1},
        {u"abc", u"AB", 1},
        {u"", u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "want " << c.want);
        // With folding to upper case, "a_" against "aZ" compares 0x5F with 0x5A and gives 1;
        // folding to lower case would compare 0x5F with 0x7A and give -1. '[' is 0x5B, the first
        // code after 'Z', and tests the upper edge of the range.
        EXPECT_EQ(str16_compare_nocase(c.a, c.b), c.want);
    }
    EXPECT_EQ(str16_compare(u"ABC", u"abc"), -1);
    EXPECT_EQ(str32_compare_str16_ci_n(U"xyZ", u"XYz", 3), 0);
    // Folding precedes the ordering: the last pair is compared as 'Z' (0x5A) with 'A' (0x41),
    // giving 1.
    EXPECT_EQ(str32_compare_str16_ci_n(U"xyZ", u"XYa", 3), 1);
    // characters above U+FFFF are compared whole, never folded by their low bits
    const char32_t hi[] = {0x10061, 0};
    // The values 0x10061 and 0x10041 end in the codes of 'a' and 'A', so folding by the low 16
    // bits would wrongly give 0.
    EXPECT_EQ(chars_compare_ci_table[char_table_index(3, 3)](hi, U"\U00010041"), 1);
}

// ---------------------------------------------------------------- searches

TEST(CharSearch, FindCharactersAndTexts) {
    const char32_t s[] = U"abcabc";
    EXPECT_EQ(str32_find_char(s, 'c'), s + 2);
    EXPECT_EQ(str32_find_last_char(s, 'c'), s + 5);
    // Unlike strchr, a search for 0 in a terminated text does not return the terminator.
    EXPECT_EQ(str32_find_char(s, 0), nullptr);
    EXPECT_EQ(str32_find_last_char(s, 'z'), nullptr);
    // Only the first five characters, "abcab", are looked at, so the c at index 5 is out of reach
    // and the one at index 2 is found.
    EXPECT_EQ(str32_find_last_char_n(s, 'c', 5), s + 2);
    EXPECT_EQ(str32_find_last_char_n(s, 'a', 0), nullptr);
    const char16_t path[] = u"a/b/c";
    EXPECT_EQ(str16_find_last_char(path, '/'), path + 3);
    const char bytes[] = "xs";
    // The low byte of 0x173 is 0x73, the code of 's', which is in the text; cutting the wanted
    // value to 8 bits would produce a false match.
    EXPECT_EQ(chars_find_table[0](bytes, 0x173), nullptr);  // above 255 is never in 8-bit text
    const char counted[] = {'a', 0, 'b'};
    EXPECT_EQ(chars_find_n_table[0](counted, 'b', 3), counted + 2);
    // In a counted text 0 is an ordinary character, so it can be found, and the search for 'b'
    // above goes past it.
    EXPECT_EQ(chars_find_n_table[0](counted, 0, 3), counted + 1);
    EXPECT_EQ(chars_find_last_n_table[0](counted, 'b', 2), nullptr);

    auto find16in32 = chars_find_text_table[char_table_index(3, 2)];
    const char32_t xyz[] = U"xyz", empty[] = U"";
    EXPECT_EQ(find16in32(xyz, u""), xyz);
    // An empty pattern matches at the start of a text that has characters, but yields nullptr when
    // the text itself is empty.
    EXPECT_EQ(find16in32(empty, u""), nullptr);
    EXPECT_EQ(find16in32(xyz, u"yz"), xyz + 1);
    EXPECT_EQ(find16in32(xyz, u"yza"), nullptr);
    EXPECT_EQ(find16in32(xyz, u"zz"), nullptr);
}

// ---------------------------------------------------------------- copies

TEST(CharCopy, NarrowingFailsAndKeepsWhatWasStored) {
    char d8[8];
    // The filler makes cells the copy did not touch recognisable, so both a missing terminator and
    // an early stop show up.
    memset(d8, '#', sizeof d8);
    EXPECT_EQ(error_of([&] { str16_to_str8(d8, u"ab\u0100c"); }), ERR_DOMAIN);
    EXPECT_EQ(std::string(d8, 3), "ab#");  // stored before it, no terminator

    char16_t d16[8];
    memset(d16, 0, sizeof d16);
    // This copy does not make surrogate pairs: a character above U+FFFF is an error even though
    // two 16-bit units could hold it.
    EXPECT_EQ(error_of([&] { str32_to_str16_n(d16, U"a\U0001F600", 2); }), ERR_DOMAIN);
    EXPECT_EQ(d16[0], u'a');
    EXPECT_EQ(error_of([&] { str32_to_str16_max(d16, U"ab\U0001F600", 3); }), ERR_DOMAIN);
    EXPECT_EQ(error_of([&] { chars_copy_n_by_code(d8, 7, U"\u00FF\u0100", 9, 2); }), ERR_DOMAIN);
    // Plain char may be signed, in which case 0xFF would read as -1 without the cast.
    EXPECT_EQ(static_cast<unsigned char>(d8[0]), 0xFFu);

    // the limit is met before the character that would not fit
    memset(d16, 0x55, sizeof d16);
    // The same text failed above with a limit of 3; with 2 the wide character is never reached.
    // The inner check runs inside the lambda, so the outer one sees 0 only if the copy returned
    // normally.
    EXPECT_EQ(error_of([&] { EXPECT_EQ(str32_to_str16_max(d16, U"ab\U0001F600", 2), 2u); }), 0u);
    EXPECT_EQ(d16[2], 0x5555);
    // Here the text ends before the limit, so a terminator is stored and replaces the 0x5555 at
    // index 2.
    EXPECT_EQ(str32_to_str16_max(d16, U"ab", 3), 2u);
    EXPECT_EQ(d16[2], 0);
    EXPECT_EQ(str16_copy_n(d16, u"xy", 0), 0u);
    EXPECT_EQ(d16[0], u'a');  // n = 0 stores nothing, no terminator
    // In contrast to n = 0, an empty text with room left does store its terminator, over the 'a'
    // of the earlier copy.
    EXPECT_EQ(str16_copy_n(d16, u"", 4), 0u);
    EXPECT_EQ(d16[0], 0);

    // widening keeps the value; the exact copy writes no terminator
    char32_t d32[8];
    memset(d32, 0xFF, sizeof d32);
    EXPECT_EQ(str8_to_str32_n(d32, "\xE9z", 2), 2u);
    // Bytes are widened as unsigned; sign extension would give 0xFFFFFFE9.
    EXPECT_EQ(d32[0], 0xE9u);
    EXPECT_EQ(d32[2], 0xFFFFFFFFu);
    // The terminated copy does write a 0, here over the 'z' left at index 1.
    EXPECT_EQ(str8_to_str32(d32, "\xE9"), 1u);
    EXPECT_EQ(d32[1], 0u);
}

TEST(CharCopy, AppendKeepsLowBits) {
    char d8[8] = "ab";
    // Append cuts characters where the copies signal ERR_DOMAIN: U+2373 keeps its low byte 0x73
    // and becomes 's'. The result is the whole length, 2 + 2 = 4.
    EXPECT_EQ(chars_append_table[char_table_index(1, 3)](d8, U"\u2373c"), 4u);
    EXPECT_EQ(std::string(d8), "absc");
    char32_t d32[8] = U"x";
    EXPECT_EQ(str16_append_to_str32(d32, u"yz"), 3u);
    EXPECT_EQ(std::u32string(d32), U"xyz");
}

TEST(CharCopy, TrimBlanks) {
    struct Case { const char16_t* text; uint64_t start, count; };
    // A text of blanks only is used up from the front, so start ends at 3 with count 0. U+00A0 is
    // not taken for a blank and stays.
    const Case cases[] = {
        {u"  a b  ", 2, 3}, {u"   ", 3, 0}, {u"", 0, 0}, {u"ab", 0, 2}, {u" \u00A0 ", 1, 1},
    };
    for (const Case& c : cases) {
        // The texts are string literals, so the cast holds only while trimming moves p and n and
        // stores no characters.
        char16_t* base = const_cast<char16_t*>(c.text);
        char16_t* p = base;
        uint64_t n = str16_length(base);
        char16_t* past = str16_trim_blanks(&p, &n);
        EXPECT_EQ(p - base, static_cast<ptrdiff_t>(c.start));
        EXPECT_EQ(n, c.count);
        // The returned pointer is one past the last character kept: for "  a b  " p is base + 2, n
        // is 3 and the result is base + 5.
        EXPECT_EQ(past, p + n);
    }
    char32_t t32[] = U" x ";
    char32_t* p = t32;
    uint64_t n = 3;
    str32_trim_blanks(&p, &n);
    EXPECT_EQ(*p, U'x');
    EXPECT_EQ(n, 1u);
}

// ---------------------------------------------------------------- integer text

TEST(IntegerText, DecimalDigitsWithSign) {
    struct Case { int32_t v; const char* text; };
    // The smallest value is written as -2147483647 - 1 because 2147483648 does not fit an int. It
    // has no positive counterpart in 32 bits, so plain negation cannot produce its digits.
    const Case cases[] = {
        {0, "0"}, {-5, "-5"}, {7, "7"}, {10, "10"}, {99, "99"}, {1000000000, "1000000000"},
        {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}, {-10, "-10"},
    };
    for (const Case& c : cases) {
        // Twelve cells hold the longest text, "-2147483648" with 11 characters, and its
        // terminator.
        char16_t b16[12];
        char32_t b32[12];
        int n = static_cast<int>(strlen(c.text));
        EXPECT_EQ(int_to_char16_text(b16, c.v), n);
        EXPECT_EQ(int_to_char32_text(b32, c.v), n);
        // The loop runs to n inclusive so that the terminator is compared too.
        for (int i = 0; i <= n; ++i) {
            EXPECT_EQ(uint32_t(b16[i]), uint32_t(static_cast<unsigned char>(c.text[i]))) << c.text;
            EXPECT_EQ(uint32_t(b32[i]), uint32_t(static_cast<unsigned char>(c.text[i]))) << c.text;
        }
    }
}

// ---------------------------------------------------------------- UTF-16 without the heap

TEST(Utf16, TerminatedTextToCodePoints) {
    char32_t buf[8];
    memset(buf, 0xAA, sizeof buf);
    // The literal is split before "b" because b is a hexadecimal digit and would otherwise join
    // the escape. The pair gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    EXPECT_EQ(utf16z_to_utf32(buf, 8, u"a\xD83D\xDE00" "b"), 3u);
    EXPECT_EQ(buf[1], 0x1F600u);
    EXPECT_EQ(buf[3], 0u);

    // a high surrogate before a non-surrogate, or before the end, stands alone
    const char16_t broken[] = {0xD83D, 'x', 0xDC00, 0xD800, 0, 0xDC00, 0};
    // The 0xD800 is followed by the terminator, and the 0xDC00 behind that must be neither read
    // nor paired with it, so four code points result.
    EXPECT_EQ(utf16z_to_utf32(buf, 8, broken), 4u);
    EXPECT_EQ(std::u32string(buf, 5), std::u32string(U"\xD83Dx\xDC00\xD800", 5));

    memset(buf, 0xAA, sizeof buf);
    // The capacity counts code points and includes the terminator's cell only if one is left:
    // "abc" fills both cells, while "ab" in three cells below is terminated.
    EXPECT_EQ(utf16z_to_utf32(buf, 2, u"abc"), 2u);
    EXPECT_EQ(buf[2], 0xAAAAAAAAu);  // full: no terminator
    EXPECT_EQ(utf16z_to_utf32(buf, 3, u"ab"), 2u);
    EXPECT_EQ(buf[2], 0u);
}

TEST(Utf16, CopyWidthSplitsPairsWithinCapacity) {
    char16_t buf[16];
    const uint32_t smile[] = {0x1F600, 'a'};
    // The last argument allows a character above U+FFFF to be split into two units, and the result
    // counts units, not characters. With false the same character is an error.
    EXPECT_EQ(chars_copy_width(buf, 16, smile, 1, ET_WCHAR32, true), 2u);
    EXPECT_EQ(buf[0], 0xD83D);
    EXPECT_EQ(buf[1], 0xDE00);
    EXPECT_EQ(error_of([&] { chars_copy_width(buf, 16, smile, 2, ET_WCHAR32, false); }), ERR_DOMAIN);

    // the pair is never cut in half at the end of the buffer
    const uint32_t a_smile[] = {'a', 0x1F600};
    memset(buf, 0, sizeof buf);
    // After 'a' one unit is free but the pair needs two, so the copy stops with 1 and leaves
    // buf[1] untouched.
    EXPECT_EQ(chars_copy_width(buf, 2, a_smile, 2, ET_WCHAR32, true), 1u);
    EXPECT_EQ(buf[1], 0);

    const char16_t ten[] = u"0123456789";
    // Text longer than the buffer is cut at the capacity without an error.
    EXPECT_EQ(chars_copy_width(buf, 4, ten, 10, ET_WCHAR16, false), 4u);
    EXPECT_EQ(buf[3], u'3');
    const unsigned char bytes[] = {0xE9, 'b'};
    EXPECT_EQ(chars_copy_width(buf, 16, bytes, 2, ET_WCHAR8, false), 2u);
    EXPECT_EQ(buf[0], 0xE9);
    EXPECT_EQ(error_of([&] { chars_copy_width(buf, 16, bytes, 2, ET_INT8, true); }), ERR_DOMAIN);
}

// ---------------------------------------------------------------- arrays on the heap

class TextHeap : public testing::Test {
protected:
    void SetUp() override {
        test_support::reserve_workspace(uint64_t(16) << 20);
        clear_ws_heap();
    }

    // Builds a rank 1 array holding the given codes. The result is a bare address, so it must be
    // placed in a temps_node or an array before an allocation that may move the heap.
    static pocket* vec(unsigned type, std::initializer_list<uint32_t> chars) {
        pocket* p = pocket_alloc(type, 1, chars.size());
        uint64_t i = 0;
        for (uint32_t c : chars) put(p, i++, c);
        return p;
    }
    static void put(pocket* p, uint64_t i, uint32_t c) {
        void* d = pocket_data(p);
        // Codes are cut to the cell width. The default branch stores one byte, so types with wider
        // cells need a case of their own.
        switch (pocket_type(p)) {
        case ET_WCHAR16: static_cast<uint16_t*>(d)[i] = uint16_t(c); break;
        case ET_WCHAR32: static_cast<uint32_t*>(d)[i] = c; break;
        default: static_cast<uint8_t*>(d)[i] = uint8_t(c); break;
        }
    }
    // Reads through char_array_item_code, so results of different widths can be compared with the
    // same list of codes.
    static std::vector<uint32_t> chars(pocket* p) {
        std::vector<uint32_t> out;
        uint64_t n = array_element_count(p);
        for (uint64_t i = 0; i < n; ++i) out.push_back(char_array_item_code(p, i));
        return out;
    }
    // The item is made before the nested array's address is read: making it may move that array.
    static void set_item(temps_node& nested, uint64_t i, pocket* item) {
        // The item's reference passes to the nested array without a count change, and the old cell
        // is overwritten without a release, so this suits only freshly made arrays.
        static_cast<word*>(pocket_data(as_pocket(nested.pocket)))[i] = as_word(item);
    }
    using cps = std::vector<uint32_t>;
};

TEST_F(TextHeap, Utf16UnitsBecomeAWideVector) {
    struct Case { std::u16string units; cps want; };
    const Case cases[] = {
        {u"\xD83D\xDE00", {0x1F600}},
        {u"\xDC00", {0xDC00}},
        {u"\xD83Dx", {0xD83D, 'x'}},               // the x is not swallowed
        {u"\xD83D\xD83D\xDE00", {0xD83D, 0x1F600}},
        {u"a\xD800", {'a', 0xD800}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        pocket* v = utf16_to_char32_array(c.units.c_str(), nullptr, 0, c.units.size(), 0);
        EXPECT_EQ(pocket_type(v), ET_WCHAR32);
        EXPECT_EQ(pocket_rank(v), 1u);
        EXPECT_EQ(chars(v), c.want);
        EXPECT_EQ(v->flags & FLAG_NO_SQUEEZE, 0u);
        // The block must fit the joined characters, not the units read: the pair in the first case
        // is two units but leaves a vector of one.
        EXPECT_EQ(pocket_block_words(v), pocket_size_words(ET_WCHAR32, 1, c.want.size()));
    }
    // a count that ends on a high surrogate reads nothing after it
    const char16_t cut[] = {'a', 0xD83D, 0xDE00};
    pocket* v = utf16_to_char32_array(cut, nullptr, 0, 2, UTF_KEEP_NO_SQUEEZE);
    EXPECT_EQ(chars(v), (cps{'a', 0xD83D}));
    EXPECT_NE(v->flags & FLAG_NO_SQUEEZE, 0u);

    // from a slot's vector, with a start index
    temps_node src;
    temps_push(&src, vec(ET_WCHAR16, {'x', 0xD83D, 0xDE00, 'y'}));
    // With no text pointer the units come from the slot: three units starting at index 1, which
    // are the pair and 'y'.
    v = utf16_to_char32_array(nullptr, &src.pocket, 1, 3, 0);
    EXPECT_EQ(chars(v), (cps{0x1F600, 'y'}));
    temps_pop(&src);
}

TEST_F(TextHeap, TextSplitsIntoLinesAtCrLf) {
    struct Case { std::u16string text; std::vector<cps> lines; };
    // A CR LF at the end opens one more, empty line, so "a\r\nb\r\n" gives three. A CR or LF alone
    // stays in its line: in "\r\r\n" the first CR is text and the other two characters are the
    // break.
    const Case cases[] = {
        {u"a\r\nb\r\n", {{'a'}, {'b'}, {}}},
        {u"", {{}}},
        {u"a\rb\nc", {{'a', '\r', 'b', '\n', 'c'}}},
        {u"x\r", {{'x', '\r'}}},
        {u"\r\r\n\xD83D\xDE00", {{'\r'}, {0x1F600}}},
    };
    for (const Case& c : cases) {
        temps_node slot;
        temps_push(&slot, nullptr);
        EXPECT_TRUE(utf16_text_to_char_array(c.text.c_str(), &slot.pocket, c.text.size(), TEXT_FORM_LINES, 0));
        pocket* nv = as_pocket(slot.pocket);
        ASSERT_EQ(pocket_kind_of(nv), KIND_NESTED_ARRAY);
        // ASSERT stops the test here, since the loop below would otherwise read items that a
        // shorter result does not have.
        ASSERT_EQ(nv->w[0], c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            pocket* line = as_pocket(static_cast<word*>(pocket_data(nv))[i]);
            EXPECT_EQ(pocket_type(line), ET_WCHAR32);
            EXPECT_EQ(chars(line), c.lines[i]);
        }
        temps_pop(&slot);
    }
}

TEST_F(TextHeap, VectorAndScalarForms) {
    struct Case { std::u16string text; unsigned form; unsigned rank; cps want; };
    // Rank is decided after pairs are joined: two units that form one character give a scalar
    // under TEXT_FORM_SCALAR_OR_VECTOR, whereas TEXT_FORM_VECTOR keeps a single character at rank
    // 1.
    const Case cases[] = {
        {u"a", TEXT_FORM_SCALAR_OR_VECTOR, 0, {'a'}},
        {u"\xD83D\xDE00", TEXT_FORM_SCALAR_OR_VECTOR, 0, {0x1F600}},
        {u"ab", TEXT_FORM_SCALAR_OR_VECTOR, 1, {'a', 'b'}},
        {u"a", TEXT_FORM_VECTOR, 1, {'a'}},
    };
    for (const Case& c : cases) {
        temps_node slot;
        // the old value of the slot is the text itself
        temps_push(&slot, vec(ET_WCHAR16, {}));
        pocket* text = pocket_alloc(ET_WCHAR16, 1, c.text.size());
        memcpy(pocket_data(text), c.text.data(), c.text.size() * 2);
        // The slot's earlier value is released before the word is overwritten. Until the next line
        // text is held only by a bare pointer, so nothing that allocates may come in between.
        release_slot(&slot.pocket);
        slot.pocket = as_word(text);
        utf16_text_to_char_array(nullptr, &slot.pocket, c.text.size(), c.form, 0);
        pocket* r = as_pocket(slot.pocket);
        // Only the address is compared; text itself may no longer be alive after the slot has
        // taken the result.
        EXPECT_NE(r, text);
        EXPECT_EQ(pocket_rank(r), c.rank);
        EXPECT_EQ(chars(r), c.want);
        if (c.rank == 0) {
            EXPECT_EQ(pocket_block_words(r), 4u);
        }
        temps_pop(&slot);
    }
    temps_node slot;
    temps_push(&slot, nullptr);
    word before = slot.pocket;
    // Form 7 still returns true but leaves the slot's word as it was.
    EXPECT_TRUE(utf16_text_to_char_array(u"ab", &slot.pocket, 2, 7, 0));
    EXPECT_EQ(slot.pocket, before);
    temps_pop(&slot);
}

TEST_F(TextHeap, ConvertArrayWidth) {
    temps_node slot;
    temps_push(&slot, vec(ET_WCHAR32, {'a', 0x100}));
    word old = slot.pocket;
    // 0x100 does not fit 8 bits. The slot must still hold its old array afterwards, so the result
    // may be stored only once the conversion has succeeded.
    EXPECT_EQ(error_of([&] { char_array_convert(&slot.pocket, ET_WCHAR8, true); }), ERR_DOMAIN);
    EXPECT_EQ(slot.pocket, old);

    char_array_convert(&slot.pocket, ET_WCHAR16, true);
    pocket* p = as_pocket(slot.pocket);
    EXPECT_EQ(pocket_type(p), ET_WCHAR16);
    EXPECT_NE(p->flags & FLAG_NO_SQUEEZE, 0u);
    EXPECT_EQ(chars(p), (cps{'a', 0x100}));

    // already of the type: keep on a shared array flags a private copy
    pocket* shared = vec(ET_WCHAR8, {'q'});
    // Makes the count 2, one for the slot and one for this test. The conversion gives the slot its
    // own copy, which brings the count back to 1 and leaves the shared array unflagged.
    add_ref(shared);
    release_slot(&slot.pocket);
    slot.pocket = as_word(shared);
    char_array_convert(&slot.pocket, ET_WCHAR8, true);
    EXPECT_NE(as_pocket(slot.pocket), shared);
    EXPECT_EQ(shared->ref_count, 1u);
    EXPECT_EQ(shared->flags & FLAG_NO_SQUEEZE, 0u);
    EXPECT_NE(as_pocket(slot.pocket)->flags & FLAG_NO_SQUEEZE, 0u);

    // a matrix keeps its shape; a scalar its one character
    pocket* m = pocket_alloc(ET_CHAR8, 2, 6);
    // The shape cells are filled by hand, and their product, 2 * 3, has to match the element count
    // of 6.
    m->w[0] = 2;
    m->w[1] = 3;
    memcpy(pocket_data(m), "abcdef", 6);
    release_slot(&slot.pocket);
    slot.pocket = as_word(m);
    char_array_convert(&slot.pocket, ET_WCHAR32, false);
    p = as_pocket(slot.pocket);
    EXPECT_EQ(pocket_rank(p), 2u);
    EXPECT_EQ(p->w[0], 2u);
    EXPECT_EQ(p->w[1], 3u);
    EXPECT_EQ(p->flags & FLAG_NO_SQUEEZE, 0u);
    EXPECT_EQ(chars(p), (cps{'a', 'b', 'c', 'd', 'e', 'f'}));

    // numbers stay where they are
    pocket* num = pocket_alloc(ET_INT8, 1, 1);
    release_slot(&slot.pocket);
    slot.pocket = as_word(num);
    // An array of numbers is passed over without an error, even when keep is asked for.
    char_array_convert(&slot.pocket, ET_WCHAR32, true);
    EXPECT_EQ(slot.pocket, as_word(num));
    temps_pop(&slot);
}

TEST_F(TextHeap, ConvertItemsOneLevelDeep) {
    for (bool keep : {false, true}) {
        temps_node slot;
        // The nested array goes into the slot before its items are made, so set_item can find its
        // current address after each allocation.
        temps_push(&slot, pocket_alloc(ET_NESTED, 1, 3));
        set_item(slot, 0, vec(ET_WCHAR8, {'a'}));
        set_item(slot, 1, pocket_alloc(ET_INT8, 1, 2));
        set_item(slot, 2, vec(ET_WCHAR32, {'b', 'c'}));
        word* items = static_cast<word*>(pocket_data(as_pocket(slot.pocket)));
        pocket* number = as_pocket(items[1]);

        char_items_convert(&slot.pocket, ET_WCHAR16, keep);
        pocket* r = as_pocket(slot.pocket);
        ASSERT_EQ(pocket_kind_of(r), KIND_NESTED_ARRAY);
        // Items have to be fetched again from the slot's present array; the pointer read before
        // the conversion belongs to the earlier one.
        items = static_cast<word*>(pocket_data(r));
        EXPECT_EQ(as_pocket(items[1]), number);
        // A count of 1 shows that the number array went into the result with a single owner left.
        EXPECT_EQ(number->ref_count, 1u);
        for (int i : {0, 2}) {
            pocket* it = as_pocket(items[i]);
            EXPECT_EQ(pocket_type(it), ET_WCHAR16);
            EXPECT_EQ((it->flags & FLAG_NO_SQUEEZE) != 0, keep);
        }
        EXPECT_EQ(chars(as_pocket(items[2])), (cps{'b', 'c'}));
        temps_pop(&slot);
    }

    // a failing item leaves the slot with its old array
    temps_node slot;
    temps_push(&slot, pocket_alloc(ET_NESTED, 1, 1));
    set_item(slot, 0, vec(ET_WCHAR32, {0x2373}));
    word old = slot.pocket;
    EXPECT_EQ(error_of([&] { char_items_convert(&slot.pocket, ET_CHAR8, false); }), ERR_DOMAIN);
    EXPECT_EQ(slot.pocket, old);
    temps_pop(&slot);
}

// Ends the process instead of returning, so control never goes back into the allocation that
// reported the failure.
[[noreturn]] void heap_check_failed(int code) {
    fprintf(stderr, "system error %d while the heap moved\n", code);
    abort();
}

// Every allocation moves every pocket and checks every count. Without keep,
// no character item of the result keeps the no-squeeze flag, yet an item
// shared with the old array is copied rather than changed.
TEST_F(TextHeap, ConversionsWhileEveryAllocationMovesTheHeap) {
    auto saved_hook = system_error_hook;
    system_error_hook = heap_check_failed;
    push_marker_frame();
    // The countdown is zeroed before the flag is raised, so the first allocation below already
    // moves the heap.
    g_alloc_countdown = 0;
    g_debug_flags |= DBG_RELOCATE_COUNTDOWN;

    temps_node slot, old;
    temps_push(&slot, vec(ET_WCHAR16, {'a', 'b', 13, 10, 0xD83D, 0xDE00}));
    utf16_text_to_char_array(nullptr, &slot.pocket, 6, TEXT_FORM_LINES, 0);
    // The second reference keeps the nested array and its items shared, so the conversions below
    // may not change them in place.
    temps_push(&old, add_ref(as_pocket(slot.pocket)));
    // Looks the item up through its node on each call, because an address kept across an
    // allocation would be stale.
    auto item = [](temps_node& n, int i) { return as_pocket(static_cast<word*>(pocket_data(as_pocket(n.pocket)))[i]); };
    EXPECT_EQ(chars(item(slot, 0)), (cps{'a', 'b'}));
    EXPECT_EQ(chars(item(slot, 1)), (cps{0x1F600}));
    // Slot and old still share this item, so the flag is visible through both until the conversion
    // separates them.
    item(old, 0)->flags |= FLAG_NO_SQUEEZE;

    char_items_convert(&slot.pocket, ET_WCHAR32, false);
    EXPECT_NE(slot.pocket, old.pocket);
    EXPECT_EQ(chars(item(slot, 0)), (cps{'a', 'b'}));
    EXPECT_EQ(item(slot, 0)->flags & FLAG_NO_SQUEEZE, 0u);
    EXPECT_NE(item(old, 0)->flags & FLAG_NO_SQUEEZE, 0u);
    // Item 1 already has the wanted type and no flag to remove, so both arrays go on sharing it.
    EXPECT_EQ(item(slot, 1), item(old, 1));

    char_items_convert(&slot.pocket, ET_WCHAR32, true);
    for (int i : {0, 1}) EXPECT_NE(item(slot, i)->flags & FLAG_NO_SQUEEZE, 0u);
    EXPECT_EQ(chars(item(slot, 1)), (cps{0x1F600}));

    // Relocation, frame and hook are put back before the temporaries are released, so later tests
    // run with the usual settings.
    g_debug_flags &= ~DBG_RELOCATE_COUNTDOWN;
    pop_frame();
    system_error_hook = saved_hook;
    temps_release_to_mark(&slot);
}

TEST_F(TextHeap, ArrayEntryPoints) {
    pocket* e_acute = vec(ET_WCHAR8, {0xE9, 'x'});
    EXPECT_EQ(char_array_item_code(e_acute, 0), 233u);
    // An index past the end gives 0 rather than an error, as do a null array and an array of
    // numbers.
    EXPECT_EQ(char_array_item_code(e_acute, 2), 0u);
    EXPECT_EQ(char_array_item_code(nullptr, 0), 0u);
    pocket* num = pocket_alloc(ET_INT8, 1, 1);
    static_cast<int8_t*>(pocket_data(num))[0] = 65;
    EXPECT_EQ(char_array_item_code(num, 0), 0u);
    // The cell holds 65, the code of 'A', yet numbers are not read as text: the comparison gives
    // -1 and the search finds nothing.
    EXPECT_EQ(char_array_compare_text(num, u"A", 10), -1);
    EXPECT_EQ(char_array_find(num, 65), nullptr);

    pocket* png = vec(ET_WCHAR16, {'p', 'n', 'g', '!'});
    EXPECT_EQ(char_array_compare_prefix3_ci(png, u"PNG"), 0);
    // An empty array compares equal to the prefix, so a result of 0 does not prove that three
    // characters are present.
    EXPECT_EQ(char_array_compare_prefix3_ci(vec(ET_WCHAR32, {}), u"PNG"), 0);
    EXPECT_EQ(char_array_compare_prefix3_ci(vec(ET_WCHAR32, {'g', 'i', 'f'}), u"PNG"), -1);
    EXPECT_EQ(char_array_find(png, 'g'), static_cast<uint16_t*>(pocket_data(png)) + 2);

    pocket* abc = vec(ET_WCHAR32, {'a', 'b', 'c'});
    EXPECT_EQ(char_array_compare_text(abc, u"abcd", 10), -1);
    EXPECT_EQ(char_array_compare_text(abc, u"abc", 8), 0);
    // The number after the text tells its width: 0 goes with this 8-bit literal, while 8 and 10 go
    // with the 16-bit ones.
    EXPECT_EQ(char_array_compare_text(abc, "ab", 0), 1);
    EXPECT_EQ(char_array_compare_text_ci(abc, u"ABC", 10), 0);
    // Only two characters are compared, so 'c' against 'x' is never reached.
    EXPECT_EQ(char_array_compare_text_n_ci(abc, u"ABx", 10, 2), 0);

    char16_t buf[8];
    EXPECT_EQ(copy_chars_from_array(buf, 8, abc, false), 3u);
    EXPECT_EQ(buf[2], u'c');
    // Copying from numbers signals an error, where reading a single item of the same array quietly
    // gave 0.
    EXPECT_EQ(error_of([&] { copy_chars_from_array(buf, 8, num, true); }), ERR_DOMAIN);
}

}  // namespace

}  // namespace text_test
