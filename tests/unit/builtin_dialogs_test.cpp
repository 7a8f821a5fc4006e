// The small development dialogs' result codes, the directory list control
// and the packed-DIB colour helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../gui/builtin_dialogs.h"
#include "../../gui/dib_helpers.h"
#include "../../gui/directory_list.h"
#include "../../gui/resource_loaders.h"
#include "../../platform/comctl/imagelist_model.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/gdi/gdi_icons.h"
#include "../../platform/imaging/dib.h"
#include "../../platform/windows/controls.h"
#include "window_test_support.h"

namespace builtin_dialogs_test {

namespace {

// Filled by parent_proc and emptied in SetUp, so back() is the latest notice of the running test.
std::vector<std::pair<unsigned, unsigned>> heard;   // (id, code) of the parent's WM_COMMAND

// The notice is recorded and still passed on; the default procedure must also see the creation
// messages, or the parent window would not come into being.
LRESULT parent_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) heard.push_back({unsigned(wp & 0xFFFF), unsigned(wp >> 16)});
    return DefWindowProcW(w, m, wp, lp);
}

// Each test starts from a reset window system and an empty question script, with one parent window
// that records what its children report.
struct BuiltinDialogs : ::testing::Test {
    HWND parent = 0;
    void SetUp() override {
        platform_windows_reset();
        questions_reset();
        heard.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = parent_proc;
        wc.lpszClassName = u"DirListParent";
        RegisterClassW(&wc);
        parent = CreateWindowExW(0, u"DirListParent", u"p", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, 0, 0, 0, nullptr);
    }
    void TearDown() override { platform_windows_reset(); }
    // The id 7 is what the parent hears in its notices, and the size of 380 by 200 is what the
    // expected rectangles in DirectoryListLayout are worked out from.
    HWND list_control() { return directory_list_create(parent, 7, WS_CHILD | WS_VISIBLE, 0, 0, 380, 200); }
};

// Reads through the message itself so that its raw answer can be checked beside the text. The
// buffer holds 255 units and the terminator, so longer texts would come back cut.
std::u16string text_of(HWND w, LRESULT* answer = nullptr) {
    char16_t buf[256];
    LRESULT n = SendMessageW(w, WM_GETTEXT, 256, LPARAM(buf));
    if (answer) *answer = n;
    return buf;
}

