// Which member tables of an interface record have an entry of a name, and at
// which index; the default member; event numbers by name, position and
// DISPID across a library's event sets.
#include "tlib_lookup.h"
#include "utf8form.h"

#include <cstring>
#include <initializer_list>

#include "tlib_records.h"

void gc_frame_push(tlib_lookup* l) {
    for (auto& n : l->node) temps_push(&n, nullptr);
}

void tlib_lookup_release(tlib_lookup* l) {
    for (int k = 8; k >= 0; k--) {
        temps_pop(&l->node[k]);
        if (l->node[k].pocket) release_slot(&l->node[k].pocket);
    }
}

namespace {

void fill(tlib_lookup* l, int k, pocket* table, uint64_t i) {
    if (!l) return;
    if (l->node[k].pocket) release_slot(&l->node[k].pocket);
    l->node[k].pocket = as_word(add_ref(table));
    l->node[k].cursor = i;
}

uint64_t unretval_params(pocket* table, uint64_t i) {
    pocket* p = tlib_entry_params(table, i);
    uint64_t n = 0;
    for (uint64_t j = 0; j < tlib_items(p); j++)
        if (!(tlib_item_flags(p, j) & 8)) n++;
    return n;
}

// A get read as a property: no parameters, or only its [retval].
bool plain_get(pocket* table, uint64_t i) { return unretval_params(table, i) == 0; }

}  // namespace

uint64_t tlib_name_at(pocket* names, uint64_t k, char16_t* out, uint64_t room) {
    char16_t all[1024];
    uint64_t n = tlib_name_text(names, all, 1024);
    uint64_t at = 0;
    for (uint64_t seen = 0; seen < k && at < n; at++)
        if (all[at] == 0) seen++;
    uint64_t m = 0;
    while (at < n && all[at] && m + 1 < room) out[m++] = all[at++];
    if (room) out[m] = 0;
    return m;
}

// Read in place: a call by name looks through every member's names, and
// copying each list out first cost more than the call it checks.
bool tlib_name_matches(pocket* names, const char16_t* name, uint64_t n, bool ignore_case) {
    if (!n || !names || !pocket_is_array(names) || pocket_rank(names) > 1) return false;
    uint64_t count = pocket_element_count(names);
    const void* d = pocket_data(names);
    unsigned t = pocket_type(names);
    uint64_t k = 0;
    for (uint64_t i = 0; i < count && k <= 256; i++) {
        uint32_t c = t == ET_WCHAR16 ? static_cast<const uint16_t*>(d)[i]
                     : t == ET_WCHAR32 ? static_cast<const uint32_t*>(d)[i]
                     : t == ET_WCHAR8 || t == ET_CHAR8 ? static_cast<const uint8_t*>(d)[i] : 0;
        if (c == 0) break;
        char16_t units[2];
        int u = int(utf16_encode_char(c, units));
        for (int j = 0; j < u; j++, k++) {
            if (k >= n) return false;
            char16_t a = units[j], b = name[k];
            if (ignore_case) {
                if (a >= u'a' && a <= u'z') a = char16_t(a - 32);
                if (b >= u'a' && b <= u'z') b = char16_t(b - 32);
            }
            if (a != b) return false;
        }
    }
    return k == n;
}

int tlib_find_property(pocket* iface, const char16_t* name, uint64_t n, tlib_lookup* l, bool strict,
                       bool ignore_case, int* any) {
    int bits = 0, found = 0;
    uint64_t position = 0;
    if (!iface) return 0;
    struct {
        int slot, node, bit;
    } kinds[] = {{I_PROPERTIES, LK_PROPERTIES, 1}, {I_GETS, LK_GETS, 2}, {I_PUTS, LK_PUTS, 4}, {I_PUTREFS, LK_PUTREFS, 8}};
    for (auto& k : kinds) {
        pocket* t = tlib_at(iface, k.slot);
        for (uint64_t i = 0; i < tlib_entries(t); i++) {
            if (!tlib_name_matches(tlib_entry_names(t, i), name, n, ignore_case)) continue;
            found = 1;
            bool accepted = !strict || k.slot == I_PROPERTIES ||
                            (k.slot == I_GETS ? plain_get(t, i) : unretval_params(t, i) == 1);
            if (!accepted) continue;
            if (!l) {
                if (any) *any = 1;
                return int(position + i + 1);
            }
            fill(l, k.node, t, i);
            bits |= k.bit;
            break;
        }
        position += tlib_entries(t);
    }
    if (any) *any = found;
    return bits;
}

