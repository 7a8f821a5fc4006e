// Keyword properties given by name: one name (or, for a selection or a Grid's title
// alignments, a list of them) matched in any case, and the names ⎕WG gives back for their codes.
#include "keyword_props.h"

#include "coords.h"
#include "error.h"
#include "gui_model.h"
#include "names.h"

namespace {

// Checks values offered for keyword properties against lists of names, and turns names into codes
// and codes back into names. gui_keyword_prop_check and gui_keyword_prop_spelt first ask prop_of
// for the row describing the property; the functions for selections, tree styles and title
// alignments go straight to their lists. The lists end in nullptr and position carries meaning: it
// is the alignment code itself, and the index into the arrays of selection bits and tree style
// codes.
constexpr int GRID = 43;

const char* const input_modes[] = {"Scroll", "InCell", "AlwaysScroll", "AlwaysInCell", "AutoEdit", nullptr};
// in the order ⎕WG names several of them
const char* const selections[] = {"Any",       "Multi",        "Rows",  "MultiRows", "Columns", "MultiColumns",
                                  "Whole",     "Partial",      "MultiPartial", "None", nullptr};
// Parallel to selections: entry i is the bit of name i. The closing 0 stands opposite "None" and
// stops the loop in gui_cell_select_names, so a new name and its bit go in at the same place,
// before "None".
const int selection_bits[] = {0x1, 0x100, 0x4, 0x400, 0x8, 0x800, 0x2, 0x10, 0x1000, 0};
const char* const edges[] = {"None", "Plinth", "Recess", "Groove", "Ridge", "Shadow", "Default", "Dialog", nullptr};
const char* const translations[] = {"None", "Translate", "Inherit", "ANSI", nullptr};
// A name's position is its code, so reordering changes what stored numbers mean: "Center" is 5,
// "Centre" is 6. ALIGN_CODES has to equal the number of names.
const char* const alignments[] = {"None",    "Top",      "Left",       "Right",       "Bottom", "Center", "Centre",
                                  "TopLeft", "TopRight", "BottomLeft", "BottomRight", "Both",   nullptr};
constexpr int ALIGN_CODES = 12;
const char* const tree_styles[] = {"LinesOnly", "ImagesOnly", "ImagesAndLines", "AllImagesOnly", "AllImagesAndLines",
                                   nullptr};
// Parallel to tree_styles. The codes skip 4 and 5, so position cannot stand in for them:
// "AllImagesOnly" is at position 3 but has code 6.
const int tree_style_codes[] = {1, 2, 3, 6, 7};

struct keyword_prop {
    const char16_t* name;
    const char* const* names;
    const char* prefix;
    bool empty_ok;   // a value without elements is the list's first, without looking it up
    bool several;    // a nested vector of names is taken too
    bool numbers;    // the codes themselves are taken too
    bool grid_only;
};

const keyword_prop props[] = {
    {u"InputMode", input_modes, "Invalid Input Mode: ", true, false, false, true},
    {u"CellSelect", selections, "Invalid grid selection type: ", false, true, false, true},
    {u"EdgeStyle", edges, "Invalid 3D type: ", true, false, false, false},
    {u"3D", edges, "Invalid 3D type: ", true, false, false, false},
    {u"Translate", translations, "Invalid translation type: ", false, false, false, false},
    {u"RowTitleAlign", alignments, "Invalid align type: ", true, true, true, true},
    {u"ColTitleAlign", alignments, "Invalid align type: ", true, true, true, true},
    {u"RowTreeStyle", tree_styles, "Invalid Tree Style: ", false, false, false, true},
};

// The ids are looked up on the first call and kept, so property names must be resolvable by then.
// A Grid-only row is passed over for other classes.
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

// An array without elements; a reference or namespace is one element.
bool no_elements(word v) {
    return is_pocket_word(v) && pocket_is_array(as_pocket(v)) && !pocket_element_count(as_pocket(v));
}

// False for a word that is no pocket, which lets code_numbers_check use as_pocket without testing
// again.
bool simple_numbers(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY && !gui_is_text(v);
}

// Alignment codes given as numbers: whole numbers of the list's range.
int code_numbers_check(word v) {
    if (pocket_rank(as_pocket(v)) > 1) return ERR_RANK;
    if (pocket_type(as_pocket(v)) == ET_CMPX) return ERR_DOMAIN;
    for (uint64_t i = 0, k = gui_count(v); i < k; i++) {
        double x = gui_num_at(v, i);
        // Written as a negated range so that NaN fails too, and tested before the cast to int,
        // which is undefined for values out of range. 11 passes; 12 and 2.5 are refused.
        if (!(x >= 0 && x < ALIGN_CODES) || x != double(int(x))) return ERR_DOMAIN;
    }
    return 0;
}

// -1 covers both an empty value and a name not in the list.
int name_index(word v, const char* const* names) {
    int i = -1;
    if (no_elements(v) || gui_keyword_check_any_case(v, names, &i, nullptr)) return -1;
    return i;
}


}  // namespace

