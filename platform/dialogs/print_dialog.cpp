// The print dialog answered by the dialog script, and the DEVNAMES blocks it hands over.
#include "print_dialog.h"

#include <cstring>
#include <string>

#include "dialog_script.h"
#include "../spooler/spooler.h"

namespace {

// Answers the print dialog from the dialog script by matching the entry against the spooler's
// printers. A match is packed by print_devnames_block into a global memory block, which replaces
// the one in the caller's record. Cancelling, an unknown printer and a failed allocation return 0
// and leave the record as it was.
std::u16string wide(const std::string& s) {
    std::u16string w;
    for (unsigned char c : s) w += char16_t(c);
    return w;
}

size_t length(const char16_t* s) {
    size_t n = 0;
    while (s && s[n]) n++;
    return n;
}

// Folds A to Z only; other letters must match exactly.
bool same_folded(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? a[i] + 32 : a[i];
        char16_t y = b[i] >= u'A' && b[i] <= u'Z' ? b[i] + 32 : b[i];
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// The header fills 4 characters. With names of 3, 3 and 2 characters the offsets are 4, 8 and 12
// and the block has 15 characters, three of them terminators. The caller owns the block.
HGLOBAL print_devnames_block(const char16_t* driver, const char16_t* device, const char16_t* port) {
    size_t a = length(driver), b = length(device), c = length(port);
    size_t head = sizeof(DEVNAMES) / sizeof(char16_t);
    size_t units = head + a + 1 + b + 1 + c + 1;
    if (units > 0xFFFF) return 0;   // offsets are 16 bits
    // GHND zero-fills the block, so the terminators are in place without being written.
    HGLOBAL h = GlobalAlloc(GHND, units * sizeof(char16_t));
    if (!h) return 0;
    auto* base = static_cast<char16_t*>(GlobalLock(h));
    DEVNAMES names{uint16_t(head), uint16_t(head + a + 1), uint16_t(head + a + 1 + b + 1), 0};
    memcpy(base, &names, sizeof names);
    memcpy(base + names.wDriverOffset, driver, a * sizeof(char16_t));
    memcpy(base + names.wDeviceOffset, device, b * sizeof(char16_t));
    memcpy(base + names.wOutputOffset, port, c * sizeof(char16_t));
    GlobalUnlock(h);
    return h;
}

int PrintDlgW(PRINTDLGW* pd) {
    if (!pd) return 0;
    std::u16string answer;
    if (!dialog_script_take(&answer) || dialog_script_cancels(answer)) return 0;
    // Tested before the list, so a printer named "ok" can be chosen only as "ok,port".
    if (same_folded(answer, u"OK")) return 1;
    for (const spooler_printer& p : spooler_printers()) {
        std::u16string name = wide(p.name), port = wide(p.port);
        // The first match wins; adding the port tells apart printers that share a name.
        if (!same_folded(answer, name) && !same_folded(answer, name + u"," + port)) continue;
        HGLOBAL h = print_devnames_block(wide(p.driver).c_str(), name.c_str(), port.c_str());
        if (!h) return 0;
        // The old block is freed only once the new one exists, so a failure above leaves hDevNames
        // usable.
        if (pd->hDevNames) GlobalFree(pd->hDevNames);
        pd->hDevNames = h;
        return 1;
    }
    return 0;   // no such printer: nothing was chosen
}