// Looks at direct children only and gives 0 when none has the id.
HWND item(HWND control, int id) {
    for (HWND c = GetWindow(control, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowLongPtrW(c, GWLP_ID) == id) return c;
    return 0;
}

// Copies the whole block, header, colour table and pixels, out of global memory. The handle is
// freed here, so callers own nothing but the vector.
std::vector<uint8_t> dib_bytes(int width, int height, int bpp) {
    HGLOBAL h = dib_alloc(width, height, bpp, dib_default_colours(bpp));
    std::vector<uint8_t> out(GlobalSize(h));
    memcpy(out.data(), GlobalLock(h), out.size());
    GlobalUnlock(h);
    GlobalFree(h);
    return out;
}

// An 8-bit DIB whose pixels are indices into the colours given, top row first.
std::vector<uint8_t> indexed_dib(int width, int height, const std::vector<COLORREF>& colours,
                                 const std::vector<uint8_t>& top_first) {
    // Needs at most 256 colours and at least width × height indices. Table entries not given are
    // black, because dib_set_colours is handed a full table of 256.
    std::vector<uint8_t> d = dib_bytes(width, height, 8);
    std::vector<COLORREF> all(256, 0);
    std::copy(colours.begin(), colours.end(), all.begin());
    dib_set_colours(d.data(), d.size(), all.data());
    dib_layout l;
    dib_layout_of(d.data(), d.size(), &l);
    // Rows are stored bottom first, so row y goes to stored row height - 1 - y: in an 8 by 8
    // picture the top row lands in stored row 7. The step is row_bytes, not the width, because
    // rows are padded.
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            d[l.bits_offset + size_t(height - 1 - y) * l.row_bytes + size_t(x)] = top_first[size_t(y * width + x)];
    return d;
}

// A memory DC over a fresh bitmap filled with one colour.
struct canvas {
    HDC dc;
    HBITMAP bmp;
    // What the DC held at first, kept so that the destructor can put it back.
    HGDIOBJ old;
    canvas(int w, int h, COLORREF fill) {
        dc = CreateCompatibleDC(0);
        bmp = CreateCompatibleBitmap(dc, w, h);
        // The bitmap must be selected before the fill, which draws on whatever the DC holds.
        old = SelectObject(dc, bmp);
        HBRUSH b = CreateSolidBrush(fill);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ~canvas() {
        // The order matters: a bitmap still selected into a DC cannot be deleted, so the old one
        // goes back first.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
};

}  // namespace

TEST_F(BuiltinDialogs, ResultAndButtonSetCodes) {
    // Nine system button ids map to 0 to 8; the last row shows that an id outside them, 32, comes
    // back unchanged.
    const int results[][2] = {{IDABORT, 0}, {IDCANCEL, 1}, {IDCONTINUE, 2}, {IDIGNORE, 3}, {IDNO, 4},
                              {IDOK, 5},    {IDRETRY, 6},  {IDTRYAGAIN, 7}, {IDYES, 8},    {32, 32}};
    for (auto& r : results) EXPECT_EQ(dialog_result_code(r[0]), r[1]) << r[0];
    // Indexed by the set number, so set 7 stands for flags 3, which the options box below hands on
    // as MB_YESNOCANCEL.
    const unsigned sets[] = {2, 6, 0x4000, 0, 1, 5, 4, 3};
    for (int c = 0; c < 8; c++) EXPECT_EQ(button_set_flags(c), sets[c]) << c;
    // Icons 1 to 4 become the top 16-bit values 0xFFFC to 0xFFFF, not in numeric order; 9 is not
    // one of them and passes through.
    const int icons[][2] = {{1, 0xFFFE}, {2, 0xFFFF}, {3, 0xFFFD}, {4, 0xFFFC}, {9, 9}};
    for (auto& i : icons) EXPECT_EQ(task_dialog_icon(i[0]), i[1]);
    // The answer has to be queued before the box is asked. IDNO then comes back as result code 4,
    // by the table above.
    questions_script({IDNO});
    EXPECT_EQ(options_box(0, u"Save?", u"Q", 7, 0), 4);
    EXPECT_EQ(questions_transcript().back().flags, unsigned(MB_YESNOCANCEL));
}

TEST_F(BuiltinDialogs, TaskBoxesGiveCustomButtonsAsTheyAre) {
    // The list ends at the entry with id 0 and no text, which is not counted.
    const task_dialog_button buttons[] = {{32, u"Keep"}, {48, u"Drop"}, {0, nullptr}};
    EXPECT_EQ(button_list_count(buttons), 2);
    // An id of the caller's own is returned as it is, while a system id such as IDYES is turned
    // into its result code, 8, even with custom buttons present.
    questions_script({32});
    EXPECT_EQ(task_box(0, u"t", u"m", u"c", 2, buttons), 32);
    questions_script({IDYES});
    EXPECT_EQ(task_box(0, u"t", u"m", u"c", 2, buttons), 8);
    char16_t name[256] = u"";
    // One text is queued, so the first prompt copies it into name and gives 5, the code of OK; the
    // second prompt finds the script used up.
    questions_script_text({u"keep"});
    EXPECT_EQ(save_in_workspace_prompt(0, name), 5);
    EXPECT_EQ(std::u16string(name), u"keep");
    EXPECT_EQ(save_in_workspace_prompt(0, name), 1);   // nobody typed: cancelled
}

TEST_F(BuiltinDialogs, DirectoryListTextIsItsFoldersJoined) {
    HWND d = list_control();
    ASSERT_TRUE(d);
    LRESULT got = -1;
    EXPECT_EQ(text_of(d, &got), u"");
    // An empty list still has to answer with a terminated empty text, and count 0 for it.
    EXPECT_EQ(got, 0);
    EXPECT_EQ(SendMessageW(d, WM_GETTEXTLENGTH, 0, 0), 0);
    SetWindowTextW(d, u"/abc\r\n/def");
    EXPECT_EQ(text_of(d, &got), u"/abc\r\n/def");
    EXPECT_EQ(got, 10);   // the units copied
    // The length is more than the 10 units copied: it counts a line end after every folder, 2 × (4
    // + 2), while the text has line ends only between folders. A buffer sized from it is therefore
    // large enough.
    EXPECT_EQ(SendMessageW(d, WM_GETTEXTLENGTH, 0, 0), 12);
    SetWindowTextW(d, u"/ghi");   // appended, not replacing
    EXPECT_EQ(text_of(d), u"/abc\r\n/def\r\n/ghi");
    char16_t small[6];
    // Room for six units means five of text and the terminator, and the cut may fall inside a line
    // end, leaving the lone carriage return.
    EXPECT_EQ(SendMessageW(d, WM_GETTEXT, 6, LPARAM(small)), 5);
    EXPECT_EQ(std::u16string(small), u"/abc\r");
}

TEST_F(BuiltinDialogs, DirectoryListButtonsEditTheListAndTellTheParent) {
    HWND d = list_control();
    HWND edit = item(d, DIRLIST_EDIT), list = item(d, DIRLIST_LIST);
    SetWindowTextW(d, u"/usr\r\n/opt");
    // Nothing has been typed yet, so there is nothing to add.
    EXPECT_FALSE(IsWindowEnabled(item(d, DIRLIST_ADD)));
    SetWindowTextW(edit, u"/OPT");
    SendMessageW(d, WM_COMMAND, DIRLIST_ADD, 0);   // listed already, in another case: selected
    EXPECT_EQ(text_of(d), u"/usr\r\n/opt");
    // The folder found is at index 1, and it is selected instead of a second copy being put in.
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    // The parent is told although the folders are the same as before. The notice carries the
    // control's id, 7, and not that of the button inside it.
    EXPECT_EQ(heard.back(), (std::pair<unsigned, unsigned>{7, DIRLIST_CHANGED}));
    EXPECT_EQ(window_test_support::window_text(edit), u"");
    EXPECT_FALSE(IsWindowEnabled(item(d, DIRLIST_DOWN)));   // the last is selected
    EXPECT_TRUE(IsWindowEnabled(item(d, DIRLIST_UP)));
    // The button swaps the selected folder with the one above, and the selection moves along with
    // it from 1 to 0.
    SendMessageW(d, WM_COMMAND, DIRLIST_UP, 0);
    EXPECT_EQ(text_of(d), u"/opt\r\n/usr");
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
    SetWindowTextW(edit, u"/srv");
    // Keys go to the window with the focus, so the field must have it before Enter is sent.
    SetFocus(edit);
    window_test_support::key(VK_RETURN);   // Enter in the field adds
    // The new folder comes before /opt, which was the selected one at index 0.
    EXPECT_EQ(text_of(d), u"/srv\r\n/opt\r\n/usr");
    // Selects /usr, the third folder, for the button to remove.
    SendMessageW(list, LB_SETCURSEL, 2, 0);
    SendMessageW(d, WM_COMMAND, DIRLIST_REMOVE, 0);
    EXPECT_EQ(text_of(d), u"/srv\r\n/opt");
    // No neighbour is selected after a removal, which is why the Remove button goes grey as well.
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), -1);
    EXPECT_FALSE(IsWindowEnabled(item(d, DIRLIST_REMOVE)));
    // Disabling the control has to reach its children. The loop counts from DIRLIST_BROWSE to
    // DIRLIST_LIST, so it relies on the ids between them running without a gap.
    EnableWindow(d, 0);
    for (int id = DIRLIST_BROWSE; id <= DIRLIST_LIST; id++) EXPECT_FALSE(IsWindowEnabled(item(d, id))) << id;
}

TEST_F(BuiltinDialogs, DirectoryListLayout) {
    // The buttons are 90 wide at the right edge of 380, with a gap of 6 before them, which leaves
    // 284 for the field and the list. Each button is 23 high and starts 29 below the last, so the
    // Down button, at 4 × 29 = 116, is in the fifth place.
    HWND d = list_control();
    struct row {
        int id;
        RECT r;
    } rows[] = {
        {DIRLIST_EDIT, {0, 0, 284, 23}},       {DIRLIST_LIST, {0, 29, 284, 200}},
        {DIRLIST_BROWSE, {290, 0, 380, 23}},   {DIRLIST_ADD, {290, 29, 380, 52}},
        {DIRLIST_REMOVE, {290, 58, 380, 81}},  {DIRLIST_DOWN, {290, 116, 380, 139}},
    };
    for (const row& r : rows) {
        RECT got;
        // Window rectangles are in screen coordinates, so the control's own client origin is taken
        // off before comparing.
        GetWindowRect(item(d, r.id), &got);
        POINT o{0, 0};
        ClientToScreen(d, &o);
        EXPECT_EQ(got.left - o.x, r.r.left) << r.id;
        EXPECT_EQ(got.top - o.y, r.r.top) << r.id;
        EXPECT_EQ(got.right - o.x, r.r.right) << r.id;
        EXPECT_EQ(got.bottom - o.y, r.r.bottom) << r.id;
    }
}

