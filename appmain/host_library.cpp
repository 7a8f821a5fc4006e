// The shared library's own part: nothing but the core, whose Tavrel_ entry
// points a host program calls; the program entry stays in the program.
#include "../com/host_entry.h"
