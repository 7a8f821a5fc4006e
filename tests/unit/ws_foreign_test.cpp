// Images written on a machine of the other byte order: an image saved here
// is re-encoded as a big-endian machine lays it out (bit fields from the top
// bit down, numbers reversed by width) and loads into the same heap; single
// blocks of crafted bytes read back with their values.
#include <gtest/gtest.h>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>
#include "test_support.h"
#include "image_forms.h"
#include "names.h"
#include "ws.h"
#include "ws_load.h"
#include "ws_order.h"
#include "ws_status.h"
#include "quadavu.h"
#include "heap.h"
#include "sessfile.h"
#include "root.h"

namespace ws_foreign_test {

namespace {

uint64_t rev(uint64_t v) { return __builtin_bswap64(v); }
using image_forms::big_endian_image;

std::vector<word> heap_words() {
    std::vector<word> v;
    for (word* p = g_heap.start; *p;) {
        int64_t s = int64_t(*p);
        uint64_t n = uint64_t(s < 0 ? -s : s);
        if (s < 0) v.insert(v.end(), p, p + n);
        p += n;
    }
    return v;
}

int load_file(const char* name) {
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    staged_image s;
    int status = workspace_image_stage(fd, 0, 0, &s);
    close(fd);
    if (!status) workspace_image_install(&s);
    return status;
}

using test_support::in_temp_folder;

}  // namespace

using namespace test_support;

TEST(ForeignImage, BigEndianWorkspaceLoadsIntoTheSameHeap) {
    fresh_workspace();
    in_temp_folder t;
    name_holding("n", nest({int_scalar(1), int_scalar(70000), chars(U"ħello")}));
    pocket* f = pocket_alloc(ET_FLOAT64, 1, 2);
    static_cast<double*>(pocket_data(f))[0] = 3.25, static_cast<double*>(pocket_data(f))[1] = -1e300;
    name_holding("f", f);
    pocket* z = pocket_alloc(ET_CMPX, 0, 1);
    static_cast<double*>(pocket_data(z))[0] = 3, static_cast<double*>(pocket_data(z))[1] = 4;
    name_holding("z", z);
    pocket* s = pocket_alloc(ET_INT16, 1, 3);
    static_cast<int16_t*>(pocket_data(s))[0] = 300, static_cast<int16_t*>(pocket_data(s))[2] = -2;
    name_holding("s", s);
    pocket* b = pocket_alloc(ET_BOOLEAN, 1, 11);
    static_cast<uint8_t*>(pocket_data(b))[0] = 0xA5, static_cast<uint8_t*>(pocket_data(b))[1] = 0x60;
    name_holding("b", b);
    ASSERT_NE(fix({U"r←foo y", U"r←y+1", U"→0⍴⍨y>2 ⋄ r←r×2"}, U"foo"), nullptr);
    ASSERT_EQ(workspace_save("a.tws", WS_KIND_WS), 0);
    write_file("big.tws", big_endian_image(read_file("a.tws")));
    ASSERT_EQ(load_file("a.tws"), 0);
    std::vector<word> native = heap_words(), native_root(g_root + 3, g_root + 129);
    ASSERT_EQ(load_file("big.tws"), 0);
    EXPECT_EQ(heap_words(), native);
    EXPECT_EQ(std::vector<word>(g_root + 3, g_root + 129), native_root);
    EXPECT_EQ(heap_check_guarded(), 0);
    pocket* v = as_pocket(sn_value(node("z")));
    EXPECT_EQ(static_cast<double*>(pocket_data(v))[0], 3);  // the real part first
    EXPECT_EQ(static_cast<double*>(pocket_data(v))[1], 4);
}

TEST(ForeignImage, CraftedBlocksReadBackWithTheirValues) {
    // an int32 vector 1 2 written big-endian, a wchar16 scalar, a Boolean
    // vector, and the end word
    std::vector<uint8_t> bytes = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB,  // size -5
        0, 0, 0, 0, 0, 0, 0, 1,                          // one reference
        0xF1, 0x40, 0, 0, 0, 0, 0, 0,                    // kind 15, rank 1, int32
        0, 0, 0, 0, 0, 0, 0, 2,                          // shape 2
        0, 0, 0, 1, 0, 0, 0, 2,                          // 1 2
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC,  // size -4
        0, 0, 0, 0, 0, 0, 0, 1,
        0xF0, 0x80, 0, 0, 0, 0, 0, 0,                    // kind 15, rank 0, wchar16
        0x01, 0x27, 0, 0, 0, 0, 0, 0,                    // U+0127
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB,
        0, 0, 0, 0, 0, 0, 0, 1,
        0xF1, 0x10, 0, 0, 0, 0, 0, 0,                    // kind 15, rank 1, Boolean
        0, 0, 0, 0, 0, 0, 0, 9,
        0xA5, 0x80, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0,
    };
    word root[129] = {};
    word* h = reinterpret_cast<word*>(bytes.data());
    ASSERT_TRUE(image_order_convert(h, bytes.size() / 8 - 1, root));
    pocket* a = reinterpret_cast<pocket*>(h);
    EXPECT_EQ(a->size_words, -5);
    EXPECT_EQ(pocket_kind_of(a), KIND_SIMPLE_ARRAY);
    EXPECT_EQ(pocket_type(a), unsigned(ET_INT32));
    EXPECT_EQ(pocket_rank(a), 1u);
    EXPECT_EQ(a->w[0], 2u);
    EXPECT_EQ(static_cast<int32_t*>(pocket_data(a))[0], 1);
    EXPECT_EQ(static_cast<int32_t*>(pocket_data(a))[1], 2);
    pocket* c = reinterpret_cast<pocket*>(h + 5);
    EXPECT_EQ(pocket_type(c), unsigned(ET_WCHAR16));
    EXPECT_EQ(*static_cast<uint16_t*>(pocket_data(c)), 0x127);
    pocket* bits = reinterpret_cast<pocket*>(h + 9);
    EXPECT_EQ(static_cast<uint8_t*>(pocket_data(bits))[0], 0xA5);  // Boolean bytes stay
    EXPECT_EQ(static_cast<uint8_t*>(pocket_data(bits))[1], 0x80);
}

