// Align and TickAlign kept as given: one of the alignment names in any case,
// kept as the list spells it; menus and date pickers stand only left or right.
#include "align_names.h"

#include "gui_model.h"

namespace {

constexpr int ID_ALIGN = 60, ID_BAR_ALIGN = 350, ID_TICKALIGN = 291;
constexpr int MENU = 7, MENU_ITEM = 8, DATE_PICKER = 78, TAB_CONTROL = 70;

const char* const names[] = {"None",     "Top",        "Left",        "Right", "Bottom", "Center", "Centre",
                             "TopLeft", "TopRight", "BottomLeft", "BottomRight", "Both", nullptr};
const char* const sides[] = {"Left", "Right", nullptr};

// The names class cls takes for property id, or nullptr when its Align is another's business.
const char* const* names_for(int cls, int id) {
    // a TabControl's edge is a window style, checked with the others
    if ((id != ID_ALIGN && id != ID_BAR_ALIGN && id != ID_TICKALIGN) || cls == TAB_CONTROL) return nullptr;
    if (!gui_class_has_property(cls, PX_COUNT + id)) return nullptr;
    return id == ID_ALIGN && (cls == MENU || cls == MENU_ITEM || cls == DATE_PICKER) ? sides : names;
}

bool empty_array(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)) && !pocket_element_count(as_pocket(v)); }

}  // namespace

int gui_align_check(int cls, int id, word v) {
    const char* const* list = names_for(cls, id);
    if (!list || empty_array(v)) return 0;   // an empty value is no alignment
    int i;
    return gui_keyword_check_any_case(v, list, &i, "Invalid align type: ");
}

pocket* gui_align_spelt(int cls, int id, word v) {
    const char* const* list = names_for(cls, id);
    if (!list) return nullptr;
    int i = 0;
    // an empty value is no alignment
    if (!empty_array(v) && gui_keyword_check_any_case(v, list, &i, nullptr)) return nullptr;
    char16_t t[16];
    uint64_t k = 0;
    for (; list[i][k] && k < 15; k++) t[k] = char16_t(list[i][k]);
    t[k] = 0;
    return gui_text_value(t);
}
