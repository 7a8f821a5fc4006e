// The version resource's text blocks: String lengths with and without a
// value, padding, the tables' totals, the translation block, the estimate
// and version numbers read from a list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "version_resource.h"

namespace version_resource_test {

namespace {

struct list {
    std::vector<std::u16string> ids, values;
    std::vector<version_row> rows() const {
        std::vector<version_row> out;
        for (size_t i = 0; i < ids.size(); i++)
            out.push_back({ids[i].c_str(), ids[i].size(), values[i].c_str(), values[i].size()});
        return out;
    }
};

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

std::u16string key_at(const uint8_t* p) {
    std::u16string k;
    for (p += 6; u16(p); p += 2) k += char16_t(u16(p));
    return k;
}

// The String blocks of a written StringFileInfo: (total, value length).
std::vector<std::pair<int, int>> strings(const uint8_t* info) {
    const uint8_t* table = info + 6 + 2 * 15;   // "StringFileInfo" and its terminator: 36 bytes
    const uint8_t* end = table + u16(table);
    std::vector<std::pair<int, int>> out;
    for (const uint8_t* s = table + 24; s < end;) {
        out.push_back({u16(s), u16(s + 2)});
        s += (u16(s) + 3) & ~3;
    }
    return out;
}

}  // namespace

TEST(VersionResource, StringBlocksCountUnitsAndPadding) {
    struct row {
        std::u16string id, value;
        int total, value_length;
    } rows[] = {
        {u"FileVersion", u"1.2.3.4", 48, 8},       // 2 × (11 + 7 + 5 + 1)
        {u"Comments", u"", 24, 0},                 // even identifier, empty value: 2 × (8 + 4)
        {u"Name", u"a\U0001F600", 24, 4},           // the emoji is two units
    };
    for (const row& r : rows) {
        list l{{r.id}, {r.value}};
        auto v = l.rows();
        uint8_t buf[512] = {};
        uint8_t* at = buf;
        version_string_file_info_write(&at, v.data(), v.size());
        EXPECT_EQ(key_at(buf), u"StringFileInfo");
        EXPECT_EQ(key_at(buf + 36), u"040904B0");
        auto got = strings(buf);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], (std::pair<int, int>{r.total, r.value_length})) << int(r.id.size());
        int padded = (r.total + 3) & ~3;
        EXPECT_EQ(u16(buf + 36), 24 + padded);   // the table runs to the end of the padded child
        EXPECT_EQ(u16(buf), 36 + 24 + padded);
        EXPECT_EQ(at - buf, 36 + 24 + padded);
        EXPECT_EQ(key_at(buf + 60), r.id);
    }
}

TEST(VersionResource, TranslationBlock) {
    uint8_t buf[128] = {};
    uint8_t* at = buf;
    version_var_file_info_write(&at);
    EXPECT_EQ(key_at(buf), u"VarFileInfo");
    const uint8_t* var = buf + 32;   // 6 + 24 units of key, padded to 32
    EXPECT_EQ(key_at(var), u"Translation");
    EXPECT_EQ(u16(var + 2), 4);
    EXPECT_EQ(u16(var + 4), 0);
    EXPECT_EQ(u16(var), 6 + 24 + 2 + 4);
    const uint8_t* value = var + 32;
    EXPECT_EQ(uint32_t(value[0] | value[1] << 8 | value[2] << 16 | uint32_t(value[3]) << 24), 0x04B00409u);
    EXPECT_EQ(u16(buf), 32 + 36);
    EXPECT_EQ(at - buf, 68);
}

TEST(VersionResource, VersionNumbersAndTheEstimate) {
    list l{{u"File", u"ProductVersion"}, {u"1.2.3.4", u"5.4..2"}};
    auto v = l.rows();
    uint32_t hi, lo;
    version_number_from_list(v.data(), v.size(), u"FileVersion", &hi, &lo);
    EXPECT_EQ(hi, 65536u + 2);
    EXPECT_EQ(lo, 3u * 65536 + 4);
    version_number_from_list(v.data(), v.size(), u"ProductVersion", &hi, &lo);
    EXPECT_EQ(hi, 5u * 65536 + 4);
    EXPECT_EQ(lo, 2u);   // two separators skip a number
    version_number_from_list(v.data(), v.size(), u"Other", &hi, &lo);
    EXPECT_EQ(hi | lo, 0u);
    list many{{u"A"}, {u"1.2.3.4.5.6"}};
    auto m = many.rows();
    version_number_from_list(m.data(), m.size(), u"Anything", &hi, &lo);
    EXPECT_EQ(lo, 3u * 65536 + 4);
    list e{{u"Ab", u"\U0001F600"}, {u"x", u""}};
    auto er = e.rows();
    EXPECT_EQ(version_resource_size_estimate(er.data(), er.size()), 16u * 4 + 2 * 5 + 512);
}

}  // namespace version_resource_test