TEST(ForeignImage, FlagsWordsAndRefusedKinds) {
    uint64_t out;
    // a function record of layout 1 in a 10-word block takes layout 2
    uint64_t fn = rev(uint64_t(0x30000001) << 32);
    ASSERT_TRUE(foreign_flags_word(fn, 10, &out));
    EXPECT_EQ(out, 0x20000003u);
    ASSERT_TRUE(foreign_flags_word(fn, 13, &out));
    EXPECT_EQ(out, 0x10000003u);
    // a record's dropped field is read from nowhere
    ASSERT_TRUE(foreign_flags_word(rev(uint64_t(0x5FFFFFFF) << 32), 6, &out));
    EXPECT_EQ(out, 0xF003FFF5u);
    for (unsigned kind : {4u, 11u, 12u}) EXPECT_FALSE(foreign_flags_word(rev(uint64_t(kind) << 60), 6, &out)) << kind;
    // an image holding a block of kind 11 is refused
    std::vector<word> heap = {rev(word(-4)), rev(1), rev(uint64_t(0xB0000000) << 32), 0, 0};
    word root[129] = {};
    EXPECT_FALSE(image_order_convert(heap.data(), 4, root));
    // a block running past the heap is refused
    std::vector<word> past = {rev(word(-9)), 0};
    EXPECT_FALSE(image_order_convert(past.data(), 1, root));
}

namespace {

using image_forms::eight_bit_image;

std::u32string text_of(pocket* v) {
    std::u32string t;
    for (uint64_t k = 0; k < pocket_element_count(v); k++) {
        switch (pocket_type(v)) {
        case ET_WCHAR8: t += char32_t(static_cast<uint8_t*>(pocket_data(v))[k]); break;
        case ET_WCHAR16: t += char32_t(static_cast<uint16_t*>(pocket_data(v))[k]); break;
        case ET_WCHAR32: t += static_cast<char32_t*>(pocket_data(v))[k]; break;
        default: t += U'?';
        }
    }
    return t;
}

// Every name of the root namespace with its text when it holds characters.
std::vector<std::pair<std::u16string, std::u32string>> root_names() {
    std::vector<std::pair<std::u16string, std::u32string>> out;
    pocket* header = as_pocket(pword(as_pocket(root_slot(RS_ROOT_SPACE)), NS_TREE));
    for (pocket* n = symtree_next_in(header, nullptr); n; n = symtree_next_in(header, n)) {
        std::u16string name(sn_name(n));
        word v = sn_value(n);
        bool text = is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY &&
                    (element_type_table[pocket_type(as_pocket(v))].class_bits & ETC_CHAR);
        out.push_back({name, text ? text_of(as_pocket(v)) : U""});
    }
    return out;
}

}  // namespace

