// The hook through which an undefined name may turn out to be a .NET type
// or namespace that ⎕USING reaches (filled by the bridge's module).
#pragma once
#include "pocket.h"

// The namespace the name now stands for (counted), or nullptr.
extern pocket* (*net_name_hook)(pocket* node);
