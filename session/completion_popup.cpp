// The terminal's completion list: candidates for the text before the caret,
// sorted as a list box sorts them, the remembered choice preselected, at most
// "AutoComplete\Rows" shown at a time.
#include "completion_popup.h"
#include <algorithm>
#include <string>
#include <vector>
#include "completion.h"
#include "completion_accept.h"
#include "config_lookup.h"
#include "key_queue.h"
#include "options.h"
#include "session_input.h"
#include "session_log.h"
#include "key_decoder.h"

namespace {

// Runs a completion list as a small state machine driven by key events. While closed, a completion
// key makes open_list take the prefix before the caret, gather, sort and deduplicate candidates,
// and preselect one; while open, keys move the choice, accept it, cancel, or close the list and
// pass through. Keys can arrive directly or packed into integer codes, optionally with a window's
// own line. All state is shared in this file's statics, and the row and width functions read it
// for drawing.
struct candidate {
    std::u32string text;
    int number;
};

std::vector<candidate> list;
std::u32string typed;  // the prefix the candidates extend
// Count of leading candidate characters already typed, set by completion_candidates; accept starts
// typing after them.
size_t replaced = 0;
// While the list is open, first_shown <= chosen < first_shown + max_rows, so the chosen row stays
// in view.
size_t chosen = 0, first_shown = 0;
bool visible = false;
bool configured = false;
int complete_keys[2], cancel_keys[2];
int max_rows = 3, max_cols = 32;
bool enabled = true;

// Loading the options hands the values on (completion_popup_apply); the
// first use loads them when nobody did.
void configure() {
    if (configured) return;
    completion_popup_apply(options());
}

// A key setting: bits 0-7 the virtual key, bits 8-10 the modifiers exactly.
bool matches(int setting, const key_event& e) {
    // Modifiers must match exactly: setting 0x220 needs vk 0x20 with mods 2, and mods 3 fails.
    // Setting 0 is an unbound key.
    return setting != 0 && !e.is_char && (setting & 0xFF) == e.vk && ((setting >> 8) & 7) == e.mods;
}

// The candidate's number is a global read during the callback, so it is stored together with a
// copy of the text.
void gather(const char32_t* t, size_t n, void*) { list.push_back({std::u32string(t, n), completion_candidate_number}); }

// An edit or trace window that has the keyboard gives the list its line
// instead of the session (null: the session's line).
const char32_t* window_text = nullptr;
size_t window_length = 0, window_caret = 0;
uint32_t window_flags = 0;

bool open_list() {
    size_t n;
    const char32_t* t;
    size_t caret;
    uint32_t flags;
    if (window_text) {
        t = window_text, n = window_length, caret = window_caret;
        flags = CF_NAMES | CF_EXTRA | window_flags;
    } else {
        session_flush_output();
        t = session_line_text(session.current_line, &n);
        if (!t) return false;
        caret = session.caret_column < 0 ? 0 : size_t(session.caret_column);
        flags = CF_NAMES | CF_SESSION | CF_EXTRA;
    }
    if (caret > n) caret = n;
    // Text past the limit is ignored and the caret is pulled back with it, so the prefix length,
    // at most caret - lead, stays within the line that was kept.
    if (n > COMPLETION_LINE_MAX) n = COMPLETION_LINE_MAX;
    if (caret > n) caret = n;
    size_t lead = 0;
    while (lead < caret && t[lead] == U' ') lead++;
    static char32_t prefix[COMPLETION_LINE_MAX + 1];
    size_t pn = 0;
    const char32_t* p = t + lead;
    // A line starting with a parenthesis is completed as a whole: for "  )LO" with the caret at 5,
    // lead is 2 and the prefix is the 3 characters ")LO".
    if (lead < caret && t[lead] == U')') {
        flags |= CF_COMMANDS;
        pn = caret - lead;
    } else if (completion_prefix_extract(t, n, caret, prefix, &pn)) {
        p = prefix;
    } else {
        pn = caret - lead;
    }
    if (pn && p[0] == U':') flags |= CF_KEYWORDS;
    list.clear();
    completion_candidates(p, pn, flags, gather, nullptr, &replaced);
    if (list.empty()) return false;
    // Sorting must come before unique, which drops only adjacent equals. Being stable, it keeps
    // the first gathered of two equal names, and so that one's number.
    std::stable_sort(list.begin(), list.end(), [](const candidate& a, const candidate& b) { return a.text < b.text; });
    // a name offered from two sources (a local that is also in the traced line) shows once
    list.erase(std::unique(list.begin(), list.end(), [](const candidate& a, const candidate& b) { return a.text == b.text; }),
               list.end());
    // Copied because p points into the line or the static buffer, while accept needs the prefix at
    // a later key.
    typed.assign(p, pn);
    chosen = first_shown = 0;
    size_t rn;
    if (const char32_t* r = completion_remembered(typed.data(), typed.size(), &rn)) {
        for (size_t i = 0; i < list.size(); i++)
            if (list[i].text == std::u32string(r, rn)) chosen = i;
    }
    // Scrolls just far enough to show the preselected entry: with 3 rows and chosen 5, first_shown
    // becomes 3 and entries 3 to 5 show.
    if (chosen >= size_t(max_rows)) first_shown = chosen - size_t(max_rows) + 1;
    return true;
}

// Stops at both ends instead of wrapping. Needs a non-empty list, which holds while visible is
// set, since open_list fails on an empty one.
void move(long by) {
    long c = long(chosen) + by;
    if (c < 0) c = 0;
    if (c >= long(list.size())) c = long(list.size()) - 1;
    chosen = size_t(c);
    if (chosen < first_shown) first_shown = chosen;
    if (chosen >= first_shown + size_t(max_rows)) first_shown = chosen - size_t(max_rows) + 1;
}

void accept() {
    const candidate& c = list[chosen];
    const char32_t* folder = nullptr;
    size_t folder_n = 0;
    if (c.number >= 100) {
        // Only the first blank separates command from folder, so a folder containing blanks stays
        // whole.
        size_t blank = c.text.find(U' ');
        if (blank != std::u32string::npos) {
            folder = c.text.data() + blank + 1;
            folder_n = c.text.size() - blank - 1;
        }
    }
    // With "LENGTH" and replaced 3, typing starts at "GTH"; the clamp keeps start within the
    // candidate.
    size_t start = replaced < c.text.size() ? replaced : c.text.size();
    completion_accept(typed.data(), typed.size(), c.text.data(), c.text.size(), start, c.number, folder, folder_n);
}

}  // namespace

