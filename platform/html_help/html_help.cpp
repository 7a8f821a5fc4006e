// The help viewer stand-in: no compiled-help viewer exists here, so it
// behaves as the missing library would, and keeps what it was asked.
#include "html_help.h"

namespace {
std::vector<html_help_request> requests;
}

uintptr_t html_help(uintptr_t, const char16_t* file, unsigned command, uintptr_t data) {
    requests.push_back({file ? file : u"", command, data});
    return 0;
}

std::u16string html_help_last_error(uintptr_t) { return {}; }

const std::vector<html_help_request>& html_help_requests() { return requests; }
void html_help_reset() { requests.clear(); }
