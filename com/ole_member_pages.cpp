// What the Object Properties sheet shows of a member of an OLE object: the
// member's description, its parameters from its type-library entry, the
// constants of the enum a property's value is of, and its help file.
#include "ole_member_pages.h"

#include <cstdio>

#include "elemread.h"
#include "ole_client.h"
#include "ole_member_texts.h"
#include "tlib_lookup.h"
#include "tlib_records.h"
#include "tlib_unload.h"
#include "../gui/gui_model.h"

namespace {

// Fills the Object Properties view of one member and opens its help file. ole_member_view_of first
// lets ole_member_info copy out the texts, then resolves the name a second time, because that call
// has released its own lookup, to read the parameters and an enum's constants. The two help
// functions request the help file and context alone. Descriptions are freed on success and failure
// alike, so texts must be copied or used before that.
std::u16string text_of(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// A constant's value as the session would show it.
std::u16string value_text(pocket* v) {
    char buf[64] = "";
    unsigned t = pocket_type(v);
    // Fifteen significant digits for a double, an integer for other types. The loop below turns
    // each minus into a high minus, in the exponent too: -0.5 gives ¯0.5 and 1e-7 gives 1e¯07.
    if (t == ET_FLOAT64) snprintf(buf, sizeof buf, "%.15g", element_double(pocket_data(v), t, 0, 0));
    else snprintf(buf, sizeof buf, "%lld", static_cast<long long>(element_int(pocket_data(v), t, 0)));
    std::u16string out;
    for (const char* c = buf; *c; c++) out += char16_t(*c == '-' ? u'¯' : *c);
    return out;
}

// The enum record the property's value is of, else null: a get's result,
// a put's last parameter.
pocket* enum_of(pocket* table, uint64_t i, int node) {
    pocket* list = tlib_entry_result(table, i);
    uint64_t at = 0;
    if (node == LK_PUTS || node == LK_PUTREFS) {
        list = tlib_entry_params(table, i);
        // Without this return an empty list would make the last index wrap round below zero.
        if (!tlib_items(list)) return nullptr;
        at = tlib_items(list) - 1;
    }
    // The mask drops the flag bits above the base type, so 0x401D, a by-reference user-defined
    // type, still compares as 0x1D.
    if (!list || at >= tlib_items(list) || (tlib_item_code(list, at) & 0xFFF) != VT_USERDEFINED) return nullptr;
    pocket* e = tlib_at(list, at);
    return is_tlib(e, TK_ENUM) ? e : nullptr;
}

}  // namespace

bool ole_member_object(int n) {
    if (n <= 0) return false;
    int c = gui_class_of(n);
    return c == GC_OLECLIENT || c == GC_OCXCONTROL || c == GC_OCXCLASS;
}

bool ole_member_view_of(int n, const char16_t* name, uint64_t len, ole_member_view* v) {
    if (!ole_member_object(n)) return false;
    // Asks for prototype, help line and help file. The help-line bit makes ole_member_info fill
    // the name too, which is freed unused.
    member_description d{0xB0000000u, {}, 0};
    if (!ole_member_info(n, name, len, &d)) {
        member_description_free(&d);
        return false;
    }
    v->kind = d.kind_request & 0xFF;
    v->prototype = text_of(d.text[0]);
    v->help = text_of(d.text[3]);
    v->help_file = text_of(d.text[4]);
    v->help_context = d.help_context;
    member_description_free(&d);
    pocket* iface = ole_object_interface(n);
    tlib_lookup l;
    gc_frame_push(&l);
    uint32_t kind = 0;
    int node = ole_member_entry(iface, name, len, &l, &kind);
    if (node >= 0) {
        pocket* table = lk_table(&l, node);
        uint64_t i = lk_index(&l, node);
        pocket* params = tlib_entry_params(table, i);
        uint64_t count = tlib_items(params), opt = tlib_entry(table, i).optional_count;
        char16_t pname[256], ptype[512];
        for (uint64_t j = 0; j < count; j++) {
            pname[0] = 0;
            // Name 0 is the member's own, so parameter j has name j + 1.
            tlib_name_at(tlib_entry_names(table, i), j + 1, pname, 256);
            tlib_type_text(params, j, ptype, 512);
            // Optional parameters are the trailing ones: with count 3 and opt 1 just j = 2 is
            // marked.
            v->params.push_back({pname, ptype, j >= count - opt ? u"Optional" : u""});
        }
        // A method returning an enum lists no constants: only properties get here.
        if (pocket* e = kind == 0x1E ? enum_of(table, i, node) : nullptr) {
            v->enumeration = true;
            pocket* m = tlib_at(e, E_CONSTANTS);
            uint64_t rows = m ? pocket_shape(m)[0] : 0;
            for (uint64_t r = 0; r < rows; r++) {
                // rows of (name help value)
                word* row = static_cast<word*>(pocket_data(m)) + 3 * r;
                char16_t cname[256];
                uint64_t k = tlib_name_text(as_pocket(row[0]), cname, 256);
                v->constants.push_back({std::u16string(cname, k), value_text(as_pocket(row[2]))});
            }
        }
    }
    tlib_lookup_release(&l);
    return true;
}

bool ole_member_has_help(int n, const char16_t* name, uint64_t len) {
    if (!ole_member_object(n)) return false;
    member_description d{0x20000000u, {}, 0};
    bool named = ole_member_info(n, name, len, &d) && d.text[4];
    member_description_free(&d);
    return named;
}

bool ole_member_show_help(int n, const char16_t* name, uint64_t len) {
    if (!ole_member_object(n)) return false;
    member_description d{0x20000000u, {}, 0};
    bool named = ole_member_info(n, name, len, &d) && d.text[4];
    // The help call reads d's text, so the free has to come after it.
    if (named) ocx_show_help_file(d.text[4], d.help_context);
    member_description_free(&d);
    return named;
}
