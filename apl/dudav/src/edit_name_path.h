// The editor's check of a new name for an edited object (CH): a dotted
// name's path must lead through namespaces.
#pragma once
#include <cstddef>

// 1 when every part of name[0..n) but the last steps into a namespace from
// the current one (⎕SE, #, ##, a namespace or class, a variable that refers
// to one) and the last part is a name, whose node is then made in the
// namespace reached; 0 when the path does not lead there (an undefined part
// leaves no name behind).
int edit_name_path_resolves(const char32_t* name, size_t n);
