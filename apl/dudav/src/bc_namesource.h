// A namespace as the compiler's name source: its functions quadNC, quadAT and
// getValue are asked about a function's non-local names before it compiles.
#pragma once
#include <cstdint>
#include "pocket.h"

struct temps_node;

// The namespace (held by the caller) asked by the next compilation with
// source BC_SOURCE_SPACE; read only as that compilation starts.
constexpr int BC_SOURCE_SPACE = 2;
void bc_source_space(temps_node* space);

// Asks about every name of the function held in fn not marked in local, the
// values given kept in values for the rest of the compilation: runs APL
// code, so every heap pointer is stale afterwards. An error the namespace's
// functions do not trap is signalled again from here. names is the record's
// word holding its name list.
void bc_source_gather(temps_node* fn, const uint8_t* local, temps_node* values, unsigned names);

// What the namespace said of name k: the class of the name table (undefined,
// variable, function, operator); of a function 2 (takes an argument) or 3
// (niladic); of an operator 4 or 5; 0 for anything unsaid.
unsigned bc_source_class(unsigned k);
unsigned bc_source_function_class(unsigned k);
unsigned bc_source_operator_class(unsigned k);
// The value getValue gave for name k as a constant (not counted), or null.
pocket* bc_source_constant(unsigned k);
