// A Printer's jobs on the spooler: drawing opens a document and a page,
// NewPage and Print end pages and the job, Abort drops it; the pages are read
// back as surfaces and, with a print folder, as PNG files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/printer_object.h"
#include "../../platform/spooler/spooler.h"
#include "test_support.h"

namespace printer_object_test {

namespace {

// The fixture gives each test one configured printer, a fresh workspace and a reset spooler, so
// the job counts in the tests start from zero.
struct PrinterJobs : ::testing::Test {
    void SetUp() override {
        setenv("TAVREL_PRINTERS", "Office Laser,LPT1:", 1);
        test_support::fresh_workspace();
        gui_table_check();
        printer_objects_install();
        spooler_reset();
    }
    void TearDown() override {
        // Tests leave their Printer in place, so teardown looks through the object numbers from 2
        // up, skips those without a head, and runs the class's own destroyed hook on each object
        // of class 24.
        for (int n = 2; n < gui_object_limit(); n++)
            if (int32_t* h = gui_head(n); h && h[H_CLASS] == 24) gui_class_hook_of(24)->destroyed(n);
        unsetenv("TAVREL_PRINTERS");
        unsetenv("TAVREL_PRINT_FOLDER");
    }
    // A Printer made as ⎕WC makes one with no properties.
    int printer() {
        const gui_class_hook* h = gui_class_hook_of(24);
        h->stage(-1, 0);
        h->commit(0);
        int n = gui_new_record(24, 1, nullptr);
        // The created hook needs the number that gui_new_record returns, so it comes last, after
        // stage and commit.
        h->created(n);
        return n;
    }
    void event(int n, int e) {
        // Starts at 0, so the check passes only if the method itself reports the event code as
        // handled.
        int handled = 0;
        gui_class_hook_of(24)->method(n, e, 0, &handled);
        EXPECT_EQ(handled, 1);
    }
};

}  // namespace

TEST_F(PrinterJobs, DrawingOpensAJobWhosePagesEndWithNewPageAndPrint) {
    int n = printer();
    EXPECT_TRUE(spooler_jobs().empty());
    ASSERT_TRUE(printer_begin_page(n));
    HDC dc = printer_object_dc(n);
    HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    RECT box{10, 10, 20, 20};
    FillRect(dc, &box, black);
    event(n, 102);   // NewPage
    // The page must be begun again after NewPage, but the dc fetched for the first page stays in
    // use.
    ASSERT_TRUE(printer_begin_page(n));
    RECT other{30, 30, 40, 40};
    FillRect(dc, &other, black);
    event(n, 100);   // Print
    ASSERT_EQ(spooler_jobs().size(), 1u);
    const spooler_job& j = spooler_jobs()[0];
    EXPECT_TRUE(j.ended);
    EXPECT_EQ(j.printer, "Office Laser");
    ASSERT_EQ(j.pages.size(), 2u);
    // Pixels are stored row by row, so (15, 15) is at 15 * width + 15, inside the first box; the
    // mask drops the top byte to compare colour alone.
    auto at = [&](int page, int x, int y) { return j.pages[size_t(page)][size_t(y) * size_t(j.width) + size_t(x)] & 0xFFFFFF; };
    EXPECT_EQ(at(0, 15, 15), 0u);
    EXPECT_EQ(at(0, 35, 35), 0xFFFFFFu);
    EXPECT_EQ(at(1, 15, 15), 0xFFFFFFu) << "each page starts blank";
    EXPECT_EQ(at(1, 35, 35), 0u);
    // Compared without the mask, so the top byte must match too.
    EXPECT_EQ(j.pages[1][0], j.pages[0][0]) << "blank is the same white on every page";
    EXPECT_EQ(j.pages[1][size_t(15 * j.width + 15)], j.pages[0][0]);
    // Print again without drawing: no new job
    event(n, 100);
    EXPECT_EQ(spooler_jobs().size(), 1u);
}

TEST_F(PrinterJobs, AbortDropsTheJobAndAFolderGetsEachPageAsPng) {
    int n = printer();
    ASSERT_TRUE(printer_begin_page(n));
    event(n, 103);   // Abort
    // An aborted job stays in the list, marked and without pages.
    ASSERT_EQ(spooler_jobs().size(), 1u);
    EXPECT_TRUE(spooler_jobs()[0].aborted);
    EXPECT_TRUE(spooler_jobs()[0].pages.empty());
    std::string folder_path = test_support::make_temp_folder("printer_object_test");
    char* folder = folder_path.data();
    ASSERT_FALSE(folder_path.empty());
    setenv("TAVREL_PRINT_FOLDER", folder, 1);
    ASSERT_TRUE(printer_begin_page(n));
    event(n, 102);
    event(n, 100);
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(e.path().extension(), ".png");
        files++;
    }
    // No page is begun between NewPage and Print, yet two files are expected: the page NewPage
    // ended and the undrawn one after it.
    EXPECT_EQ(files, 2);
    std::filesystem::remove_all(folder);
}

}  // namespace printer_object_test
