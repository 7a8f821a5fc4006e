// The call-site table of obj.Member in the walk: per site the object's
// namespace, the line's name node, the member's node found for it and the
// module's token for the member, good while the heap and every tree stand
// still (nothing moved, no namespace made or gone, no node joined or left).
#include "member_site.h"

#include "bc_member.h"
#include "heap.h"
#include "treestamp.h"

namespace {

constexpr unsigned SITE_ROWS = 16;   // tuned: a loop's member calls fit

struct site_row {
    word code;
    uint64_t at, epoch, stamp;
    pocket *ns, *name, *member;
    uint64_t token;
} sites[SITE_ROWS];

site_row& row_of(word code, uint64_t at) {
    word h = (code >> 4) ^ (at * 0x9E3779B97F4A7C15ull >> 40);
    return sites[unsigned(h ^ (h >> 11)) % SITE_ROWS];
}

}  // namespace

pocket* member_site_member(word code, uint64_t at, pocket* ns, pocket* name, uint64_t* token) {
    const site_row& r = row_of(code, at);
    if (r.code != code || r.at != at || r.ns != ns || r.name != name || r.epoch != g_code_epoch ||
        r.stamp != g_tree_stamp)
        return nullptr;
    *token = r.token;
    return r.member;
}

void member_site_note(word code, uint64_t at, pocket* ns, pocket* name, pocket* member, uint64_t epoch,
                      uint64_t stamp) {
    if (!bc_member_table.token || epoch != g_code_epoch || stamp != g_tree_stamp) return;
    uint64_t token = bc_member_table.token(ns, member);
    // the asking may have moved the heap
    if (!token || epoch != g_code_epoch || stamp != g_tree_stamp) return;
    row_of(code, at) = site_row{code, at, epoch, stamp, ns, name, member, token};
}

void member_site_forget(word code, uint64_t at) {
    site_row& r = row_of(code, at);
    if (r.code == code && r.at == at) r = site_row{};
}
