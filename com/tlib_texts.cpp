// Texts made from type-library records: type texts, member signatures and
// help strings, the name lists objects answer (methods, properties, events,
// enums) and the values of enum constants.
#include <cstring>
#include <initializer_list>

#include "heap.h"
#include "ole_client.h"
#include "root.h"
#include "tlib_lookup.h"
#include "tlib_records.h"
#include "vt_names.h"

namespace {

// Appends s at position at, which the caller carries from one piece to the next, and cuts what
// does not fit. One place is kept for the terminator, so out ends in a zero after each call, also
// when s is null. The room must be greater than at.
void append(char16_t* out, uint64_t room, uint64_t& at, const char16_t* s) {
    for (; s && *s && at + 1 < room; s++) out[at++] = *s;
    out[at] = 0;
}

// n counts characters of two bytes each, so s needs no terminator. Zero length answers the shared
// empty vector with one more reference, so the caller owns a reference in both cases.
pocket* char_vector(const char16_t* s, uint64_t n) {
    if (!n) return add_ref(shared_empty_char());
    pocket* v = pocket_alloc(ET_WCHAR16, 1, n);
    memcpy(pocket_data(v), s, n * 2);
    return v;
}

// A nested vector of n items filled by put(i) (each counted), prototype ''.
template <class F>
pocket* nested(uint64_t n, F put) {
    // The array stays on the temps list while put allocates, and its data is looked up again
    // through h after each item. No pointer into it is kept across a call of put.
    temps_node h;
    temps_push(&h, pocket_alloc(ET_NESTED, 1, n));
    if (!n) static_cast<word*>(pocket_data(as_pocket(h.pocket)))[0] = as_word(add_ref(shared_empty_char()));
    // every item is a value while the others are made
    for (uint64_t i = 0; i < n; i++) static_cast<word*>(pocket_data(as_pocket(h.pocket)))[i] = as_word(add_ref(shared_zero()));
    for (uint64_t i = 0; i < n; i++) {
        pocket* item = put(i);
        word* cell = &static_cast<word*>(pocket_data(as_pocket(h.pocket)))[i];
        // The placeholder gives up its reference before the item moves in, and the item's own
        // reference passes to the array.
        release_slot(cell);
        *cell = as_word(item);
    }
    temps_pop(&h);
    return as_pocket(h.pocket);
}

// The first names of every entry of the tables, in order (names once when unique).
pocket* first_names(pocket* holder_or_null, pocket* const* tables, int count, bool unique) {
    // At most 512 names are taken, each into a buffer of 64 characters with its terminator.
    char16_t seen[512][64];
    uint64_t seen_n = 0;
    const char16_t* picked[512];
    uint64_t lens[512];
    char16_t store[512][64];
    uint64_t k = 0;
    for (int t = 0; t < count; t++)
        for (uint64_t i = 0; i < tlib_entries(tables[t]) && k < 512; i++) {
            // Name 0 is the member's own; the parameters' names start at 1. A duplicate is written
            // to store[k] too, and the next name overwrites it because k has not moved.
            uint64_t n = tlib_name_at(tlib_entry_names(tables[t], i), 0, store[k], 64);
            bool dup = false;
            // The terminator is compared as well, so Val does not match Value: n is 3, and the
            // fourth characters, a zero and a u, differ.
            for (uint64_t j = 0; unique && j < seen_n && !dup; j++) dup = !memcmp(seen[j], store[k], (n + 1) * 2);
            if (dup) continue;
            if (unique) memcpy(seen[seen_n++], store[k], sizeof store[k]);
            picked[k] = store[k], lens[k] = n, k++;
        }
    (void)holder_or_null;
    // the texts live on this frame: the pockets are made before it ends
    return nested(k, [&](uint64_t i) { return char_vector(picked[i], lens[i]); });
}

}  // namespace

// A null list or an index past its end leaves an empty text.
void tlib_type_text(pocket* list, uint64_t i, char16_t* out, uint64_t room) {
    uint64_t at = 0;
    out[0] = 0;
    if (!list || i >= tlib_items(list)) return;
    int code = tlib_item_code(list, i) & 0xFFFF;
    pocket* record = tlib_at(list, i);
    int low = code & 0xFFF;
    // These two go by their record's name alone, without a by-reference or array prefix. Only when
    // there is no name does the name of the whole code, flags included, stand in.
    if (low == VT_DISPATCH || low == VT_COCLASS) {
        char16_t name[256];
        if (record && tlib_name_text(tlib_at(record, 0), name, 256)) append(out, room, at, name);
        else append(out, room, at, vt_full_name(uint32_t(code)));
        return;
    }
    if (low == VT_USERDEFINED || low == VT_STRUCTURE) {
        // A by-reference array of a record named Point gives the VT_BYREF name, "to", the VT_ARRAY
        // name, "of" and Point, in that order.
        if (code & TC_BYREF) append(out, room, at, vt_name(VT_BYREF) ? vt_name(VT_BYREF) : u"VT_UNSUPPORTED"), append(out, room, at, u" to ");
        if (code & TC_ARRAY) append(out, room, at, vt_name(VT_ARRAY) ? vt_name(VT_ARRAY) : u"VT_UNSUPPORTED"), append(out, room, at, u" of ");
        char16_t name[256];
        if (record && tlib_name_text(tlib_at(record, 0), name, 256)) append(out, room, at, name);
        else append(out, room, at, u"VT_UNSUPPORTED");
        return;
    }
    append(out, room, at, vt_full_name(uint32_t(code)));
}