int gui_keyword_prop_check(int cls, int id, word v) {
    const keyword_prop* p = prop_of(cls, id);
    // 0 here means there is nothing to refuse: the property is not a keyword of this class.
    if (!p || !gui_class_has_property(cls, PX_COUNT + id)) return 0;
    if (p->empty_ok && no_elements(v)) return 0;
    if (p->numbers && simple_numbers(v)) return code_numbers_check(v);
    int i;
    // One bad name refuses the whole list with that name's error. Empty items pass where an empty
    // value would.
    if (p->several && is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY) {
        if (pocket_rank(as_pocket(v)) > 1) return ERR_RANK;
        for (uint64_t k = 0, n = pocket_element_count(as_pocket(v)); k < n; k++) {
            word item = gui_items(v)[k];
            if (p->empty_ok && no_elements(item)) continue;
            if (int e = gui_keyword_check_any_case(item, p->names, &i, p->prefix)) return e;
        }
        return 0;
    }
    return gui_keyword_check_any_case(v, p->names, &i, p->prefix);
}

pocket* gui_keyword_prop_spelt(int cls, int id, word v) {
    const keyword_prop* p = prop_of(cls, id);
    if (!p) return nullptr;
    if (p->empty_ok && no_elements(v)) return gui_ascii_text(p->names[0]);
    // Numbers and lists of names give nullptr; "incell" for InputMode comes back as "InCell".
    int i = gui_is_text(v) ? name_index(v, p->names) : -1;
    return i < 0 ? nullptr : gui_ascii_text(p->names[i]);
}

pocket* gui_cell_select_names(int32_t bits) {
    // "Any" takes in the other low bits and "Multi" the other high ones, so 0x5 gives just "Any",
    // while 0x404 gives "Rows" and "MultiRows".
    if (bits & 0x1) bits &= ~0xFE;
    if (bits & 0x100) bits &= ~0xFE00;
    int set[10], k = 0;
    for (int i = 0; selection_bits[i]; i++)
        if (bits & selection_bits[i]) set[k++] = i;
    if (k == 0) return gui_ascii_text("None");
    if (k == 1) return gui_ascii_text(selections[set[0]]);
    temps_node hold;
    temps_push(&hold, pocket_alloc(ET_NESTED, 1, uint64_t(k)));
    // Each cell gets a valid value before the next allocation, so the list is well formed
    // throughout and release_word below has something to release.
    for (int j = 0; j < k; j++) gui_items(hold.pocket)[j] = as_word(add_ref(shared_zero()));
    for (int j = 0; j < k; j++) {
        pocket* name = gui_ascii_text(selections[set[j]]);
        word* cell = &gui_items(hold.pocket)[j];   // the list may have moved
        release_word(*cell);
        *cell = as_word(name);
    }
    temps_pop(&hold);
    return as_pocket(hold.pocket);
}

int gui_tree_style_code(word v) {
    int i = gui_is_text(v) ? name_index(v, tree_styles) : -1;
    return i < 0 ? -1 : tree_style_codes[i];
}

pocket* gui_tree_style_name(int code) {
    for (int i = 0; tree_styles[i]; i++)
        if (tree_style_codes[i] == code) return gui_ascii_text(tree_styles[i]);
    return add_ref(shared_empty_char());
}

pocket* gui_title_align_codes(word v) {
    if (no_elements(v) || !is_pocket_word(v)) return int_scalar_from_i64(0);
    pocket* a = as_pocket(v);
    bool nested = pocket_kind_of(a) == KIND_NESTED_ARRAY;
    // A scalar or a single name gives a scalar code; a nested value goes on to the loop, even with
    // one item.
    if (!nested && (gui_is_text(v) || !pocket_rank(a))) {
        int code = gui_is_text(v) ? name_index(v, alignments) : int(gui_num_at(v, 0));
        return int_scalar_from_i64(code < 0 ? 0 : code);
    }
    uint64_t k = pocket_element_count(a);
    temps_node hold;
    // The extra reference keeps the source alive across the allocation, and the node is where its
    // current address is found afterwards.
    temps_push(&hold, add_ref(a));
    pocket* out = pocket_alloc(ET_INT16, 1, k);
    v = hold.pocket;   // read again after the allocation
    for (uint64_t i = 0; i < k; i++) {
        int code = nested ? name_index(gui_items(v)[i], alignments) : int(gui_num_at(v, i));
        static_cast<int16_t*>(pocket_data(out))[i] = int16_t(code < 0 ? 0 : code);
    }
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return out;
}

pocket* gui_title_align_names(word codes) {
    // A code out of range or with a fraction becomes empty text: 11 gives "Both", 12 gives ''.
    auto name_of = [](double c) {
        return c >= 0 && c < ALIGN_CODES && c == double(int(c)) ? gui_ascii_text(alignments[int(c)])
                                                                : add_ref(shared_empty_char());
    };
    if (!codes || !is_pocket_word(codes) || pocket_kind_of(as_pocket(codes)) != KIND_SIMPLE_ARRAY || gui_is_text(codes))
        return name_of(0);
    if (!pocket_rank(as_pocket(codes))) return name_of(gui_num_at(codes, 0));
    uint64_t k = pocket_element_count(as_pocket(codes));
    temps_node hold, list;
    temps_push(&hold, add_ref(as_pocket(codes)));
    temps_push(&list, pocket_alloc(ET_NESTED, 1, k));
    for (uint64_t i = 0; i < k; i++) gui_items(list.pocket)[i] = as_word(add_ref(shared_zero()));
    for (uint64_t i = 0; i < k; i++) {
        pocket* name = name_of(gui_num_at(hold.pocket, i));
        word* cell = &gui_items(list.pocket)[i];
        release_word(*cell);
        *cell = as_word(name);
    }
    // Nodes come off in the reverse order of pushing. The reference added to codes is released,
    // while the list's own count passes to the caller.
    temps_pop(&list);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return as_pocket(list.pocket);
}
