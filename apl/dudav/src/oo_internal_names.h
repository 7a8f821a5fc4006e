// The names a class makes for the code behind its properties (⍙P⍙get,
// ⍙P⍙PGET ...): members of the class that no listing shows.
#pragma once
#include "pocket.h"

// Whether the node, a name of the current space, is such a name: only in a
// class or instance, and only of the form ⍙name⍙role for a role a property's
// code takes.
bool is_property_internal_name(pocket* node);
