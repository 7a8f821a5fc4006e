// The system colour dialog: without a display its answer is a typed number,
// the colour value (red | green << 8 | blue << 16); a negative one cancels.
#pragma once
#include <cstdint>

typedef uintptr_t HWND;

constexpr uint32_t CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CC_SOLIDCOLOR = 0x80;

struct CHOOSECOLORW {
    uint32_t lStructSize;
    HWND hwndOwner;
    uintptr_t hInstance;
    uint32_t rgbResult;
    uint32_t* lpCustColors;  // 16 entries
    uint32_t Flags;
};

int ChooseColorW(CHOOSECOLORW* c);
