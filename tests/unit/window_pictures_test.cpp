// Pictures on windows and drawings on devices, run as sessions: a Form's
// Picture scaled and tiled over its client area, IconObj as the window's
// icons, CursorObj as the pointer over it, the owner-drawn style of Buttons,
// Image items hit by their rectangles, and graphical objects printed.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "../../gui/deferred_show.h"
#include "../../gui/gfx_objects.h"
#include "../../gui/gui_model.h"
#include "../../gui/image_objects.h"
#include "../../gui/metafile_object.h"
#include "../../platform/gdi/gdi_metafile.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/imaging/icon_file.h"
#include "../../platform/resources/resources.h"
#include "../../platform/spooler/spooler.h"
#include "../../platform/windows/controls.h"
#include "host.h"
#include "test_support.h"
#include "gui_script_support.h"
#include "window_test_support.h"

void gui_install();

namespace window_pictures_test {

namespace {

using gui_script_support::object;

// Handed to a run as its preparation, so the printer exists before the first statement asks for
// one.
void printers() {
    setenv("TAVREL_PRINTERS", "Office Laser,LPT1:", 1);
    spooler_reset();
}

// Runs the statements of s, a list ended by nullptr, and returns what look finds while the windows
// still exist. As look is a plain function pointer, a lambda passed here cannot capture and has to
// find its objects by name.
std::string session(const char32_t* const* s, std::string (*look)()) {
    return gui_script_support::run(s, look, true, printers);
}

// The client area of a top-level form as rows: '.' white, '#' black, 'o' red, '-' other.
// Painted afresh, or (as_shown) as the window's own updates left it.
std::string client_rows(int n, int rows, int cols, bool as_shown = false) {
    // Failures come back as text, so a comparison that fails shows the reason in place of the
    // picture.
    HWND w = HWND(gui_window_handle(n));
    if (!w) return "no window";
    // With as_shown nothing is invalidated here, so the result shows whether the window asked for
    // its own repaint.
    if (!as_shown) RedrawWindow(w, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    window_test_support::pump();
    UpdateWindow(w);
    int width = 0, height = 0;
    const std::vector<uint32_t>* px = platform_window_pixels(w, &width, &height);
    if (!px) return "no pixels";
    // The pixels cover the whole window, frame and caption included, so the client's origin within
    // it has to be added. If the client began 3 across and 22 down, its first pixel would be in
    // row 22, column 3.
    POINT o{0, 0};
    ClientToScreen(w, &o);
    RECT r;
    GetWindowRect(w, &r);
    int dx = o.x - r.left, dy = o.y - r.top;
    std::string out;
    for (int y = 0; y < rows; y++) {
        for (int x = 0; x < cols; x++) {
            // Rows follow each other without gaps, width pixels each. Red is 0xFF0000 here, not
            // 0x0000FF as in a COLORREF, and the mask drops the top byte. Callers keep rows and
            // cols inside the client area.
            uint32_t v = (*px)[size_t(dy + y) * size_t(width) + size_t(dx + x)] & 0xFFFFFF;
            out += v == 0xFFFFFF ? '.' : v == 0 ? '#' : v == 0xFF0000 ? 'o' : '-';
        }
        out += '\n';
    }
    return out;
}

}  // namespace

// A 2 × 2 picture: black and red on its diagonals.
#define CHECKER U"'P'⎕WC'Bitmap'('CBits'(2 2⍴0 16711680 16711680 0))"

TEST(WindowPictures, AFormShowsItsPictureScaledToItsClientAreaOrTiled) {
    static const char32_t* const scaled[] = {
        CHECKER, U"'F'⎕WC'Form'('Coord' 'Pixel')('Size'(4 4))('Picture'('P' 2))('Border' 0)", nullptr};
    std::string got = session(scaled, [] {
        HWND w = HWND(gui_window_handle(object(u"F")));
        RECT c;
        GetClientRect(w, &c);
        // The size goes in front so that a client area other than 4 × 4 is reported as such and
        // not as a wrong picture.
        return std::to_string(c.right) + "x" + std::to_string(c.bottom) + "\n" + client_rows(object(u"F"), 4, 4);
    });
    // the picture's halves fill the client area, whatever size it has
    ASSERT_EQ(got.substr(0, 4), "4x4\n") << got;
    // Each pixel of the 2 × 2 picture becomes a 2 × 2 block of the 4 × 4 client area.
    EXPECT_EQ(got.substr(4), "##oo\n##oo\noo##\noo##\n");
    static const char32_t* const tiled[] = {
        CHECKER, U"'F'⎕WC'Form'('Coord' 'Pixel')('Size'(4 6))('Picture'('P' 1))('Border' 0)", nullptr};
    got = session(tiled, [] { return client_rows(object(u"F"), 4, 6); });
    // Repeated at its own size, the picture is black wherever x + y is even. Size gives the height
    // first, hence 4 rows of 6.
    EXPECT_EQ(got, "#o#o#o\no#o#o#\n#o#o#o\no#o#o#\n");
}

TEST(WindowPictures, AFormRedrawsWhenItsPictureChanges) {
    static const char32_t* const s[] = {
        CHECKER, U"'F'⎕WC'Form'('Coord' 'Pixel')('Size'(4 4))('Picture'('P' 2))('Border' 0)",
        U"'P'⎕WS'CBits'(2 2⍴16711680)", nullptr};
    // Read as shown: forcing a repaint here would draw the new picture even if the change of CBits
    // had not reached the form.
    std::string got = session(s, [] { return client_rows(object(u"F"), 2, 4, true); });
    EXPECT_EQ(got, "oooo\noooo\n");
}

TEST(WindowPictures, IconObjGivesBothIconsAndANonIconGivesTheProgramsOwn) {
    static const char32_t* const one[] = {
        U"'I'⎕WC'Icon'('Bits'(2 2⍴0 1 1 0))", U"'F'⎕WC'Form'('IconObj' 'I')", nullptr};
    std::string got = session(one, [] {
        HWND w = HWND(gui_window_handle(object(u"F")));
        HICON want = image_object_icon(object(u"I"));
        // WM_GETICON with 0 asks for the small icon and with 1 for the big one.
        auto small = HICON(SendMessageW(w, WM_GETICON, 0, 0)), big = HICON(SendMessageW(w, WM_GETICON, 1, 0));
        // The test for want keeps two missing icons from comparing equal and passing.
        return std::string(want && small == want && big == want ? "both" : "not both");
    });
    EXPECT_EQ(got, "both");
    static const char32_t* const bitmap[] = {CHECKER, U"'F'⎕WC'Form'", U"'F'⎕WS'IconObj' 'P'", nullptr};
    got = session(bitmap, [] {
        HWND w = HWND(gui_window_handle(object(u"F")));
        HICON own = LoadIconW(GetModuleHandleW(nullptr), u"AplIcon");
        // P is a Bitmap, which cannot serve as an icon, so the form must fall back on the
        // program's AplIcon.
        return std::string(own && HICON(SendMessageW(w, WM_GETICON, 1, 0)) == own ? "own" : "other");
    });
    EXPECT_EQ(got, "own");
}

TEST(WindowPictures, CursorObjReshapesThePointerOverTheFormWithoutAMove) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Posn'(100 100))('Size'(50 50))", nullptr};
    std::string got = session(s, [] {
        int f = object(u"F");
        HWND w = HWND(gui_window_handle(f));
        POINT p{20, 20};
        ClientToScreen(w, &p);
        // The pointer is put over the form and its shape settled before the change, so that no
        // mouse movement follows to bring the new shape about.
        SetCursorPos(p.x, p.y);
        window_test_support::pump();
        HCURSOR before = GetCursor();
        // The value is stored and applied directly, without another statement of the session, so
        // the pointer can be compared before and after.
        gui_other_store(f, 172, int_scalar_from_i64(2));   // the cross
        gui_window_other_sync(f, 172);
        window_test_support::pump();
        HCURSOR cross = LoadCursorW(0, MAKEINTRESOURCEW(IDC_CROSS));
        // The comparison with before shows that the cross is new and was not the pointer's shape
        // all along.
        return std::string(GetCursor() == cross && before != cross ? "cross" : "unchanged");
    });
    EXPECT_EQ(got, "cross");
}

TEST(WindowPictures, ButtonsWithPicturesOrAPushButtonsFColAreOwnerDrawn) {
    static const char32_t* const s[] = {
        CHECKER, U"'F'⎕WC'Form'", U"'F.A'⎕WC'Button' 'a'('FCol' 255 0 0)",
        U"'F.B'⎕WC'Button' 'b'('Style' 'Check')('FCol' 255 0 0)", U"'F.C'⎕WC'Button' 'c'('Style' 'Check')('BtnPix' 'P')",
        U"'F.D'⎕WC'Button' 'd'", nullptr};
    std::string got = session(s, [] {
        std::string out;
        // The mask leaves only the kind of button: 11 is owner-drawn, 3 an automatic check box and
        // 0 a plain push button.
        for (const char16_t* n : {u"F.A", u"F.B", u"F.C", u"F.D"})
            out += std::to_string(GetWindowLongPtrW(HWND(gui_window_handle(object(n))), GWL_STYLE) & BS_TYPEMASK) + " ";
        // removing BtnPix makes the check box a standard one again
        int c = object(u"F.C");
        gui_other_store(c, 168, add_ref(shared_empty_char()));
        gui_window_other_sync(c, 168);
        out += std::to_string(GetWindowLongPtrW(HWND(gui_window_handle(c)), GWL_STYLE) & BS_TYPEMASK);
        return out;
    });
    // FCol makes the push button A owner-drawn but leaves the check box B at 3. The check box C is
    // owner-drawn for its picture and returns to 3 without it.
    EXPECT_EQ(got, "11 3 11 0 3");
}

TEST(WindowPictures, AnImageIsHitInsideItsPicturesRectangle) {
    static const char32_t* const s[] = {
        CHECKER, U"'F'⎕WC'Form'('Coord' 'Pixel')('Size'(60 60))",
        U"'F.I'⎕WC'Image'(10 20)('Picture' 'P')('Size'(8 6))", nullptr};
    std::string got = session(s, [] {
        int f = object(u"F"), i = object(u"F.I");
        // A hit test before any painting would find no regions, so the form is drawn once and the
        // text thrown away.
        client_rows(f, 1, 1);   // painted: the regions are made
        std::string out;
        // The position is row 10, column 20 and the size 8 high by 6 wide, so the image covers x
        // 20 to 25 and y 10 to 17. The first two points are its opposite corners, and the others
        // lie one pixel outside.
        for (POINT p : {POINT{20, 10}, POINT{25, 17}, POINT{26, 17}, POINT{25, 18}, POINT{19, 10}})
            out += gfx_child_at(f, p.x, p.y) == i ? '1' : '0';
        // A row of text is 30 characters and a newline, so 31 * 10 + 20 is row 10, column 20. The
        // first row of the picture, black then red, is stretched to three pixels of each.
        return out + " " + client_rows(f, 12, 30).substr(31 * 10 + 20, 6);
    });
    EXPECT_EQ(got, "11000 ###ooo");
}

TEST(WindowPictures, APolyOnAPrinterIsPrintedAsAOnePageJob) {
    static const char32_t* const s[] = {U"'P'⎕WC'Printer'", U"'P.L'⎕WC'Poly'(2 2⍴10 10 10 50)('Coord' 'Pixel')",
                                        U"2 ⎕NQ'P' 'Print'", nullptr};
    std::string got = session(s, [] {
        const std::vector<spooler_job>& jobs = spooler_jobs();
        // Returns early because the lines below read the first job, which need not exist.
        if (jobs.size() != 1) return "jobs " + std::to_string(jobs.size());
        const spooler_job& j = jobs[0];
        std::string out = std::to_string(j.pages.size()) + (j.ended ? " ended " : " open ");
        auto at = [&](int x, int y) { return j.pages[0][size_t(y) * size_t(j.width) + size_t(x)] & 0xFFFFFF; };
        // The points are given as y and x, so the line runs along row 10 from column 10 to 50. The
        // column before the start stays white, and so does 50, since a GDI line leaves out its end
        // point.
        for (int x : {9, 10, 30, 49, 50}) out += at(x, 10) == 0 ? '#' : '.';
        return out;
    });
    EXPECT_EQ(got, "1 ended .###.");
}

TEST(WindowPictures, PrinterSetupConfirmedByTheScriptEndsTheOpenJob) {
    static const char32_t* const s[] = {U"'P'⎕WC'Printer'", U"'P.L'⎕WC'Poly'(2 2⍴10 10 10 50)('Coord' 'Pixel')",
                                        U"2 ⎕NQ'P' 'Setup'", U"2 ⎕NQ'P' 'Setup'", nullptr};
    // Calls run itself, not session, because the preparation must also set the answers to the two
    // dialogs.
    std::string got = gui_script_support::run(s, [] {
        const std::vector<spooler_job>& jobs = spooler_jobs();
        // Tests the size first, so that jobs[0] is read only when there is a job.
        std::string out = std::to_string(jobs.size()) + (jobs.size() && jobs[0].ended ? " ended" : " open");
        for (const question_record& q : questions_transcript()) out += " " + q.kind + ":" + std::to_string(q.answer);
        return out;
    }, true, [] {
        printers();
        questions_reset();
        // Taken in turn by the two Setup requests: cancel, which is 2, and then OK, which is 1.
        questions_script({IDCANCEL, IDOK});
    });
    // cancelled, the job goes on; confirmed, the device context is made again
    EXPECT_EQ(got, "1 ended dialog:2 dialog:1");
}

namespace {

// One picture of an icon file: a w × w 8-bit picture of one colour.
std::vector<uint8_t> one_icon(int w) {
    // Opaque alpha is not set; the colour is plain red, 0xRRGGBB, for all w × w pixels.
    std::vector<uint32_t> px(size_t(w) * size_t(w), 0xFF0000);
    HGLOBAL deep = dib_from_argb(px.data(), w, w, 24);
    HGLOBAL dib = dib_reduce_to_8bit(static_cast<uint8_t*>(GlobalLock(deep)), GlobalSize(deep));
    GlobalUnlock(deep);
    GlobalFree(deep);
    // The bytes are the 6-byte header, one 16-byte directory entry and the picture's data.
    // write_two_icons relies on that layout to cut them apart.
    std::vector<uint8_t> f = icon_file_bytes(static_cast<uint8_t*>(GlobalLock(dib)), GlobalSize(dib), nullptr, 0, 1, 0, 0);
    GlobalUnlock(dib);
    GlobalFree(dib);
    return f;
}

// An icon file of a 16 × 16 picture, then a 32 × 32 one.
void write_two_icons(const char* path) {
    std::vector<uint8_t> a = one_icon(16), b = one_icon(32);
    std::vector<uint8_t> f(a.begin(), a.begin() + 6);
    // Byte 4 is the low byte of the picture count, so the header taken from the first file now
    // announces two.
    f[4] = 2;
    // Of each file 22 bytes are header and entry, the rest data. In the joined file the data begin
    // after the header and two entries, at 6 + 32 = 38.
    size_t data_a = a.size() - 22, at = 6 + 32;
    for (auto* one : {&a, &b}) {
        std::vector<uint8_t> e(one->begin() + 6, one->begin() + 22);
        uint32_t off = uint32_t(at);
        // The last four bytes of an entry give the offset of its data from the start of the file,
        // which has moved and must be written anew: 38 for the first, 38 plus data_a for the
        // second.
        memcpy(&e[12], &off, 4);
        f.insert(f.end(), e.begin(), e.end());
        at += one == &a ? data_a : b.size() - 22;
    }
    // The data must follow in the order of the entries, or the offsets just written would point at
    // the wrong picture.
    f.insert(f.end(), a.begin() + 22, a.end());
    f.insert(f.end(), b.begin() + 22, b.end());
    FILE* out = fopen(path, "wb");
    ASSERT_TRUE(out);
    fwrite(f.data(), 1, f.size(), out);
    fclose(out);
}

}  // namespace

TEST(WindowPictures, AnIconOfStyleLargeTakesTheLargePictureOfItsFile) {
    // The process id in the name keeps test processes running side by side from writing the same
    // file.
    std::string path = test_support::temp_root() + "/tavrel_two_icons_" + std::to_string(getpid()) + ".ico";
    write_two_icons(path.c_str());
    // The statements are built at run time from the path, and s holds only pointers into these
    // strings, so they must outlive the session.
    static std::u32string large, small;
    std::u32string name(path.begin(), path.end());
    large = U"'L'⎕WC'Icon'('File' '" + name + U"')('Style' 'Large')";
    small = U"'S'⎕WC'Icon'('File' '" + name + U"')";
    static const char32_t* s[] = {nullptr, nullptr, nullptr};
    s[0] = large.c_str(), s[1] = small.c_str();
    std::string got = session(s, [] {
        std::string out;
        for (const char16_t* n : {u"L", u"S"}) {
            // Zeroed, so an icon without a picture reports a width of 0 rather than a stray
            // number.
            dib_layout l{};
            HGLOBAL d = image_object_dib(object(n));
            if (d) dib_layout_of(static_cast<uint8_t*>(GlobalLock(d)), GlobalSize(d), &l), GlobalUnlock(d);
            out += std::to_string(l.width) + " ";
        }
        return out;
    });
    // Removed only after the session, which reads the file when the Icon objects are made.
    unlink(path.c_str());
    // without Style the file's first picture
    EXPECT_EQ(got, "32 16 ");
}

}  // namespace window_pictures_test