int tlib_member_by_name(pocket* iface, const char16_t* name, uint64_t n, tlib_lookup* l, bool strict,
                        bool ignore_case, int* any) {
    int bits = 0, found = 0;
    if (!iface) return 0;
    struct {
        int slot, node, bit;
    } kinds[] = {{I_METHODS, LK_METHODS, 1}, {I_GETS, LK_GETS, 2}, {I_PUTS, LK_PUTS, 4}, {I_PUTREFS, LK_PUTREFS, 8}};
    for (auto& k : kinds) {
        pocket* t = tlib_at(iface, k.slot);
        for (uint64_t i = 0; i < tlib_entries(t); i++) {
            if (!tlib_name_matches(tlib_entry_names(t, i), name, n, ignore_case)) continue;
            found = 1;
            bool accepted = !strict || k.slot == I_METHODS ||
                            (k.slot == I_GETS ? unretval_params(t, i) > 0 : unretval_params(t, i) >= 2);
            if (!accepted) continue;
            fill(l, k.node, t, i);
            bits |= k.bit;
            break;
        }
    }
    if (any) *any = found;
    return bits;
}

int tlib_find_default_member(pocket* iface, tlib_lookup* l) {
    int bits = 0;
    if (!iface) return 0;
    struct {
        int slot, node, bit;
    } kinds[] = {{I_PROPERTIES, LK_PROPERTIES, 1}, {I_GETS, LK_GETS, 2}, {I_PUTS, LK_PUTS, 4},
                 {I_PUTREFS, LK_PUTREFS, 8}, {I_METHODS, LK_METHODS, 16}};
    for (auto& k : kinds) {
        pocket* t = tlib_at(iface, k.slot);
        for (uint64_t i = 0; i < tlib_entries(t); i++)
            if (tlib_entry(t, i).memid == 0) fill(l, k.node, t, i), bits |= k.bit;
    }
    return bits;
}

int tlib_lookup_param_count(tlib_lookup* l) {
    if (pocket* t = lk_table(l, LK_GETS)) {
        uint64_t n = unretval_params(t, lk_index(l, LK_GETS));
        if (n) return int(n);
    }
    if (pocket* t = lk_table(l, LK_METHODS)) return int(unretval_params(t, lk_index(l, LK_METHODS)));
    return 0;
}

uint64_t tlib_event_count(pocket* set) { return tlib_entries(tlib_at(set, I_METHODS)); }

bool tlib_event_at(pocket* lib, uint64_t number, tlib_lookup* l) {
    for (pocket* s = lib ? tlib_at(lib, L_EVENT_SETS) : nullptr; s; s = as_pocket(tlib_next(s))) {
        uint64_t c = tlib_event_count(s);
        if (number < c) {
            fill(l, LK_EVENTS, tlib_at(s, I_METHODS), number);
            return true;
        }
        number -= c;
    }
    return false;
}

bool tlib_event_by_dispid(pocket* lib, const GUID& iid, int32_t dispid, bool (*has_sink)(const GUID&, void*),
                          void* user, uint64_t* out) {
    bool any_iid = IsEqualGUID(iid, GUID_NULL);
    uint64_t sum = 0;
    for (pocket* s = lib ? tlib_at(lib, L_EVENT_SETS) : nullptr; s; s = as_pocket(tlib_next(s))) {
        GUID g = tlib_guid(s);
        bool search = any_iid ? (!has_sink || has_sink(g, user)) : IsEqualGUID(g, iid);
        pocket* t = tlib_at(s, I_METHODS);
        if (search)
            for (uint64_t i = 0; i < tlib_entries(t); i++)
                if (tlib_entry(t, i).memid == dispid) return *out = sum + i, true;
        sum += tlib_entries(t);
    }
    return false;
}

bool tlib_find_event(pocket* lib, const char16_t* name, uint64_t n, bool ignore_case,
                     bool (*has_sink)(const GUID&, void*), void* user, uint64_t* out) {
    uint64_t sum = 0;
    for (pocket* s = lib ? tlib_at(lib, L_EVENT_SETS) : nullptr; s; s = as_pocket(tlib_next(s))) {
        pocket* t = tlib_at(s, I_METHODS);
        // a set without a sink keeps its numbers but is not searched
        if (!has_sink || has_sink(tlib_guid(s), user))
            for (uint64_t i = 0; i < tlib_entries(t); i++)
                if (tlib_name_matches(tlib_entry_names(t, i), name, n, ignore_case)) return *out = sum + i, true;
        sum += tlib_entries(t);
    }
    return false;
}