// Only tells whether the popup would be interested in the key; the list is neither opened nor
// changed. Arrow, page, Escape and Enter keys count only while it is open and no modifier is down.
bool completion_popup_wants(const key_event& e) {
    configure();
    if (e.is_char) return false;
    if (matches(complete_keys[0], e) || matches(complete_keys[1], e) || matches(cancel_keys[0], e) ||
        matches(cancel_keys[1], e))
        return true;
    if (!visible || e.mods) return false;
    return e.vk == VK_UP || e.vk == VK_DOWN || e.vk == VK_PRIOR || e.vk == VK_NEXT || e.vk == VK_ESCAPE ||
           e.vk == VK_RETURN;
}

int32_t completion_popup_key_code(const key_event& e) {
    // Packs key and modifiers downward from the base: vk 32 with mods 2 gives POPUP_KEY_BASE -
    // 544.
    return POPUP_KEY_BASE - int32_t(e.vk & 0xFF) - int32_t(e.mods & 7) * 256;
}

bool completion_popup_code(int32_t code, int* vk, int* mods) {
    // 2048 codes cover 8 modifier combinations of 256 keys. Outside that range vk and mods are
    // left unset; inside it they are filled even when the key is then not used, so 544 unpacks to
    // 32 and 2.
    if (code > POPUP_KEY_BASE || code <= POPUP_KEY_BASE - 2048) return false;
    int32_t k = POPUP_KEY_BASE - code;
    key_event e = {};
    e.vk = *vk = k & 0xFF;
    e.mods = *mods = k >> 8;
    return completion_popup_key(e);
}

