// The language bar's elements as the text of one terminal row.
#include "langbar_row.h"
#include "langbar_window.h"

bool langbar_row_text(std::u32string* out) {
    const std::vector<langbar_element>* list = langbar_elements(langbar_window);
    if (!list) return false;
    out->clear();
    for (const langbar_element& e : *list) {
        if (e.flags & LB_BLANK) {
            *out += U' ';
            continue;
        }
        for (size_t i = 0; i < e.display.size(); i++) {
            char32_t c = e.display[i];
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < e.display.size()) c = 0x10000 + ((c - 0xD800) << 10) + (e.display[++i] - 0xDC00);
            *out += c < 0x20 ? U' ' : c;
        }
    }
    return true;
}

bool langbar_row_present() { return langbar_window != 0; }
