// The names a class makes for the code behind its properties (get_P,
// ⍙P⍙PGET ...): members of the class that no listing shows.
#pragma once
#include "pocket.h"

// Whether the node, a name of the current space, is such a name: only in a
// class or instance, and only an accessor (role_name, carrying its role) or
// of the form ⍙name⍙role for a role a property's code takes, holding the
// wrapper the class wrote (a user's function so named is listed).
bool is_property_internal_name(pocket* node);

// Whether a name in 16-bit characters reads ⍙name⍙role for a role of the
// wrappers a property's definition makes.
bool is_property_road_name(const char16_t* t);
