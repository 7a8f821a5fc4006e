// The value formats of shared variables and the clipboard, on byte strings:
// text written by class and read back cell by cell, XlTable and WK3 records
// (refused when malformed), and the APL array streams.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "display.h"
#include "elemread.h"
#include "status.h"
#include "test_support.h"
#include "../../comms/sv_formats.h"

namespace sv_formats_test {

using namespace test_support;

namespace {

using bytes = std::vector<uint8_t>;

// Each test starts from a fresh workspace with the point as decimal mark and the comma as the
// second separator, so the expected number texts hold under any locale. A test that sets other
// separators need not put them back, because the next SetUp does.
class SvFormats : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_workspace();
        locale_separators_set('.', ',');
    }
    void TearDown() override { locale_separators_set(0, 0); }
};

// The value written by a format: measured, then written into exactly that.
bytes written(pocket* value, sv_measure_out_fn measure, sv_write_out_fn write) {
    // The value is held on the temps stack while the format runs, and the format gets the address
    // of that slot. From here on the code uses hold.pocket and not value, so a pocket that the
    // format puts in the slot is the one released. The caller gives up its reference: a test that
    // needs the value again must add one first.
    temps_node hold;
    temps_push(&hold, value);
    uint64_t n = measure(&hold.pocket);
    // The filler 0xEE shows up in the byte comparisons wherever the writer leaves a measured byte
    // unwritten.
    bytes out(n, 0xEE);
    write(&hold.pocket, out.data(), n);
    temps_pop(&hold);
    release(as_pocket(hold.pocket));
    return out;
}
bytes text8(pocket* v) { return written(v, text8_measure_out, text8_write_out); }

// The value read by a format from the bytes (counted).
pocket* read_in(const bytes& b, sv_measure_in_fn measure, sv_build_in_fn build) {
    // Reading takes two passes over the same bytes: measuring fills the descriptor, and building
    // gets that same descriptor. Both get the size as a count, so the bytes need no terminator.
    sv_descriptor d;
    measure(&d, b.data(), b.size());
    EXPECT_NE(d.words, 0u);
    return build(b.data(), b.size(), &d);
}
pocket* from_text8(const std::string& s) {
    return read_in(bytes(s.begin(), s.end()), text8_measure_in, text8_build_in);
}

bytes B(const std::string& s) { return bytes(s.begin(), s.end()); }
// Narrows each element to one char, so it suits only texts whose characters fit a byte;
// wide_text_of is for the others.
std::string text_of(pocket* p) {
    std::string s;
    for (double c : values(p)) s += char(int(c));
    return s;
}
std::u32string wide_text_of(pocket* p) {
    std::u32string s;
    for (uint64_t k = 0; k < count(p); k++) s += char32_t(element_char(pocket_data(p), pocket_type(p), k));
    return s;
}

// The elements are given row by row: {1, 2, 3, 4} as 2 by 2 has 1 2 in its first row. The list
// must hold rows times cols numbers, which nothing here checks.
pocket* matrix(unsigned type, uint64_t rows, uint64_t cols, std::initializer_list<double> xs) {
    pocket* v = vec(type, xs);
    pocket* m = pocket_alloc_matrix(type, rows, cols);
    // Only these two types have a width here. Another type gives 0, which fails the expectation
    // below and copies nothing.
    size_t width = type == ET_FLOAT64 ? 8 : type == ET_INT8 ? 1 : 0;
    EXPECT_NE(width, 0u);
    memcpy(pocket_data(m), pocket_data(v), width * xs.size());
    release(v);
    return m;
}
pocket* str(const char* s) { return narrow_string_array(s); }