TEST_F(BuiltinDialogs, RecolouringTouchesOnlyWholePixelsOfTrueColour) {
    // Colours unlike any in the picture, so that a replaced pixel can be told from an untouched
    // one.
    platform_set_sys_color(COLOR_BTNFACE, RGB(1, 2, 3));
    platform_set_sys_color(COLOR_BTNSHADOW, RGB(4, 5, 6));
    // three pixels a row: one padding byte after each row, never a pixel
    std::vector<uint8_t> d = dib_bytes(3, 2, 24);
    dib_layout l;
    ASSERT_TRUE(dib_layout_of(d.data(), d.size(), &l));
    // Three pixels of three bytes are 9, padded up to a multiple of 4.
    ASSERT_EQ(l.row_bytes, 12u);
    // Fills both rows with light grey, their padding included: 2 × 12 bytes.
    memset(d.data() + l.bits_offset, 0xC0, 24);
    for (int y = 0; y < 2; y++) d[l.bits_offset + 12 * size_t(y) + 9] = 0x11;   // padding
    // Makes the middle pixel of the first stored row, bytes 3 to 5, the darker grey that stands
    // for shadow.
    d[l.bits_offset + 3] = 0x80, d[l.bits_offset + 4] = 0x80, d[l.bits_offset + 5] = 0x80;
    EXPECT_EQ(dib_recolour_3d(d.data(), d.size(), 1), RGB(1, 2, 3));
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++) {
            const uint8_t* p = d.data() + l.bits_offset + 12 * size_t(y) + 3 * size_t(x);
            // Here y counts stored rows, so row 0 is the bottom of the picture. Light grey turns
            // into the face colour and the one darker pixel into the shadow colour.
            COLORREF want = y == 0 && x == 1 ? RGB(4, 5, 6) : RGB(1, 2, 3);
            // True-colour pixels are stored blue first, so the bytes are read back in reverse.
            EXPECT_EQ(RGB(p[2], p[1], p[0]), want) << x << "," << y;
        }
    for (int y = 0; y < 2; y++) EXPECT_EQ(d[l.bits_offset + 12 * size_t(y) + 9], 0x11);
    // 16-bit pixels are two bytes: left alone
    std::vector<uint8_t> s = dib_bytes(4, 1, 16);
    ASSERT_TRUE(dib_layout_of(s.data(), s.size(), &l));
    // Four pixels of two bytes fill the row, with no padding. The bytes are the same 0xC0 that was
    // replaced at 24 bits, so only the depth can spare them.
    memset(s.data() + l.bits_offset, 0xC0, 8);
    std::vector<uint8_t> before = s;
    dib_recolour_3d(s.data(), s.size(), 1);
    EXPECT_EQ(s, before);
    platform_reset_facts();
}

TEST_F(BuiltinDialogs, ReducingToEightBitsKeepsColoursInOrderUpTo256) {
    // A table holds 256 colours: that many must just fit, and one more must be refused rather than
    // approximated.
    for (int colours : {256, 257}) {
        // 32-bit, 17 pixels a row: every colour once, first met first
        std::vector<uint32_t> px;
        // The step is odd, so these multiples all differ in their low 24 bits. At 255 and 256 the
        // product runs into the top byte, where the alpha is already 0xFF and nothing changes.
        for (int i = 0; i < colours; i++) px.push_back(0xFF000000u | uint32_t(i) * 0x010203u);
        while (px.size() % 17) px.push_back(px.back());
        // Both counts give 16 rows of 17, or 272 pixels; the filler repeats the last colour and so
        // adds no new one.
        int w = 17, h = int(px.size() / 17);
        HGLOBAL deep = dib_from_argb(px.data(), w, h, 32);
        ASSERT_TRUE(deep);
        // The reduction reads the locked block and returns a new one, so the source is unlocked
        // and freed only after it.
        HGLOBAL low = dib_reduce_to_8bit(static_cast<uint8_t*>(GlobalLock(deep)), GlobalSize(deep));
        GlobalUnlock(deep);
        GlobalFree(deep);
        // The refusal gives no handle, so there is nothing to unlock or free.
        if (colours == 257) {
            EXPECT_FALSE(low);
            continue;
        }
        ASSERT_TRUE(low);
        const uint8_t* d = static_cast<uint8_t*>(GlobalLock(low));
        size_t n = GlobalSize(low);
        dib_layout l;
        ASSERT_TRUE(dib_layout_of(d, n, &l));
        EXPECT_EQ(l.bpp, 8);
        EXPECT_EQ(l.colours, 256u);
        EXPECT_EQ(l.row_bytes, 20u);   // 17 padded to 4
        COLORREF table[256];
        ASSERT_EQ(dib_get_colours(d, n, table), 256);
        for (int i : {0, 1, 100, 255}) {
            // For i = 100 the product is 0x64C92C: red 0x64, green 0xC9 with a carry from the
            // blue, blue 0x2C. Its place in the table is i because colours are entered as they are
            // first met.
            uint32_t c = uint32_t(i) * 0x010203u & 0xFFFFFF;
            EXPECT_EQ(table[i], RGB(c >> 16 & 255, c >> 8 & 255, c & 255)) << i;
        }
        // the top row's last pixel is colour 16, in the last row stored
        EXPECT_EQ(d[l.bits_offset + size_t(l.height - 1) * l.row_bytes + 16], 16);
        GlobalUnlock(low);
        GlobalFree(low);
    }
}

