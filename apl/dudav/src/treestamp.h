// The tree stamp: counts every node that joins or leaves a symbol tree and
// every tree made or dropped.
#pragma once
#include <cstdint>

// While it and the heap's code epoch stand still, a tree holds the very
// nodes it held: a lookup's answer, a node or none, still stands.
extern uint64_t g_tree_stamp;

// Moves on whenever a node leaves a tree, or a tree goes, other than a live
// instance's or a dead namespace's: while it and the code epoch stand still,
// a node found in a class's tree is still there.
extern uint64_t g_shared_tree_stamp;
