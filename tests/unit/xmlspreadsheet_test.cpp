// The "Xml Spreadsheet" conversion on byte strings: cell values by type,
// positions by index, the declared size, and refused input.
#include <gtest/gtest.h>
#include <string>
#include "names.h"
#include "test_support.h"
#include "xmlspreadsheet.h"

namespace xmlspreadsheet_test {

using namespace test_support;

namespace {

class XmlSpreadsheet : public ::testing::Test {
protected:
    void SetUp() override { fresh_workspace(); }
};

std::string sheet(const std::string& table_attributes, const std::string& rows) {
    return "<?xml version=\"1.0\"?><Workbook><Worksheet><Table " + table_attributes + ">" + rows +
           "</Table></Worksheet></Workbook>";
}
pocket* convert(const std::string& s) { return xmlss_convert(reinterpret_cast<const uint8_t*>(s.c_str())); }
bool is_null(pocket* p) { return is_null_space(as_word(p)); }

TEST_F(XmlSpreadsheet, CellsTakeTheirTypesAndEmptyPositionsAreNull) {
    pocket* r = convert(sheet("ss:ExpandedColumnCount=\"3\" ss:ExpandedRowCount=\"2\"",
                              "<Row><Cell><Data ss:Type=\"String\"> a b </Data></Cell>"
                              "<Cell ss:Index=\"3\"><Data ss:Type=\"Boolean\">1</Data></Cell></Row>"
                              "<Row><Cell><Data ss:Type=\"Number\">+1,234.5</Data></Cell>"
                              "<Cell><Data ss:Type=\"DateTime\">2018-02-14T13:45:30.250</Data></Cell>"
                              "<Cell><Data ss:Type=\"Boolean\">true</Data></Cell></Row>"));
    ASSERT_EQ(shape(r), (std::vector<uint64_t>{2, 3}));
    EXPECT_EQ(count(item(r, 0)), 5u);  // the blanks are kept
    EXPECT_TRUE(is_null(item(r, 1)));
    EXPECT_EQ(values(item(r, 2)), V({1}));
    EXPECT_EQ(values(item(r, 3)), V({1234.5}));
    EXPECT_EQ(values(item(r, 4)), V({2018, 2, 14, 13, 45, 30, 250}));
    EXPECT_EQ(values(item(r, 5)), V({0}));
    release(r);
}

TEST_F(XmlSpreadsheet, RowIndexesAndUnknownTypes) {
    pocket* r = convert(sheet("ss:ExpandedColumnCount=\"1\" ss:ExpandedRowCount=\"3\"",
                              "<Row ss:Index=\"3\"><Cell><Data ss:Type=\"Other\">x</Data></Cell></Row>"
                              "<Row ss:Index=\"2\"><Cell><Data ss:Type=\"Number\">abc</Data></Cell></Row>"));
    ASSERT_EQ(shape(r), (std::vector<uint64_t>{3, 1}));
    EXPECT_TRUE(is_null(item(r, 0)));
    EXPECT_EQ(values(item(r, 1)), V({0}));
    EXPECT_TRUE(is_null(item(r, 2)));
    release(r);
}

TEST_F(XmlSpreadsheet, CellsOutsideTheDeclaredSizeAreNeverStored) {
    pocket* r = convert(sheet("ss:ExpandedColumnCount=\"1\" ss:ExpandedRowCount=\"1\"",
                              "<Cell><Data ss:Type=\"Number\">7</Data></Cell>"
                              "<Row><Cell ss:Index=\"5\"><Data ss:Type=\"Number\">8</Data></Cell>"
                              "<Cell ss:Index=\"-3\"><Data ss:Type=\"Number\">8</Data></Cell></Row>"
                              "<Row ss:Index=\"1000000\"><Cell><Data ss:Type=\"Number\">9</Data></Cell></Row>"));
    ASSERT_EQ(shape(r), (std::vector<uint64_t>{1, 1}));
    EXPECT_TRUE(is_null(item(r, 0)));
    release(r);
}

TEST_F(XmlSpreadsheet, NoTableGivesAnEmptyMatrixWithNullPrototype) {
    pocket* r = convert("<Workbook><Worksheet/></Workbook>");
    ASSERT_EQ(shape(r), (std::vector<uint64_t>{0, 0}));
    EXPECT_TRUE(is_null(item(r, 0)));
    release(r);
}

TEST_F(XmlSpreadsheet, MalformedInputIsRefused) {
    struct row {
        std::string text;
        uint32_t line;
    } rows[] = {
        {"<Workbook/><Workbook/>", 117},
        {"<a><Worksheet/><Worksheet/></a>", 116},
        {sheet("ss:ExpandedRowCount=\"1\"", ""), 107},
        {sheet("ss:ExpandedColumnCount=\"1\"", ""), 114},
        {sheet("ss:ExpandedColumnCount=\"1\" ss:ExpandedRowCount=\"1\"", "<Row><Cell><Data>1</Data></Cell></Row>"), 138},
        {"<a>\xC0\x80</a>", 317},   // an overlong form
        {"<a>\x80</a>", 317},
    };
    for (const row& c : rows) {
        failure f = fails([&] { convert(c.text); });
        EXPECT_EQ(f.en, uint32_t(ERR_DOMAIN)) << c.text;
        EXPECT_EQ(f.line, c.line) << c.text;
        fresh_workspace();
    }
    // the text is made before the call: the error's jump would leave a temporary behind
    const std::string negative = sheet("ss:ExpandedColumnCount=\"-1\" ss:ExpandedRowCount=\"1\"", "");
    failure f = fails([&] { convert(negative); });
    EXPECT_EQ(f.en, uint32_t(ERR_DOMAIN));
}

TEST_F(XmlSpreadsheet, MultiByteTextIsDecoded) {
    pocket* r = convert(sheet("ss:ExpandedColumnCount=\"1\" ss:ExpandedRowCount=\"1\"",
                              "<Row><Cell><Data ss:Type=\"String\">\xC3\xA9\xE2\x82\xAC</Data></Cell></Row>"));
    pocket* s = item(r, 0);
    ASSERT_EQ(count(s), 2u);
    EXPECT_EQ(static_cast<const uint16_t*>(pocket_data(s))[0], 0xE9);
    EXPECT_EQ(static_cast<const uint16_t*>(pocket_data(s))[1], 0x20AC);
    release(r);
}

}  // namespace

}  // namespace xmlspreadsheet_test