TEST_F(SvFormats, TextIsWrittenByClass) {
    // For each value, cls is the class that text_class_of must report and text is what the writer
    // must produce, without the closing NUL. Lines end in CR LF, the last one too, and the cells
    // of a row are parted by TAB.
    struct row {
        const char* what;
        pocket* value;
        int cls;
        std::string text;
    } rows[] = {
        {"char vector", str("abc"), 0, "abc\r\n"},
        {"char scalar", vec(ET_WCHAR8, {'x'}), 0, "x\r\n"},
        {"number", float_scalar(2.5), 1, "2.5\r\n"},
        {"int vector", vec(ET_INT8, {1, 2, 3}), 3, "1\r\n2\r\n3\r\n"},
        {"matrix", matrix(ET_INT8, 2, 2, {1, 2, 3, 4}), 3, "1\t2\r\n3\t4\r\n"},
        {"floats", vec(ET_FLOAT64, {0.1, -1e21, 1.0 / 3}), 3, "0.1\r\n-1E21\r\n0.3333333333333333\r\n"},
        {"complex", vec(ET_CMPX, {1.5, 2}), 3, "1.5\r\n2\r\n"},
        {"text lines", nest({str("ab"), str("c")}), 2, "ab\r\nc\r\n"},
        {"mixed", nest({str("ab"), int_scalar(7)}), 4, "ab\r\n7\r\n"},
        {"nested in nested", nest({nest({str("a")}), int_scalar(1)}), 5, ""},
        {"NUL ends a text", vec(ET_WCHAR8, {'a', 'b', 0, 'c'}), 0, "ab\r\n"},
    };
    for (row& r : rows) {
        EXPECT_EQ(text_class_of(r.value), r.cls) << r.what;
        // A value of class 5 is only classified and never written, so it has to be released here;
        // for the other rows written releases it.
        if (r.cls == 5) {
            release(r.value);
            continue;
        }
        bytes b = text8(r.value);
        // The closing NUL is appended as a string of its own, because one inside a literal would
        // end the conversion to std::string. It also proves that exactly one NUL follows the text.
        std::string want = r.text + std::string(1, '\0');
        EXPECT_EQ(std::string(b.begin(), b.end()), want) << r.what;
    }
    // the matrix as bytes, exactly
    EXPECT_EQ(text8(matrix(ET_INT8, 2, 2, {1, 2, 3, 4})), (bytes{49, 9, 50, 13, 10, 51, 9, 52, 13, 10, 0}));
}

TEST_F(SvFormats, UnicodeTextAndTheLocaleSeparator) {
    bytes b = written(str("abc"), text16_measure_out, text16_write_out);
    // Each UTF-16 unit is written low byte first, the line end and the closing NUL included, so
    // three letters take 6 + 4 + 2 = 12 bytes.
    EXPECT_EQ(b, (bytes{97, 0, 98, 0, 99, 0, 13, 0, 10, 0, 0, 0}));
    b = written(vec(ET_WCHAR16, {0x20AC}), text16_measure_out, text16_write_out);
    EXPECT_EQ(b, (bytes{0xAC, 0x20, 13, 0, 10, 0, 0, 0}));
    // The decimal mark is now the comma and the other separator the point; both the writer and the
    // reader must follow the change.
    locale_separators_set(',', '.');
    EXPECT_EQ(text8(vec(ET_FLOAT64, {1.5, 2, -0.25})), B(std::string("1,5\r\n2\r\n-0,25\r\n") + '\0'));
    // and it reads back with the same separators
    pocket* r = from_text8("1,5\t1.000,25");
    // In 1.000,25 the point only groups digits and the comma starts the fraction, which gives
    // 1000.25.
    EXPECT_EQ(values(r), V({1.5, 1000.25}));
    release(r);
}

TEST_F(SvFormats, CharactersThatDoNotFitTheWidthAreRefused) {
    // The character 0x20AC is above 255 and has no one-byte form. The writer must fail with a
    // domain error and not cut it down to a byte.
    failure f = fails([] { text8(vec(ET_WCHAR16, {0x20AC})); });
    EXPECT_EQ(f.en, uint32_t(ERR_DOMAIN));
    // A failure leaves written before its temps_pop and release, so the value is still held. The
    // next case needs a new workspace.
    fresh_workspace();
    // 0x1F600 is above 0xFFFF and does not fit one 16-bit unit. Writing refuses it, although
    // reading accepts a surrogate pair for the same character.
    f = fails([] { written(vec(ET_WCHAR32, {0x1F600}), text16_measure_out, text16_write_out); });
    EXPECT_EQ(f.en, uint32_t(ERR_DOMAIN));
}

