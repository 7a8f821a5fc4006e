// The sorted bar lists of a splitter host: during a layout pass or a direct
// position change the host keeps, in its window data, its vertical and its
// horizontal bars sorted by position; only bars in these lists push or are
// pushed.
#pragma once
#include "splitter_tree.h"

constexpr int32_t SPLIT_SLOT_BAR_LISTS = 18;
constexpr int SPLIT_BAR_LIST_MAX = 64;   // when full, the bar with the highest position drops out

struct splitter_bar_lists {
    int count[2];   // [0] horizontal bars, [1] vertical
    splitter_node* bars[2][SPLIT_BAR_LIST_MAX];
    int32_t at[2][SPLIT_BAR_LIST_MAX];   // the positions they were sorted by
};

// Builds the lists into the host's data (replacing any); before_resize
// measures positions in the host's previous window rectangle. A failed
// allocation leaves no lists.
void splitter_bar_lists_build(HWND host, bool before_resize);
void splitter_bar_lists_drop(HWND host);
const splitter_bar_lists* splitter_bar_lists_of(HWND host);
// Set while lists are built: the root's rectangle in place of the host's client area.
extern const RECT* splitter_root_rect_override;
// The bars parallel to n other than n that are not moving: from the host's
// lists when it keeps them, else from lists made for this call. Their count.
int splitter_parallel_bars(const splitter_node* n, splitter_node** out);