TEST_F(BuiltinDialogs, ColourTablesAndTheirSizeRules) {
    platform_set_sys_color(COLOR_BTNHIGHLIGHT, RGB(9, 9, 9));
    platform_set_sys_color(COLOR_BTNTEXT, RGB(7, 7, 7));
    // Three pixels a row and two rows, so that an index just past the width can be asked for
    // below.
    std::vector<uint8_t> d = dib_bytes(3, 2, 8);
    COLORREF table[4] = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(0xBF, 0xBF, 0xBF), RGB(10, 20, 30)};
    std::vector<COLORREF> all(256, 0);
    std::copy(table, table + 4, all.begin());
    EXPECT_EQ(dib_set_colours(d.data(), d.size(), all.data()), 256);
    dib_layout l;
    ASSERT_TRUE(dib_layout_of(d.data(), d.size(), &l));
    d[l.bits_offset] = 3;   // bottom-left pixel: row 1 from the top
    // The colour comes back in 64 bits so that -1 can mean no pixel without clashing with a
    // colour.
    EXPECT_EQ(dib_pixel_colour(d.data(), d.size(), 0, 1), int64_t(RGB(10, 20, 30)));
    // Columns run from 0 to 2, so 3 is the first one outside.
    EXPECT_EQ(dib_pixel_colour(d.data(), d.size(), 3, 0), -1);
    // Recolouring edits the bytes in place, so type 3 works on a copy and type 2 still gets the
    // original table.
    std::vector<uint8_t> keep = d;
    dib_recolour_3d(keep.data(), keep.size(), 3);   // type 3 keeps white and black
    COLORREF got[256];
    dib_get_colours(keep.data(), keep.size(), got);
    EXPECT_EQ(got[0], RGB(255, 255, 255));
    // The grey need not be 0xC0 exactly: 0xBF is taken for light grey too.
    EXPECT_EQ(got[2], GetSysColor(COLOR_BTNFACE));
    // White and light grey both become the highlight colour and black the button text colour; the
    // fourth entry is no system grey and stays.
    EXPECT_EQ(dib_recolour_3d(d.data(), d.size(), 2), RGB(9, 9, 9));   // type 2: light for face
    dib_get_colours(d.data(), d.size(), got);
    EXPECT_EQ(got[0], RGB(9, 9, 9));
    EXPECT_EQ(got[1], RGB(7, 7, 7));
    EXPECT_EQ(got[2], RGB(9, 9, 9));
    EXPECT_EQ(got[3], RGB(10, 20, 30));
    platform_reset_facts();

    // Bits per pixel to table entries: 0 counts as 1 bit, and depths above 8 have no table.
    const int by_bits[][2] = {{0, 2}, {1, 2}, {4, 16}, {8, 256}, {16, 0}, {24, 0}};
    for (auto& r : by_bits) EXPECT_EQ(dib_palette_entries(r[0]), r[1]);
    // Unlike the table above, 2 bits give 4 entries here and 1 bit gives none.
    const int by_depth[][2] = {{2, 4}, {4, 16}, {8, 256}, {1, 0}};
    for (auto& r : by_depth) EXPECT_EQ(palette_entries_for_depth(r[0]), r[1]);
    // Goes to the next table size strictly above the number given: 15 gives 16, but 16 gives 256,
    // and 256 has nothing above it.
    const int rounded[][2] = {{0, 2}, {1, 2}, {2, 16}, {15, 16}, {16, 256}, {255, 256}, {256, 0}};
    for (auto& r : rounded) EXPECT_EQ(palette_entries_rounded(r[0]), r[1]);
    // The way back from entries to bits takes exact sizes, with 0 read as 2 colours and 8 as 16; 3
    // is no table size and gives 0.
    const int bits[][2] = {{0, 1}, {2, 1}, {8, 4}, {16, 4}, {256, 8}, {3, 0}};
    for (auto& r : bits) EXPECT_EQ(bits_for_palette_entries(r[0]), r[1]);
    // A row of 9 bytes needs 3 more to reach 12, while a row of 4 needs none.
    EXPECT_EQ(row_pad_bytes(3, 24), 3);
    EXPECT_EQ(row_pad_bytes(4, 8), 0);
    uint32_t pal[256];
    // The count belongs to the caller and grows with each new colour: two are added, and the third
    // call finds the first again at 0.
    int n = 0;
    EXPECT_EQ(palette_find_or_add(pal, &n, 1, 2, 3), 0);
    EXPECT_EQ(palette_find_or_add(pal, &n, 4, 5, 6), 1);
    EXPECT_EQ(palette_find_or_add(pal, &n, 1, 2, 3), 0);
    // Marks the table as full by hand, so a colour that is not in it has nowhere to go.
    n = 256;
    EXPECT_EQ(palette_find_or_add(pal, &n, 200, 200, 200), -1);
}

TEST_F(BuiltinDialogs, IconFilesAreKnownByTheirDirectoryWord) {
    const std::string file = test_support::temp_root() + "/builtin_dialogs_icon.ico";
    const char* path = file.c_str();
    // The second 16-bit word tells an icon, 1, from a cursor, 2. The last row ends inside that
    // word, so a file too short to judge is no icon.
    struct row {
        std::vector<uint8_t> head;
        bool icon;
    } rows[] = {{{0, 0, 1, 0, 1, 0}, true}, {{0, 0, 2, 0, 1, 0}, false}, {{0, 0, 1}, false}};
    for (const row& r : rows) {
        FILE* f = fopen(path, "wb");
        fwrite(r.head.data(), 1, r.head.size(), f);
        fclose(f);
        EXPECT_EQ(file_is_icon(path), r.icon);
    }
    remove(path);
    // The file has just been removed: one that cannot be opened is no icon either.
    EXPECT_FALSE(file_is_icon(path));
}

TEST_F(BuiltinDialogs, ThirtyTwoBitTextsShowWhole) {
    // The second argument limits the number of 32-bit codes; 80 is more than the text has, so the
    // terminator ends it. The character above U+FFFF is one code but two units in the box.
    utf32_to_utf16_call(U"Can't Fix \U0001F600 100%s", 80);
    ASSERT_FALSE(questions_transcript().empty());
    EXPECT_EQ(questions_transcript().back().text, u"Can't Fix \U0001F600 100%s");   // the pair, and no format
    // Here the limit comes before the terminator and cuts the text after three codes.
    utf32_to_utf16_call(U"abcdef", 3);
    EXPECT_EQ(questions_transcript().back().text, u"abc");
    // a code beyond UTF-16 shows as the replacement character, and the text goes on
    const char32_t beyond[] = {U'a', char32_t(0x110000), U'b', 0};
    utf32_to_utf16_call(beyond, 3);
    EXPECT_EQ(questions_transcript().back().text, u"a\uFFFDb");
}

