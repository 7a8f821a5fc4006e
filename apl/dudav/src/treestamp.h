// The tree stamp: counts every node that joins or leaves a symbol tree and
// every tree made or dropped.
#pragma once
#include <cstdint>

// While it and the heap's code epoch stand still, a tree holds the very
// nodes it held: a lookup's answer, a node or none, still stands.
extern uint64_t g_tree_stamp;
