// Global atoms: names kept once, case-blind, with a use count; string atoms
// are numbered 0xC000-0xFFFF, "#n" names the integer atom n (1-0xBFFF).
#pragma once
#include <cstddef>
#include <cstdint>

typedef uint16_t ATOM;

// 0 for an empty, too long (over 255) or unnumberable name, or a full table.
ATOM GlobalAddAtomW(const char16_t* name);
ATOM GlobalFindAtomW(const char16_t* name);
// The remaining count's atom is freed at zero; answers 0 on success, the atom
// when it is unknown.
ATOM GlobalDeleteAtom(ATOM atom);
// Characters copied (without the terminator, which is always written when
// size > 0); 0 for an unknown atom.
unsigned GlobalGetAtomNameW(ATOM atom, char16_t* buffer, int size);

// Tests: forget every string atom.
void atoms_reset();