TEST_F(BuiltinDialogs, ThemedNamesAndPicturesFromPixels) {
    struct row {
        const char16_t* name;
        bool alpha;
        std::u16string loads;
    } rows[] = {
        {u"tb_hot", true, u"TB_NORMAL_THEME"}, {u"TB_INACTIVE", true, u"TB_NORMAL_THEME"},
        {u"Bm_Trace", true, u"BM_TRACE_THEME"}, {u"tb_hot", false, u"tb_hot"}, {u"TB_HOTTER", true, u"TB_HOTTER"},
    };
    // Names are matched whole and without regard to case: "Bm_Trace" finds its theme, "TB_HOTTER"
    // is not taken for "tb_hot", and without alpha a name is returned as written.
    for (const row& r : rows) EXPECT_EQ(std::u16string(themed_bitmap_name(r.name, r.alpha)), r.loads);
    // A resource may be named by a small number in place of a pointer. Such a value must be handed
    // back as it is, since reading it as text would touch memory that is not there.
    const char16_t* number = reinterpret_cast<const char16_t*>(uintptr_t(1017));
    EXPECT_EQ(themed_bitmap_name(number, true), number);
    // two pixels a row, two rows, top row first: (10,20,30,128) (255,255,255,0) / (4,4,4,255) (0,0,0,0)
    const uint8_t px[] = {10, 20, 30, 128, 255, 255, 255, 0, 4, 4, 4, 255, 0, 0, 0, 0};
    // Run with and without premultiplying, because only the colour bytes may differ between the
    // two.
    for (bool pre : {false, true}) {
        HGLOBAL h = dib_from_rgba(2, 2, px, pre);
        ASSERT_TRUE(h);
        const uint8_t* d = static_cast<const uint8_t*>(GlobalLock(h));
        size_t n = GlobalSize(h);
        // Two rows of two pixels, four bytes each.
        EXPECT_EQ(dib_image_size(d, n), 16u);
        const uint8_t* bottom = d + 40;   // the stored first row is the picture's last
        // This pixel has alpha 255, so its value is the same in both runs.
        EXPECT_EQ(bottom[0], 4);
        // The top row lies after the 40 bytes of header and one row of 8.
        const uint8_t* top = d + 48;
        // Premultiplied, 10 becomes 10 × 128 / 255 = 5 and 30 becomes 15, rounded down. The first
        // byte given is also the first stored: the channel order is kept.
        EXPECT_EQ(top[0], pre ? 10 * 128 / 255 : 10);
        EXPECT_EQ(top[2], pre ? 30 * 128 / 255 : 30);
        EXPECT_EQ(top[3], 128);
        // A clear white pixel has its colour scaled to 0, or it would still show when blended as
        // premultiplied.
        EXPECT_EQ(top[4], pre ? 0 : 255);
        GlobalUnlock(h);
        GlobalFree(h);
    }
}

TEST_F(BuiltinDialogs, FiveBitChannelsWidenByRepeatingTheirTopBits) {
    // 5-5-5 pixels whose red is 31, 16 and 1, green 0 and blue 10: 255, 132, 8 and 82
    std::vector<uint8_t> d = dib_bytes(3, 1, 16);
    dib_layout l;
    ASSERT_TRUE(dib_layout_of(d.data(), d.size(), &l));
    // A channel v widens to v × 8 plus its top three bits: 16 gives 128 + 4 = 132, 1 gives 8 + 0,
    // 10 gives 80 + 2 = 82, and 31 reaches the full 255.
    const uint16_t px[] = {31 << 10 | 10, 16 << 10 | 10, 1 << 10 | 10};
    memcpy(d.data() + l.bits_offset, px, sizeof px);
    HGLOBAL low = dib_reduce_to_8bit(d.data(), d.size());
    ASSERT_TRUE(low);
    COLORREF table[256];
    ASSERT_EQ(dib_get_colours(static_cast<uint8_t*>(GlobalLock(low)), GlobalSize(low), table), 256);
    GlobalUnlock(low);
    GlobalFree(low);
    // The entries stand in the order the pixels were met, from the left.
    EXPECT_EQ(table[0], RGB(255, 0, 82));
    EXPECT_EQ(table[1], RGB(132, 0, 82));
    EXPECT_EQ(table[2], RGB(8, 0, 82));
    // an 8-bit picture is no reduction's to make
    std::vector<uint8_t> eight = dib_bytes(2, 2, 8);
    EXPECT_FALSE(dib_reduce_to_8bit(eight.data(), eight.size()));
}

TEST_F(BuiltinDialogs, DrawingRecoloursForTheDrawingOnlyAndBlendsTrueColourByAlpha) {
    platform_set_sys_color(COLOR_BTNFACE, RGB(1, 2, 3));
    // The left pixel is the light grey that recolouring replaces, the right one a red it leaves.
    std::vector<uint8_t> d = indexed_dib(2, 1, {RGB(0xC0, 0xC0, 0xC0), RGB(200, 0, 0)}, {0, 1});
    std::vector<uint8_t> before = d;
    canvas c(4, 2, RGB(9, 9, 9));
    SetStretchBltMode(c.dc, HALFTONE);
    // Draws the 2 by 1 picture over 4 by 2, so each source pixel covers a block of 2 by 2. The
    // last argument asks for the recolouring.
    EXPECT_EQ(dib_draw(c.dc, d.data(), d.size(), 0, 0, 4, 2, 0, 0, 2, 1, 1), 1);
    // Setting the mode answers with the one before it, so the same call reads what dib_draw left.
    EXPECT_EQ(SetStretchBltMode(c.dc, HALFTONE), HALFTONE);   // the mode put back
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(GetPixel(c.dc, x, y), x < 2 ? RGB(1, 2, 3) : RGB(200, 0, 0)) << x;
    EXPECT_EQ(d, before);   // the grey is back in the table
    // the source part: the red pixel alone, at its own size
    dib_draw(c.dc, d.data(), d.size(), 0, 0, 1, 1, 1, 0, 1, 1, 0);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(200, 0, 0));
    // 32 bits: an opaque pixel covers, a clear one leaves what was there
    const uint32_t px[] = {0xFF00FF00, 0x00000000};
    HGLOBAL deep = dib_from_argb(px, 2, 1, 32);
    canvas t(2, 1, RGB(9, 9, 9));
    // The recolouring type is 0 here, so what shows depends on alpha alone.
    EXPECT_EQ(dib_draw(t.dc, static_cast<uint8_t*>(GlobalLock(deep)), GlobalSize(deep), 0, 0, 2, 1, 0, 0, 2, 1, 0), 1);
    GlobalUnlock(deep);
    GlobalFree(deep);
    EXPECT_EQ(GetPixel(t.dc, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(t.dc, 1, 0), RGB(9, 9, 9));
    platform_reset_facts();
}

