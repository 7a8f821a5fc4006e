// RTFPrint of a RichEdit on the layer's fake printers: the pages of the
// range asked for, on a Printer object's job or on a job of its own on the
// default printer. Run as sessions; the spooler's jobs are read after.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/deferred_show.h"
#include "../../platform/spooler/spooler.h"
#include "host.h"
#include "test_support.h"
#include "window_test_support.h"

void gui_install();

namespace rtf_print_test {

namespace {

int report_fd = -1;
const char32_t* const* script = nullptr;
bool detail = false;   // the jobs' printers, copies and collation as well

long lines(int) {
    static int at = 0;
    flush_deferred_gui(1);
    window_test_support::pump();
    if (script[at]) {
        input_line_text = script[at++];
        return long(std::char_traits<char32_t>::length(input_line_text));
    }
    // each job as its page count and whether it ended
    std::string out;
    for (const spooler_job& j : spooler_jobs()) {
        out += std::to_string(j.pages.size()) + (j.ended ? "e " : "o ");
        if (detail) out += j.printer + " x" + std::to_string(j.copies) + (j.collate ? " c; " : "; ");
    }
    test_support::end_child_session(report_fd, out);
}

std::string session(const char32_t* const* s) {
    script = s;
    return test_support::run_child_session(&report_fd, lines, [] {
        setenv("TAVREL_PRINTERS", "Office Laser,LPT1:;Other,LPT2:", 1);
        spooler_reset();
        gui_install();
    });
}

}  // namespace

TEST(RtfPrint, PageRangesPrintTheirPagesOnAPrinterObject) {
    // more lines than three pages hold, fewer than four
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'",
        U"'F.R'⎕WC'RichEdit'('Style' 'Multi')",
        U"'P'⎕WC'Printer'",
        U"'F.R'⎕WS'Text'(,⍕¨⍳1000)",
        U"n←2 ⎕NQ'F.R' 'RTFPrint' 'P' 'All'",
        U"⎕NQ'P' 'Print'",
        U"'P'⎕WC'Printer'",
        U"n←2 ⎕NQ'F.R' 'RTFPrint' 'P' ('Pages' 2 3)",
        U"⎕EX'P'",
        nullptr};
    std::string got = session(s);
    // All gives every page, pages 2 to 3 two of them
    ASSERT_GE(got.size(), 4u) << got;
    EXPECT_EQ(got.substr(got.find(' ') + 1), "2e ") << got;
    EXPECT_GE(std::stoi(got), 3) << got;
}

TEST(RtfPrint, WithoutAPrinterObjectTheDefaultPrinterTakesAJobOfItsOwn) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'",
        U"'F.R'⎕WC'RichEdit'('Style' 'Multi')",
        U"'F.R'⎕WS'Text'(,⍕¨⍳1000)",
        U"n←2 ⎕NQ'F.R' 'RTFPrint' '' ('Pages' 1 1)",
        U"'F.R'⎕WS'SelText'(1 5)",
        U"n←2 ⎕NQ'F.R' 'RTFPrint' '' 'Selection'",
        U"n←2 ⎕NQ'F.R' 'RTFPrint' '' ('Pages' 900 901)",
        nullptr};
    // a page, the selection's one page, and nothing past the end: an empty page
    EXPECT_EQ(session(s), "1e 1e 1e ");
}

TEST(RtfPrint, APrinterByNameTakesTheCopiesAndCollationGiven) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'",
        U"'F.R'⎕WC'RichEdit'('Style' 'Multi')",
        U"'F.R'⎕WS'Text' 'one page'",
        U"n←2 ⎕NQ'F.R' 'RTFPrint' 'Other' 'All' 3 1",
        U"n←2 ⎕NQ'F.R' 'RTFPrint' 'Other,LPT2:' 'All' 2",
        U"n←2 ⎕NQ'F.R' 'RTFPrint' '' 'All' 4",
        // refused: no such printer, negative copies; no job is begun for them
        U"n←2 ⎕NQ'F.R' 'RTFPrint' 'Nobody' 'All'",
        U"n←2 ⎕NQ'F.R' 'RTFPrint' 'Other' 'All' ¯1",
        nullptr};
    detail = true;
    std::string got = session(s);
    detail = false;
    EXPECT_EQ(got, "1e Other x3 c; 1e Other x2; 1e Office Laser x4; ");
}

}  // namespace rtf_print_test
