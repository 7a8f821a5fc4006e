// Marking every match of the Find box's text in the visible lines of an edit
// window ("HighlightSearchMatches"): bit 4 of each matched character's
// attribute byte, cleared and set again on every marking pass.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint8_t ATTR_SEARCH_MATCH = 4;

// What marking needs of a window's lines.
struct highlight_lines {
    void* context;
    long (*count)(void* context);
    const char32_t* (*line)(void* context, long row, size_t* n);
    // The row's attribute vector (one byte a character, as long as the
    // line), made zeroed when make is set and none exists; null when none.
    uint8_t* (*attributes)(void* context, long row, bool make);
    // A vector left without any bit set is given back.
    void (*release_attributes)(void* context, long row);
    // The row's marks changed: repaint it.
    void (*invalidate_row)(void* context, long row);
};

// The option: −2 inverts, 0 or 1 sets, anything above 1 only asks; the value
// before. It is read once from the settings (1 when absent); a change is not
// written back. After a change the hook re-marks every window.
int highlight_matches_option(int value);
extern void (*highlight_option_changed_hook)();

// Marks rows first up to end (excluded) for the search text of the Find box
// (at most 256 characters are used), under the Find options word.
void highlight_visible_lines(const highlight_lines* w, const char32_t* text, size_t n, long first, long end);
