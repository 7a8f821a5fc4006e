// The search and replacement histories of the Find / Replace dialog.
#include "find_histories.h"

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
