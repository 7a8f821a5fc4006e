// Keyword properties kept as given by name: one name (or, for a selection or a Grid's title
// alignments, a list of them) matched in any case and kept as its list spells it.
#include "keyword_props.h"

#include "coords.h"
#include "error.h"
#include "gui_model.h"

namespace {

constexpr int GRID = 43;

const char* const input_modes[] = {"Scroll", "InCell", "AlwaysScroll", "AlwaysInCell", "AutoEdit", nullptr};
const char* const selections[] = {"Any",       "Multi",        "Rows",  "MultiRows", "Columns", "MultiColumns",
                                  "Whole",     "Partial",      "MultiPartial", "None", nullptr};
const char* const edges[] = {"None", "Plinth", "Recess", "Groove", "Ridge", "Shadow", "Default", "Dialog", nullptr};
const char* const translations[] = {"None", "Translate", "Inherit", "ANSI", nullptr};
const char* const alignments[] = {"None",    "Top",      "Left",       "Right",       "Bottom", "Center", "Centre",
                                  "TopLeft", "TopRight", "BottomLeft", "BottomRight", "Both",   nullptr};

struct keyword_prop {
    const char16_t* name;
    const char* const* names;
    const char* prefix;
    bool empty_ok;   // an empty value is the list's first, without looking it up
    bool several;    // a nested vector of names is taken too
    bool grid_only;
};

const keyword_prop props[] = {
    {u"InputMode", input_modes, "Invalid Input Mode: ", true, false, true},
    {u"CellSelect", selections, "Invalid grid selection type: ", false, true, true},
    {u"EdgeStyle", edges, "Invalid 3D type: ", true, false, false},
    {u"3D", edges, "Invalid 3D type: ", true, false, false},
    {u"Translate", translations, "Invalid translation type: ", false, false, false},
    {u"RowTitleAlign", alignments, "Invalid align type: ", true, true, true},
    {u"ColTitleAlign", alignments, "Invalid align type: ", true, true, true},
};

const keyword_prop* prop_of(int cls, int id) {
    static int ids[sizeof props / sizeof props[0]];
    static bool known = false;
    if (!known) {
        for (uint64_t k = 0; k < sizeof props / sizeof props[0]; k++) ids[k] = gui_property_id(props[k].name);
        known = true;
    }
    for (uint64_t k = 0; k < sizeof props / sizeof props[0]; k++)
        if (ids[k] == id && (!props[k].grid_only || cls == GRID)) return &props[k];
    return nullptr;
}

bool empty_text(word v) { return gui_is_text(v) && !pocket_element_count(as_pocket(v)); }

}  // namespace

int gui_keyword_prop_check(int cls, int id, word v) {
    const keyword_prop* p = prop_of(cls, id);
    if (!p || !gui_class_has_property(cls, PX_COUNT + id)) return 0;
    if (p->empty_ok && empty_text(v)) return 0;
    int i;
    if (p->several && is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY) {
        if (pocket_rank(as_pocket(v)) > 1) return ERR_RANK;
        for (uint64_t k = 0, n = pocket_element_count(as_pocket(v)); k < n; k++) {
            word item = gui_items(v)[k];
            if (!gui_is_text(item)) return ERR_DOMAIN;
            if (p->empty_ok && empty_text(item)) continue;
            if (int e = gui_keyword_check_any_case(item, p->names, &i, p->prefix)) return e;
        }
        return 0;
    }
    if (!gui_is_text(v)) return ERR_DOMAIN;
    return gui_keyword_check_any_case(v, p->names, &i, p->prefix);
}

pocket* gui_keyword_prop_spelt(int cls, int id, word v) {
    const keyword_prop* p = prop_of(cls, id);
    int i = 0;
    if (!p || !gui_is_text(v) || empty_text(v) || gui_keyword_check_any_case(v, p->names, &i, nullptr)) return nullptr;
    char16_t t[16];
    uint64_t k = 0;
    for (; p->names[i][k] && k < 15; k++) t[k] = char16_t(p->names[i][k]);
    t[k] = 0;
    return gui_text_value(t);
}
