// The empty answers of properties that hold nothing and have no default of
// their own, chosen by the kind of value each property holds.
#include "empty_defaults.h"

#include "field_types.h"
#include "gui_model.h"
#include "gui_shared_answers.h"
#include "root.h"

namespace {

// Texts, names from a vocabulary whose first is the empty one, references to
// other objects or image lists, and the look settings the window keeps:
// each reads the empty text while nothing is given.
const char16_t* const empty_text[] = {
    u"ClassName", u"Directory", u"Target", u"StartIn", u"File", u"ColTitles", u"Filters", u"RowTitles",
    u"CustomFormat", u"FormatString", u"Hint", u"Tip", u"ClassID", u"Note", u"Cue", u"CellFonts", u"Icon",
    u"IconObj", u"FieldType", u"Items", u"ImageIndex", u"HeaderImageIndex",
    u"SplitObj1", u"SplitObj2", u"Cursor", u"CursorObj", u"HintObj", u"TipObj", u"TabObj", u"MDIMenu",
    u"Popup", u"PageActive", u"ImageList", u"ImageListObj", u"ReportImageList",
    u"HeaderImageList", u"RowTreeImages", u"ColSortImages", u"VAlign", u"HAlign", u"MultiLine",
    u"Transparent", u"FlatSeparators",
};

bool same(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

pocket* empty_matrix(int k) {
    if (pocket* kept = gui_shared_answer(k)) return kept;
    return pocket_alloc_matrix(k == GSA_EMPTY_TEXT_MATRIX ? pocket_type(shared_empty_char()) : ET_BOOLEAN, 0, 0);
}

}  // namespace

pocket* gui_empty_default(int n, int id) {
    (void)n;
    const char16_t* name = id >= 0 && id < GUI_PROPERTY_IDS ? gui_property_names[id] : nullptr;
    if (!name) return nullptr;
    for (const char16_t* t : empty_text)
        if (same(name, t)) return add_ref(shared_empty_char());
    if (same(name, u"ReportInfo")) return empty_matrix(GSA_EMPTY_TEXT_MATRIX);
    if (same(name, u"ReportBCol") || same(name, u"ReportImageIndex")) return empty_matrix(GSA_EMPTY_MATRIX);
    return nullptr;
}

pocket* gui_unset_field_value(int n) {
    int cls = gui_class_of(n);
    int prop = gui_property_resolve(cls, U"FieldType", 9);
    word v = prop >= PX_COUNT ? gui_other_value(n, gui_prop_id(prop)) : word(0);
    int t = FT_NONE;
    char32_t w[32];
    char16_t k[32];
    if (v && gui_is_text(v) && gui_count(v) < 32) {
        uint64_t c = gui_text(v, w, 32);
        for (uint64_t i = 0; i < c; i++) k[i] = char16_t(w[i]);
        t = field_type_of_name(k, c);
    }
    bool numbers = t > FT_NONE && t != FT_PASSWORD && t != FT_CHAR;
    return add_ref(numbers ? shared_empty_numeric() : shared_empty_char());
}