TEST_F(BuiltinDialogs, DeviceBitmapsAndPalettesOfADib) {
    std::vector<uint8_t> d = indexed_dib(2, 1, {RGB(10, 20, 30), RGB(200, 100, 50)}, {1, 0});
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bmp = 0;
    HPALETTE pal = 0;
    // One call fills in both handles, and the caller must delete both.
    ASSERT_TRUE(dib_to_ddb(dc, d.data(), d.size(), &bmp, &pal));
    ASSERT_TRUE(bmp);
    int w, h;
    const std::vector<uint32_t>* px = gdi_bitmap_pixels(bmp, &w, &h);
    ASSERT_TRUE(px);
    EXPECT_EQ(w, 2);
    // The indices are 1 and 0, so the second colour comes first. RGB(200, 100, 50) reads 0xC86432
    // here, red in the high byte; the mask drops the top byte.
    EXPECT_EQ((*px)[0] & 0xFFFFFF, 0xC86432u);
    EXPECT_EQ((*px)[1] & 0xFFFFFF, 0x0A141Eu);
    ASSERT_TRUE(pal);
    // Without a buffer the call only gives the number of entries.
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 256u);
    PALETTEENTRY e[2];
    ASSERT_EQ(GetPaletteEntries(pal, 0, 2, e), 2u);
    EXPECT_EQ(e[1].peRed, 200);
    EXPECT_EQ(e[1].peBlue, 50);
    EXPECT_EQ(e[1].peFlags, 0);
    // the DC has its own palette back: the new one is free to go
    EXPECT_EQ(RealizePalette(dc), 0u);
    // Deleting works because the palette is no longer selected into the DC.
    EXPECT_EQ(DeleteObject(pal), 1);
    DeleteObject(bmp);
    // recoloured: the bitmap of a recoloured copy, the DIB as it was
    platform_set_sys_color(COLOR_BTNFACE, RGB(1, 2, 3));
    std::vector<uint8_t> grey = indexed_dib(2, 1, {RGB(0xC0, 0xC0, 0xC0), RGB(200, 0, 0)}, {0, 1}), kept = grey;
    // Type 0 converts the colours as they are and type 1 turns the grey into the face colour; the
    // red is the same in both.
    for (int type : {0, 1}) {
        ASSERT_TRUE(dib_to_ddb_recoloured(dc, grey.data(), grey.size(), &bmp, type));
        // Asked for again on each pass, since every conversion makes a new bitmap with its own
        // pixels.
        px = gdi_bitmap_pixels(bmp, &w, &h);
        EXPECT_EQ((*px)[0] & 0xFFFFFF, type ? 0x010203u : 0xC0C0C0u) << type;
        EXPECT_EQ((*px)[1] & 0xFFFFFF, 0xC80000u) << type;
        DeleteObject(bmp);
    }
    EXPECT_EQ(grey, kept);
    platform_reset_facts();
    // nothing asked for is nothing to fail; a true-colour DIB has no palette
    EXPECT_TRUE(dib_to_ddb(dc, d.data(), d.size(), nullptr, nullptr));
    std::vector<uint8_t> deep = dib_bytes(2, 2, 24);
    EXPECT_FALSE(dib_create_palette(deep.data(), deep.size()));
    // pal still holds the handle deleted above, so the check that follows shows the call writes 0
    // over it when there is no palette. No DC is needed for a true-colour picture.
    ASSERT_TRUE(dib_to_ddb(0, deep.data(), deep.size(), &bmp, &pal));
    EXPECT_FALSE(pal);
    DeleteObject(bmp);
    DeleteDC(dc);
}

TEST_F(BuiltinDialogs, DibsOfBitmapsKeepTheirDepth) {
    struct row {
        // Planes times bits is rounded up to a usual depth: 2 gives 4, 5 gives 8, and three planes
        // of one bit count as 3 and give 4.
        uint16_t planes, bits, normal;
    } rows[] = {{1, 1, 1}, {1, 2, 4}, {1, 5, 8}, {1, 16, 16}, {1, 32, 32}, {3, 1, 4}};
    for (const row& r : rows) {
        BITMAP bm{0, 1, 1, 2, r.planes, r.bits, nullptr};
        bitmap_bits_normalise(&bm);
        EXPECT_EQ(bm.bmBitsPixel, r.normal) << r.planes << "," << r.bits;
    }
    // true colour: the rows bottom first
    const uint32_t px[] = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC, 0xFFDDEEFF, 0xFF010203};
    // The pixels are given top row first, so the bottom row begins at the fourth, 0xFFAABBCC.
    HBITMAP colour = CreateBitmap(3, 2, 1, 32, px);
    HGLOBAL h = dib_from_bitmap(0, colour);
    ASSERT_TRUE(h);
    const uint8_t* d = static_cast<uint8_t*>(GlobalLock(h));
    dib_layout l;
    ASSERT_TRUE(dib_layout_of(d, GlobalSize(h), &l));
    EXPECT_EQ(l.bpp, 32);
    uint32_t first;
    // Copied out rather than read through a cast pointer, which need not be aligned for 32 bits.
    memcpy(&first, d + l.bits_offset, 4);
    EXPECT_EQ(first & 0xFFFFFF, 0xAABBCCu);   // the bottom row's first pixel
    GlobalUnlock(h);
    GlobalFree(h);
    // monochrome: one bit a pixel through a black and white table
    const uint8_t mono[] = {0xA0, 0, 0x40, 0};   // rows padded to 16 bits
    HBITMAP two = CreateBitmap(3, 2, 1, 1, mono);
    h = dib_from_bitmap(0, two);
    ASSERT_TRUE(h);
    d = static_cast<uint8_t*>(GlobalLock(h));
    ASSERT_TRUE(dib_layout_of(d, GlobalSize(h), &l));
    EXPECT_EQ(l.bpp, 1);
    EXPECT_EQ(dib_pixel_colour(d, GlobalSize(h), 0, 0), -1);   // a 1-bit pixel is not read so
    EXPECT_EQ(d[l.bits_offset], 0x40);                         // bottom row: the middle pixel white
    // 0xA0 is 101 in its top three bits, the outer pixels of the top row. The DIB's rows are
    // padded to 32 bits and the source's to 16, so the step is row_bytes.
    EXPECT_EQ(d[l.bits_offset + l.row_bytes], 0xA0);
    COLORREF table[2];
    ASSERT_EQ(dib_get_colours(d, GlobalSize(h), table), 2);
    EXPECT_EQ(table[1], RGB(255, 255, 255));
    GlobalUnlock(h);
    GlobalFree(h);
    // Without a bitmap there is no DIB, and no handle to free.
    EXPECT_FALSE(dib_from_bitmap(0, 0));
    DeleteObject(colour);
    DeleteObject(two);
}

