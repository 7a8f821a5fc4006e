// The outline of an edit window's text: each block (control structure,
// function, dfn, class, namespace, property …) with its kind, name and
// lines, rebuilt from the lines, and the queries the editor asks of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>
#include "../apl/dudav/src/oo_outline.h"

struct outline_item {
    long first = 0, last = 0;     // lines from 0; equal for a one-line block
    unsigned kind = 0;            // the opening keyword's code (outline_kind)
    int level = 0;                // nesting depth of the opening keyword
    std::u32string name;          // empty when the block has none
    uint32_t flags = 0;           // a function's member flags
    long open_column = 0, close_column = 0;
    unsigned close_kind = 0;      // the closing keyword's code (the kind when none)
};
// Ordered by first line.
using outline_items = std::vector<outline_item>;

// The outline of the lines. script: :Class and :Namespace lines at the outer
// level count (a script window); elsewhere they open nothing there.
outline_items outline_rebuild(const std::vector<std::u32string>& lines, bool script);

// The innermost entry of the kind (−1 any, OK_CONTAINER classes, interfaces
// and namespaces) that spans the line over more than one line; null when none.
const outline_item* outline_innermost(const outline_items& list, long line, int kind);
const outline_item* outline_innermost_of_kinds(const outline_items& list, long line, std::initializer_list<int> kinds);
// The outermost ∇ function or dfn holding the line.
const outline_item* outline_outermost_function(const outline_items& list, long line);
// The dotted names of the containers holding the line (A.B.C); with
// functions also of the functions and dfns, the innermost of them in *inner.
std::u32string outline_path(const outline_items& list, long line);
std::u32string outline_path_with_functions(const outline_items& list, long line, const outline_item** inner);
// Walks a dotted name member by member (direct members only; sections are
// no level) within the first `lines` lines: the entry, and in *container the
// entry the last part was found in (null at the top).
const outline_item* outline_find_path(const outline_items& list, long lines, const std::u32string& dotted,
                                      const outline_item** container);
// The smallest first line of the entries of the kind that sit directly in
// the container (of container_kind) that holds the line; −1 when none.
// Property accessors do not count as functions.
long outline_first_of_kind_in_container(const outline_items& list, long line, unsigned kind, int container_kind);
// The entry whose opening (closing) keyword covers the column of the line.
const outline_item* outline_entry_at_opener(const outline_items& list, long line, long column);
const outline_item* outline_entry_at_closer(const outline_items& list, long line, long column);
const outline_item* outline_entry_starting_at(const outline_items& list, long line);
// A method shown under h class header lines, its m lines followed by the
// class's closing lines: two unnamed sections, the header (0 to h−1) and
// the footer (h+m to the last line, when there is such a line), kept in
// first-line order. Nothing when h or m is 0.
void outline_add_header_regions(outline_items& list, long header_lines, long method_lines, long line_count);
// Lines inserted (delta > 0) or deleted after the line move the entries beyond it.
void outline_shift(outline_items& list, long line, long delta);
long outline_count(const outline_items& list, int kind);
// The header a new member of the kind gets, numbered: "Class3", "r←Method4
// args"; *name_at the name's offset and *kind_length the kind word's length.
// Empty for a kind without a template.
std::u32string outline_new_item_text(unsigned kind, long number, size_t* name_at, size_t* kind_length);
