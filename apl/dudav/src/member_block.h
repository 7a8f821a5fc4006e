// Finding a member's own lines (a ∇ function, a dfn, a namespace inside the
// script) in the lines of a script or function file, by their text.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pocket.h"

// Characters of a line (and of a block's dotted path) these read and compare.
constexpr size_t MEMBER_LINE_CAP = 1024;

// The dotted names of the :Namespace, :Class and :Interface blocks that hold
// line `at` of lines (a nested vector of character lines), outermost first;
// its length (0 at the top), cut at cap.
size_t member_block_path(pocket* lines, int64_t at, char32_t* out, size_t cap);

// The lines (first, count) of the member called name in lines, within the
// blocks that path names: its ∇ … ∇ lines, or a dfn's lines from name←{ to
// its closing brace. The member at line `at` is taken when it is there (there
// also a function without ∇ lines, which runs to the end); else the one such
// member anywhere. False when there is none, or more than one and none at
// `at`. Nothing is allocated.
bool member_block_find(pocket* lines, const char32_t* name, size_t n, const char32_t* path, size_t pn, int64_t at,
                       int64_t* first, int64_t* count);

// The lines (first, count) of the :Namespace (or :Class, :Interface) block
// called name within the blocks that path names, to its closing line: false
// when there is none, or more than one. Nothing is allocated.
bool member_block_space(pocket* lines, const char32_t* name, size_t n, const char32_t* path, size_t pn,
                        int64_t* first, int64_t* count);

// How many of the comment and blank lines just above line `at` of lines (a
// block's keyword line) belong to the block: those the same script's lines
// ws hold above the block's range there (from ws_first) are its parent's,
// and the rest its own, as a window on the block put them there. 0 when the
// parent's lines there are not the same. Nothing is allocated.
int64_t member_block_lead(pocket* lines, int64_t at, pocket* ws, int64_t ws_first);
