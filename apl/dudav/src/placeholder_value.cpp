// Values fetched on use (shared variables, properties, futures): until those
// facilities exist no placeholder yields a value, so the accessor reports it.
#include "accessor.h"

void resolve_value_pocket(word*, int, int) {}
