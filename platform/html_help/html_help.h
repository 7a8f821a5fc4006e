// The help viewer entry: the stand-in for the compiled-help library, which
// this system does not have. It answers as that library does when it cannot
// be loaded (no window, no error description); every request is recorded.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr unsigned HH_DISPLAY_TOPIC = 0x0000, HH_DISPLAY_TEXT_POPUP = 0x000E, HH_GET_LAST_ERROR = 0x0014;

// Shows a page ("file.chm::/page.htm"), a text pop-up or the last error;
// the viewer's window, 0 when nothing was shown.
uintptr_t html_help(uintptr_t owner, const char16_t* file, unsigned command, uintptr_t data);
// The description of the viewer's last error; empty when there is none.
std::u16string html_help_last_error(uintptr_t owner);

// ---- tests ----
struct html_help_request {
    std::u16string file;
    unsigned command;
    uintptr_t data;
};
const std::vector<html_help_request>& html_help_requests();
void html_help_reset();
