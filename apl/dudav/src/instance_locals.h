// The mark of a name an instance keeps once a method has localised it there.
#pragma once
#include <cstdint>

// One of the symbol node's keep bits: the method's next call finds the node
// instead of making it again, and it goes with the instance's tree.
constexpr uint64_t SN_INSTANCE_LOCAL = 1ull << 16;