TEST_F(BuiltinDialogs, PatternBrushesOfEightByEightDibs) {
    platform_set_sys_color(COLOR_BTNFACE, RGB(1, 2, 3));
    std::vector<uint8_t> cells(64);
    // A chequerboard: i / 8 is the row, so each row starts with the other colour. Cell 8 gives (8
    // + 1) % 2 = 1 and cell 9 gives 0.
    for (int i = 0; i < 64; i++) cells[size_t(i)] = uint8_t((i + i / 8) % 2);
    std::vector<uint8_t> d = indexed_dib(8, 8, {RGB(0xC0, 0xC0, 0xC0), RGB(200, 0, 0)}, cells);
    std::vector<uint8_t> before = d;
    HBRUSH b = dib_pattern_brush(d.data(), d.size(), 1);
    ASSERT_TRUE(b);
    // The recolouring was done on a copy, so the caller's picture keeps its grey.
    EXPECT_EQ(d, before);
    // Sixteen wide, to hold the pattern twice side by side.
    canvas c(16, 2, RGB(9, 9, 9));
    RECT r{0, 0, 16, 2};
    FillRect(c.dc, &r, b);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(c.dc, 1, 0), RGB(200, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 0, 1), RGB(200, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 8, 0), RGB(1, 2, 3));   // tiled
    DeleteObject(b);
    // Nine columns are one too many for a pattern, so no brush is made.
    std::vector<uint8_t> wide = indexed_dib(9, 8, {RGB(1, 1, 1)}, std::vector<uint8_t>(72));
    EXPECT_FALSE(dib_pattern_brush(wide.data(), wide.size(), 0));
    platform_reset_facts();
}

TEST_F(BuiltinDialogs, AlphaBlitsAndIcons) {
    // a source of one opaque and one clear pixel, premultiplied
    const uint32_t px[] = {0xFF0000FF, 0x00000000};
    HBITMAP sb = CreateBitmap(2, 1, 1, 32, px);
    HDC src = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(src, sb);
    struct row {
        // The operation is passed on beside the alpha flag, and blending takes place only when the
        // flag is set and the sizes are equal.
        uint32_t rop;
        bool alpha;
        int w;
        COLORREF second;   // the destination's second pixel after
    } rows[] = {
        {SRCCOPY, true, 2, RGB(9, 9, 9)},    // blended: the clear pixel shows the destination
        {SRCCOPY, false, 2, RGB(0, 0, 0)},   // copied
        {SRCCOPY, true, 4, RGB(0, 0, 255)},  // stretched, so copied: each pixel twice
    };
    for (const row& r : rows) {
        // A new canvas for every row, so that no pixel of an earlier blit can pass for this one's.
        canvas c(4, 1, RGB(9, 9, 9));
        EXPECT_TRUE(blit_alpha(c.dc, 0, 0, r.w, 1, src, 0, 0, 2, 1, r.rop, r.alpha));
        EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 0, 255));
        // Stretched from 2 to 4, the blue source pixel covers columns 0 and 1, which is why the
        // second pixel is blue in the last row.
        EXPECT_EQ(GetPixel(c.dc, 1, 0), r.second) << r.w << r.alpha;
    }
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(sb);

    // an icon of 3 × 2: drawn at its own size through its mask
    const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    // White in the mask keeps the screen: only the middle pixel of the top row is left out, though
    // its colour is an opaque green.
    const uint32_t mask[] = {0, 0xFFFFFF, 0, 0, 0, 0};
    ICONINFO ii{1, 0, 0, CreateBitmap(3, 2, 1, 32, mask), CreateBitmap(3, 2, 1, 32, colours)};
    HICON icon = CreateIconIndirect(&ii);
    // The icon has copies of its own, so both bitmaps are the caller's to delete at once.
    DeleteObject(ii.hbmMask);
    DeleteObject(ii.hbmColor);
    ASSERT_TRUE(icon);
    SIZE s = icon_size(icon);
    EXPECT_EQ(s.cx, 3);
    EXPECT_EQ(s.cy, 2);
    canvas c(5, 3, RGB(9, 9, 9));
    EXPECT_TRUE(draw_icon(c.dc, 1, 1, icon));
    EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 2, 1), RGB(9, 9, 9));   // the screen shows through
    // Drawn at (1, 1), the icon's last pixel, column 2 of row 1, lands here.
    EXPECT_EQ(GetPixel(c.dc, 3, 2), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(c.dc, 4, 2), RGB(9, 9, 9));   // no further than its own width
    gdi_icon_destroy(icon);
    SIZE none = icon_size(0);   // no colour bitmap to measure: the system's size
    EXPECT_EQ(none.cx, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(none.cy, GetSystemMetrics(SM_CYICON));
}

}  // namespace builtin_dialogs_test

