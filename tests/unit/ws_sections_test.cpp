// Externalised data in a saved workspace: each segment is a section after
// the heap image, read back and tied to its record; a file whose record lies
// in no section, or whose section is damaged, is refused and changes nothing.
#include <gtest/gtest.h>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
#include "externalise.h"
#include "test_support.h"
#include "ws.h"
#include "ws_load.h"
#include "ws_sections.h"
#include "ws_status.h"

namespace ws_sections_test {

namespace {

uint64_t le_at(const std::vector<uint8_t>& b, size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--) v = v << 8 | b[at + size_t(i)];
    return v;
}
void put_at(std::vector<uint8_t>& b, size_t at, uint64_t v) {
    for (int i = 0; i < 8; i++) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

int stage_named(const char* name, staged_image* s) {
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    int status = workspace_image_stage(fd, 0, 0, s);
    close(fd);
    return status;
}

// The name's value externalised; the placeholder stays in the name.
void externalise_into(const char* name, pocket* value) {
    test_support::put(REG_RARG, value);
    externalise_value();
    test_support::name_holding(name, add_ref(as_pocket(Rslt.pocket)));
    release_register(Rslt);
    release_register(Rarg);
}

// The value a name's placeholder stands for, as a reader gets it (counted).
pocket* read_back(const char* name) {
    word v = as_word(add_ref(as_pocket(sn_value(test_support::node(name)))));
    externalised_value(&v);
    return as_pocket(v);
}

std::vector<pocket*> live_records() {
    std::vector<pocket*> r;
    for (word w = root_slot(RS_EXT_SEGMENTS); is_pocket_word(w); w = pword(as_pocket(w), 4)) r.push_back(as_pocket(w));
    return r;
}

pocket* nested_value() {
    return test_support::nest({test_support::chars(U"abc"), test_support::vec(ET_INT32, {1, 2, 3, 4}),
                               test_support::nest({test_support::int_scalar(5)})});
}

bool same(pocket* a, pocket* b) {
    if (pocket_kind_of(a) != pocket_kind_of(b) || pocket_element_count(a) != pocket_element_count(b)) return false;
    if (pocket_kind_of(a) == KIND_NESTED_ARRAY) {
        for (uint64_t i = 0; i < pocket_element_count(a); i++)
            if (!same(test_support::item(a, i), test_support::item(b, i))) return false;
        return true;
    }
    if (pocket_type(a) != pocket_type(b)) return false;
    uint64_t bits = pocket_element_count(a) << element_type_table[pocket_type(a)].log2_bits;
    return memcmp(pocket_data(a), pocket_data(b), (bits + 7) / 8) == 0;
}

// The heap's checks count the segments' arrays as the workspace's, as the
// program's start-up makes them.
struct segments_counted {
    decltype(mapped_view_contains_hook) saved = mapped_view_contains_hook;
    segments_counted() { mapped_view_contains_hook = [](const void* a) { return int(externalised_segment_holds(a)); }; }
    ~segments_counted() { mapped_view_contains_hook = saved; }
};

// A workspace with a simple and a nested externalised value, saved.
std::vector<uint8_t> saved_with_two(const char* name) {
    test_support::fresh_workspace();
    externalise_install();
    externalise_into("x", test_support::vec(ET_INT32, {10, 20, 30}));
    externalise_into("y", nested_value());
    EXPECT_EQ(workspace_save(name, WS_KIND_WS), 0);
    return read_file(name);
}

TEST(WorkspaceSections, RegionsAreMatchedAfterALoad) {
    test_support::in_temp_folder t;
    segments_counted counted;
    std::vector<uint8_t> file = saved_with_two("a.tws");
    ASSERT_GT(file.size(), 40u);
    EXPECT_EQ(le_at(file, 32) & 0xFFFFFFFF, 3u);  // the heap and two sections
    staged_image s;
    ASSERT_EQ(stage_named("a.tws", &s), 0);
    EXPECT_EQ(s.section_count, 2u);
    workspace_image_install(&s);
    std::vector<pocket*> records = live_records();
    ASSERT_EQ(records.size(), 2u);
    for (pocket* r : records) {
        EXPECT_NE(pword(r, 5), 0u);
        EXPECT_EQ(pword(r, 3), pword(r, 6));  // data start and value agree
        EXPECT_TRUE(externalised_segment_holds(reinterpret_cast<void*>(pword(r, 6))));
    }
    pocket* x = read_back("x");
    pocket* y = read_back("y");
    pocket* want_x = test_support::vec(ET_INT32, {10, 20, 30});
    pocket* want_y = nested_value();
    EXPECT_TRUE(same(x, want_x));
    EXPECT_TRUE(same(y, want_y));
    for (pocket* p : {x, y, want_x, want_y}) test_support::release(p);
    EXPECT_EQ(heap_check_guarded(), 0);
    // and the loaded workspace saves and loads again
    ASSERT_EQ(workspace_save("b.tws", WS_KIND_WS), 0);
    ASSERT_EQ(stage_named("b.tws", &s), 0);
    EXPECT_EQ(s.section_count, 2u);
    workspace_image_discard(&s);
}

TEST(WorkspaceSections, ARecordInNoSectionOrADamagedSectionIsRefused) {
    test_support::in_temp_folder t;
    segments_counted counted;
    const std::vector<uint8_t> good = saved_with_two("a.tws");
    const size_t first = 40 + 1032 + size_t(le_at(good, 16));  // the first section's header
    const size_t data = first + 32;
    const size_t pad = le_at(good, data) == 0 ? 8 : 0;
    // the newest first: the nested value, its first item after its shape
    const size_t item = data + pad + 4 * 8;
    struct row {
        const char* what;
        size_t at;
        uint64_t value;
    };
    const row rows[] = {
        {"section saved elsewhere: the record lies in none", first + 24, le_at(good, first + 24) + (1u << 20)},
        {"section of another kind", first, le_at(good, first) ^ (uint64_t(7) << 48)},
        {"section longer than the file", first + 16, le_at(good, first + 16) + (1u << 20)},
        {"item leading out of its section", item, le_at(good, item) + (1u << 20)},
        {"item into the middle of a pocket", item, le_at(good, item) + 8},
        {"pocket kind no segment holds", data + pad + 16, (le_at(good, data + pad + 16) & ~uint64_t(15)) | 2},
    };
    std::vector<word> root(g_root, g_root + 129);
    std::vector<pocket*> records = live_records();
    for (const row& r : rows) {
        std::vector<uint8_t> b = good;
        put_at(b, r.at, r.value);
        write_file("bad.tws", b);
        staged_image s;
        EXPECT_EQ(stage_named("bad.tws", &s), WS_NOT_A_WS) << r.what;
    }
    // a file cut short within its sections
    std::vector<uint8_t> cut(good.begin(), good.end() - 8);
    write_file("bad.tws", cut);
    staged_image s;
    EXPECT_EQ(stage_named("bad.tws", &s), WS_NOT_A_WS);
    EXPECT_EQ(std::vector<word>(g_root, g_root + 129), root);
    EXPECT_EQ(live_records(), records);
    EXPECT_EQ(heap_check_guarded(), 0);
    ASSERT_EQ(stage_named("a.tws", &s), 0);
    workspace_image_discard(&s);
}

}  // namespace

}  // namespace ws_sections_test