// With no type information to ask, the context goes out as 0 and both strings are converted from
// null.
pocket* tlib_member_doc(pocket* record, int32_t memid, uint32_t* help_context, pocket** help_file) {
    BSTR doc = nullptr, file = nullptr;
    uint32_t ctx = 0;
    ITypeInfo* t = record ? tlib_record_type_info(record) : nullptr;
    if (t) t->GetDocumentation(memid, nullptr, &doc, &ctx, &file);
    if (help_context) *help_context = ctx;
    pocket* d = bstr_to_array(doc);
    SysFreeString(doc);
    if (help_file) {
        // Making the second array allocates, so the first is held meanwhile and then read back
        // from its node.
        temps_node hd;
        temps_push(&hd, d);
        *help_file = bstr_to_array(file);
        temps_pop(&hd);
        d = as_pocket(hd.pocket);
    }
    SysFreeString(file);
    return d;
}

// With result_first the list is the result type, the help text, then a (name type) pair for each
// parameter. Otherwise the first item is the pair (help type) and the parameters follow. Two
// parameters give 4 items or 3.
pocket* tlib_member_signature(pocket* record, pocket* table, uint64_t entry, bool result_first) {
    if (!table) return nullptr;
    temps_node ht, hr;
    temps_push(&ht, add_ref(table));
    temps_push(&hr, record ? add_ref(record) : nullptr);
    pocket* help = tlib_member_doc(record, tlib_entry(table, entry).memid, nullptr, nullptr);
    temps_node hh;
    temps_push(&hh, help);
    table = as_pocket(ht.pocket);
    pocket* params = tlib_entry_params(table, entry);
    uint64_t n = tlib_items(params), k = tlib_entry(table, entry).optional_count;
    auto pair = [](const char16_t* a, uint64_t an, const char16_t* b, uint64_t bn) {
        temps_node ha, hb;
        // The first text is held before the second is made, and both before the pair is allocated.
        // Their references then move into the pair, so neither is released here.
        temps_push(&ha, char_vector(a, an));
        temps_push(&hb, char_vector(b, bn));
        pocket* p = pocket_alloc(ET_NESTED, 1, 2);
        temps_pop(&hb);
        temps_pop(&ha);
        static_cast<word*>(pocket_data(p))[0] = ha.pocket;
        static_cast<word*>(pocket_data(p))[1] = hb.pocket;
        return p;
    };
    pocket* out = nested(n + (result_first ? 2 : 1), [&](uint64_t i) -> pocket* {
        pocket* t = as_pocket(ht.pocket);
        char16_t type[512], name[260];
        if (result_first && i < 2) {
            if (i == 0) {
                tlib_type_text(tlib_entry_result(t, entry), 0, type, 512);
                uint64_t tn = 0;
                while (type[tn]) tn++;
                return char_vector(type, tn);
            }
            return add_ref(as_pocket(hh.pocket));
        }
        if (!result_first && i == 0) {
            tlib_type_text(tlib_entry_result(t, entry), 0, type, 512);
            uint64_t tn = 0;
            while (type[tn]) tn++;
            char16_t h[1024];
            uint64_t hn = tlib_name_text(as_pocket(hh.pocket), h, 1024);
            return pair(h, hn, type, tn);
        }
        uint64_t j = i - (result_first ? 2 : 1);
        uint64_t nn = 0;
        // The optional parameters are the last k: with 3 parameters and k 1, only j 2 gets
        // brackets. The name buffer has four places beyond the 256 given to the name, which leaves
        // room for both brackets.
        bool opt = j >= n - k;
        if (opt) name[nn++] = u'[';
        nn += tlib_name_at(tlib_entry_names(t, entry), j + 1, name + nn, 256);
        if (opt) name[nn++] = u']';
        tlib_type_text(tlib_entry_params(t, entry), j, type, 512);
        uint64_t tn = 0;
        while (type[tn]) tn++;
        return pair(name, nn, type, tn);
    });
    temps_pop(&hh);
    release_slot(&hh.pocket);
    temps_pop(&hr);
    if (hr.pocket) release_slot(&hr.pocket);
    temps_pop(&ht);
    release_slot(&ht.pocket);
    return out;
}

// Names are not made unique here, so a name with several entries is listed once for each.
pocket* tlib_method_names(pocket* iface) {
    pocket* tables[] = {iface ? tlib_at(iface, I_METHODS) : nullptr};
    return first_names(iface, tables, 1, false);
}

