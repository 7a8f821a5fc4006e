// A paste of text from outside into an edit window: the text split into
// lines and put in where the caret stands, as the window's own Paste does.
#include "editor_paste.h"
#include <string>
#include <vector>
#include "session_paste.h"

void editor_paste_text(edit_text* t, const char32_t* text, size_t n) {
    if (t->read_only) return;
    std::vector<std::u32string> lines(1);
    for (size_t i = 0; i < n; i++) {
        char32_t c = text[i];
        if (c == U'\r' || c == U'\n') {
            if (c == U'\r' && i + 1 < n && text[i + 1] == U'\n') i++;
            lines.emplace_back();
        } else if (c >= 32 || c == U'\t') {
            lines.back() += c;   // other controls are not text, as they are not typed
        }
    }
    if (lines.size() == 1 && lines[0].empty()) return;
    edit_paste_characters(t, lines, false);
}

bool editor_paste_pending(edit_text* t) {
    std::u32string text;
    if (!session_paste_pending_take(&text)) return false;
    editor_paste_text(t, text.data(), text.size());
    return true;
}
