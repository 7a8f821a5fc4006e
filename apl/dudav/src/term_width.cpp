// Character widths through wcwidth under a UTF-8 character locale taken for
// the call only, so the process's locale (and with it number formatting)
// stays as it is.
#include "term_width.h"
#include <clocale>
#include <cwchar>
#include <locale.h>

namespace {

locale_t utf8_locale() {
    static locale_t loc = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        if (!loc) loc = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", locale_t(0));
    }
    return loc;
}

}  // namespace

int term_char_cells(char32_t c) {
    if (c < 0x1100) return 1;  // nothing below is wide
    locale_t loc = utf8_locale();
    if (!loc) return 1;
    locale_t old = uselocale(loc);
    int w = wcwidth(wchar_t(c));
    uselocale(old);
    return w == 2 ? 2 : 1;
}
