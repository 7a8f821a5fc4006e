// A new Items that a list or combo box cannot take (the list model given a
// bound on its items): LIMIT ERROR, and the control and the stored Items,
// selection and edit text stay as they were. Run as sessions.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/deferred_show.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/comctl/view_controls.h"
#include "host.h"
#include "test_support.h"
#include "window_test_support.h"

void gui_install();

namespace gui_list_items_limit_test {

namespace {

int report_fd = -1;
const char32_t* const* script = nullptr;
std::u32string shown;   // what the session printed
std::string (*inspect)() = nullptr;

long lines(int) {
    static int at = 0;
    flush_deferred_gui(1);
    window_test_support::pump();
    if (script[at]) {
        input_line_text = script[at++];
        return long(std::char_traits<char32_t>::length(input_line_text));
    }
    // the results, without the prompts' blanks and the empty lines
    std::string out, line;
    for (char32_t c : shown) {
        if (c != U'\n') {
            if (c != U' ' || !line.empty()) line += c < 0x80 ? char(c) : '?';
            continue;
        }
        if (!line.empty()) out += line + "\n";
        line.clear();
    }
    test_support::end_child_session(report_fd, out + (inspect ? inspect() : ""));
}

int object(const char16_t* name) {
    pocket* t = gui_text_value(name);
    word w = as_word(t);
    int n = gui_object_of_value(w);
    release_word(w);
    return n;
}

int height_of(const char16_t* name) {
    RECT r{};
    GetWindowRect(HWND(gui_window_handle(object(name))), &r);
    return r.bottom - r.top;
}

std::string session(const char32_t* const* s, std::string (*look)() = nullptr) {
    script = s;
    inspect = look;
    return test_support::run_child_session(&report_fd, lines, [] {
        shown.clear();
        output_callback = [](uint32_t c) { shown += char32_t(c); };
        listbox_room = 3;
        listview_room = 3;
        gui_install();
    });
}

}  // namespace

TEST(ListItemsLimit, ARefusedItemsLeavesTheListAsItWas) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'",
        U"'F.L'⎕WC'List'(,¨'bac')('SelItems'(0 1 0))",
        U"try←{0::⎕EN ⋄ 0⊣⍺ ⎕WS'Items'⍵}",
        U"'F.L' try ,¨'pqrs'",
        U"⍴⎕←∊'F.L'⎕WG'Items'",
        U"'F.L'⎕WG'SelItems'",
        U"'F.S'⎕WC'List'(,¨'ba')('SortItems' 1)",
        U"'F.S' try ,¨'zyxw'",
        U"'F.S'⎕WS'Items'(,¨'zyx')",
        U"∊'F.S'⎕WG'Items'",
        nullptr};
    // the fourth item is refused: nothing changes; a sorted list then takes three in its order
    EXPECT_EQ(session(s),
              "10\n"
              "bac\n"
              "3\n"
              "0 1 0\n"
              "10\n"
              "xyz\n");
}

TEST(ListItemsLimit, ARefusedItemsKeepsTheCombosTextAndSelection) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'",
        U"'F.C'⎕WC'Combo'('one' 'two')('Style' 'DropEdit')",
        U"'F.C'⎕WS'SelItems'(0 1)",
        U"'F.C'⎕WS'Text' 'typed'",
        U"try←{0::⎕EN ⋄ 0⊣'F.C'⎕WS'Items'⍵}",
        U"try ,¨'abcd'",
        U"'F.C'⎕WG'Text'",
        U"'F.C'⎕WG'SelItems'",
        U"≢'F.C'⎕WG'Items'",
        nullptr};
    EXPECT_EQ(session(s), "10\ntyped\n0 1\n2\n");
}

TEST(ListItemsLimit, ARefusedItemsLeavesTheListViewAsItWas) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'",
        U"'F.V'⎕WC'ListView'(,¨'bac')",
        U"try←{0::⎕EN ⋄ 0⊣'F.V'⎕WS'Items'⍵}",
        U"try ,¨'pqrs'",
        U"⊃,/'F.V'⎕WG'Items'",
        U"try ,¨'xy'",
        U"⊃,/'F.V'⎕WG'Items'",
        nullptr};
    std::string got = session(s, [] {
        return std::to_string(SendMessageW(HWND(gui_window_handle(object(u"F.V"))), LVM_GETITEMCOUNT, 0, 0));
    });
    EXPECT_EQ(got, "10\nbac\n0\nxy\n2");
}

TEST(ComboRows, ADropDownComboIsAsTallAsItsRowsAtWCAndWS) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'",
        U"'F.B'⎕WC'Combo'(,¨'abc')('Rows' 3)",
        U"'F.C'⎕WC'Combo'(,¨'abc')('Rows' 1)",
        U"'F.C'⎕WS'Rows' 8",
        U"'F.D'⎕WC'Combo'(,¨'abc')('Rows' 6)",
        nullptr};
    std::string got = session(s, [] {
        int b = height_of(u"F.B"), c = height_of(u"F.C"), d = height_of(u"F.D");
        // each row more is one character height, whether given at ⎕WC or ⎕WS
        bool linear = d > b && 2 * (d - b) == 3 * (c - d);
        return std::string(linear ? "linear" : "not linear") + " " + std::to_string(b) + " " + std::to_string(c) + " " +
               std::to_string(d);
    });
    EXPECT_EQ(got.substr(0, 7), "linear ") << got;
}

TEST(ComboExImages, WithAnImageListItemsAskForTheirImages) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'",
        U"'F.I'⎕WC'ImageList'",
        U"'F.A'⎕WC'ComboEx'(,¨'abc')('ImageListObj' 'F.I')",
        U"'F.B'⎕WC'ComboEx'(,¨'abc')",
        U"'F.B'⎕WS'ImageListObj' 'F.I'",
        U"'F.C'⎕WC'ComboEx'(,¨'abc')",
        nullptr};
    std::string got = session(s, [] {
        // images kept for the items answer the control's requests
        std::string out;
        for (const char16_t* name : {u"F.A", u"F.B", u"F.C"}) {
            int n = object(name);
            pocket* images = pocket_alloc(ET_INT32, 1, 3);
            for (int i = 0; i < 3; i++) static_cast<int32_t*>(pocket_data(images))[i] = 4 + i;
            gui_other_store(n, 95, images);
            COMBOBOXEXITEMW it{};
            it.mask = CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
            it.iItem = 2;
            SendMessageW(HWND(gui_window_handle(n)), CBEM_GETITEMW, 0, LPARAM(&it));
            out += std::to_string(it.iImage) + "," + std::to_string(it.iSelectedImage) + " ";
        }
        return out;
    });
    // without an image list the items have no images to ask for
    EXPECT_EQ(got, "6,6 6,6 0,0 ");
}

}  // namespace gui_list_items_limit_test
