// What the searches over items of nested arrays share between their files.
#pragma once
#include <cstdint>
#include "pocket.h"

// Whether major cell i of the array in ts matches cell j of the one in ps
// item by item, as ≡ compares them (cells of cell items). May allocate.
bool nested_cells_match(word* ts, uint64_t i, word* ps, uint64_t j, uint64_t cell);
// The search of nested_search (search.h) under a non-zero ⎕CT, hashing items
// on tolerance-safe keys; 0 when some item cannot be keyed so (a namespace,
// a complex or wide number among its first numbers) or under ⎕FR 1287.
int nested_tolerant_search(word* ts, word* ps, uint64_t cell, uint64_t nt, uint64_t np, int unique, word* hs);

// The same keys for the tables kept between searches, under tolerance t
// (⎕CT when ⎕FR is 645). Whether they serve t; an item's hash (false when
// it cannot be keyed so); the hashes a tolerantly equal item can lie under
// (how many, 0 when the probe cannot be keyed so).
constexpr int NESTED_PROBE_HASHES = 16;

// Tuned: levels of nesting the item hashes look into. Below it an array
// adds only its shape, so equal items still hash alike, and the hash walk
// stays off the machine stack however deep outside data nests.
constexpr unsigned NESTED_HASH_LEVELS = 48;
bool nested_tolerant_keys_apply(double t);
bool nested_tolerant_cell_hash(double t, const word* d, uint64_t i, uint64_t cell, uint64_t* out);
int nested_tolerant_probe_hashes(double t, const word* d, uint64_t j, uint64_t cell, uint64_t* out);
