// The language bar's elements as the text of one terminal row.
#include "langbar_row.h"
#include "utf8form.h"
#include "langbar_window.h"

// Builds the row from the list of the bar in langbar_window, one cell per character and one per
// blank; langbar_row_element_at counts cells the same way, so a change here must be made there
// too.
bool langbar_row_text(std::u32string* out) {
    const std::vector<langbar_element>* list = langbar_elements(langbar_window);
    if (!list) return false;
    out->clear();
    for (const langbar_element& e : *list) {
        if (e.flags & LB_BLANK) {
            *out += U' ';
            continue;
        }
        for (uint64_t i = 0; i < e.display.size();) {
            char32_t c = utf16_next(e.display.data(), e.display.size(), &i);
            *out += c < 0x20 ? U' ' : c;
        }
    }
    return true;
}

bool langbar_row_present() { return langbar_window != 0; }
