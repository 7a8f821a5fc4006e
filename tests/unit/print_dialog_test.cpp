// The print dialog of the layer: the dialog script's answers, and DEVNAMES
// blocks that hold names of any length whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../../platform/dialogs/dialog_script.h"
#include "../../platform/dialogs/print_dialog.h"

namespace print_dialog_test {

namespace {

// The DEVNAMES offsets count char16_t units from the start of the block, not bytes, so adding one
// to the char16_t base lands on the name. The string is copied up to its null before the unlock.
std::u16string name_at(HGLOBAL h, uint16_t DEVNAMES::*field) {
    auto* base = static_cast<const char16_t*>(GlobalLock(h));
    DEVNAMES dn;
    memcpy(&dn, base, sizeof dn);
    std::u16string s = base + dn.*field;
    GlobalUnlock(h);
    return s;
}

// Sets the dialog's environment for one test and clears it at scope end. Each change is followed
// by a reload, so the dialog code takes up the new values; a null script leaves the variable
// unset.
struct script {
    explicit script(const char* s) {
        if (s) setenv("TAVREL_DIALOG_SCRIPT", s, 1);
        else unsetenv("TAVREL_DIALOG_SCRIPT");
        setenv("TAVREL_PRINTERS", "Office Laser,LPT1:;Other,LPT2:", 1);
        dialog_script_reload();
    }
    ~script() {
        unsetenv("TAVREL_DIALOG_SCRIPT");
        unsetenv("TAVREL_PRINTERS");
        dialog_script_reload();
    }
};

}  // namespace

TEST(PrintDialog, DevNamesHoldLongNamesWholeInABlockSizedFromThem) {
    std::u16string device(700, u'd'), port(600, u'p');
    HGLOBAL h = print_devnames_block(u"drv", device.c_str(), port.c_str());
    ASSERT_TRUE(h);
    // In 16-bit units: 4 for the DEVNAMES header, 4 for "drv" and its null, then 701 and 601,
    // giving 1310 units or 2620 bytes.
    EXPECT_EQ(GlobalSize(h), (4 + 4 + 701 + 601) * sizeof(char16_t));
    EXPECT_EQ(name_at(h, &DEVNAMES::wDriverOffset), u"drv");
    EXPECT_EQ(name_at(h, &DEVNAMES::wDeviceOffset), device);
    EXPECT_EQ(name_at(h, &DEVNAMES::wOutputOffset), port);
    GlobalFree(h);
}

TEST(PrintDialog, TheScriptAnswersOkCancelOrAPrinterAndNoAnswerCancels) {
    // Each PrintDlgW call below uses up one answer, in order; "other" picks the printer listed as
    // "Other".
    script s("OK|cancel|other,LPT2:|Nobody");
    PRINTDLGW pd{};
    pd.hDevNames = print_devnames_block(u"winspool", u"Office Laser", u"LPT1:");
    EXPECT_EQ(PrintDlgW(&pd), 1);
    EXPECT_EQ(PrintDlgW(&pd), 0);
    EXPECT_EQ(PrintDlgW(&pd), 1);
    EXPECT_EQ(name_at(pd.hDevNames, &DEVNAMES::wDeviceOffset), u"Other");
    EXPECT_EQ(name_at(pd.hDevNames, &DEVNAMES::wOutputOffset), u"LPT2:");
    // an unknown printer chooses nothing, and with the script spent the dialog is cancelled
    EXPECT_EQ(PrintDlgW(&pd), 0);
    EXPECT_EQ(PrintDlgW(&pd), 0);
    // The two cancelled calls left the earlier choice in place.
    EXPECT_EQ(name_at(pd.hDevNames, &DEVNAMES::wDeviceOffset), u"Other");
    GlobalFree(pd.hDevNames);
}

}  // namespace print_dialog_test
