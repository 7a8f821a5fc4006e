// Function values in compiled traditional functions: the class of a defined
// function a name holds now, the dfns written inside a function (compiled
// with it, made where they stand as the walk makes them) and a function
// stored into a local.
#pragma once
#include <cstdint>
#include "pocket.h"

struct temps_node;

// What the name's node holds now, as the compiler may call it: 2 a defined
// function or dfn taking a right argument, 3 a niladic defined function,
// 0 anything else.
unsigned bc_named_function_class(pocket* node);

// The dfn whose opening brace keyword is at byte `open` of body, as a record
// of its own (into hold, which the caller pushed empty), compiled: nullptr,
// or the reason it stays interpreted. May allocate.
const char* bc_nested_dfn_unit(pocket* body, pocket* names, uint64_t open, temps_node* hold);

// Executor: PFUNCTION becomes the dfn that closes at keyword byte `close` of
// the running body, made as the walk makes it; it takes the compiled form of
// the record at index `unit` of the running function's name list (0 none,
// else index + 1) when it has none of its own. May allocate.
void bc_make_nested_dfn(uint64_t close, unsigned unit);

// Executor: Larg, Rarg and PFUNCTION set for the walk's assignment of the
// function in PFUNCTION to the name whose node is given.
void bc_function_assignment_setup(pocket* node);

// What the name's node holds now as an operator: 4 a monadic, 5 a dyadic
// defined operator or dfn operator, 0 anything else.
unsigned bc_named_operator_class(pocket* node);
// Executor: PFUNCTION becomes the operator the node holds (SYNTAX ERROR when
// it no longer holds one of that valence).
void bc_load_operator(pocket* node, bool dyadic);
// Executor: the derived function in PFUNCTION, of a defined operator, binds
// its function operands to the namespaces the walk binds them to.
void bc_bind_operands();
