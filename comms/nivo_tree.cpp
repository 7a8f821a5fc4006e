// The workspace tree for the client: the top level (# and ⎕SE) and the
// names of one namespace at a time, namespaces named by weak references so
// that the tree keeps none of them alive.
#include "root.h"
#include "nivo.h"

void nivo_tree_list(int, word*) {}
void nivo_tree_forget() {}
