// The "Xml Spreadsheet" clipboard format, read only.
#pragma once
#include <cstdint>
#include "pocket.h"

// The matrix of cell values of a spreadsheet in zero-terminated UTF-8 bytes
// (counted). The registers Larg, Rarg and Rslt are used and left empty.
pocket* xmlss_convert(const uint8_t* bytes);
