// The outline entries of fixed scripts: making and ordering them, walking a
// dotted path through them, and finding a function's lines in its script.
#include "oo_outline.h"
#include "exec.h"
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "si.h"

namespace {

// Longest dotted path a function's lines are looked for by.
constexpr uint64_t OUTLINE_PATH_MAX = 1024;

pocket* next_entry(pocket* e) {
    word n = pword(e, OE_NEXT);
    return is_pocket_word(n) ? as_pocket(n) : nullptr;
}

// Whether the entry's name node is the text t[0..n).
bool entry_named(pocket* e, const char32_t* t, uint64_t n) {
    word w = pword(e, OE_NAME);
    if (!is_pocket_word(w)) return false;
    pocket* node = as_pocket(w);
    uint64_t i = 0;
    if (node->flags & SN_WIDE) {
        const char16_t* s = sn_name(node);
        for (; i < n && s[i]; i++)
            if (char32_t(s[i]) != t[i]) return false;
        return i == n && !s[i];
    }
    const uint8_t* s = reinterpret_cast<const uint8_t*>(sn_name(node));
    for (; i < n && s[i]; i++)
        if (char32_t(s[i]) != t[i]) return false;
    return i == n && !s[i];
}

uint64_t entry_first(pocket* e) { return pword(e, OE_FIRST); }
uint64_t entry_last(pocket* e) { return pword(e, OE_LAST); }

// Appends the node's name to the buffer at *at; false when it does not fit.
bool put_name(char32_t* buffer, uint64_t* at, pocket* node) {
    if (!node) return false;
    bool wide = node->flags & SN_WIDE;
    const char16_t* w = sn_name(node);
    const uint8_t* c = reinterpret_cast<const uint8_t*>(w);
    for (uint64_t i = 0; wide ? w[i] : c[i]; i++) {
        if (*at >= OUTLINE_PATH_MAX) return false;
        buffer[(*at)++] = wide ? char32_t(w[i]) : char32_t(c[i]);
    }
    return true;
}

pocket* name_node_of_space(pocket* ns) {
    word n = pword(ns, NS_NAME);
    return is_pocket_word(n) && pocket_kind_of(as_pocket(n)) == KIND_TREE_NODE ? as_pocket(n) : nullptr;
}

// The script's source record of a namespace: (lines first count outline).
pocket* source_record(pocket* ns) {
    word s = class_info_item(ns, CI_SOURCE);
    if (!is_pocket_word(s) || pocket_element_count(as_pocket(s)) < 4) return nullptr;
    return as_pocket(s);
}
word source_item(pocket* s, int i) { return static_cast<word*>(pocket_data(s))[i]; }

}  // namespace

pocket* outline_entry_new(word* name_slot, uint32_t first, uint32_t last, unsigned kind) {
    pocket* e = new_slots_frame(OUTLINE_RECORD_KIND, OE_WORDS - MISC_HEADER_WORDS, 1);
    word n = name_slot ? *name_slot : 0;
    if (is_pocket_word(n)) add_ref(as_pocket(n));
    pword(e, OE_NAME) = n;
    pword(e, OE_FIRST) = first;
    pword(e, OE_LAST) = last;
    pword(e, OE_KIND) = kind;
    return e;
}

void outline_insert_sorted(word* head, pocket* entry) {
    word* at = head;
    while (is_pocket_word(*at) && entry_first(as_pocket(*at)) < entry_first(entry)) at = &pword(as_pocket(*at), OE_NEXT);
    pword(entry, OE_NEXT) = *at;   // the slot's count moves into the entry
    *at = as_word(entry);
}

pocket* outline_find_path(pocket* list, uint32_t lines, const char32_t* path, uint64_t length,
                          pocket** container) {
    uint64_t lo = 0, hi = lines ? lines - 1 : 0;
    pocket* found = nullptr;
    pocket* outer = nullptr;
    uint64_t at = 0;
    while (at < length) {
        uint64_t end = at;
        while (end < length && path[end] != U'.') end++;
        pocket* hit = nullptr;
        // direct members only: an entry that does not match is stepped over
        // whole; a section is a range, not a level
        uint64_t skip_to = lo;
        for (pocket* e = list; e; e = next_entry(e)) {
            uint64_t f = entry_first(e);
            if (f < lo || entry_last(e) > hi || (found && e == found)) continue;
            if (f < skip_to) continue;
            if (pword(e, OE_KIND) == OK_SECTION) continue;
            if (entry_named(e, path + at, end - at)) {
                hit = e;
                break;
            }
            skip_to = entry_last(e) + 1;
        }
        if (!hit) return nullptr;
        outer = found;
        found = hit;
        lo = entry_first(hit), hi = entry_last(hit);
        at = end + 1;
    }
    if (container) *container = outer;
    return found;
}

bool outline_function_lines(pocket* function, uint32_t* first, uint32_t* count) {
    pocket* node = function_value_node_hook ? function_value_node_hook(function) : nullptr;
    return outline_node_lines(node, OK_FUNCTION, first, count);
}

bool outline_node_lines(pocket* node, unsigned kind, uint32_t* first, uint32_t* count) {
    if (!node) return false;
    pocket* ns = node_owner_space(node);
    pocket* src = ns && is_namespace_pocket(ns) ? source_record(ns) : nullptr;
    if (!src) return false;
    word outline = source_item(src, 3);
    if (!is_pocket_word(outline)) return false;
    // the namespaces of the same script, outermost first: the ones whose
    // source keeps the same outline
    pocket* chain[64];
    unsigned depth = 0;
    for (pocket* s = ns; s && depth < 64; s = space_parent(s)) {
        pocket* r = is_namespace_pocket(s) ? source_record(s) : nullptr;
        if (!r || source_item(r, 3) != outline) break;
        chain[depth++] = s;
    }
    char32_t path[OUTLINE_PATH_MAX];
    uint64_t n = 0;
    for (unsigned k = depth; k-- > 0;) {
        if (!put_name(path, &n, name_node_of_space(chain[k])) || n >= OUTLINE_PATH_MAX) return false;
        path[n++] = U'.';
    }
    if (!put_name(path, &n, node)) return false;
    pocket* lines = is_pocket_word(source_item(src, 0)) ? as_pocket(source_item(src, 0)) : nullptr;
    uint64_t total = lines ? pocket_element_count(lines) : 0;
    pocket* e = outline_find_path(as_pocket(outline), uint32_t(total), path, n, nullptr);
    if (!e || (kind == OK_DFN && pword(e, OE_KIND) != OK_DFN)) return false;
    *first = uint32_t(entry_first(e));
    *count = uint32_t(entry_last(e) - entry_first(e) + 1);
    return true;
}