bool completion_popup_window_code(int32_t code, const char32_t* text, size_t n, size_t caret, uint32_t flags, int* vk,
                                  int* mods) {
    window_text = text, window_length = n, window_caret = caret, window_flags = flags;
    bool used = completion_popup_code(code, vk, mods);
    // The borrowed text is held only for this call; clearing it makes the next plain key read the
    // session's line again.
    window_text = nullptr;
    return used;
}

bool completion_popup_is_key_code(int32_t code) { return code <= POPUP_KEY_BASE && code > POPUP_KEY_BASE - 2048; }

void completion_popup_close() {
    if (visible) session.redraw = 1;
    visible = false;
}

void completion_popup_apply(const interpreter_options& o) {
    configured = true;
    // Enabled PrefixSize History HistorySize Rows Cols ShowFiles ShowInput;
    // CompleteKey1/2 CancelKey1/2 CommonKey1 EvalKey1
    enabled = o.completion[0] != 0;
    completion_history_configure(o.completion[2] != 0, o.completion[3]);
    // At least one row is kept, as the scrolling sums and page moves rely on a positive count.
    max_rows = std::max(o.completion[4], 1);
    max_cols = std::max(o.completion[5], 6);
    // Ctrl+Space (sent as NUL by every terminal) unless the user chose a key
    complete_keys[0] = o.completion_keys[0] ? o.completion_keys[0] : VK_SPACE | KEYMOD_CTRL << 8;
    complete_keys[1] = o.completion_keys[1];
    cancel_keys[0] = o.completion_keys[2];
    cancel_keys[1] = o.completion_keys[3];
}

int completion_popup_setting(int which) {
    configure();
    switch (which) {
    case 0: return enabled;
    case 1: return max_rows;
    case 2: return max_cols;
    case 3: return complete_keys[0];
    case 4: return complete_keys[1];
    case 5: return cancel_keys[0];
    default: return cancel_keys[1];
    }
}

bool completion_popup_key(const key_event& e) {
    configure();
    if (!visible) {
        if (!enabled || !(matches(complete_keys[0], e) || matches(complete_keys[1], e))) return false;
        // The completion key is taken even when no candidate is found; the list then simply stays
        // closed.
        visible = open_list();
        session.redraw = 1;
        return true;
    }
    session.redraw = 1;
    // These fixed keys are tested before the configured ones, so an unmodified arrow set as a
    // completion key still moves the choice while the list is open.
    if (!e.is_char && e.mods == 0) {
        switch (e.vk) {
            case VK_UP: move(-1); return true;
            case VK_DOWN: move(1); return true;
            case VK_PRIOR: move(-max_rows); return true;
            case VK_NEXT: move(max_rows); return true;
            case VK_ESCAPE: visible = false; return true;
            default: break;
        }
    }
    if (matches(complete_keys[0], e) || matches(complete_keys[1], e) || (!e.is_char && e.vk == VK_RETURN && !e.mods)) {
        visible = false;
        accept();
        return true;
    }
    if (matches(cancel_keys[0], e) || matches(cancel_keys[1], e)) {
        visible = false;
        return true;
    }
    // anything else closes the list and goes on as typed
    visible = false;
    return false;
}

int completion_popup_rows() {
    if (!visible) return 0;
    return int(std::min(list.size() - first_shown, size_t(max_rows)));
}

int completion_popup_width() {
    size_t w = 6;
    // Measures all candidates, not just the rows shown, so the width stays the same while
    // scrolling.
    for (const candidate& c : list) w = std::max(w, c.text.size());
    return int(std::min(w, size_t(max_cols)));
}

const char32_t* completion_popup_row(int i, size_t* n, bool* is_chosen) {
    // Row i counts from first_shown. The returned text belongs to the list and lasts only until
    // the list is next rebuilt; is_chosen is not written when null is returned.
    size_t k = first_shown + size_t(i);
    if (!visible || k >= list.size()) {
        *n = 0;
        return nullptr;
    }
    *is_chosen = k == chosen;
    *n = list[k].text.size();
    return list[k].text.data();
}
