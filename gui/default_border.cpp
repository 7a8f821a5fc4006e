// The Border an object has when none was given: framed edits and lists only
// without visual styles, which draw their own edges.
#include "gui_model.h"
#include "visual_styles.h"

int gui_default_border(int n, int cls) {
    switch (cls) {
        case GC_FORM: {
            int32_t* h = n > 0 ? gui_head(n) : nullptr;
            int32_t* p = h && h[H_PARENT] > 0 ? gui_head(h[H_PARENT]) : nullptr;
            return !p || p[H_CLASS] == GC_ROOT ? 1 : 0;
        }
        case GC_GROUP: case 13 /* Combo */: case 38 /* StatusField */: case 48 /* DragList */:
        case 79 /* ComboEx */:
            return 1;
        case GC_EDIT: case 10 /* List */: case 47 /* RichEdit */: case 57 /* Spinner */:
        case 78 /* DateTimePicker */:
            return gui_styles_active() ? 0 : 1;
        default: return 0;
    }
}