TEST(ForeignImage, EightBitEditionTextAndNamesBecomeUnicode) {
    fresh_workspace();
    in_temp_folder t;
    name_holding("short", chars(U"ABC"));
    name_holding("glyphs", chars(U"⍳⍴⌽⊂⊃ABCDEFGH∊⍋"));  // needs a larger block
    name_holding("one", chars(U"⍒"));
    name_holding("none", chars(U""));
    name_holding("Δdelta", chars(U"x"));
    name_holding("⍙under", chars(U"z"));
    name_holding("zz", chars(U"the end"));
    name_holding("aa", chars(U"ÀÉ"));
    ASSERT_EQ(workspace_save("a.tws", WS_KIND_WS), 0);
    write_file("eight.tws", eight_bit_image(read_file("a.tws")));
    ASSERT_EQ(load_file("a.tws"), 0);
    auto native = root_names();
    ASSERT_GE(native.size(), 8u);
    ASSERT_EQ(load_file("eight.tws"), 0);
    EXPECT_EQ(heap_check_guarded(), 0);
    EXPECT_EQ(root_names(), native);
    // lookups find the translated names in their sorted tree
    for (const char* name : {"short", "glyphs", "zz", "aa"}) EXPECT_NE(sn_value(node(name)), 0u) << name;
    pocket* g = as_pocket(sn_value(node("glyphs")));
    EXPECT_EQ(pocket_type(g), unsigned(ET_WCHAR16));
    EXPECT_EQ(pocket_type(as_pocket(sn_value(node("short")))), unsigned(ET_WCHAR8));
    EXPECT_EQ(pocket_type(as_pocket(sn_value(node("none")))), unsigned(ET_WCHAR8));
    // the image's names were 8-bit: now every one is 16-bit
    for (auto& [name, text] : root_names()) EXPECT_FALSE(name.empty());
}

namespace {
word value_in(word space, const char* name) {
    push_space_frame();
    set_current_space(space);
    word v = sn_value(node(name));
    pop_space_frame();
    return v;
}
pocket* session_space() {
    word h = root_slot(RS_SESSION_HOLDER);
    return is_pocket_word(h) && pocket_element_count(as_pocket(h)) ? space_of_ref(pword(as_pocket(h), 5)) : nullptr;
}
std::u32string text_in(word space, const char* name) {
    word v = value_in(space, name);
    return is_pocket_word(v) ? text_of(as_pocket(v)) : U"<none>";
}
}  // namespace

// A copy puts the image beside the active workspace: the image's text is
// converted, the workspace's own byte arrays are not.
TEST(ForeignImage, EightBitImagesAreCopiedFrom) {
    fresh_workspace();
    in_temp_folder t;
    name_holding("short", chars(U"ABC"));
    name_holding("glyphs", chars(U"⍳⍴⌽⊂⊃ABCDEFGH∊⍋"));
    name_holding(" NetSavedType", chars(U"kept"));
    name_holding("nested", nest({chars(U"⍵"), int_scalar(7), chars(U"")}));
    ASSERT_EQ(workspace_save("a.tws", WS_KIND_WS), 0);
    write_file("eight.tws", eight_bit_image(read_file("a.tws")));
    fresh_workspace();
    pocket* raw = pocket_alloc(ET_CHAR8, 1, 3);
    memcpy(pocket_data(raw), "\x41\x80\xFF", 3);
    name_holding("raw", raw);
    int fd = open("eight.tws", O_RDONLY | O_CLOEXEC);
    staged_image s;
    ASSERT_EQ(workspace_image_stage(fd, 0, 0, &s, WS_KIND_WS), 0);
    close(fd);
    EXPECT_TRUE(image_chars_differ(s.header));  // the header still says where it came from
    word root = root_slot(RS_ROOT_SPACE);
    copy_image_names(&s, 0, root);
    EXPECT_EQ(heap_check_guarded(), 0);
    EXPECT_EQ(text_in(root, "short"), U"ABC");
    EXPECT_EQ(text_in(root, "glyphs"), U"⍳⍴⌽⊂⊃ABCDEFGH∊⍋");
    EXPECT_EQ(text_in(root, " NetSavedType"), U"kept");
    pocket* n = as_pocket(value_in(root, "nested"));
    EXPECT_EQ(text_of(test_support::item(n, 0)), U"⍵");
    EXPECT_EQ(pocket_type(test_support::item(n, 2)), unsigned(ET_WCHAR8));
    pocket* r = as_pocket(value_in(root, "raw"));
    EXPECT_EQ(pocket_type(r), unsigned(ET_CHAR8));
    EXPECT_EQ(memcmp(pocket_data(r), "\x41\x80\xFF", 3), 0);
}

// A session file of the 8-bit edition: the session namespace's text and
// names come back in Unicode.
TEST(ForeignImage, EightBitSessionFilesLoad) {
    fresh_workspace();
    in_temp_folder t;
    session_holder_reset();
    pocket* se = session_space();
    ASSERT_NE(se, nullptr);
    push_space_frame();
    set_current_space(as_word(se));
    name_holding("greeting", chars(U"⍝ hello ⍺⍵"));
    name_holding("Δ", chars(U"z"));
    pop_space_frame();
    ASSERT_EQ(session_save(U"s.tse", 0), 0);
    write_file("eight.tse", eight_bit_image(read_file("s.tse")));
    session_holder_reset();
    ASSERT_EQ(session_load(U"eight.tse", 0, 0), 0);
    EXPECT_EQ(heap_check_guarded(), 0);
    se = session_space();
    ASSERT_NE(se, nullptr);
    EXPECT_EQ(text_in(as_word(se), "greeting"), U"⍝ hello ⍺⍵");
    EXPECT_EQ(text_in(as_word(se), "Δ"), U"z");
}

}  // namespace ws_foreign_test
