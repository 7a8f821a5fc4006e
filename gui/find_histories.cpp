// The search and replacement histories of the Find / Replace dialog.
#include "find_histories.h"
#include "../platform/comctl/lists_bars.h"

namespace {

std::vector<recent_entry> histories[2];

int exact(const std::u16string& a, const std::u16string& b) { return a == b ? 0 : 1; }

}  // namespace

void find_history_add(find_history_kind kind, const char16_t* text, uint32_t options) {
    if (!text || !*text) return;
    ring_insert_front(&histories[kind], FIND_HISTORY_SLOTS, recent_entry{text, options & FIND_OPTION_BITS}, exact);
}

const std::vector<recent_entry>& find_history(find_history_kind kind) { return histories[kind]; }

uint32_t find_history_choose(find_history_kind kind, int index, uint32_t current) {
    const std::vector<recent_entry>& h = histories[kind];
    if (index < 0 || size_t(index) >= h.size()) return current;
    return (current & ~FIND_OPTION_BITS) | (h[size_t(index)].flags & FIND_OPTION_BITS);
}

void find_histories_clear() {
    histories[0].clear();
    histories[1].clear();
}

void find_history_add(HWND combo, find_history_kind kind, const char16_t* text, uint32_t options) {
    find_history_add(kind, text, options);
    if (combo) combo_fill_history(combo, kind);
}

void combo_fill_history(HWND combo, find_history_kind kind) {
    if (!combo) return;
    char16_t text[256];
    int n = GetWindowTextW(combo, text, 256);
    text[n > 0 ? n : 0] = 0;
    LRESULT sel = SendMessageW(combo, CB_GETEDITSEL, 0, 0);
    while (SendMessageW(combo, CB_GETCOUNT, 0, 0) > 0) SendMessageW(combo, CB_DELETESTRING, 0, 0);
    const std::vector<recent_entry>& h = histories[kind];
    for (size_t i = h.size(); i-- > 0;) {
        LRESULT at = SendMessageW(combo, CB_INSERTSTRING, 0, LPARAM(h[i].path.c_str()));
        if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(h[i].flags));
    }
    SetWindowTextW(combo, text);
    SendMessageW(combo, CB_SETEDITSEL, 0, LPARAM(sel));
}
