// GUI object records of the older layouts, made by hand in the heap and
// brought up to date: a rebuild to the current sizes with every neighbour
// re-pointed, colour modes, Metafile sizes, Grid links, handler values,
// instance objects dropped and ImageList flags moved.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

#include "../../gui/gui_model.h"
#include "../../gui/old_layouts.h"
#include "heap.h"
#include "names.h"
#include "test_support.h"
#include "ws_upgrade.h"

namespace gui_old_layouts_test {

namespace {

// A kind-5 record of the given flags: links (word 4) then data words.
pocket* record(uint64_t flags, uint64_t links, uint64_t data) {
    // Words 0 to 4 are the header, so link k is word 5 + k and the data starts at word 5 + links.
    // With 10 links and 13 data words, the data is words 15 to 27.
    word* b = getspace(5 + links + data);
    b[1] = 1;
    b[2] = flags;
    // Clears from word 3 to the end, word 4 included, so the link count has to be stored after it.
    // Word 0 is left as getspace returned it.
    memset(b + 3, 0, (2 + links + data) * sizeof(word));
    b[4] = links;
    return reinterpret_cast<pocket*>(b);
}

// The first two data bytes are the kind and the class. The record comes back with a count of 1
// that belongs to the caller, which place() or release_word() then gives up.
pocket* object(int kind, int cls, uint64_t links, uint64_t data) {
    pocket* p = record(0x5085, links, data);
    old_record_data(p)[0] = uint8_t(kind);
    old_record_data(p)[1] = uint8_t(cls);
    return p;
}

// Object numbers start at 1 and the item array at 0, hence the i - 1.
word& entry(int i) { return gui_items(gui_items(root_slot(RS_GUI_OBJECTS))[T_OBJECTS])[i - 1]; }

// Object i's entry takes the pocket (the caller's count goes with it).
pocket* place(int i, pocket* p) {
    // The store comes first: a new record has a count of 1, so releasing it before the table holds
    // it would free it.
    store_counted(&entry(i), as_word(p));
    release_word(as_word(p));
    return p;
}
// Reads the table afresh on each call. After a rebuild this gives the new pocket, while a pointer
// kept from before is good only for comparing addresses.
pocket* at(int i) { return as_pocket(entry(i)); }

// A word of p takes q, counted.
void link(pocket* p, int w, pocket* q) { store_counted(&pword(p, w), as_word(q)); }

struct OldLayouts : ::testing::Test {
    void SetUp() override {
        test_support::fresh_workspace();
        gui_table_check();
    }
};

TEST_F(OldLayouts, ARebuildKeepsLinksSlotsAndDataAndRepointsTheNeighbours) {
    struct row {
        uint64_t links, data;
        bool parent_names_it;
    };
    // A Grid of 34 links comes to 50; a Form's data area longer and shorter
    // than the current 13 words.
    const row rows[] = {{34, 13, true}, {10, 20, false}, {10, 5, true}};
    for (const row& r : rows) {
        // The class follows from the row: 34 links make a Grid (43), 10 links a Form (1).
        int cls = r.links == 34 ? 43 : 1;
        pocket* p = place(5, object(1, cls, r.links, r.data));
        pocket* parent = place(6, object(1, 1, 10, 13));
        pocket* prev = place(7, object(1, 2, 10, 13));
        pocket* next = place(8, object(1, 2, 10, 13));
        pocket* child = place(9, object(1, 2, 10, 13));
        // an owner that is no namespace: the pocket in its word 5 names the object
        pocket* owner = record(0x5095, 1, 0);
        // Owner and object form a ring: the object's word 6 holds the owner, the owner's word 5
        // holds this record, and its word 5 holds the object. The rebuild has to follow that path
        // to re-point the last step.
        pocket* named = record(0x5095, 1, 0);
        link(owner, 5, named);
        release_word(as_word(named));
        link(named, 5, p);
        // Word 3 is the next sibling, 5 the previous, 6 the owner, 7 the parent and 9 the first
        // child. The line below sets the links that lead back to the object.
        link(p, 3, next), link(p, 5, prev), link(p, 6, owner), link(p, 7, parent), link(p, 9, child);
        link(prev, 3, p), link(next, 5, p), link(child, 7, p);
        // When the parent's first child is another object, the rebuild must leave that link as it
        // is; the check on the parent's word 9 covers both cases.
        link(parent, 9, r.parent_names_it ? p : prev);
        if (r.links > 20) link(p, 5 + 33, child);   // the last link the old layout has
        pocket* props = record(0x50E5, 6, 0);
        link(props, 7, child);
        link(p, 8, props);
        release_word(as_word(props));
        release_word(as_word(owner));   // the object holds it
        // Each byte gets its offset plus 1, so a shifted copy shows. 20 words give 160 bytes, of
        // which the new area keeps 104; 5 words give 40, and bytes 40 to 103 must come out zero.
        for (uint64_t k = 0; k < 8 * r.data; k++) old_record_data(p)[k] = uint8_t(k + 1);
        // The pattern has just overwritten the kind and class bytes, and the rebuild needs them to
        // find the layout, so they are put back before the call.
        old_record_data(p)[0] = 1, old_record_data(p)[1] = uint8_t(cls);
        gui_object_rebuild(5, 0);
        pocket* n = at(5);
        ASSERT_NE(n, p);
        EXPECT_EQ(pword(n, 4), cls == 43 ? 50u : 10u);
        EXPECT_EQ(old_record_data_words(n), 13u);
        for (uint64_t k = 2; k < 8 * 13; k++)
            EXPECT_EQ(old_record_data(n)[k], k < 8 * r.data ? uint8_t(k + 1) : 0) << "byte " << k;
        EXPECT_EQ(old_record_data(n)[1], cls);
        if (cls == 43) {
            EXPECT_EQ(pword(n, 5 + 33), as_word(child));
            for (int k = 34; k < 50; k++) EXPECT_EQ(pword(n, 5 + k), 0u) << "link " << k;
        }
        // a fresh property record holding the old one's slots
        ASSERT_NE(pword(n, 8), as_word(props));
        pocket* nr = as_pocket(pword(n, 8));
        EXPECT_EQ(pword(nr, 7), as_word(child));
        // Word 5 of the old property record was zero, so this array of nine elements comes from
        // the rebuild.
        EXPECT_EQ(pocket_element_count(as_pocket(pword(nr, 5))), 9u);
        EXPECT_EQ(pword(n, 3), as_word(next));
        EXPECT_EQ(pword(prev, 3), as_word(n));
        EXPECT_EQ(pword(next, 5), as_word(n));
        EXPECT_EQ(pword(child, 7), as_word(n));
        EXPECT_EQ(pword(parent, 9), as_word(r.parent_names_it ? n : prev));
        EXPECT_EQ(pword(named, 5), as_word(n));
        // Opens the ring of counts between object, owner and this record before the table gives up
        // its entries, which leaves the slots free for the next row.
        link(named, 5, nullptr);
        for (int i = 5; i <= 9; i++) store_counted(&entry(i), as_word(shared_zero()));
    }
    // a Grid of the current 50 links is not rebuilt
    pocket* g = place(5, object(1, 43, 50, 13));
    EXPECT_EQ(grid_links_upgrade(5), 1);
    EXPECT_EQ(at(5), g);
    pocket* old_grid = place(5, object(1, 43, 34, 13));
    grid_links_upgrade(5);
    EXPECT_NE(at(5), old_grid);
    EXPECT_EQ(pword(at(5), 4), 50u);
}

TEST(OldLayoutColours, RgbOfTheOlderModeBecomesModeOne) {
    struct row {
        uint8_t kind;
        int background;   // -1: the kind has no colour slots
    };
    // The second colour slot lies four bytes after the background: 58 and 62, or 19 and 23.
    const row rows[] = {{0, 58}, {1, 58}, {38, 58}, {40, 58}, {8, 19}, {9, 19}, {5, -1}, {32, -1}};
    for (const row& r : rows) {
        uint8_t d[104] = {};
        d[0] = r.kind;
        // A slot is a mode byte followed by three colour bytes. All four places are filled
        // whatever the kind, so a change at a place the kind does not use is noticed.
        for (int s : {19, 23, 58, 62}) d[s] = 0xFF, d[s + 1] = 10, d[s + 2] = 20, d[s + 3] = 30;
        d[62] = 2;   // another mode stays
        d[23] = 0xFD;
        colour_modes_upgrade(d);
        for (int s : {19, 23, 58, 62}) {
            bool slot = r.background >= 0 && (s == r.background || s == r.background + 4);
            uint8_t was = s == 62 ? 2 : s == 23 ? 0xFD : 0xFF;
            // For kind 8, byte 19 goes from 0xFF to 1, byte 23 keeps 0xFD, and byte 58 keeps 0xFF
            // because it is no slot of that kind.
            EXPECT_EQ(d[s], slot && was == 0xFF ? 1 : was) << int(r.kind) << " " << s;
            EXPECT_EQ(d[s + 1], 10);
            EXPECT_EQ(d[s + 3], 30);
        }
        uint8_t again[104];
        memcpy(again, d, sizeof d);
        colour_modes_upgrade(d);
        EXPECT_EQ(memcmp(again, d, sizeof d), 0) << "its own output stays";
    }
}

std::vector<int> asked;
// Stands in for the real rectangle lookup. The width is 100 plus the object number and the height
// is 50, so a stored size tells which object was asked.
void rect_of(int object, RECT* out) {
    asked.push_back(object);
    *out = RECT{10, 20, 110 + object, 70};
}

TEST_F(OldLayouts, AMetafileTakesTheSizeOfItsHolder) {
    auto saved = old_layout_object_rect;
    old_layout_object_rect = rect_of;
    asked.clear();
    pocket* parent = place(6, object(1, 1, 10, 13));
    // An object's own number is a 32-bit value at data byte 7. It is not aligned, so it is copied
    // with memcpy.
    int32_t own = 6;
    memcpy(old_record_data(parent) + 7, &own, 4);
    // Three data words are 24 bytes, but the size is kept at bytes 39 to 46. The record must
    // therefore grow to 7 words (56 bytes) before the size can be written.
    pocket* m = place(5, object(32, 32, 10, 3));
    link(m, 7, parent);
    place(7, object(32, 32, 10, 7));   // no parent: object 0 is asked
    place(8, object(1, 1, 10, 13));    // not a Metafile: nothing
    for (int i : {5, 7, 8}) EXPECT_EQ(metafile_size_upgrade(i), 1);
    EXPECT_EQ(asked, (std::vector<int>{6, 0}));
    int32_t w, h;
    memcpy(&w, old_record_data(at(5)) + 39, 4);
    memcpy(&h, old_record_data(at(5)) + 43, 4);
    EXPECT_EQ(w, 106);
    EXPECT_EQ(h, 50);
    EXPECT_EQ(old_record_data_words(at(5)), 7u) << "rebuilt to the current size";
    memcpy(&w, old_record_data(at(7)) + 39, 4);
    EXPECT_EQ(w, 100);
    old_layout_object_rect = saved;
}

TEST_F(OldLayouts, FunctionValuesOfHandlersBecomeArrayAndPath) {
    pocket* p = place(5, object(1, 1, 10, 13));
    pocket* ns = new_namespace(nullptr);
    // entries: word 3 next, word 6 value, word 7 event, word 8 action
    auto handler = [](int action, pocket* value) {
        // Four links give words 5 to 8, just enough to reach the action. The next link in word 3
        // lies in the header.
        pocket* e = record(0x5095, 4, 0);
        link(e, 6, value);
        release_word(as_word(value));
        pword(e, 7) = 30;
        pword(e, 8) = uint64_t(action);
        return e;
    };
    auto fn_value = [](pocket* array, pocket* space) {
        word* b = getspace(6);
        b[1] = 1;
        b[2] = KIND_TOKEN_POCKET;
        memset(b + 3, 0, 3 * sizeof(word));
        pocket* f = reinterpret_cast<pocket*>(b);
        link(f, 3, array);
        release_word(as_word(array));
        // The namespace gets a count of its own here and the caller keeps its count, unlike the
        // array, whose count passes to the function value.
        if (space) link(f, 5, space);
        return f;
    };
    pocket* e1 = handler(101, fn_value(test_support::chars(U"abcd"), ns));
    pocket* e2 = handler(101, fn_value(test_support::chars(U"xy"), nullptr));
    pocket* e3 = handler(101, test_support::chars(U"plain"));   // no function value
    pocket* e4 = handler(7, fn_value(test_support::chars(U"kept"), nullptr));
    link(p, 10, e1), link(e1, 3, e2), link(e2, 3, e3), link(e3, 3, e4);
    // From here the chain under word 10 alone holds the entries, so the upgrade works with the
    // counts a real list would have.
    for (pocket* e : {e1, e2, e3, e4}) release_word(as_word(e));
    release_word(as_word(ns));
    EXPECT_EQ(handler_values_upgrade(5), 1);
    auto text_of = [](word v) {
        char32_t buf[64];
        uint64_t n = gui_text(v, buf, 64);
        return std::u32string(buf, n);
    };
    pocket* a = as_pocket(pword(at(5), 10));
    word pair = pword(a, 6);
    ASSERT_EQ(pocket_kind_of(as_pocket(pair)), KIND_NESTED_ARRAY);
    // The array's first character is dropped: "abcd" becomes "bcd", and "xy" below becomes "y".
    EXPECT_EQ(text_of(gui_items(pair)[0]), U"bcd");
    EXPECT_EQ(pocket_type(as_pocket(gui_items(pair)[1])), unsigned(ET_WCHAR16)) << "the namespace's path";
    pocket* b = as_pocket(pword(a, 3));
    EXPECT_EQ(text_of(gui_items(pword(b, 6))[0]), U"y");
    EXPECT_EQ(gui_count(gui_items(pword(b, 6))[1]), 0u) << "no namespace: empty";
    pocket* c = as_pocket(pword(b, 3));
    EXPECT_EQ(text_of(pword(c, 6)), U"plain");
    pocket* d = as_pocket(pword(c, 3));
    EXPECT_EQ(pocket_kind_of(as_pocket(pword(d, 6))), unsigned(KIND_TOKEN_POCKET)) << "another action";
    // Compares the pocket itself, not its text, so a pair built again with equal contents would
    // fail too.
    word before = pword(a, 6);
    handler_values_upgrade(5);
    EXPECT_EQ(pword(a, 6), before) << "its own output stays";
}

TEST_F(OldLayouts, InstanceObjectsLeaveAndImageListFlagsMove) {
    pocket* instance = new_namespace(nullptr);
    ns_flags(instance) |= NSF_INSTANCE;
    pocket* plain = new_namespace(nullptr);
    struct row {
        uint64_t flags;
        pocket* owner;
        bool dropped;
    };
    const row rows[] = {
        {0x5095, instance, true},    // an older record owned by an instance
        {0x5085, instance, false},   // the current record type stays
        {0x5095, plain, false},
        {0x5095, nullptr, false},
        {0x5095, instance, true},    // visited after one was emptied
    };
    for (int k = 0; k < 5; k++) {
        pocket* p = place(5 + k, record(rows[k].flags, 10, 13));
        if (rows[k].owner) link(p, 6, rows[k].owner);
    }
    for (int i = 1; i < gui_object_limit(); i++) EXPECT_EQ(instance_objects_release(i, 99), 0);
    // An entry counts as dropped if it holds no pocket or a pocket of another kind, so the test
    // does not fix what is left in its place. The word is tested before at() treats it as a
    // pocket.
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(!is_pocket_word(entry(5 + k)) || pocket_kind_of(at(5 + k)) != KIND_INTERP_RECORD, rows[k].dropped)
            << k;
    EXPECT_NE(gui_record(1), nullptr) << "the current root record stays";
    // ImageList flags: bit 2 takes bit 0, bit 3 is cleared
    struct flags_row {
        int kind;
        uint32_t before, after;
    };
    // 0xD is 1101 in binary: bit 0 is set, so bit 2 stays set and bit 3 goes, giving 0x5. In 0xC
    // bit 0 is clear, so bits 2 and 3 both go. 0x105 shows that higher bits are kept, and the last
    // row that the kind decides, since the class is 54 throughout.
    const flags_row frows[] = {{54, 0xD, 0x5}, {54, 0xC, 0x0}, {54, 0x1, 0x5}, {54, 0x105, 0x105}, {1, 0xD, 0xD}};
    for (const flags_row& f : frows) {
        pocket* o = object(f.kind, 54, 10, 6);
        memcpy(old_record_data(o) + 2, &f.before, 4);
        word old_link = pword(plain, NS_GUI);
        // A plain write that adds no count. The old word has to be back in place before the record
        // is released below, or the namespace would be left naming a freed record.
        pword(plain, NS_GUI) = as_word(o);
        EXPECT_EQ(image_list_flags_upgrade(plain), plain);
        image_list_flags_upgrade(plain);   // its own output stays
        uint32_t now;
        memcpy(&now, old_record_data(o) + 2, 4);
        EXPECT_EQ(now, f.after) << f.before;
        pword(plain, NS_GUI) = old_link;
        release_word(as_word(o));
    }
    release_word(as_word(instance));
    release_word(as_word(plain));
}

TEST_F(OldLayouts, TheLoadChainConvertsTheImagesThatNeedIt) {
    gui_old_layouts_install();
    struct row {
        uint16_t revision;
        bool dropped, moved;
    };
    // The two steps stop at different revisions: the first image needs both, the second only the
    // flags move, the third neither.
    const row rows[] = {{0x0B0D, true, true}, {0x0D09, false, true}, {0x0F00, false, false}};
    for (const row& r : rows) {
        pocket* instance = new_namespace(nullptr);
        ns_flags(instance) |= NSF_INSTANCE;
        pocket* p = place(5, record(0x5095, 10, 13));
        link(p, 6, instance);
        pocket* list_space = new_namespace(nullptr);
        pocket* o = object(54, 54, 10, 6);
        // Bits 0 and 3. Moved, bit 2 copies bit 0 and bit 3 is cleared, giving 0x5.
        uint32_t flags = 0x9;
        memcpy(old_record_data(o) + 2, &flags, 4);
        word old_link = pword(list_space, NS_GUI);
        pword(list_space, NS_GUI) = as_word(o);
        image_upgrade(r.revision);
        EXPECT_EQ(pocket_kind_of(at(5)) != KIND_INTERP_RECORD, r.dropped) << r.revision;
        memcpy(&flags, old_record_data(o) + 2, 4);
        EXPECT_EQ(flags, r.moved ? 0x5u : 0x9u) << r.revision;
        pword(list_space, NS_GUI) = old_link;
        release_word(as_word(o));
        release_word(as_word(list_space));
        release_word(as_word(instance));
        store_counted(&entry(5), as_word(shared_zero()));
    }
}

// A revived Form with a Metafile and a Grid below it: the Form's record
// first (rebuilt, colour modes, property area), then each child, then the
// fixups of each, children before their parent.
TEST_F(OldLayouts, ARevivedObjectAndItsChildrenComeToTheCurrentLayout) {
    auto saved = old_layout_object_rect;
    old_layout_object_rect = rect_of;
    asked.clear();
    auto numbered = [](int i, pocket* p) {
        int32_t own = i;
        memcpy(old_record_data(p) + 7, &own, 4);
        return place(i, p);
    };
    // 8 data words are 64 bytes: enough to hold the colour slot at byte 58, yet short of the
    // current 13 words, so the record has to be rebuilt.
    pocket* form = numbered(5, object(1, 1, 10, 8));
    old_record_data(form)[58] = 0xFF, old_record_data(form)[59] = 40;
    // With 6 links the data starts at word 11, and its 4 words are the 32 bytes of the area filled
    // below.
    pocket* props = record(0x50E5, 6, 4);
    for (int k = 0; k < 32; k++) reinterpret_cast<uint8_t*>(&pword(props, 11))[k] = uint8_t(100 + k);
    link(form, 8, props);
    release_word(as_word(props));
    pocket* meta = numbered(6, object(32, 32, 10, 5));
    pocket* grid = numbered(7, object(1, 43, 34, 13));
    // The Form names only its first child. The Grid can be reached only through the Metafile's
    // next link, which must survive the rebuild of its neighbours.
    link(form, 9, meta), link(meta, 3, grid), link(grid, 5, meta);
    link(meta, 7, form), link(grid, 7, form);
    gui_object_revive(5);
    pocket* f = at(5);
    ASSERT_NE(f, form);
    EXPECT_EQ(old_record_data_words(f), 13u);
    EXPECT_EQ(old_record_data(f)[58], 1) << "RGB of the older mode";
    EXPECT_EQ(old_record_data(f)[59], 40);
    uint8_t* area = reinterpret_cast<uint8_t*>(&pword(as_pocket(pword(f, 8)), 11));
    for (int k = 0; k < 32; k++) EXPECT_EQ(area[k], uint8_t(100 + k)) << "area byte " << k;
    pocket* m = at(6);
    EXPECT_EQ(old_record_data_words(m), 7u);
    EXPECT_EQ(pword(m, 7), as_word(f)) << "the child names its parent's new pocket";
    // The Metafile asked for its parent once, by the number 5 stored in the Form's data. The width
    // below follows: 110 + 5 - 10 = 105.
    EXPECT_EQ(asked, std::vector<int>{5});
    int32_t w;
    memcpy(&w, old_record_data(m) + 39, 4);
    EXPECT_EQ(w, 105);
    EXPECT_EQ(pword(at(7), 4), 50u) << "the Grid, reached through its sibling, has its links";
    EXPECT_EQ(pword(f, 9), as_word(m));
    EXPECT_EQ(pword(m, 3), as_word(at(7)));
    // revived again: only the Metafile's size is taken again
    pocket* g = at(7);
    gui_object_revive(5);
    EXPECT_EQ(at(5), f);
    EXPECT_EQ(at(7), g);
    EXPECT_EQ(asked, (std::vector<int>{5, 5}));
    // a child list that runs back on itself ends
    link(at(7), 3, at(6));
    // The Grid's next link now leads back to the Metafile; the check is simply that this call
    // returns. The link is cut again before the entries are given up.
    gui_object_revive(5);
    link(at(7), 3, nullptr);
    for (int i = 5; i <= 7; i++) store_counted(&entry(i), as_word(shared_zero()));
    old_layout_object_rect = saved;
}

}  // namespace

}  // namespace gui_old_layouts_test