pocket* tlib_property_names(pocket* iface) {
    if (!iface) return first_names(nullptr, nullptr, 0, false);
    // A property with both a get and a put stands in two tables but is listed once, at the place
    // where it is first met in this order.
    pocket* tables[] = {tlib_at(iface, I_PROPERTIES), tlib_at(iface, I_GETS), tlib_at(iface, I_PUTS),
                        tlib_at(iface, I_PUTREFS)};
    return first_names(iface, tables, 4, true);
}

pocket* tlib_event_names(pocket* lib, bool (*has_sink)(const GUID&, void*), void* user) {
    // A null has_sink takes the sets without asking, up to the 64 that fit. An event name found in
    // two sets is listed twice.
    pocket* tables[64];
    int k = 0;
    for (pocket* s = lib ? tlib_at(lib, L_EVENT_SETS) : nullptr; s && k < 64; s = as_pocket(tlib_next(s)))
        if (!has_sink || has_sink(tlib_guid(s), user)) tables[k++] = tlib_at(s, I_METHODS);
    return first_names(lib, tables, k, false);
}

pocket* tlib_enum_names(pocket* lib) {
    // in the order read: the list runs newest first
    pocket* enums[512];
    uint64_t n = 0;
    for (pocket* e = lib ? tlib_at(lib, L_ENUMS) : nullptr; e && n < 512; e = as_pocket(tlib_next(e))) enums[n++] = e;
    char16_t names[512][64];
    uint64_t lens[512];
    // Read back from the end: with 3 enums, i 0 takes enums[2], the oldest. When there are more
    // than 512, the oldest are the ones left out.
    for (uint64_t i = 0; i < n; i++) lens[i] = tlib_name_text(tlib_at(enums[n - 1 - i], E_NAME), names[i], 64);
    return nested(n, [&](uint64_t i) { return char_vector(names[i], lens[i]); });
}

pocket* tlib_text_list(const char16_t* const* texts, uint64_t n) {
    return nested(n, [&](uint64_t i) {
        uint64_t m = 0;
        while (texts[i][m]) m++;
        return char_vector(texts[i], m);
    });
}

namespace {
// Looks in the library itself, then depth first in those it references; the first enum of that
// name wins. The depth limit ends the walk when libraries reference each other in a circle.
pocket* enum_constants_in(pocket* lib, const char16_t* name, uint64_t n, int depth) {
    if (!lib || depth > 8) return nullptr;
    if (pocket* e = tlib_find_enum_by_name(lib, name, n)) {
        temps_node he;
        temps_push(&he, add_ref(e));
        pocket* m = tlib_at(e, E_CONSTANTS);
        // An enum without constants gives an empty list, not null, which tells it from a name that
        // was not found.
        uint64_t rows = m ? pocket_shape(m)[0] : 0;
        pocket* out = nested(rows, [&](uint64_t r) {
            pocket* p = pocket_alloc(ET_NESTED, 1, 3);
            // A row of the constants holds name, help and value: for r 1 these are items 3, 4 and
            // 5.
            word* mi = static_cast<word*>(pocket_data(tlib_at(as_pocket(he.pocket), E_CONSTANTS)));
            word* d = static_cast<word*>(pocket_data(p));
            // (name value help)
            d[0] = as_word(add_ref(as_pocket(mi[3 * r])));
            d[1] = as_word(add_ref(as_pocket(mi[3 * r + 2])));
            d[2] = as_word(add_ref(as_pocket(mi[3 * r + 1])));
            return p;
        });
        temps_pop(&he);
        release_slot(&he.pocket);
        return out;
    }
    for (pocket* l = tlib_at(lib, L_REFERENCED); l; l = as_pocket(tlib_next(l)))
        if (pocket* r = enum_constants_in(tlib_at(l, 0), name, n, depth + 1)) return r;
    return nullptr;
}
}  // namespace

pocket* tlib_enum_constants(pocket* lib, const char16_t* name, uint64_t n) { return enum_constants_in(lib, name, n, 0); }

pocket* typelib_enum_value(pocket* e, const char16_t* text, uint64_t n, int* vartype) {
    if (!e) return nullptr;
    int32_t vt;
    memcpy(&vt, tlib_raw(e) + RR_VARTYPE, 4);
    // Written before the search, so the caller has the type even when no constant matches.
    if (vartype) *vartype = vt;
    pocket* m = tlib_at(e, E_CONSTANTS);
    uint64_t rows = m ? pocket_shape(m)[0] : 0;
    word* d = m ? static_cast<word*>(pocket_data(m)) : nullptr;
    // help strings first, over every row, then names
    for (int col : {1, 0})
        for (uint64_t r = 0; r < rows; r++) {
            char16_t t[1024];
            uint64_t k = tlib_name_text(as_pocket(d[3 * r + uint64_t(col)]), t, 1024);
            // The lengths must agree first, so a prefix does not match. A help string in the last
            // row wins over an equal name in the first.
            if (k == n && !memcmp(t, text, n * 2)) return add_ref(as_pocket(d[3 * r + 2]));
        }
    return nullptr;
}
