// The standard OLE types a signature may name (OLE_COLOR, OLE_HANDLE, the
// pixel positions, IPictureDisp and IFontDisp) with their published
// identifiers, and their descriptions in a type library that imports them.
#pragma once
#include <cstdint>
#include "../platform/com/typelib.h"

struct ole_standard_type {
    const char16_t* name;
    uint32_t code;
    GUID id;
};
// The entry of a type code, null when the code is none of them.
const ole_standard_type* ole_standard_type_of(uint32_t code);
// The description of a type code for a parameter or result: by reference a
// pointer, with other top bits a safe array, to the low 12 bits' type (the
// inner description in inner); a standard type a user-defined one that ti
// imports; 265 the unsigned byte, 266 a BSTR; any other code as it is.
void ole_type_describe(uint64_t type, TYPEDESC* out, TYPEDESC inner[2], ICreateTypeInfo* ti);
