// The Grid's record: older layouts brought to fifty link words (tree style and
// title flags for the oldest, the undo list dropped), and InputProperties checks.
#include <gtest/gtest.h>
#include <cstring>

#include "../../gui/grid_record.h"
#include "../../gui/gui_model.h"
#include "error.h"
#include "heap.h"
#include "names.h"
#include "test_support.h"

namespace grid_record_test {

namespace {

// Returns the word as it lies in the pocket, without adding a reference or checking k.
word item(pocket* p, uint64_t k) { return static_cast<word*>(pocket_data(p))[k]; }

// A record of `links` link words, then the data fields and the extras, as an
// older version saved it: word 6 holds Values and word 19 a state with an undo list.
pocket* old_record(uint64_t links, int32_t flags) {
    // The two words after the links hold the data fields and the extras, at index links and links
    // + 1.
    pocket* r = pocket_alloc(ET_NESTED, 1, links + 2);
    word* w = static_cast<word*>(pocket_data(r));
    // Zero marks an empty link, and the links not set below stay that way.
    for (uint64_t i = 0; i < links + 2; i++) w[i] = 0;
    w[GL_VALUES] = as_word(pocket_alloc_matrix(ET_INT32, 2, 2));
    pocket* data = pocket_alloc_unsqueezable(ET_INT32, 1, 4);
    int32_t* f = static_cast<int32_t*>(pocket_data(data));
    f[GD_FLAGS] = flags, f[GD_VSCROLL] = -3, f[GD_HSCROLL] = -1, f[GD_ROW_HEIGHT] = 30;
    w[links] = as_word(data);
    w[links + 1] = as_word(pocket_alloc(ET_NESTED, 1, 0));
    // The test keeps a shorter record from being written past its links; with 33 and 40 links the
    // state is present. It is a pair: three links, of which only the last, the undo list, is
    // filled, and a vector of four integers.
    if (links > GL_STATE) {
        pocket* state_links = pocket_alloc(ET_NESTED, 1, 3);
        static_cast<word*>(pocket_data(state_links))[0] = 0;
        static_cast<word*>(pocket_data(state_links))[1] = 0;
        static_cast<word*>(pocket_data(state_links))[2] = as_word(scalar_int_array(99));
        pocket* pair = pocket_alloc(ET_NESTED, 1, 2);
        static_cast<word*>(pocket_data(pair))[0] = as_word(state_links);
        static_cast<word*>(pocket_data(pair))[1] = as_word(pocket_alloc_unsqueezable(ET_INT64, 1, 4));
        w[GL_STATE] = as_word(pair);
    }
    return r;
}

// The data fields come right after the last link, so their index is the link count. This finds
// them in a record of 33, 40 or 50 links alike.
int32_t field(pocket* r, int k) {
    return static_cast<int32_t*>(pocket_data(as_pocket(item(r, grid_record_link_count(r)))))[k];
}

struct GridRecord : ::testing::Test {
    void SetUp() override {
        test_support::fresh_workspace();
        gui_table_check();
    }
};

// Upgrades one record of 33 links and one of 40, both with flags 0x100, then one that already has
// fifty. Only the oldest layout gets a tree style and new title flags.
TEST_F(GridRecord, OlderLayoutsComeToFiftyLinksWithTheirWordsAndFields) {
    struct row {
        uint64_t links;
        bool oldest;
    };
    for (row r : {row{33, true}, row{40, false}}) {
        pocket* old = old_record(r.links, 0x100);
        word values = item(old, GL_VALUES);
        pocket* up = grid_upgrade_record(old);
        ASSERT_EQ(grid_record_link_count(up), uint64_t(GRID_LINKS)) << r.links;
        // The very same word is expected, so both records refer to one Values pocket and it is not
        // copied.
        EXPECT_EQ(item(up, GL_VALUES), values) << "words are copied over";
        EXPECT_EQ(field(up, GD_VSCROLL), -3);
        EXPECT_EQ(field(up, GD_ROW_HEIGHT), 30);
        if (r.oldest) {
            EXPECT_EQ(field(up, GD_TREE_STYLE), 3) << "tree lines and glyphs on parents";
            // The mask takes bits 0x200, 0x100 and 0x80. The record began with 0x100 alone and
            // must end with the other two.
            EXPECT_EQ(field(up, GD_FLAGS) & 0x380, 0x280) << "3-D titles, bit 0x100 cleared";
        } else {
            EXPECT_EQ(field(up, GD_FLAGS), 0x100) << "flags kept";
            pocket* state = as_pocket(item(up, GL_STATE));
            EXPECT_EQ(item(as_pocket(item(state, 0)), GS_UNDO), word(0)) << "the undo list is emptied";
            pocket* old_state = as_pocket(item(old, GL_STATE));
            // The state may therefore not be emptied in place: the new record needs its own links
            // vector while the old one keeps its list.
            EXPECT_NE(item(as_pocket(item(old_state, 0)), GS_UNDO), word(0)) << "the old record is not changed";
        }
        // The upgrade leaves the old record to its caller, so each of the two is released here.
        word a = as_word(up), b = as_word(old);
        release_slot(&a);
        release_slot(&b);
    }
    pocket* current = grid_record_new();
    pocket* same = grid_upgrade_record(current);
    EXPECT_EQ(same, current) << "a record of fifty links is not changed";
    // Both words name the same record and it is still released twice, because the upgrade hands
    // back a reference of its own even when it changes nothing.
    word a = as_word(same), b = as_word(current);
    release_slot(&a);
    release_slot(&b);
}

// The error number an InputProperties value gives, 0 when it is taken.
int input_properties_error(pocket* v) {
    return int(test_support::signalled([&] { grid_check_input_properties(0, as_word(v)); }));
}

TEST_F(GridRecord, InputPropertiesMustBeANestedVectorOfNameVectors) {
    pocket* name = narrow_string_array("Value");
    pocket* good = pocket_alloc(ET_NESTED, 1, 1);
    // The name is used again below, so each vector that takes it gets a reference of its own.
    static_cast<word*>(pocket_data(good))[0] = as_word(add_ref(name));
    EXPECT_EQ(input_properties_error(good), 0);
    EXPECT_EQ(input_properties_error(name), ERR_DOMAIN) << "not nested";
    pocket* matrix = pocket_alloc_matrix(ET_NESTED, 1, 1);
    static_cast<word*>(pocket_data(matrix))[0] = as_word(add_ref(name));
    EXPECT_EQ(input_properties_error(matrix), ERR_RANK);
    pocket* scalar_item = pocket_alloc(ET_NESTED, 1, 1);
    static_cast<word*>(pocket_data(scalar_item))[0] = as_word(scalar_int_array(3));
    EXPECT_EQ(input_properties_error(scalar_item), ERR_RANK) << "an item that is no vector";
}

// Without rows it makes a vector as long as the list; with rows a matrix filled row by row, for
// which the list must hold rows times cols numbers.
pocket* ints32(std::initializer_list<int32_t> xs, uint64_t rows = 0, uint64_t cols = 0) {
    pocket* p = rows ? pocket_alloc_matrix(ET_INT32, rows, cols) : pocket_alloc(ET_INT32, 1, xs.size());
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (int32_t x : xs) *d++ = x;
    return p;
}

TEST_F(GridRecord, ANumericInputNamesOnlyObjectsThatCanServeACell) {
    int form = gui_new_record(GC_FORM, 1, nullptr);
    int grid = gui_new_record(GRID_CLASS, form, nullptr);
    // Only the button is a child of the Grid; edit and label belong to the form, which matters for
    // the search from an Input back to its Grid.
    int edit = gui_new_record(GC_EDIT, form, nullptr), button = gui_new_record(GC_BUTTON, grid, nullptr),
        label = gui_new_record(GC_LABEL, form, nullptr);
    grid_link_set(grid, GL_VALUES, ints32({1, 2, 3, 4}, 2, 2));
    grid_link_set(grid, GL_INPUT, ints32({edit, button, label}));
    EXPECT_EQ(grid_input_object(grid, 1, 1), edit) << "without CellTypes the first";
    // By rows the types are 0 2 over 3 9, and the calls below give column before row: (1, 0) has
    // type 2, (0, 1) type 3 and (1, 1) type 9.
    grid_link_set(grid, GL_CELL_TYPES, ints32({0, 2, 3, 9}, 2, 2));
    EXPECT_EQ(grid_input_object(grid, 1, 0), button) << "type 2 picks the second";
    EXPECT_EQ(grid_input_object(grid, 0, 1), label);
    EXPECT_EQ(grid_input_object(grid, 1, 1), edit) << "a type beyond the list takes the first";
    // Values has two columns, so column 2 does not exist and the answer is zero rather than the
    // first Input.
    EXPECT_EQ(grid_input_object(grid, 2, 0), 0) << "outside Values";
    // numbers that name no such object serve no cell
    grid_link_set(grid, GL_INPUT, ints32({form, 999, -3}));
    // CellTypes is still in force: type 0 falls back to the first entry, the form, type 2 picks
    // 999 and type 3 picks -3. Each gives zero, with no fallback to another entry.
    EXPECT_EQ(grid_input_object(grid, 0, 0), 0) << "a Form";
    EXPECT_EQ(grid_input_object(grid, 1, 0), 0) << "no object";
    EXPECT_EQ(grid_input_object(grid, 0, 1), 0) << "no number of an object";
    // the Grid an Input serves: its parent, else the first Grid naming it
    grid_link_set(grid, GL_INPUT, ints32({edit, button}));
    EXPECT_EQ(grid_of_input_object(button), grid);
    // The edit's parent is the form, so it is found through the Grid's Input list. The label is no
    // longer in that list and has no Grid for a parent, hence zero.
    EXPECT_EQ(grid_of_input_object(edit), grid);
    EXPECT_EQ(grid_of_input_object(label), 0);
    EXPECT_EQ(grid_of_input_object(grid), grid);
    EXPECT_EQ(grid_of_input_object(form), 0);
}

}  // namespace
}  // namespace grid_record_test
