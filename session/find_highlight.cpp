// Search-match highlighting: the Find box's text compiled with the shared
// options, each visible line's old marks cleared and its matches marked.
#include "find_highlight.h"
#include <cstdlib>
#include "config_lookup.h"
#include "find_lines.h"
#include "find_pattern.h"
#include "find_state.h"

// Marks the search matches in a window's visible rows by setting one bit in each matched
// character's attribute byte. A pass compiles the text once, then for each row clears the old
// marks, lets find_each_match call mark for the new ones, and repaints the row if the two differ.
// The option, read from the settings on first use, gates the whole pass.
void (*highlight_option_changed_hook)() = nullptr;

namespace {

constexpr size_t FIND_BOX_MAX = 256;  // the Find box's text is read at most this long
int option = -1;

struct marking {
    const highlight_lines* w;
    long row;
    uint8_t* attrs;
    size_t n;
};

void mark(size_t column, size_t length, void* context) {
    marking* m = static_cast<marking*>(context);
    // The vector is made only at a row's first match, so rows without matches need none.
    if (!m->attrs) m->attrs = m->w->attributes(m->w->context, m->row, true);
    if (!m->attrs) return;
    for (size_t k = column; k < column + length && k < m->n; k++) m->attrs[k] |= ATTR_SEARCH_MATCH;
}

}  // namespace

int highlight_matches_option(int value) {
    if (option < 0) {
        const char16_t* v = config_value_lookup(u"HighlightSearchMatches");
        option = 1;
        if (v && v[0]) {
            long x = 0;
            // Only leading digits count: "12" turns the option on, while "0" or "x" gives 0 and
            // turns it off. A missing or empty setting keeps the 1.
            for (const char16_t* p = v; *p >= u'0' && *p <= u'9'; p++) x = x * 10 + (*p - u'0');
            option = x != 0;
        }
    }
    int before = option;
    int after = value == -2 ? !option : value == 0 || value == 1 ? value : option;
    if (after != option) {
        // Stored before the hook runs, so a marking pass started from the hook already sees the
        // new value.
        option = after;
        if (highlight_option_changed_hook) highlight_option_changed_hook();
    }
    return before;
}

void highlight_visible_lines(const highlight_lines* w, const char32_t* text, size_t n, long first, long end) {
    if (highlight_matches_option(2) != 1) return;
    if (n > FIND_BOX_MAX) n = FIND_BOX_MAX;
    int32_t pattern[3 * FIND_BOX_MAX + 256];
    pattern[0] = 0;
    uint32_t o = search_options_get();
    bool compiled = n > 0 && regex_compile(text, n, pattern, pattern + sizeof pattern / sizeof pattern[0],
                                           !(o & FIND_MATCH_CASE), (o & FIND_REGEX) != 0,
                                           (o & FIND_WHOLE_WORD) != 0) == 0;
    bool anchored = regex_last_compile.anchored;
    long count = w->count(w->context);
    if (end > count) end = count;
    for (long row = first < 0 ? 0 : first; row < end; row++) {
        size_t len = 0;
        const char32_t* s = w->line(w->context, row, &len);
        marking m = {w, row, w->attributes(w->context, row, false), len};
        // the old marks, kept to see whether the row must be painted again
        static uint8_t before[4096];
        size_t kept = len < sizeof before ? len : sizeof before;
        // Marks past the buffer cannot be compared, so a row longer than 4096 characters is
        // repainted on every pass.
        bool changed = len > kept;
        if (m.attrs) {
            for (size_t k = 0; k < len; k++) {
                if (k < kept) before[k] = m.attrs[k] & ATTR_SEARCH_MATCH;
                m.attrs[k] &= uint8_t(~ATTR_SEARCH_MATCH);
            }
        } else {
            // The buffer is static and still holds an earlier row's marks; without zeroing, they
            // would count as this row's.
            for (size_t k = 0; k < kept; k++) before[k] = 0;
        }
        // With an empty text or a failed compile this is skipped, and the pass just removes old
        // marks.
        if (compiled && s) find_each_match(pattern, anchored, s, len, mark, &m);
        if (m.attrs) {
            bool any = false;
            for (size_t k = 0; k < len; k++) {
                // Tests all bits, not just the match bit, so a vector carrying other attributes is
                // kept.
                any |= m.attrs[k] != 0;
                if (k < kept && (m.attrs[k] & ATTR_SEARCH_MATCH) != before[k]) changed = true;
            }
            if (!any) w->release_attributes(w->context, row);
        } else {
            for (size_t k = 0; k < kept && !changed; k++) changed = before[k] != 0;
        }
        if (changed && w->invalidate_row) w->invalidate_row(w->context, row);
    }
}