TEST_F(SvFormats, TextReadsAsCells) {
    // 1 TAB x: nested 1-by-2
    pocket* r = from_text8("1\tx\r\n");
    // The closing CR LF ends the row and does not start an empty second one. As one cell is text,
    // the result is nested, with each cell an item of its own.
    ASSERT_EQ(shape(r), (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(values(item(r, 0)), V({1}));
    EXPECT_EQ(text_of(item(r, 1)), "x");
    release(r);
    // Tables of numbers only become simple arrays: one cell gives a scalar, a single column a
    // vector, anything wider a matrix. A short row is filled with 0, so "1\t2\r\n3" reads as 1 2
    // over 3 0.
    struct row {
        std::string text;
        std::vector<uint64_t> shape;
        std::vector<double> numbers;
    } simple[] = {
        {"1\t2", {1, 2}, {1, 2}},
        {"5", {}, {5}},
        {"1\t2\r\n3", {2, 2}, {1, 2, 3, 0}},
        {"1\r\n2\r\n-3.5", {3}, {1, 2, -3.5}},
        {"1\n2", {}, {}},  // a lone LF is part of the cell: text
    };
    for (row& c : simple) {
        r = from_text8(c.text);
        // An empty numbers list marks a row whose whole input must come back as one text; its
        // shape is not looked at.
        if (c.numbers.empty()) {
            EXPECT_EQ(text_of(r), c.text);
        } else {
            EXPECT_EQ(pocket_kind_of(r), unsigned(KIND_SIMPLE_ARRAY)) << c.text;
            EXPECT_EQ(shape(r), c.shape) << c.text;
            EXPECT_EQ(values(r), c.numbers) << c.text;
        }
        release(r);
    }
    // missing cells of a table holding text are empty texts
    r = from_text8("1\tx\r\n3");
    ASSERT_EQ(shape(r), (std::vector<uint64_t>{2, 2}));
    // Item 3 is row 2, column 2 of the 2 by 2 table, the cell that the short second line lacks. It
    // must be an empty text and not the 0 used in tables of numbers.
    EXPECT_EQ(count(item(r, 3)), 0u);
    EXPECT_TRUE(is_char_type(pocket_type(item(r, 3))));
    release(r);
    // a blank before a number makes it text
    r = from_text8(" 5");
    EXPECT_EQ(text_of(r), " 5");
    release(r);
    // the empty text is the enclosed empty vector
    sv_descriptor d;
    // Both passes are called directly, with a null pointer and a size of 0, so neither may touch
    // the data.
    text8_measure_in(&d, nullptr, 0);
    r = text8_build_in(nullptr, 0, &d);
    // Rank 0 with an empty item is an enclosed empty vector; a plain empty vector would have rank
    // 1.
    EXPECT_EQ(pocket_rank(r), 0u);
    EXPECT_EQ(count(item(r, 0)), 0u);
    release(r);
}

TEST_F(SvFormats, TextIsReadOnlyUpToItsBlock) {
    // no NUL inside the block: the bytes after it are never looked at
    std::string s = "12\t34";
    bytes b(s.begin(), s.end());
    sv_descriptor d;
    // Only 2 of the 5 bytes are offered, so the reader must see 12 alone. Reading on to the end
    // would give the two numbers 12 and 34.
    text8_measure_in(&d, b.data(), 2);
    pocket* r = text8_build_in(b.data(), 2, &d);
    EXPECT_EQ(values(r), V({12}));
    release(r);
    // Unicode text with a surrogate pair and a character above 255
    bytes u{0x3D, 0xD8, 0x00, 0xDE, 9, 0, 0xAC, 0x20, 0, 0};
    r = read_in(u, text16_measure_in, text16_build_in);
    ASSERT_EQ(shape(r), (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(wide_text_of(item(r, 0)), U"\U0001F600");
    EXPECT_EQ(wide_text_of(item(r, 1)), U"\u20AC");
    release(r);
}

// ---- XlTable ----

void rec(bytes& b, uint16_t type, const bytes& data) {
    b.push_back(uint8_t(type));
    b.push_back(uint8_t(type >> 8));
    b.push_back(uint8_t(data.size()));
    b.push_back(uint8_t(data.size() >> 8));
    b.insert(b.end(), data.begin(), data.end());
}
// Keeps the low 16 bits of each number, so 65535 and 0xFFFC can be given as they are and come out
// as FF FF and FC FF.
bytes le16(std::initializer_list<int> xs) {
    bytes b;
    for (int x : xs) {
        b.push_back(uint8_t(x));
        b.push_back(uint8_t(x >> 8));
    }
    return b;
}
bytes doubles(std::initializer_list<double> xs) {
    bytes b;
    for (double x : xs) {
        uint8_t t[8];
        memcpy(t, &x, 8);
        b.insert(b.end(), t, t + 8);
    }
    return b;
}
pocket* from_xlt(const bytes& b) { return read_in(b, xlt_measure_in, xlt_build_in); }

TEST_F(SvFormats, XlTableInput) {
    bytes b;
    // Record 16 opens the table with its rows and columns. The records after it fill the cells row
    // by row, and one record may hold several cells, as the four numbers here do.
    rec(b, 16, le16({2, 2}));
    rec(b, 1, doubles({1, 2, 3, 4.5}));
    pocket* r = from_xlt(b);
    EXPECT_EQ(pocket_type(r), unsigned(ET_FLOAT64));
    EXPECT_EQ(shape(r), (std::vector<uint64_t>{2, 2}));
    EXPECT_EQ(values(r), V({1, 2, 3, 4.5}));
    release(r);
    // a blank, a string, an error, a Boolean and an integer
    b.clear();
    rec(b, 16, le16({2, 3}));
    rec(b, 1, doubles({1}));
    // The blank record holds the number 1 and fills one cell, which reads as an empty item.
    rec(b, 5, le16({1}));
    // A string cell is a length byte followed by that many characters, here 2 and "hi".
    rec(b, 2, bytes{2, 'h', 'i'});
    rec(b, 4, le16({42}));
    // A Boolean is true for a value other than 0, so 5 must read as 1.
    rec(b, 3, le16({5}));
    // The integer is unsigned: FF FF reads as 65535 and not as -1.
    rec(b, 6, le16({65535}));
    r = from_xlt(b);
    ASSERT_EQ(shape(r), (std::vector<uint64_t>{2, 3}));
    EXPECT_EQ(values(item(r, 0)), V({1}));
    EXPECT_EQ(count(item(r, 1)), 0u);
    EXPECT_EQ(text_of(item(r, 2)), "hi");
    EXPECT_EQ(text_of(item(r, 3)), "#N/A");
    EXPECT_EQ(values(item(r, 4)), V({1}));
    EXPECT_EQ(values(item(r, 5)), V({65535}));
    release(r);
}

TEST_F(SvFormats, MalformedXlTableIsRefusedWithAStatusLine) {
    // All rows but the first start from this record for 1 row and 2 columns, so valid data would
    // have to fill exactly two cells.
    bytes table;
    rec(table, 16, le16({1, 2}));
    auto with = [&](std::initializer_list<bytes> records) {
        bytes b = table;
        for (const bytes& x : records) b.insert(b.end(), x.begin(), x.end());
        return b;
    };
    auto record = [](uint16_t type, const bytes& d) {
        bytes b;
        rec(b, type, d);
        return b;
    };
    bytes long_record = record(1, doubles({1, 2}));
    // Byte 2 is the low byte of the record length. It goes from 16 to 200 while only 16 bytes
    // follow, so the reader has to compare the length with what is left of the data.
    long_record[2] = 200;  // says more than the data holds
    struct row {
        const char* what;
        bytes data;
    } rows[] = {
        {"no table record", record(1, doubles({1, 2}))},
        {"unknown error code", with({record(4, le16({99, 42}))})},
        {"skip record", with({record(7, le16({1})), record(1, doubles({1}))})},
        {"record past the data", with({long_record})},
        {"more cells than the table", with({record(1, doubles({1, 2, 3}))})},
        {"data ends early", with({record(1, doubles({1}))})},
        {"string past its record", with({record(2, bytes{5, 'a'}), record(1, doubles({1}))})},
        {"unknown record type", with({record(9, le16({1})), record(1, doubles({1, 2}))})},
    };
    std::string status;
    auto saved = status_window_hook;
    // The hook is a plain function pointer, so its lambda can capture nothing and reaches the
    // local status string through this static pointer.
    static std::string* seen;
    seen = &status;
    status_window_hook = [](const char16_t* t, uint32_t) {
        for (; *t; t++) *seen += char(*t);
    };
    for (row& c : rows) {
        status.clear();
        // Each refusal must give the error and also a status text that names the format, so the
        // status is cleared before each row.
        failure f = fails([&] { from_xlt(c.data); });
        EXPECT_EQ(f.en, uint32_t(ERR_NONCE)) << c.what;
        EXPECT_NE(status.find("xltable"), std::string::npos) << c.what;
        fresh_workspace();
    }
    // The hook writes to a string local to this test, so it must be put back before the test ends.
    // The checks in the loop are all EXPECT, which lets control reach this line.
    status_window_hook = saved;
}

TEST_F(SvFormats, XlTableOutput) {
    bytes b = written(vec(ET_INT8, {1, 2, 3}), xlt_measure_out, xlt_write_out);
    bytes want;
    // A vector goes out as one row, so 3 numbers make a table of 1 by 3.
    rec(want, 16, le16({1, 3}));
    rec(want, 1, doubles({1, 2, 3}));
    EXPECT_EQ(b, want);
    b = written(str("abc"), xlt_measure_out, xlt_write_out);
    want.clear();
    rec(want, 16, le16({1, 3}));
    // Each character becomes a string cell of its own with a length byte of 1; the three cells
    // share one record.
    rec(want, 2, bytes{1, 'a', 1, 'b', 1, 'c'});
    EXPECT_EQ(b, want);
    // 10000 numbers: records of 8191 and 1809
    pocket* big = pocket_alloc(ET_FLOAT64, 1, 10000);
    for (int k = 0; k < 10000; k++) static_cast<double*>(pocket_data(big))[k] = k;
    b = written(big, xlt_measure_out, xlt_write_out);
    // A record length has 16 bits: 8191 doubles take 65528 bytes, while 8192 would take 65536 and
    // overflow it. The total is the 8-byte table record, then two record heads of 4 bytes with
    // their numbers, 80016 bytes in all.
    ASSERT_EQ(b.size(), 8u + 4 + 8191 * 8 + 4 + 1809 * 8);
    // The first number record starts at byte 8, and its length stands at bytes 2 and 3 of the
    // record, low byte first.
    EXPECT_EQ(b[8 + 2] | b[8 + 3] << 8, 8191 * 8);
    EXPECT_EQ(b[8 + 4 + 8191 * 8 + 2] | b[8 + 4 + 8191 * 8 + 3] << 8, 1809 * 8);
    pocket* back = from_xlt(b);
    EXPECT_EQ(shape(back), (std::vector<uint64_t>{1, 10000}));
    EXPECT_EQ(static_cast<double*>(pocket_data(back))[9999], 9999);
    release(back);
    // a long text is split so that every record length fits 16 bits
    pocket* text = pocket_alloc(ET_WCHAR8, 1, 40000);
    memset(pocket_data(text), 'q', 40000);
    b = written(text, xlt_measure_out, xlt_write_out);
    back = from_xlt(b);
    EXPECT_EQ(shape(back), (std::vector<uint64_t>{1, 40000}));
    EXPECT_EQ(text_of(item(back, 39999)), "q");
    release(back);
    // nested items round trip
    b = written(nest({str("ab"), int_scalar(7), pocket_alloc(ET_INT8, 1, 0)}), xlt_measure_out, xlt_write_out);
    back = from_xlt(b);
    EXPECT_EQ(text_of(item(back, 0)), "ab");
    EXPECT_EQ(values(item(back, 1)), V({7}));
    EXPECT_EQ(count(item(back, 2)), 0u);
    release(back);
}

TEST_F(SvFormats, ValuesXlTableCannotHold) {
    // made one at a time: each failure starts a fresh workspace
    struct row {
        const char* what;
        // The row holds a function and not a value, because a pocket made up front would be lost
        // at the first fresh_workspace. It runs inside fails, just before the write. The text of
        // 300 is refused because a string cell has a single length byte, which ends at 255, and
        // the 1 by 1 matrix because of its rank, although it has just one element.
        pocket* (*value)();
        uint32_t error;
    } rows[] = {
        {"rank 3", [] { return pocket_alloc_shaped(ET_INT8, 3, std::vector<uint64_t>{1, 1, 1}.data()); }, ERR_RANK},
        {"long text item", [] { return nest({pocket_alloc(ET_WCHAR8, 1, 300)}); }, ERR_LENGTH},
        {"numeric vector item", [] { return nest({vec(ET_INT8, {1, 2})}); }, ERR_LENGTH},
        {"matrix item", [] { return nest({pocket_alloc_matrix(ET_INT8, 1, 1)}); }, ERR_RANK},
        {"nested item", [] { return nest({nest({str("a")})}); }, ERR_DOMAIN},
        {"wide character", [] { return vec(ET_WCHAR16, {0x20AC}); }, ERR_DOMAIN},
        {"complex", [] { return vec(ET_CMPX, {1}); }, ERR_DOMAIN},
    };
    for (row& c : rows) {
        failure f = fails([&] { written(c.value(), xlt_measure_out, xlt_write_out); });
        EXPECT_EQ(f.en, c.error) << c.what << " line " << f.line;
        fresh_workspace();
    }
}

// ---- WK3 ----

bytes bof(int first_row, int first_sheet, int first_col, int last_row, int last_sheet, int last_col) {
    bytes d = le16({0x1000, 4});
    bytes a = le16({first_row});
    d.insert(d.end(), a.begin(), a.end());
    d.push_back(uint8_t(first_sheet));
    d.push_back(uint8_t(first_col));
    a = le16({last_row});
    d.insert(d.end(), a.begin(), a.end());
    d.push_back(uint8_t(last_sheet));
    d.push_back(uint8_t(last_col));
    d.resize(26, 0);
    bytes b;
    rec(b, 0, d);
    return b;
}
// The data of a cell record: the same 4-byte address as in the opening record, then the content.
bytes cell(int row, int sheet, int col, const bytes& rest) {
    bytes d = le16({row});
    d.push_back(uint8_t(sheet));
    d.push_back(uint8_t(col));
    d.insert(d.end(), rest.begin(), rest.end());
    return d;
}
pocket* from_wk3(const bytes& b) { return read_in(b, wk3_measure_in, wk3_build_in); }

TEST_F(SvFormats, Wk3Output) {
    bytes b = written(matrix(ET_FLOAT64, 2, 3, {1, 2, 3, 4, 5.25, -1e300}), wk3_measure_out, wk3_write_out);
    // The opening record takes 4 + 26 bytes and the closing one 4, which makes 34. Each number
    // takes 18: a head of 4, an address of 4 and a number of 10 bytes.
    ASSERT_EQ(b.size(), 34u + 6 * 18);
    // Data bytes 8 to 11 stand at 12 to 15 once the 4-byte head is counted. Here they name row 1,
    // sheet 0, column 2, counted from 0.
    EXPECT_EQ(bytes(b.begin() + 12, b.begin() + 16), (bytes{1, 0, 0, 2}));  // the last cell
    EXPECT_EQ(bytes(b.end() - 4, b.end()), (bytes{1, 0, 0, 0}));
    pocket* r = from_wk3(b);
    EXPECT_EQ(shape(r), (std::vector<uint64_t>{2, 3}));
    EXPECT_EQ(values(r), V({1, 2, 3, 4, 5.25, -1e300}));
    release(r);
    // texts and numbers in sheets
    pocket* m = pocket_alloc_shaped(ET_NESTED, 3, std::vector<uint64_t>{2, 1, 2}.data());
    word* items = static_cast<word*>(pocket_data(m));
    // The array takes over the new pockets as its items, so they are not released one by one.
    items[0] = as_word(str("ab"));
    items[1] = as_word(float_scalar(0.1));
    items[2] = as_word(pocket_alloc(ET_INT8, 1, 0));
    // 4e-320 is below the smallest normal double, about 2.2e-308, so it checks that subnormal
    // numbers survive the 10-byte form.
    items[3] = as_word(float_scalar(4e-320));
    b = written(m, wk3_measure_out, wk3_write_out);
    r = from_wk3(b);
    ASSERT_EQ(shape(r), (std::vector<uint64_t>{2, 1, 2}));
    EXPECT_EQ(text_of(item(r, 0)), "ab");
    EXPECT_EQ(values(item(r, 1)), V({0.1}));
    EXPECT_EQ(count(item(r, 2)), 0u);
    EXPECT_EQ(values(item(r, 3)), V({4e-320}));
    release(r);
}

TEST_F(SvFormats, Wk3Input) {
    // Rows 5 to 6 and columns 2 to 3 make a 2 by 2 result: cell addresses count from 0 of the
    // sheet and must be shifted by the first cell.
    bytes b = bof(5, 0, 2, 6, 0, 3);
    // Record 24 packs a number into 16 bits. In 0x35 the lowest bit is set, so a factor applies:
    // the next three bits hold 2, which selects 0.05, and the bits above hold 3, giving 0.15. In
    // 0x14 the lowest bit is clear, so the value is 20 / 2 = 10.
    rec(b, 24, cell(5, 0, 2, le16({0x35})));
    rec(b, 24, cell(5, 0, 3, le16({0x14})));
    rec(b, 99, bytes{1, 2, 3});  // skipped
    // 0xFFFC is -4 as a signed number with its lowest bit clear, so the result is -2; an unsigned
    // shift would give 32766.
    rec(b, 24, cell(6, 0, 2, le16({0xFFFC})));
    rec(b, 24, cell(6, 0, 3, le16({0x0D})));
    rec(b, 1, {});
    pocket* r = from_wk3(b);
    EXPECT_EQ(pocket_type(r), unsigned(ET_FLOAT64));
    ASSERT_EQ(shape(r), (std::vector<uint64_t>{2, 2}));
    std::vector<double> v = values(r);
    // The factor 0.05 has no exact binary form, so this check allows for a rounding difference;
    // the whole numbers below are compared exactly.
    EXPECT_DOUBLE_EQ(v[0], 3 * 0.05);
    EXPECT_EQ(v[1], 10);
    EXPECT_EQ(v[2], -2);
    EXPECT_EQ(v[3], 0 * 500.0);
    release(r);
    // uncovered cells, labels with escapes, error cells
    b = bof(0, 0, 0, 0, 0, 3);
    // The leading quote is a prefix and not part of the text. Byte 1 passes on the b after it,
    // byte 3 with x gives the character 0x7F, and the 0 ends the label, so z must not appear.
    bytes label = {'\'', 'a', 1, 'b', 3, 'x', 'c', 0, 'z'};
    rec(b, 22, cell(0, 0, 0, label));
    rec(b, 20, cell(0, 0, 1, {}));
    rec(b, 21, cell(0, 0, 2, {}));
    rec(b, 1, {});
    r = from_wk3(b);
    ASSERT_EQ(shape(r), (std::vector<uint64_t>{1, 4}));
    // The literal is split because a hex escape takes every hex digit after it, and the c would
    // become part of the number.
    EXPECT_EQ(text_of(item(r, 0)), std::string("ab\x7F") + "c");
    EXPECT_EQ(text_of(item(r, 1)), "#ERR!");
    EXPECT_EQ(text_of(item(r, 2)), "#NA!");
    // No record covers column 3. Its item is empty and numeric, unlike a missing cell in a text
    // table, which becomes an empty text.
    EXPECT_EQ(count(item(r, 3)), 0u);
    EXPECT_FALSE(is_char_type(pocket_type(item(r, 3))));
    release(r);
}

TEST_F(SvFormats, MalformedWk3IsRefused) {
    bytes outside = bof(0, 0, 0, 1, 0, 1);
    // The range covers rows 0 and 1, so row 2 lies just past its end.
    rec(outside, 24, cell(2, 0, 0, le16({2})));
    bytes early = bof(0, 0, 0, 1, 0, 1);
    rec(early, 24, cell(0, 0, 0, le16({2})));
    // The last record is 10 bytes long: a head of 4, an address of 4 and a packed number of 2.
    // Counting 8 back from the end gives its low length byte, which now says 50 where 6 bytes
    // follow.
    early[early.size() - 8] = 50;  // the cell record says it is longer than the data
    bytes short_number = bof(0, 0, 0, 0, 0, 0);
    // Two bytes after the address are too few for the 10-byte number of this record type.
    rec(short_number, 23, cell(0, 0, 0, bytes{1, 2}));
    bytes backwards = bof(3, 0, 0, 1, 0, 0);
    bytes not_bof;
    rec(not_bof, 1, {});
    struct row {
        const char* what;
        bytes data;
    } rows[] = {
        {"cell outside the range", outside}, {"record past the data", early},
        {"short number record", short_number}, {"last cell before first", backwards},
        {"no BOF", not_bof},
    };
    for (row& c : rows) {
        failure f = fails([&] { from_wk3(c.data); });
        EXPECT_EQ(f.en, uint32_t(ERR_NONCE)) << c.what;
        fresh_workspace();
    }
}

// ---- APL array streams ----

TEST_F(SvFormats, ArrayStreamsRoundTrip) {
    pocket* v = nest({str("abc"), matrix(ET_FLOAT64, 2, 2, {1.5, 2, 3, 4}), vec(ET_CMPX, {1, 2})});
    // Each call of written releases one reference, and v is written twice, with the header and
    // without it.
    add_ref(v);
    bytes b = written(v, stream_headed_measure_out, stream_headed_write_out);
    EXPECT_EQ(bytes(b.begin(), b.begin() + 8), (bytes{0, 0, 0, 0, 0, 0, 0, 164}));
    pocket* r = read_in(b, stream_headed_measure_in, stream_headed_build_in);
    EXPECT_EQ(shape(r), (std::vector<uint64_t>{3}));
    EXPECT_EQ(text_of(item(r, 0)), "abc");
    EXPECT_EQ(values(item(r, 1)), V({1.5, 2, 3, 4}));
    release(r);
    b = written(v, stream_measure_out, stream_write_out);
    r = read_in(b, stream_measure_in, stream_build_in);
    EXPECT_EQ(shape(item(r, 1)), (std::vector<uint64_t>{2, 2}));
    release(r);
    // a cut stream is refused
    b.resize(b.size() / 2);
    failure f = fails([&] { read_in(b, stream_measure_in, stream_build_in); });
    EXPECT_EQ(f.en, uint32_t(ERR_DOMAIN));
}

}  // namespace

}  // namespace sv_formats_test