namespace builtin_dialogs_test {

// The transparent colour's pixels leave the destination as it was; the
// source position shifts the picture and only the destination rectangle is
// drawn; -1 draws as dib_draw does.
TEST_F(BuiltinDialogs, MaskedDibsKeepTheirTransparentPixelsOut) {
    const COLORREF key = RGB(255, 0, 255), red = RGB(200, 0, 0), blue = RGB(0, 0, 200), bg = RGB(9, 9, 9);
    // By these indices the pixels are red, the transparent colour and blue.
    std::vector<uint8_t> d = indexed_dib(3, 1, {key, red, blue}, {1, 0, 2});
    struct row {
        int x, w, sx;
        // Wider than a COLORREF, so that -1 for no transparent colour cannot be mistaken for one.
        int64_t transparent;
        COLORREF want[4];
    } rows[] = {
        {0, 3, 0, int64_t(key), {red, bg, blue, bg}},
        {1, 2, 1, int64_t(key), {bg, bg, blue, bg}},     // from the source's column 1 on
        {0, 2, 0, int64_t(key), {red, bg, bg, bg}},      // cut at the destination's width
        {0, 3, 0, -1, {red, key, blue, bg}},
    };
    for (const row& r : rows) {
        canvas c(4, 1, bg);
        // The same width is passed for source and destination, so nothing is stretched. In the
        // second row, columns 1 and 2 of the source land at 1 and 2: the first is transparent and
        // the second blue.
        EXPECT_EQ(draw_masked_dib(c.dc, d.data(), d.size(), r.x, 0, r.w, 1, r.sx, 0, r.w, 1, 0, r.transparent), 1);
        for (int x = 0; x < 4; x++) EXPECT_EQ(GetPixel(c.dc, x, 0), r.want[x]) << int(&r - rows) << " " << x;
    }
    // Masked drawing must not leave an image list drag under way.
    EXPECT_FALSE(imagelist_drag_state().dragging);
}

// A run-length picture becomes plain rows of its depth; a plain one stays.
TEST_F(BuiltinDialogs, NormalisingExpandsCompressedPictures) {
    std::vector<uint8_t> plain = indexed_dib(4, 1, {RGB(1, 1, 1), RGB(2, 2, 2)}, {1, 1, 0, 1});
    HGLOBAL h = global_from_bytes(plain.data(), plain.size());
    HGLOBAL was = h;
    // Takes the address of the handle because a compressed picture is replaced by a new block; a
    // plain one keeps its handle, as checked next.
    EXPECT_TRUE(dib_normalise(&h));
    EXPECT_EQ(h, was);
    GlobalFree(h);
    // the same picture as runs: two of 1, one of 0, one of 1, end of picture
    std::vector<uint8_t> rle(plain.begin(), plain.begin() + 40 + 256 * 4);
    auto* head = reinterpret_cast<BITMAPINFOHEADER*>(rle.data());
    head->biCompression = BI_RLE8;
    // Pairs of a count and an index, closed by 0, 1: they spell 1, 1, 0, 1, the indices of the
    // plain picture.
    const uint8_t runs[] = {2, 1, 1, 0, 1, 1, 0, 1};
    rle.insert(rle.end(), runs, runs + sizeof runs);
    // The insert may have moved the bytes, so the header pointer is taken again before it is
    // written through.
    head = reinterpret_cast<BITMAPINFOHEADER*>(rle.data());
    head->biSizeImage = sizeof runs;
    h = global_from_bytes(rle.data(), rle.size());
    ASSERT_TRUE(dib_normalise(&h));
    dib_layout l;
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    ASSERT_TRUE(dib_layout_of(p, GlobalSize(h), &l));
    EXPECT_EQ(l.compression, BI_RGB);
    EXPECT_EQ(l.bpp, 8);
    // Only column 2 has index 0, the first colour.
    for (int x = 0; x < 4; x++) EXPECT_EQ(dib_pixel_colour(p, GlobalSize(h), x, 0), x == 2 ? RGB(1, 1, 1) : RGB(2, 2, 2));
    GlobalUnlock(h);
    GlobalFree(h);
    // Ten bytes cannot hold even the 40-byte header. The call fails and the handle remains the
    // caller's to free.
    std::vector<uint8_t> junk(10, 0);
    h = global_from_bytes(junk.data(), junk.size());
    EXPECT_FALSE(dib_normalise(&h));
    GlobalFree(h);
}

// Bitmaps come from the program's resources (recoloured and plain) or from
// its raw data as an image; icons and cursors as the module has them.
TEST_F(BuiltinDialogs, ResourceLoadersLookInTheProgramFirst) {
    std::vector<uint8_t> d = indexed_dib(2, 1, {RGB(0xC0, 0xC0, 0xC0), RGB(1, 2, 3)}, {0, 1});
    resource_add(RT_BITMAP, u"TB_NORMAL", d.data(), d.size());
    HGLOBAL h = load_bitmap_resource(GetModuleHandleW(nullptr), u"TB_NORMAL", 1, false);
    ASSERT_TRUE(h);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    // The first pixel is light grey in the resource, so the face colour shows that the loader
    // recoloured it.
    EXPECT_EQ(dib_pixel_colour(p, GlobalSize(h), 0, 0), int64_t(GetSysColor(COLOR_BTNFACE))) << "recoloured";
    EXPECT_EQ(dib_pixel_colour(p, GlobalSize(h), 1, 0), RGB(1, 2, 3));
    GlobalUnlock(h);
    GlobalFree(h);
    // the themed name is asked for only when alpha pictures can be shown
    h = load_themed_bitmap(u"tb_normal", 0, false);
    // Only the plain name was added. When alpha can be shown the themed name is asked for and not
    // found; otherwise the plain one is found, although written in lower case.
    EXPECT_EQ(h != 0, !alpha_bitmaps_usable());
    if (h) GlobalFree(h);
    // raw data: a bitmap file's bytes decoded as an image
    HGLOBAL made = dib_from_argb(std::vector<uint32_t>{0xFF102030}.data(), 1, 1, 24);
    // A bitmap file is a header of 14 bytes followed by the same bytes as the DIB in memory.
    std::vector<uint8_t> file(14 + GlobalSize(made));
    auto* fh = reinterpret_cast<BITMAPFILEHEADER*>(file.data());
    // The letters "BM" as a little-endian word.
    fh->bfType = 0x4D42;
    fh->bfSize = uint32_t(file.size());
    // A 24-bit picture has no colour table, so the pixels follow the two headers directly.
    fh->bfOffBits = 14 + 40;
    memcpy(file.data() + 14, GlobalLock(made), GlobalSize(made));
    GlobalUnlock(made);
    GlobalFree(made);
    resource_add(RT_RCDATA, u"PICTURE", file.data(), file.size());
    // No bitmap resource has this name, so it is the raw data that must be found and decoded.
    h = load_bitmap_either(u"PICTURE");
    ASSERT_TRUE(h);
    p = static_cast<uint8_t*>(GlobalLock(h));
    std::vector<uint32_t> px;
    int w = 0, ht = 0;
    ASSERT_TRUE(dib_to_argb(p, GlobalSize(h), &px, &w, &ht));
    EXPECT_EQ(px[0] & 0xFFFFFF, 0x102030u);
    GlobalUnlock(h);
    GlobalFree(h);
    // Found neither as a bitmap nor as raw data, the name gives no handle.
    EXPECT_EQ(load_bitmap_either(u"MISSING"), 0u);
    EXPECT_NE(load_icon_either(u"AplIcon"), 0u);
    EXPECT_NE(load_cursor_either(u"GRIDMOVE"), 0u);
    EXPECT_EQ(load_cursor_either(u"NoSuchCursor"), 0u);
    resources_reset();
}

}  // namespace builtin_dialogs_test
