// The table of HRESULT names.
#pragma once
#include <cstdint>

struct hresult_name_row {
    uint32_t value;
    const char16_t* name;
};
const hresult_name_row* hresult_name_table(uint32_t* count);
