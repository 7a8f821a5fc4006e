// Weak references: numbers naming namespaces without counting them.
#pragma once
#include <cstdint>
#include "pocket.h"

// A new number for the namespace in value (DOMAIN ERROR for anything else);
// shared: the namespace's shared number when it has one.
uint64_t weak_ref_make(word value, bool shared);
// The namespace of a number, or nullptr for a cleared entry; numbers outside
// the table are DOMAIN ERROR when signal is set.
pocket* weak_ref_get(int64_t number, bool signal);
// Frees a number's entry and gives the namespace it named (0: nothing).
pocket* weak_ref_release(int64_t number);
void weak_ref_clear_target(pocket* ns);
void weak_ref_clear_all();
void weak_ref_ibeams_install();
