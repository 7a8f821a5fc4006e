// A control's shown caption, from its record or its window.
#include "caption_text.h"
#include <cstdlib>
#include "gui_model.h"
#include "gui_texts.h"

// A Label never falls back to its window: without a given caption it yields just the terminator,
// as does a missing window for other classes.
std::vector<char16_t> gui_caption_units(int n, HWND w) {
    std::vector<char16_t> text;
    int32_t* h = gui_head(n);
    if (h && h[H_CLASS] == GC_LABEL) {
        uint64_t len = 0;
        char16_t* t = gui_given(n, PX_CAPTION) ? gui_text16_alloc(gui_value(n, REC_PROPS + PX_CAPTION), &len) : nullptr;
        if (t) text.assign(t, t + len);
        free(t);
    } else if (w) {
        int len = GetWindowTextLengthW(w);
        // GetWindowTextW writes its own terminator, hence the extra unit, cut off again
        // afterwards.
        text.resize(size_t(len > 0 ? len : 0) + 1);
        GetWindowTextW(w, text.data(), len + 1);
        text.resize(size_t(len > 0 ? len : 0));
    }
    text.push_back(0);
    return text;
}
