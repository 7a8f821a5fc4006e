// The version resource a bound program carries: built from the kept
// version list, its numbers and strings, stored as a payload item.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bound.h"
#include "sysvars.h"
#include "test_support.h"
#include "version_resource.h"

namespace bound_version_test {

namespace {

// Lays the texts out row by row, a name and then its value, so callers pass them in pairs: six
// texts give the shape 3 by 2.
pocket* version_matrix(std::initializer_list<std::u32string> texts) {
    pocket* p = pocket_alloc(ET_NESTED, 2, texts.size());
    p->w[0] = texts.size() / 2, p->w[1] = 2;
    word* d = static_cast<word*>(pocket_data(p));
    for (const std::u32string& t : texts) *d++ = as_word(test_support::chars(t));
    return p;
}

// Little-endian read. The top byte is widened before its shift, since a promoted int would
// overflow for values of 0x80 and above.
uint32_t u32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The kept list, the program path and the source program are globals that outlive a test, so
// TearDown puts all three back whatever a test did.
struct BoundVersion : ::testing::Test {
    void SetUp() override { test_support::fresh_workspace(); }
    void TearDown() override {
        bind_version_list_set(nullptr);
        bound_program_path = "/proc/self/exe";
        bind_source_program = nullptr;
    }
};

}  // namespace

TEST_F(BoundVersion, TheResourceHasItsRootFixedPartAndBlocks) {
    uint8_t out[VERSION_RESOURCE_BYTES];
    EXPECT_EQ(bind_version_resource(out), 0u);   // no list kept
    bind_version_list_set(version_matrix({U"FileVersion", U"1.2.3.4", U"ProductVersion", U"5.6", U"Name", U"a😀"}));
    size_t n = bind_version_resource(out);
    ASSERT_GT(n, 100u);
    EXPECT_EQ(u16(out), n);
    EXPECT_EQ(u16(out + 2), 52);
    // Six bytes of header and sixteen units with the terminator make 38, rounded up to 40.
    const uint8_t* fixed = out + 40;   // "VS_VERSION_INFO" and its header, padded
    EXPECT_EQ(u32(fixed), 0xFEEF04BDu);
    EXPECT_EQ(u32(fixed + 8), 65536u + 2);
    EXPECT_EQ(u32(fixed + 12), 3u * 65536 + 4);
    EXPECT_EQ(u32(fixed + 16), 5u * 65536 + 6);
    EXPECT_EQ(u32(fixed + 20), 0u);
    EXPECT_EQ(u32(fixed + 32), 4u);
    EXPECT_EQ(u32(fixed + 36), 2u);
    const uint8_t* info = fixed + 52;
    EXPECT_EQ(u16(info + 6), u'S');   // StringFileInfo
    // the third String: "Name" and a character above U+FFFF as two units
    const uint8_t* s = info + 36 + 24 + 48 + 44;
    // The offset of s adds the StringFileInfo header (6 + 30), the table header (6 + 18), the
    // first String (32 padded + 16) and the second (36 + 8).
    EXPECT_EQ(u16(s + 2), 4);                    // value length: 3 units and the terminator
    EXPECT_EQ(u16(s + 6 + 10 + 2), 0xD83D);      // after "Name", its terminator and "a"
    // a list that is not an n by 2 matrix of texts gives none
    bind_version_list_set(test_support::lines({U"a", U"b"}));
    EXPECT_EQ(bind_version_resource(out), 0u);
    // The value alone is 1600 bytes, so it is the sum with the rest that reaches the limit.
    bind_version_list_set(version_matrix({U"Comments", std::u32string(800, U'x')}));
    EXPECT_EQ(bind_version_resource(out), 0u);   // the estimate reaches 2048
}

TEST_F(BoundVersion, ABoundProgramCarriesTheResourceBytes) {
    std::string dir = test_support::make_temp_folder("bound_version"), program = dir + "/program", target = dir + "/app";
    ASSERT_FALSE(dir.empty());
    FILE* f = fopen(program.c_str(), "wb");
    fputs("\x7f" "ELF the program", f);
    fclose(f);
    pocket* v = pocket_alloc(ET_WCHAR16, 1, 4);
    // Six bytes are the three units without a terminator; the fourth unit is filled with a blank
    // below.
    memcpy(pocket_data(v), u"⎕←1", 6);
    static_cast<char16_t*>(pocket_data(v))[3] = u' ';
    test_support::put(REG_RARG, v);
    sysvar_assign(SV_LX);
    release_slot(&Rarg.pocket);
    bind_version_list_set(version_matrix({U"CompanyName", U"Tavrel"}));
    // Only the pointer is stored, so the string must outlive bind_build.
    bind_source_program = program.c_str();
    pocket* record = bind_options();
    uint8_t* d = static_cast<uint8_t*>(pocket_data(record));
    memset(d + BIND_TARGET, 0, 2 * BIND_TEXT_UNITS);
    // Widens ASCII to little-endian UTF-16: the high bytes and the terminator are the zeros of the
    // memset.
    for (size_t i = 0; i < target.size(); i++) d[BIND_TARGET + 2 * i] = uint8_t(target[i]);
    ASSERT_EQ(bind_build(record), 1);
    int fd = open(target.c_str(), O_RDONLY);
    struct stat st;
    fstat(fd, &st);
    bound_item_place place;
    ASSERT_EQ(bound_item_find(fd, uint64_t(st.st_size), BOUND_VERSION_INFO, &place), 1);
    std::string bytes(place.length, '\0');
    ASSERT_EQ(pread(fd, bytes.data(), place.length, off_t(place.offset)), ssize_t(place.length));
    close(fd);
    EXPECT_EQ(u16(reinterpret_cast<const uint8_t*>(bytes.data())), place.length);
    // The length is given because the text holds zero bytes: six letters, two bytes each.
    EXPECT_NE(bytes.find(std::string("T\0a\0v\0r\0e\0l\0", 12)), std::string::npos);
    std::string cmd = "rm -rf " + dir;
    (void)!system(cmd.c_str());
}

}  // namespace bound_version_test
