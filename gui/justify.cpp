// Justify read from the values kept as given.
#include "justify.h"
#include "coords.h"
#include "gui_model.h"

int gui_justify_code(int n) {
    static const int id = gui_property_id(u"Justify");
    word v = gui_other_value(n, id);
    static const char* const names[] = {"None", "Left", "Right", "Center", "Centre"};
    for (int i = 0; v && i < 5; i++)
        if (gui_text_equals(v, names[i])) return i;
    return -1;
}
