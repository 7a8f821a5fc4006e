// The rank operator's state and services shared by its dispatch (rank.cpp)
// and its shortcuts (rank_shortcuts.cpp).
#pragma once
#include <cstdint>
#include "pocket.h"
#include "root.h"

constexpr unsigned MAX_RANK = 15;

// The ranks of the current call; the field the valence uses holds the
// effective rank once parsed.
struct rank_spec_record {
    int monadic, left, right;
};
extern rank_spec_record rank_spec;

unsigned rank_of(word v);   // 0 for a scalar or a value that is not an array
// An item of a simple numeric array as a double.
double numeric_item(pocket* p, uint64_t i);
// An item that must be an integer of 32 bits: DOMAIN ERROR at `rank` line.
int small_int_item(pocket* p, uint64_t i, unsigned line);
// Rarg -> Rslt: the cells of rank k enclosed, as ⊂[last k axes] would.
void enclose_cells(unsigned k);
// The general definition, for a shortcut that finds it cannot serve.
void rank_general(bool dyadic);
// 1 when a shortcut gave the result in Rslt (arguments and PFUNCTION
// released), 0 to let the general definition run.
int rank_dyadic_shortcut(word f);
int rank_monadic_shortcut(word f);
