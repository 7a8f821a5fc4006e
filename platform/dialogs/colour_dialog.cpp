// The colour dialog answered as a question.
#include "colour_dialog.h"
#include "questions.h"

int ChooseColorW(CHOOSECOLORW* c) {
    if (!c) return 0;
    long value = (c->Flags & CC_RGBINIT) ? long(c->rgbResult) : 0;
    if (ask_number(c->hwndOwner, u"Color", u"Colour (red + 256×green + 65536×blue)", &value) != IDOK) return 0;
    if (value < 0 || value > 0xFFFFFF) return 0;
    c->rgbResult = uint32_t(value);
    return 1;
}
