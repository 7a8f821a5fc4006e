// The object model's constant tables against the counts and rows they must
// hold: events and their flags, the name order, the class lists and the
// property-class matrix's telling rows.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include "../../gui/gui_model.h"
#include "test_support.h"

namespace gui_tables_test {

namespace {

std::u16string s16(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// Collects what gui_class_names reports, in its order. The list number picks the kind: 0
// properties, 1 events, 2 methods, 3 classes that may be owned. The callback is a plain function
// pointer and cannot capture, so the vector travels through the void pointer.
std::vector<std::u16string> names_of(int cls, int list) {
    std::vector<std::u16string> out;
    gui_class_names(cls, list, [](const char16_t* n, void* c) { static_cast<std::vector<std::u16string>*>(c)->push_back(n); },
                    &out);
    return out;
}

// Widens the name one unit at a time, which is enough for the ASCII names used here. The length is
// passed along, so no terminator is needed.
int cls(const char16_t* name) {
    std::u32string t(name, name + std::char_traits<char16_t>::length(name));
    return gui_class_of_name(t.data(), t.size());
}

TEST(GuiTables, EventRowsAreUniqueAscendingWithTheirFlags) {
    int arg = 0, result = 0, internal = 0, shown = 0;
    std::set<std::u16string> folded;
    for (int i = 0; i < GUI_EVENT_ROWS; i++) {
        const gui_event_row& r = gui_event_rows[i];
        // A strict comparison with the previous row proves both the order and that no number
        // occurs twice.
        if (i) EXPECT_LT(gui_event_rows[i - 1].number, r.number);
        arg += (r.flags & EF_ARG) != 0;
        result += (r.flags & EF_RESULT) != 0;
        internal += (r.flags & EF_INTERNAL) != 0;
        // Number 0 is the name All. It has a row but is left out of this count, as the internal
        // rows are.
        shown += r.number != 0 && !(r.flags & EF_INTERNAL);
        std::u16string f = r.name;
        // Folds ASCII capitals only, which is what makes the set size below prove that no two
        // names differ just in case.
        for (auto& c : f) c = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        folded.insert(f);
    }
    EXPECT_EQ(gui_event_rows[0].number, 0);
    EXPECT_EQ(gui_event_rows[GUI_EVENT_ROWS - 1].number, 998);
    // These counts overlap, since a row can carry several flags: wscheck, for one, has both
    // EF_RESULT and EF_INTERNAL.
    EXPECT_EQ(arg, 243);
    EXPECT_EQ(result, 309);
    EXPECT_EQ(internal, 9);
    EXPECT_EQ(shown, 300);   // what the event viewer lists
    EXPECT_EQ(folded.size(), size_t(GUI_EVENT_ROWS));   // unique without regard to case
    EXPECT_EQ(gui_event_flags(990), EF_RESULT | EF_INTERNAL);   // wscheck takes no argument
    EXPECT_EQ(gui_event_flags(30), EF_RESULT);                  // Select neither
}

// Besides the case variants, a name one letter short and one a letter too long must both give -1,
// so neither a prefix nor a longer name counts as a match. All gives 0, which is a valid number
// and not a failure.
TEST(GuiTables, EventNamesAreFoundWithoutRegardToCase) {
    const struct { std::u32string name; int number; } cases[] = {
        {U"Select", 30}, {U"select", 30}, {U"SELECT", 30}, {U"_SetEventInfo", 555}, {U"Abort", 103},
        {U"CloseSessionItem", 998}, {U"All", 0}, {U"wscheck", 990}, {U"Selec", -1}, {U"Selects", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(gui_event_number(c.name.data(), c.name.size()), c.number) << c.number;
}

TEST(GuiTables, ClassListsLeaveInternalMethodsOut) {
    // Whole vectors are compared, so the order of the methods is checked along with their names.
    std::vector<std::u16string> form = {u"Detach", u"GetTextSize", u"Animate", u"GetFocus",
                                        u"ShowSIP", u"GetFocusObj", u"ChooseFont", u"Wait"};
    EXPECT_EQ(names_of(GC_FORM, 2), form);
    // These classes have no methods to list. The message shows the first three letters of the
    // name, narrowed to char so that the stream can print them.
    for (const char16_t* c : {u"Clip", u"Class", u"DragList", u"VBXControl", u"Interface", u"ColorPicker", u"NetClient"})
        EXPECT_TRUE(names_of(cls(c), 2).empty()) << std::string(c, c + 3);
    EXPECT_TRUE(names_of(GC_NAMESPACE, 1).empty());
    EXPECT_EQ(names_of(GC_TIMER, 1), (std::vector<std::u16string>{u"Close", u"Create", u"Timer"}));
    // For the long lists only the length is pinned, so a row added to or dropped from a class
    // shows up here.
    EXPECT_EQ(names_of(GC_FORM, 1).size(), 40u);
    EXPECT_EQ(names_of(cls(u"Grid"), 1).size(), 44u);
    // the session's classes: editor events only, methods with the internal ones left out
    EXPECT_EQ(names_of(cls(u"SessionEditor"), 1), (std::vector<std::u16string>{u"Fix", u"AfterFix", u"Format"}));
    EXPECT_EQ(names_of(cls(u"Session"), 2),
              (std::vector<std::u16string>{u"ChooseFont", u"FileRead", u"FileWrite"}));
}

TEST(GuiTables, OwnershipFollowsTheTable) {
    std::vector<std::u16string> button = {u"Font", u"Poly", u"Ellipse", u"Circle", u"Text",
                                          u"Rect", u"Marker", u"Bitmap", u"Cursor", u"Timer"};
    EXPECT_EQ(names_of(GC_BUTTON, 3), button);   // NameSpace left out
    // The list and the predicate differ on purpose of the table: a Button may own a NameSpace
    // although list 3 does not name it.
    EXPECT_TRUE(gui_may_own(GC_BUTTON, GC_NAMESPACE));
    EXPECT_FALSE(gui_may_own(GC_BUTTON, GC_FORM));
    for (const char16_t* c : {u"Clip", u"Class", u"DragList", u"VBXControl", u"Interface", u"ColorPicker",
                              u"ColorButton", u"ActiveXContainer"})
        EXPECT_FALSE(gui_may_own(cls(c), GC_TIMER));
    // a SubForm owns what a Form does, less five classes
    int less = 0;
    for (int c = 0; c < GUI_CLASS_COUNT; c++) {
        // The subset is checked class by class. Without it, a class that only the SubForm may own
        // would go unnoticed, because the difference counted below runs one way.
        EXPECT_FALSE(gui_may_own(GC_SUBFORM, c) && !gui_may_own(GC_FORM, c));
        less += gui_may_own(GC_FORM, c) && !gui_may_own(GC_SUBFORM, c);
    }
    EXPECT_EQ(less, 5);
    // ActiveXContainer may own no Timer, as seen above, yet it can itself be owned by an
    // ActiveXControl.
    EXPECT_TRUE(gui_may_own(cls(u"ActiveXControl"), cls(u"ActiveXContainer")));
}

// Each block checks one property across all classes, so a cell that is filled by mistake fails
// just as a missing one does. A cell of 0 means the class does not have the property.
TEST(GuiTables, MatrixTellingRows) {
    std::set<int> untyped;
    for (const char16_t* c : {u"Clip", u"Class", u"DragList", u"VBXControl", u"Interface", u"ColorPicker"})
        untyped.insert(cls(c));
    for (int c = 0; c < GUI_CLASS_COUNT; c++) EXPECT_EQ(gui_matrix_cell(0, c), untyped.count(c) ? 0 : 0x0B) << c;
    // Class numbers that have properties 151 and 152. The two rows cover the same classes and
    // differ in one bit: 151 is a hidden row, so its cells are 0x0B | 0x10, which is 0x1B.
    const int fonts[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 13, 21, 24, 25, 36, 37, 38, 39, 40,
                         41, 42, 43, 44, 46, 47, 50, 51, 55, 56, 57, 67, 70, 74, 75, 77, 78, 79, 81, 89};
    std::set<int> font_set(std::begin(fonts), std::end(fonts));
    for (int c = 0; c < GUI_CLASS_COUNT; c++) {
        EXPECT_EQ(gui_matrix_cell(151, c), font_set.count(c) ? 0x1B : 0) << c;
        EXPECT_EQ(gui_matrix_cell(152, c), font_set.count(c) ? 0x0B : 0) << c;
    }
    // Class 0 is kept out of this list because its cell is 0x02 and not the 0x0B of the others.
    const int xrange[] = {1, 3, 11, 24, 25, 32, 35, 36, 37, 41, 42, 43, 44, 75};
    std::set<int> x_set(std::begin(xrange), std::end(xrange));
    for (int c = 0; c < GUI_CLASS_COUNT; c++)
        EXPECT_EQ(gui_matrix_cell(176, c), c == 0 ? 0x02 : x_set.count(c) ? 0x0B : 0) << c;
    // Class 42 is the exception here: its cell is 0x02, so it is tested before the list is
    // consulted.
    const int caption[] = {0, 1, 2, 5, 7, 8, 11, 15, 17, 38, 40, 44, 55, 56, 68, 71, 73, 76, 80};
    std::set<int> c_set(std::begin(caption), std::end(caption));
    for (int c = 0; c < GUI_CLASS_COUNT; c++)
        EXPECT_EQ(gui_matrix_cell(1, c), c == 42 ? 0x02 : c_set.count(c) ? 0x0B : 0) << c;
    for (int c = 0; c < GUI_CLASS_COUNT; c++) {
        // For these three rows only presence is checked, not the value of the cell.
        EXPECT_EQ(gui_matrix_cell(2, c) != 0, c == 65);
        EXPECT_EQ(gui_matrix_cell(233, c) != 0, c == 43);
        EXPECT_EQ(gui_matrix_cell(234, c) != 0, c == 43);
        // RowTitle3D is the Grid's alone
        EXPECT_EQ(gui_matrix_cell(264, c), c == 43 ? 0x0B : 0) << c;
    }
    // Only the Grid's cell, class 43, is checked for these two, so the test says nothing about
    // other classes.
    for (int id : {223, 420}) EXPECT_EQ(gui_matrix_cell(id, 43), 0x0B) << id;
    // Properties that no class has: their rows must be 0 throughout.
    const int nobody[] = {4,   5,   25,  36,  54,  61,  69,  97,  102, 107, 108, 109, 110, 155,
                          177, 195, 196, 260, 279, 281, 290, 301, 305, 306, 307,
                          329, 330, 331, 335, 362, 364, 366, 369, 381, 382, 416, 431, 432};
    for (int id : nobody)
        for (int c = 0; c < GUI_CLASS_COUNT; c++) EXPECT_EQ(gui_matrix_cell(id, c), 0) << id << " " << c;
    // ExportedEvents is an OLEServer's alone
    for (int c = 0; c < GUI_CLASS_COUNT; c++) EXPECT_EQ(gui_matrix_cell(318, c), c == 61 ? 0x0B : 0) << c;
    // VerbList is read from hosted controls, their classes and OLE clients only
    for (int c = 0; c < GUI_CLASS_COUNT; c++)
        EXPECT_EQ(gui_matrix_cell(324, c), c == 58 || c == 59 || c == 62 ? 0x02 : 0) << c;
    // hidden rows carry 0x10 wherever they are; no other row does
    const std::set<int> hidden = {76, 91, 151, 165, 184, 169, 171, 186, 192, 287, 332, 430, 427, 428, 429};
    // Empty cells are skipped, since a 0 lacks the 0x10 bit even in a hidden row. Row 151 shows
    // the rule: 0x1B where a class has it, 0 elsewhere.
    for (int id = 0; id < GUI_PROPERTY_IDS; id++)
        for (int c = 0; c < GUI_CLASS_COUNT; c++)
            if (gui_matrix_cell(id, c)) EXPECT_EQ((gui_matrix_cell(id, c) & 0x10) != 0, hidden.count(id) == 1) << id;
    // A lookup with either of these identifiers answers 0, the same as for a property the class
    // does not have.
    EXPECT_EQ(gui_matrix_cell(446, 1), 0);
    EXPECT_EQ(gui_matrix_cell(4095, 1), 0);
}

TEST(GuiTables, PropListListsEachNameOnceInIdentifierOrder) {
    auto form = names_of(GC_FORM, 0);
    // An ASSERT and not an EXPECT, because the next check reads the first element and must not run
    // on an empty list.
    ASSERT_FALSE(form.empty());
    EXPECT_EQ(form[0], u"Type");
    std::set<std::u16string> seen(form.begin(), form.end());
    // The set drops repeats, so equal sizes mean that no name was listed twice.
    EXPECT_EQ(seen.size(), form.size());
    for (const char16_t* in : {u"FontObj", u"Picture", u"XRange", u"Handle", u"Sizeable"}) EXPECT_TRUE(seen.count(in));
    for (const char16_t* out : {u"Font", u"Bitmap", u"IconPosn", u"AllEvents", u"3D"}) EXPECT_FALSE(seen.count(out));
    // A namespace has these four properties and no others, so the full list can be compared.
    EXPECT_EQ(names_of(GC_NAMESPACE, 0), (std::vector<std::u16string>{u"Type", u"ChildList", u"EventList", u"PropList"}));
}

}  // namespace

}  // namespace gui_tables_test
