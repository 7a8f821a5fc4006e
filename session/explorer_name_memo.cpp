// The object list's lookups kept between cells: the last path's namespace
// (checked against the names it went through) and a hash of one namespace's
// nodes by name. Both stand while g_tree_stamp and g_code_epoch stand: no
// node joined or left a tree and nothing moved.
#include "explorer_name_memo.h"
#include <cstdint>
#include <vector>
#include "explorer_workspace.h"
#include "heap.h"
#include "names.h"
#include "treestamp.h"

namespace {

constexpr size_t PATH_UNITS = 256;   // longer paths are walked each time (tuned)

struct path_memo {
    char16_t text[PATH_UNITS];
    size_t length = 0;
    pocket* current = nullptr;
    pocket* space = nullptr;
    uint64_t stamp = 0, epoch = 0;
    explorer_hops hops{};
    bool set = false;
} last_path;

struct slot {
    uint32_t hash;   // the name's low half: other nodes are passed without reading them
    uint32_t at;     // place in name order, 1 up; 0 an empty slot
};
struct name_index {
    pocket* space = nullptr;
    uint64_t stamp = 0, epoch = 0;
    std::vector<pocket*> nodes;   // in name order
    std::vector<slot> slots;      // open addressing; a power of two, at most two thirds full
    size_t last = 0;              // place of the last node found, 1 up
} index;

// Names are kept wide or as bytes; both hash and compare by code unit.
uint64_t hash_units(const char16_t* s, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; i++) h = (h ^ s[i]) * 1099511628211ull;
    return h;
}

uint64_t hash_node(pocket* node) {
    uint64_t h = 1469598103934665603ull;
    if (node->flags & SN_WIDE) {
        for (const char16_t* s = sn_name(node); *s; s++) h = (h ^ *s) * 1099511628211ull;
    } else {
        for (auto* b = reinterpret_cast<const uint8_t*>(sn_name(node)); *b; b++) h = (h ^ *b) * 1099511628211ull;
    }
    return h;
}

bool node_named(pocket* node, const char16_t* s, size_t n) {
    if (node->flags & SN_WIDE) {
        const char16_t* t = sn_name(node);
        for (size_t i = 0; i < n; i++)
            if (t[i] != s[i]) return false;
        return t[n] == 0;
    }
    auto* b = reinterpret_cast<const uint8_t*>(sn_name(node));
    for (size_t i = 0; i < n; i++)
        if (b[i] != s[i]) return false;
    return b[n] == 0;
}

bool index_holds(pocket* space) {
    return space && index.space == space && index.stamp == g_tree_stamp && index.epoch == g_code_epoch;
}

bool path_holds(const char16_t* path, size_t n) {
    const path_memo& m = last_path;
    if (!m.set || m.length != n || m.current != current_space() || m.stamp != g_tree_stamp ||
        m.epoch != g_code_epoch)
        return false;
    for (size_t i = 0; i < n; i++)
        if (m.text[i] != path[i]) return false;
    // a name on the way may now refer to another namespace
    for (int i = 0; i < m.hops.count; i++)
        if (explorer_space_of_node(m.hops.node[i]) != m.hops.space[i]) return false;
    return true;
}

}  // namespace

pocket* explorer_memo_space(const char16_t* path) {
    size_t n = 0;
    while (path[n]) n++;
    if (path_holds(path, n)) return last_path.space;
    uint64_t stamp = g_tree_stamp, epoch = g_code_epoch;
    explorer_hops hops;
    pocket* ns = explorer_space_at_noting(path, &hops);
    last_path.set = false;
    if (!ns || n >= PATH_UNITS || hops.count > EXPLORER_HOPS || stamp != g_tree_stamp || epoch != g_code_epoch)
        return ns;
    for (size_t i = 0; i < n; i++) last_path.text[i] = path[i];
    last_path.length = n;
    last_path.current = current_space();
    last_path.space = ns;
    last_path.stamp = stamp;
    last_path.epoch = epoch;
    last_path.hops = hops;
    last_path.set = true;
    return ns;
}

void explorer_memo_index(pocket* space) {
    if (!space || index_holds(space)) return;
    index.space = nullptr;
    index.last = 0;
    uint64_t stamp = g_tree_stamp, epoch = g_code_epoch;
    index.nodes.clear();
    for (pocket* n = explorer_next_name(space, nullptr); n; n = explorer_next_name(space, n)) index.nodes.push_back(n);
    if (index.nodes.size() >= UINT32_MAX) return;
    size_t size = 16;
    while (2 * size < 3 * index.nodes.size()) size *= 2;
    index.slots.assign(size, slot{0, 0});
    for (size_t k = 0; k < index.nodes.size(); k++) {
        uint64_t h = hash_node(index.nodes[k]);
        size_t at = size_t(h) & (size - 1);
        while (index.slots[at].at) at = (at + 1) & (size - 1);
        index.slots[at] = slot{uint32_t(h), uint32_t(k + 1)};
    }
    // the walk reads only: a change meanwhile means nothing here can be trusted
    if (stamp != g_tree_stamp || epoch != g_code_epoch) return;
    index.space = space;
    index.stamp = stamp;
    index.epoch = epoch;
}

pocket* explorer_memo_name(pocket* space, const char16_t* name) {
    if (!index_holds(space)) return space ? explorer_name_in(space, name) : nullptr;
    size_t n = 0;
    while (name[n]) n++;
    // a row's cells ask for one name in turn, and a list in name order for the next
    for (size_t k = index.last; k && k <= index.last + 1 && k <= index.nodes.size(); k++)
        if (node_named(index.nodes[k - 1], name, n)) {
            index.last = k;
            return index.nodes[k - 1];
        }
    size_t mask = index.slots.size() - 1;
    uint64_t h = hash_units(name, n);
    for (size_t at = size_t(h) & mask; index.slots[at].at; at = (at + 1) & mask)
        if (index.slots[at].hash == uint32_t(h) && node_named(index.nodes[index.slots[at].at - 1], name, n)) {
            index.last = index.slots[at].at;
            return index.nodes[index.last - 1];
        }
    return nullptr;
}