namespace window_pictures_test {

// A copy of a Metafile's recording starts with its drawing; what is drawn on
// the copy stays out of the object, which keeps its own picture.
TEST(WindowPictures, ACopiedMetafileRecordingStartsWithItsDrawingAndLeavesItAlone) {
    static const char32_t* const s[] = {U"'M'⎕WC'Metafile'", U"'M.R'⎕WC'Rect'(0 0)(2 2)('Coord' 'Pixel')('FStyle' 0)",
                                        nullptr};
    std::string got = session(s, [] {
        int n = object(u"M");
        HMETAFILE before = metafile_close(n);
        // The first call, without a buffer, answers the size needed; the second fills it. The
        // bytes are kept to compare with those read after the copy has been drawn on.
        std::vector<uint8_t> kept(GetMetaFileBitsEx(before, 0, nullptr));
        GetMetaFileBitsEx(before, unsigned(kept.size()), kept.data());
        HDC copy = metafile_copy_recording(n);
        if (!copy || !gdi_is_metafile_dc(copy)) return std::string("no copy");
        // Right and bottom are exclusive, so this covers pixels 2 and 3 each way, clear of the 2 ×
        // 2 square the object has drawn.
        Rectangle(copy, 2, 2, 4, 4);
        // Ends the copy's recording. The resulting metafile belongs to the test, which plays it
        // and then deletes it.
        HMETAFILE mine = CloseMetaFile(copy);
        window_test_support::Canvas c(4, 4);
        PlayMetaFile(c.dc, mine);
        DeleteMetaFile(mine);
        HMETAFILE after = metafile_close(n);
        std::vector<uint8_t> now(GetMetaFileBitsEx(after, 0, nullptr));
        GetMetaFileBitsEx(after, unsigned(now.size()), now.data());
        // The final digit checks that object 0, which has no recording, gives no copy.
        return c.picture() + (now == kept ? "kept" : "changed") + std::to_string(metafile_copy_recording(0) == 0);
    });
    // Both squares appear in the copy, the object's own at the top left and the later one at the
    // bottom right, while the object's bytes are unchanged.
    EXPECT_EQ(got, "##..\n##..\n..##\n..##\nkept1");
}

}  // namespace window_pictures_test

namespace window_pictures_test {

// A Bitmap whose File is an empty name with a resource takes the program's
// bitmap resource of that name.
TEST(WindowPictures, ABitmapOfAnEmptyFileNameIsTheProgramsResource) {
    static const char32_t* const s[] = {U"'B'⎕WC'Bitmap'('File' ('' 'PIC'))", nullptr};
    // The preparation at the end adds the resource before the statement that names it runs.
    std::string got = gui_script_support::run(
        s,
        [] {
            dib_layout l{};
            HGLOBAL d = image_object_dib(object(u"B"));
            if (d) dib_layout_of(static_cast<uint8_t*>(GlobalLock(d)), GlobalSize(d), &l), GlobalUnlock(d);
            return std::to_string(l.width) + "x" + std::to_string(l.height);
        },
        true, [] {
            // Three wide and two high, so that a swapped width and height would show as 2x3.
            HGLOBAL h = dib_alloc(3, 2, 24, 0);
            resource_add(RT_BITMAP, u"PIC", GlobalLock(h), GlobalSize(h));
            GlobalUnlock(h);
            GlobalFree(h);
        });
    EXPECT_EQ(got, "3x2");
}

}  // namespace window_pictures_test
