// Small readers over the registry for code that lists keys and reads their
// default texts.
#pragma once
#include <string>
#include <vector>

#include "registry.h"

// The names of the keys directly under root\sub, in order; none when it is missing.
std::vector<std::u16string> registry_subkeys(HKEY root, const std::u16string& sub);
// The default value of root\sub when it is a text.
bool registry_default_text(HKEY root, const std::u16string& sub, std::u16string& out);
