// Name lookups of event messages and callbacks, remembered: ⎕NQ names the
// same object and ⎕DQ calls the same function event after event, and a
// lookup through the symbol trees costs more than the rest of the event.
#include <cstring>
#include "gui_model.h"
#include "heap.h"
#include "nameclass.h"
#include "names.h"
#include "nspath.h"
#include "treestamp.h"

namespace {

constexpr uint64_t MEMO_TEXT = 48;   // tuned: longer names are looked up each time
constexpr int MEMO_HOPS = 4;         // tuned: namespaces a remembered path may pass
constexpr int MEMO_ROWS = 4;         // tuned: names remembered at once

// An answer stands while the trees hold the same nodes (the tree stamp and
// the code epoch stand still), the same namespace is current, and each
// namespace the path passes is still the value of the name before it.
struct memo_row {
    char32_t text[MEMO_TEXT];
    uint64_t n;
    word space;
    uint64_t stamp, epoch;
    pocket* node;
    int hops;
    pocket* hop_node[MEMO_HOPS];
    pocket* hop_space[MEMO_HOPS];
};
memo_row rows[MEMO_ROWS];
int next_row = 0;

pocket* value_space(pocket* node) {
    if (!node || sn_class(node) != NC_NAMESPACE) return nullptr;
    word v = sn_value(node);
    return is_pocket_word(v) ? space_of_ref(v) : nullptr;
}

bool plain_char(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'_' ||
           c == U'∆' || c == U'⍙' || c == U'.';
}

bool hops_stand(const memo_row& r) {
    if (r.space != root_slot(RS_CURRENT_SPACE) || r.stamp != g_tree_stamp || r.epoch != g_code_epoch) return false;
    for (int i = 0; i < r.hops; i++)
        if (value_space(r.hop_node[i]) != r.hop_space[i]) return false;
    return true;
}

bool still_holds(const memo_row& r, const char32_t* t, uint64_t n) {
    return r.n == n && !memcmp(r.text, t, n * sizeof(char32_t)) && hops_stand(r);
}

// Notes the answer of a name made of plain names and dots whose first name
// is the current namespace's own (one found along ⎕PATH may change without
// the trees changing).
void remember(const char32_t* t, uint64_t n, pocket* node) {
    if (!node || n >= MEMO_TEXT) return;
    for (uint64_t i = 0; i < n; i++)
        if (!plain_char(t[i])) return;
    if (t[0] == U'.' || t[n - 1] == U'.') return;
    uint64_t stamp = g_tree_stamp, epoch = g_code_epoch;
    memo_row r;
    r.hops = 0;
    pocket* first = node;
    for (uint64_t d = 0; d < n; d++) {
        if (t[d] != U'.') continue;
        if (r.hops == MEMO_HOPS) return;
        pocket* hop = lookup_name_text(t, d, ET_WCHAR32, 0);
        pocket* ns = value_space(hop);
        if (!ns) return;
        if (!r.hops) first = hop;
        r.hop_node[r.hops] = hop;
        r.hop_space[r.hops++] = ns;
    }
    if (node_owner_space(first) != current_space()) return;
    // the lookups above made or dropped nothing
    if (stamp != g_tree_stamp || epoch != g_code_epoch) return;
    memcpy(r.text, t, n * sizeof(char32_t));
    r.n = n;
    r.space = root_slot(RS_CURRENT_SPACE);
    r.stamp = stamp;
    r.epoch = epoch;
    r.node = node;
    rows[next_row] = r;
    next_row = (next_row + 1) % MEMO_ROWS;
}

}  // namespace

pocket* gui_lookup_name(const char32_t* t, uint64_t n) {
    for (const memo_row& r : rows)
        if (still_holds(r, t, n)) return r.node;
    pocket* node = lookup_name_text(t, n, ET_WCHAR32, 0);
    remember(t, n, node);
    return node;
}

bool gui_lookup_name_remembered(word text, pocket** node) {
    gui_text_view v;
    if (!gui_text_view_of(text, &v)) return false;
    for (const memo_row& r : rows)
        if (r.n == v.n && gui_text_view_is(v, r.text, r.n) && hops_stand(r)) {
            *node = r.node;
            return true;
        }
    return false;
}
