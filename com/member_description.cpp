// Parsing one item of a member's description for SetFnInfo, SetEventInfo,
// SetMethodInfo and SetPropertyInfo.
#include "member_description.h"

#include <cstring>

#include "vt_names.h"

// Turns one APL item into a name, an optional mark and a type code. description_item splits the
// item into its parts, description_text copies each part into a bounded UTF-16 buffer, and the
// type text then goes to vt_parse_type_text. The first fault ends the work and is returned as a
// code.
int description_text(word v, char16_t* out) {
    out[0] = 0;
    if (!is_pocket_word(v) || !gui_is_text(v)) return 11;
    if (pocket_rank(as_pocket(v)) > 1) return 4;
    char32_t t[DESCRIPTION_TEXT_UNITS];
    uint64_t n = gui_text(v, t, DESCRIPTION_TEXT_UNITS - 1);
    uint64_t k = 0, i = 0;
    while (i < n && t[i] == U' ') i++;
    for (; i < n && k + 1 < DESCRIPTION_TEXT_UNITS; i++) out[k++] = t[i] < 0x10000 ? char16_t(t[i]) : u'?';
    out[k] = 0;
    return 0;
}

int description_item(int object, word item, char16_t* name_out, bool* optional, int32_t* code, void** type_info) {
    word name = 0, type = 0;
    if (is_pocket_word(item) && gui_is_text(item)) {
        type = item;
    } else if (is_pocket_word(item) && pocket_kind_of(as_pocket(item)) == KIND_NESTED_ARRAY) {
        uint64_t k = pocket_element_count(as_pocket(item));
        // One element is a type alone, so name stays 0 and the caller gets an empty name.
        if (k == 1) type = gui_items(item)[0];
        else if (k == 2) name = gui_items(item)[0], type = gui_items(item)[1];
        else return 5;
    } else {
        return 11;
    }
    name_out[0] = 0;
    *optional = false;
    if (name) {
        if (int f = description_text(name, name_out)) return f;
        if (name_out[0] == u'[') {
            *optional = true;
            uint32_t k = 0;
            // Moves the name down in place: "[Count]" becomes "Count". The write index stays
            // behind the read index, so no unit is overwritten before it is read.
            for (uint32_t i = 1; name_out[i] && name_out[i] != u']'; i++) name_out[k++] = name_out[i];
            name_out[k] = 0;
        }
    }
    char16_t t[DESCRIPTION_TEXT_UNITS];
    if (int f = description_text(type, t)) return f;
    void* info = nullptr;
    *code = vt_parse_type_text(object, t, &info);
    if (type_info) *type_info = info;
    return *code < 0 ? 11 : 0;
}
