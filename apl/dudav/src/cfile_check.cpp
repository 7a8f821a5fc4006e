// Component files: ⎕FCHK, which ties a file by itself, walks every structure
// of it (header, index tree, records, both free trees), notes the bytes each
// claims and sweeps them in address order for overlaps and holes; asked to,
// it has the file rebuilt from its records and checks again.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include "cfile.h"
#include "elemread.h"
#include "error.h"
#include "root.h"
#include "si.h"
#include "variant.h"

namespace {


// A claimed range of bytes, with end exclusive. The walks collect these in any order, check_file
// sorts them by start and then kind, and the sweep compares neighbours. The number has a meaning
// for records only, where 0xFFFFFFFF stands for a record that is not a component.
struct area {
    uint64_t start, end;
    uint32_t kind, number;
};
// The order of the values matters to the sort: a region's entry from the address tree comes
// directly before its entry from the size tree, and a current block before the saved one at the
// same start. Each saved kind is its current kind plus 5, which the map relies on when it
// subtracts 5.
enum : uint32_t {
    A_HEADER = 0, A_RECORD = 1, A_INDEX = 2, A_FREE_ADDRESS = 3, A_FREE_SIZE = 4,
    A_SAVED_HEADER = 5, A_SAVED_RECORD = 6, A_SAVED_INDEX = 7,
};
// While the committed state of a transaction is walked, its blocks are noted
// as saved ones and its own component range applies.
bool walking_saved = false;
// Component numbers being walked, first included and next excluded. They are kept in 64 bits so
// that they compare directly with the running number of the walk.
uint64_t range_first = 0, range_next = 0;
// Bit f of the problems is reported as the negative number -(f + 1), so P_FREE appears as ¯1 and
// P_DEPTH as ¯7. Reordering the bits changes what the APL caller sees.
enum : uint32_t { P_FREE = 1, P_BLOCK = 2, P_RECORD = 4, P_HOLE = 8, P_OVERLAP = 16, P_CHANGED = 32, P_DEPTH = 64 };

// The work lists live between calls (an error leaves them for the next call
// to reuse, so nothing is lost on the long jump).
area* areas = nullptr;
// check_file resets the counts but not the room, so a second check after a rebuild fills the
// memory already there.
uint64_t area_count = 0, area_room = 0;
uint32_t* damaged_list = nullptr;
uint64_t damaged_count = 0, damaged_room = 0;
// Counts invalid records and missing components. It can differ from damaged_count, which also
// takes in valid records with a zero time.
uint64_t damage = 0;
uint32_t problems = 0;
// Bounds of a plausible block address. check_file must set both before anything calls usable.
uint64_t upper_bound = 0, lowest = 0;
// Index blocks the walk may still read: distinct blocks cannot outnumber what
// the file holds, so a tree whose entries lead back into it ends here.
uint64_t index_budget = 0;

// Room grows 32, 64, 128 and so on. The interrupt check comes before the list is touched, and a
// failed realloc leaves the old list and its counts as they were.
void note_area(uint64_t start, uint64_t length, uint32_t kind, uint32_t number) {
    cf_check_interrupt();
    if (area_count == area_room) {
        uint64_t room = area_room ? 2 * area_room : 32;
        void* p = realloc(areas, room * sizeof(area));
        if (!p) cf_error(ERR_LIMIT, 3, __LINE__);
        areas = static_cast<area*>(p), area_room = room;
    }
    // A corrupt length could carry the sum past 64 bits; the end then sticks at CF_ALL_ONES, so
    // the area cannot appear to end before it starts.
    uint64_t end = length > CF_ALL_ONES - start ? CF_ALL_ONES : start + length;
    areas[area_count++] = {start, end, kind, number};
}

void note_damaged(uint32_t number) {
    if (damaged_count == damaged_room) {
        uint64_t room = damaged_room ? 2 * damaged_room : 16;
        void* p = realloc(damaged_list, room * sizeof(uint32_t));
        if (!p) cf_error(ERR_LIMIT, 3, __LINE__);
        damaged_list = static_cast<uint32_t*>(p), damaged_room = room;
    }
    // The access matrix is listed as component 0, as no number of its own exists for it.
    damaged_list[damaged_count++] = number == 0xFFFFFFFF ? 0 : number;
}

// An address is worth following when it is not zero, is a multiple of 4 and lies between the end
// of the header and the upper bound.
bool usable(uint64_t a) { return a && !(a & 3) && a >= lowest && a <= upper_bound; }

bool in_range(uint64_t n) { return n >= range_first && n < range_next; }

// One record at depth 0 of a walk.
void walk_record(uint64_t a, uint32_t number, bool numbered) {
    tie_record* t = cf_tie;
    uint8_t disk[CF_RECORD_HEADER], head[CF_RECORD_HEADER];
    uint32_t rh = cf_record_header_size(t), nd = cf_node_size(t);
    // The attempt to read reports failure instead of raising an error, so a bad address becomes a
    // finding and the walk goes on.
    bool readable = cf_try_read_at(a, disk, rh);
    if (readable) cf_record_header_in(disk, head);
    uint64_t size = 0;
    if (readable) {
        uint32_t lo, hi;
        memcpy(&lo, head, 4), memcpy(&hi, head + 8, 4);
        // The length is split over two words of the header, low half at byte 0 and high half at
        // byte 8, and leaves out the record header. With high 1 and low 8 it is 4294967304 bytes
        // plus rh.
        size = (uint64_t(hi) << 32 | lo) + rh;
    }
    bool zero_time = false, valid;
    if (t->checksums) {
        uint64_t checked = 0;
        valid = cf_verify_record(a, number, numbered, nullptr, &checked, &zero_time);
        // The size found while verifying replaces the one read from the header alone.
        if (valid) size = checked;
        else problems |= P_RECORD;
    } else {
        valid = readable;
        if (readable) {
            uint32_t seconds;
            memcpy(&seconds, head + 16, 4);
            zero_time = seconds == 0;
        }
    }
    // A record that fails adds to the damage. One whose time is zero is listed as damaged but does
    // not by itself call for a repair.
    if (!valid) {
        damage++;
        note_damaged(number);
    } else if (zero_time) {
        note_damaged(number);
    }
    // A length that runs past the bound is not believed: the record is noted with the size of one
    // node, so that it does not seem to overlap everything behind it.
    if (!readable || size > upper_bound - a) size = nd;
    note_area(a, size < nd ? nd : size, walking_saved ? A_SAVED_RECORD : A_RECORD, number);
}

// Every number under an unusable entry of a level is damaged.
void numbers_lost(uint64_t running, uint64_t span) {
    // Clips the span to existing components. If an entry covers 17 to 32 and the range ends before
    // 20, only 17, 18 and 19 are listed, and an entry wholly outside the range sets no problem.
    uint64_t from = std::max<uint64_t>(running, range_first);
    uint64_t to = std::min<uint64_t>(running + span, range_next);
    for (uint64_t n = from; n < to; n++) {
        problems |= P_BLOCK;
        note_damaged(uint32_t(n));
    }
}

// Walks the 16-way index in slot order. The running number must advance by the full span on each
// way out, also after a failure, or the components under later entries would be given wrong
// numbers.
void walk_level(uint64_t a, int depth, uint64_t* running) {
    // Slots under one entry: 1 at depth 0, 16 at depth 1, 256 at depth 2.
    uint64_t span = uint64_t(1) << (4 * depth);
    if (!usable(a)) {
        // A zero entry is no fault in itself, since slots outside the component range are empty.
        // numbers_lost raises the problem if a component should have been there.
        if (a) problems |= P_BLOCK;
        numbers_lost(*running, span);
        *running += span;
        return;
    }
    if (depth == 0) {
        // A record in a slot outside the range is a fault, yet it is still walked, so that its
        // bytes are claimed and do not show up as a hole too.
        if (!in_range(*running)) problems |= P_BLOCK;
        walk_record(a, uint32_t(*running), true);
        *running += 1;
        return;
    }
    if (!index_budget) {
        problems |= P_OVERLAP;
        numbers_lost(*running, span);
        *running += span;
        return;
    }
    // Spent before the block is read, so each visit costs one unit even when the same block is met
    // again.
    index_budget--;
    note_area(a, cf_index_size(cf_tie), walking_saved ? A_SAVED_INDEX : A_INDEX, 0);
    uint64_t entries[16];
    if (!cf_try_read_address_words(a, entries, 16)) {
        problems |= P_BLOCK;
        numbers_lost(*running, span);
        *running += span;
        return;
    }
    for (int i = 0; i < 16; i++) walk_level(entries[i], depth - 1, running);
}

// An external variable's item tree: item blocks (a negated item count, the
// rank, the item addresses, the axis lengths) over value records.
void walk_items(uint64_t a, int depth) {
    if (!a) return;
    // The depth limit keeps a block that leads back to itself from recursing without end.
    if (!usable(a) || depth > 256) {
        problems |= P_BLOCK;
        return;
    }
    int32_t head[2];
    if (!cf_try_read_at(a, head, sizeof head)) {
        problems |= P_BLOCK;
        return;
    }
    int32_t c = cf_order32(cf_tie, uint32_t(head[0])), n = cf_order32(cf_tie, uint32_t(head[1]));
    // A positive first word is the byte length of a value record. Zero or a negative one means an
    // item block with that many addresses, negated.
    if (c > 0) {
        note_area(a, std::max<uint64_t>(uint64_t(c) + cf_record_header_size(cf_tie), cf_node_size(cf_tie)), A_RECORD,
                  0xFFFFFFFF);
        return;
    }
    // Widening before negating keeps the lowest 32-bit integer from overflowing.
    uint64_t k = uint64_t(-int64_t(c));
    if (n < 0 || n > 15) {
        problems |= P_BLOCK;
        return;
    }
    // Two words of heading, then k addresses and n axis lengths of 4 bytes each. With 3 items and
    // rank 2 that is 8 + 4 × 5 = 28 bytes before rounding.
    note_area(a, std::max<uint64_t>(cf_round_region(cf_tie, 8 + 4 * (k + uint64_t(n))), cf_node_size(cf_tie)),
              A_INDEX, 0);
    for (uint64_t i = 0; i < k; i++) {
        uint32_t e;
        if (!cf_try_read_at(a + 8 + 4 * i, &e, 4)) {
            problems |= P_BLOCK;
            return;
        }
        walk_items(cf_order32(cf_tie, e), depth + 1);
    }
}

// A free-space node as on disk: size, address left, right|balance, size
// left, right|balance, chain.
bool read_node(uint64_t a, uint64_t* d) {
    // Reads six address words through the width of the file. In a file of 32-bit addresses the end
    // mark of the chain arrives as 0xFFFFFFFF and is widened, so that callers test a single value.
    if (!cf_try_read_address_words(a, d, 6)) return false;
    if (cf_tie->small && d[5] == 0xFFFFFFFF) d[5] = CF_ALL_ONES;  // the chain's end
    return true;
}

// Walks one free tree; false when it is damaged. height: the deepest depth.
bool walk_free(int tree, uint64_t a, int depth, uint64_t parent_size, int side, int* height) {
    *height = depth;
    // An absent child is sound. Its height was set to its own depth, one too deep for the parent,
    // which therefore ignores it.
    if (!a) return true;
    if ((a & 3) || a < lowest || a > upper_bound || depth >= 64) return false;
    uint64_t d[6];
    if (!read_node(a, d) || d[0] == 0) return false;
    uint64_t size = d[0];
    // In the size tree a left child is strictly smaller than its parent, while a right child may
    // be equal or larger.
    if (tree == 1 && depth > 0 && (side == 0 ? size >= parent_size : size < parent_size)) return false;
    note_area(a, size, tree ? A_FREE_SIZE : A_FREE_ADDRESS, 0);
    uint64_t left = tree ? d[3] : d[1];
    // Addresses are multiples of 4, so the two low bits of the right link are free to carry the
    // balance and have to be masked off before the link is followed.
    uint64_t right = (tree ? d[4] : d[2]) & ~uint64_t(3);
    uint64_t balance = (tree ? d[4] : d[2]) & 3;
    if (tree == 1) {
        // CF_ALL_ONES in the chain field marks a follower in a chain of equal sizes, and such a
        // node must not stand in the tree itself.
        if (d[5] == CF_ALL_ONES) return false;
        uint64_t previous = a;
        for (uint64_t c = d[5], steps = 0; c; steps++) {
            uint64_t e[6];
            if (steps > (uint64_t(1) << 32) || !usable(c) || !read_node(c, e)) return false;
            // A follower carries the end mark, points back to its predecessor in the left field
            // and has the size of the tree node. Its right field leads to the next one.
            if (e[5] != CF_ALL_ONES || e[3] != previous || e[0] != size) return false;
            note_area(c, size, A_FREE_SIZE, 0);
            previous = c;
            c = e[4] & ~uint64_t(3);
        }
    } else {
        // The address tree is ordered by the nodes' own positions: right children lie higher in
        // the file and left children lower.
        if (right && right <= a) return false;
        if (left && left >= a) return false;
    }
    int hl = depth, hr = depth;
    if (!walk_free(tree, left, depth + 1, size, 0, &hl)) return false;
    if (!walk_free(tree, right, depth + 1, size, 1, &hr)) return false;
    // A missing child counts as the node's own depth. For a node at depth 2 with only a right
    // leaf, l is 2 and r is 3, so the tree is balanced enough and the expected balance is 1.
    int l = left ? hl : depth, r = right ? hr : depth;
    if (l - r > 1 || r - l > 1) return false;
    uint64_t expected = l == r ? 2 : r > l ? 1 : 0;
    if (balance != expected) return false;
    *height = std::max(l, r);
    return true;
}

// The header is whole and the file reaches the end of its data.
bool header_sound() {
    tie_record* t = cf_tie;
    const cf_header& h = t->h;
    // Cheap tests on the header alone, used when check_file would otherwise skip the walk. They
    // look at the plausibility of the fields and at the last free region, not at the index or the
    // records.
    if (h.magic != CF_MAGIC || h.first_component > h.next_component || !h.free_by_address) return false;
    uint64_t low = t->extended ? h.header_length : cf_short_header(t);
    // Uses its own lower bound, because lowest is set only once a walk begins.
    auto usable_address = [low](uint64_t a) { return a && !(a & 3) && a >= low; };
    // the header names an index exactly when there are components
    bool any = h.next_component != h.first_component;
    if (any != (h.index_root != 0) || any != (h.depth != 0)) return false;
    if (any && !usable_address(h.index_root)) return false;
    if (!usable_address(h.free_by_address) || !usable_address(h.free_by_size)) return false;
    if (h.access_address && !usable_address(h.access_address)) return false;
    uint64_t size = cf_file_size();
    if ((any && h.index_root >= size) || (h.access_address && h.access_address >= size)) return false;
    uint64_t tail = h.free_by_address;
    // Right links of the address tree lead to the free region highest in the file. The depth limit
    // ends a chain of links that runs in a circle.
    for (int depth = 0;; depth++) {
        uint64_t d[6];
        if (depth > 64 || !read_node(tail, d)) return false;
        uint64_t right = d[2] & ~uint64_t(3);
        if (!right) break;
        tail = right;
    }
    return cf_file_size() >= tail + (t->journaling ? cf_node_size(t) : 0) || cf_file_size() >= tail;
}

// 1 when a repair is wanted and needed; otherwise the result is built.
int check_file(bool force, bool repair, bool map) {
    tie_record* t = cf_tie;
    cf_header& h = t->h;
    // The lists must start empty on each call, as the check after a rebuild would otherwise report
    // the findings of the first one again.
    area_count = damaged_count = damage = 0;
    problems = 0;
    // Without journaling the file is walked each time. Below level 3 it is walked when any word of
    // the update mark is set, and from level 3 on only when forced or when header_sound fails.
    bool walk = force || t->journaling == 0 ||
                (t->journaling < 3 && (h.update_mark[0] | h.update_mark[1] | h.update_mark[2] | h.update_mark[3]));
    // damage is never answered with ⍬ for want of a walk
    if (!walk && !header_sound()) walk = true;
    if (walk) {
        lowest = t->extended ? h.header_length : cf_short_header(t);
        upper_bound = cf_space_end(t) & ~uint64_t(3);
        if (t->journaling) {
            // Finds the last free region by its right links. The header keeps the same address as
            // its journal position, so a difference means the free space and the header disagree.
            // An unreadable node resets the tail to 0.
            uint64_t tail = 0, a = h.free_by_address;
            for (int depth = 0; a && depth <= 64; depth++) {
                uint64_t d[6];
                if (!read_node(a, d)) {
                    tail = 0;
                    break;
                }
                tail = a;
                a = d[2] & ~uint64_t(3);
            }
            if (tail != h.journal_position) problems |= P_FREE;
            if (tail) upper_bound = h.journal_position > tail ? h.journal_position : tail;
        }
        note_area(t->header_base, lowest, A_HEADER, 0);
        range_first = h.first_component, range_next = h.next_component;
        walking_saved = false;
        uint64_t components = uint64_t(h.next_component) - h.first_component;
        // a header claiming far more components than the file could hold is
        // damaged, and only the numbers the file could hold are listed
        uint64_t file_size = cf_file_size();
        uint64_t capacity = cf_components_held(t, file_size);
        // Bounds the reads by how many index blocks would fit in the whole file.
        index_budget = file_size / cf_index_size(t);
        if (components > capacity) {
            problems |= P_BLOCK;
            damage++;
            // With first component 1, room for 200 and a header claiming 1000, the walk stops at
            // number 200 instead of listing hundreds that could not exist.
            range_next = uint32_t(h.first_component + capacity);
        }
        int depth = 0;
        if (components) {
            // The first component may sit part way into the tree, so the slots before it count as
            // well. With first slot 4 and 296 components the top is 300; two levels reach only
            // 256, so the depth must be 3.
            uint64_t top = uint64_t(h.first_slot) - h.first_component + h.next_component;
            depth = 1;
            while (depth < 17 && (depth >= 16 || (uint64_t(1) << (4 * depth)) < top)) depth++;
        }
        if (depth != h.depth) problems |= P_DEPTH;
        bool external = h.type == 2 || h.type == 6;
        // an external variable's file keeps no matrix: the field marks an
        // update that stopped part way, whose free space the next write builds afresh
        if (external && h.access_address) {
            problems |= P_FREE;
        } else if (h.access_address) {
            if (usable(h.access_address)) walk_record(h.access_address, 0xFFFFFFFF, true);
            else problems |= P_BLOCK, note_damaged(0xFFFFFFFF);
        }
        // The number that slot 0 would have. With first component 5 and first slot 2 it is 3, so
        // slot 2 comes out as component 5.
        uint64_t running = uint64_t(h.first_component) - h.first_slot;
        if (external) walk_items(h.index_root, 0);
        else if (h.depth && h.depth <= 8) walk_level(h.index_root, h.depth, &running);
        else if (h.index_root) problems |= P_BLOCK;
        // Numbers beyond the reach of the tree were not visited at all. If the walk ended at 17
        // and the range at 20, components 17, 18 and 19 are missing and count as damage.
        for (uint64_t n = std::max<uint64_t>(running, h.first_component); n < range_next; n++) {
            damage++;
            note_damaged(uint32_t(n));
        }
        if (t->switched) {
            // the committed state of a transaction: its header, matrix and tree
            note_area(0, lowest, A_SAVED_HEADER, 0);
            walking_saved = true;
            // The snapshot has its own range and first slot. These replace the current ones from
            // here on, so the current tree must have been walked completely before.
            range_first = t->snap_first, range_next = t->snap_next;
            if (uint64_t(range_next) - range_first > capacity) {
                problems |= P_BLOCK;
                range_next = uint32_t(range_first + capacity);
            }
            if (t->snap_access) walk_record(t->snap_access, 0xFFFFFFFF, true);
            uint64_t saved = uint64_t(t->snap_first) - t->snap_first_slot;
            if (t->snap_depth && t->snap_depth <= 8) walk_level(t->snap_root, t->snap_depth, &saved);
            walking_saved = false;
        }
        int height;
        // The size tree is walked only if the address tree proved sound. One failure is enough to
        // set the flag.
        if (!walk_free(0, h.free_by_address, 0, 0, 0, &height)) problems |= P_FREE;
        else if (!walk_free(1, h.free_by_size, 0, 0, 0, &height)) problems |= P_FREE;
        // The sweep below looks only at direct neighbours, so entries with the same start must
        // come out in the order of their kinds.
        std::sort(areas, areas + area_count, [](const area& a, const area& b) {
            return a.start != b.start ? a.start < b.start : a.kind < b.kind;
        });
        // Highest end seen so far. After areas 0 to 128 and 128 to 192, one starting at 180 is an
        // overlap and one starting at 200 leaves a hole.
        uint64_t high = 0;
        for (uint64_t i = 0; i < area_count; i++) {
            const area& a = areas[i];
            // Each free region must be noted by both trees with the same start and end. The second
            // entry of a matching pair is skipped, or it would be taken for an overlap with the
            // first.
            if (a.kind == A_FREE_ADDRESS) {
                if (i + 1 >= area_count || areas[i + 1].kind != A_FREE_SIZE || areas[i + 1].start != a.start ||
                    areas[i + 1].end != a.end)
                    problems |= P_FREE;
            } else if (a.kind == A_FREE_SIZE) {
                if (i == 0 || areas[i - 1].kind != A_FREE_ADDRESS || areas[i - 1].start != a.start ||
                    areas[i - 1].end != a.end)
                    problems |= P_FREE;
                else continue;
            } else if (a.kind == A_SAVED_RECORD || a.kind == A_SAVED_INDEX) {
                // a block both states share is noted twice
                uint32_t twin = a.kind == A_SAVED_RECORD ? A_RECORD : A_INDEX;
                if (i > 0 && areas[i - 1].kind == twin && areas[i - 1].start == a.start && areas[i - 1].end == a.end)
                    continue;
            }
            if (a.start < high) problems |= P_OVERLAP;
            else if (a.start > high) problems |= P_HOLE;
            if (a.end > high) high = a.end;
        }
        // The areas must also reach exactly to the end of the space, which catches a gap behind
        // the last one.
        if (high != cf_space_end(t)) problems |= P_HOLE;
    }
    // Returns before Rslt is touched; the caller rebuilds the file and calls again with repair off
    // to get a result.
    if (repair && (damage || problems)) return 1;
    if (map) {
        auto twin = [](uint64_t i) {
            const area& a = areas[i];
            if (a.kind == A_FREE_SIZE) return true;
            if (i == 0 || (a.kind != A_SAVED_HEADER && a.kind != A_SAVED_RECORD && a.kind != A_SAVED_INDEX))
                return false;
            const area& b = areas[i - 1];
            return b.start == a.start && b.end == a.end && b.kind + 5 == a.kind + (a.kind == A_SAVED_HEADER ? 5 : 0);
        };
        uint64_t rows = 0;
        // The rows are counted with the same test that the filling loop uses to skip, so the
        // matrix has exactly the rows that get written.
        for (uint64_t i = 0; i < area_count; i++) rows += !twin(i);
        pocket* m = pocket_alloc_matrix(ET_FLOAT64, rows, 4);
        double* d = static_cast<double*>(pocket_data(m));
        uint64_t size = cf_file_size();
        uint64_t r = 0;
        for (uint64_t i = 0; i < area_count; i++) {
            const area& a = areas[i];
            if (twin(i)) continue;
            // The area that ends the space is given the length up to the real end of the file.
            uint64_t length = a.end == cf_space_end(t) ? size - a.start : a.end - a.start;
            uint32_t k = a.kind >= A_SAVED_HEADER ? a.kind - 5 : a.kind;
            // The third column tells what the area holds: ¯1 header, ¯2 index, ¯3 free space, 0 a
            // record without a component number, otherwise the component number. The fourth is 1
            // for the saved state.
            double what = k == A_HEADER ? -1 : k == A_INDEX ? -2 : k == A_FREE_ADDRESS ? -3
                          : a.number == 0xFFFFFFFF ? 0 : double(a.number);
            d[4 * r] = double(a.start), d[4 * r + 1] = double(int64_t(length)), d[4 * r + 2] = what;
            d[4 * r + 3] = a.kind >= A_SAVED_HEADER ? 1 : 0;
            r++;
        }
        squeeze_array(m);
        release_register(Rslt);
        Rslt.pocket = as_word(m);
        return 0;
    }
    uint64_t n = damaged_count;
    // One item for each problem bit that is set, ahead of the damaged numbers. Problems 9 with
    // component 12 damaged gives ¯1 ¯4 12, and a file without findings gives an empty vector.
    for (int f = 0; f < 7; f++) n += (problems >> f) & 1;
    pocket* v = pocket_alloc(ET_FLOAT64, 1, n);
    double* d = static_cast<double*>(pocket_data(v));
    uint64_t k = 0;
    for (int f = 0; f < 7; f++)
        if ((problems >> f) & 1) d[k++] = -(f + 1);
    for (uint64_t i = 0; i < damaged_count; i++) d[k++] = damaged_list[i];
    squeeze_array(v);
    release_register(Rslt);
    Rslt.pocket = as_word(v);
    return 0;
}

// Repair and Force from the variant are held in the two value fields first, because they apply
// only if the task is still Scan once all options have been read.
struct check_options {
    int force, repair, rebuild, map, concurrent, debug, scan;
    int repair_value, force_value;
};

// The first number of an entry is the id check_option switches on, the second the length of the
// name.
const variant_option_entry option_names[] = {
    {1, 4, U"Task"}, {2, 6, U"Repair"}, {3, 5, U"Force"}, {4, 10, U"Concurrent"}, {5, 8, U"DebugOpt"},
    {0, 0, nullptr},
};
const variant_option_entry task_names[] = {
    {1, 4, U"Scan"}, {2, 7, U"Rebuild"}, {3, 3, U"Map"}, {0, 0, nullptr},
};

// Accepts a simple array of any rank as long as it has exactly one element, equal to 0 or 1.
int boolean_option(word* value) {
    pocket* p = is_pocket_word(*value) ? as_pocket(*value) : nullptr;
    if (!p || pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_element_count(p) != 1)
        cf_error(ERR_DOMAIN, CM_VARIANT_VALUE, __LINE__);
    double x = element_double(pocket_data(p), pocket_type(p), 0, 0.5);
    if (x != 0 && x != 1) cf_error(ERR_DOMAIN, CM_VARIANT_VALUE, __LINE__);
    return int(x);
}

void check_option(int32_t id, word* value, void* context) {
    auto* o = static_cast<check_options*>(context);
    switch (id) {
        case 1: {
            int32_t task = variant_value_lookup(task_names, *value);
            // Each task sets all four switches, so a task given later fully replaces an earlier
            // one.
            if (task == 1) o->scan = 1, o->force = 0, o->rebuild = 0, o->map = 0;
            else if (task == 2) o->force = 1, o->rebuild = 1, o->map = 0, o->scan = 0;
            else if (task == 3) o->force = 1, o->map = 1, o->rebuild = 0, o->scan = 0;
            else cf_error(ERR_DOMAIN, CM_VARIANT_VALUE, __LINE__);
            break;
        }
        case 0:
        // Id 0 is treated as Repair.
        case 2: o->repair_value = boolean_option(value); break;
        case 3: o->force_value = boolean_option(value); break;
        case 4: o->concurrent = boolean_option(value); break;
        case 5: o->debug = boolean_option(value); break;
        default: break;
    }
}

// One option word of the left argument.
void option_word(check_options* o, pocket* w, bool nested) {
    if (!w || pocket_kind_of(w) != KIND_SIMPLE_ARRAY) cf_error(ERR_DOMAIN, CM_OPTION, __LINE__);
    unsigned t = pocket_type(w);
    uint64_t n = pocket_element_count(w);
    if (n && t != ET_CHAR8 && t != ET_WCHAR8 && t != ET_WCHAR16 && t != ET_WCHAR32)
        cf_error(ERR_DOMAIN, CM_OPTION, __LINE__);
    if (pocket_rank(w) > 1) cf_error(ERR_RANK, CM_OPTION, __LINE__);
    // An empty left argument means no options, whatever its type, but an empty item within a
    // nested one is an error.
    if (!n) {
        if (nested) cf_error(ERR_LENGTH, CM_OPTION, __LINE__);
        return;
    }
    // CONCURRENT, the longest option, has 10 letters. Longer words are refused here, before they
    // could overrun the buffer of 11.
    if (n > 10) cf_error(ERR_DOMAIN, CM_OPTION, __LINE__);
    char word_text[11];
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = pocket_char(w, i);
        if (c >= U'a' && c <= U'z') c -= 32;
        // A character outside ASCII becomes a question mark, which no option contains, so the word
        // is refused below.
        word_text[i] = c < 128 ? char(c) : '?';
    }
    word_text[n] = 0;
    if (!strcmp(word_text, "FORCE")) o->force = 1;
    else if (!strcmp(word_text, "REPAIR")) o->repair = 1;
    else if (!strcmp(word_text, "REBUILD")) o->rebuild = 1, o->force = 1;
    else if (!strcmp(word_text, "_MAP")) o->map = 1, o->force = 1;
    else if (!strcmp(word_text, "CONCURRENT")) o->concurrent = 1;
    else cf_error(ERR_DOMAIN, CM_OPTION, __LINE__);
}

}  // namespace

void quad_fchk() {
    check_options o{};
    o.scan = 1;
    variant_apply_options(si_top(), option_names, 1, check_option, &o);
    // Runs before the left argument is read, so words such as FORCE add to the variant's settings
    // and are not overwritten by them.
    if (o.scan) o.repair = o.repair_value, o.force = o.force_value;
    pocket* l = is_pocket_word(Larg.pocket) ? as_pocket(Larg.pocket) : nullptr;
    if (l) {
        if (pocket_kind_of(l) == KIND_NESTED_ARRAY) {
            if (pocket_rank(l) > 1) cf_error(ERR_RANK, CM_OPTION, __LINE__);
            uint64_t n = pocket_element_count(l);
            for (uint64_t i = 0; i < n; i++) {
                word w = static_cast<word*>(pocket_data(as_pocket(Larg.pocket)))[i];
                option_word(&o, is_pocket_word(w) ? as_pocket(w) : nullptr, true);
            }
        } else if (pocket_kind_of(l) == KIND_SIMPLE_ARRAY) {
            option_word(&o, l, false);
        } else {
            cf_error(ERR_DOMAIN, CM_OPTION, __LINE__);
        }
    }
    // A concurrent check only reads, so it cannot be combined with changing the file, nor with the
    // map.
    if (o.concurrent && (o.repair || o.rebuild || o.map)) cf_error(ERR_DOMAIN, CM_CONCURRENT_CHECK, __LINE__);
    if (o.debug) {
        // Returns the five switches as they were understood; the file is not opened at all.
        pocket* v = pocket_alloc(ET_INT32, 1, 5);
        int32_t* d = static_cast<int32_t*>(pocket_data(v));
        d[0] = o.force, d[1] = o.repair, d[2] = o.rebuild, d[3] = o.map, d[4] = o.concurrent;
        release_register(Rslt);
        Rslt.pocket = as_word(v);
        return;
    }
    // any error from here unties the file again
    cf_open(212, 0, o.concurrent ? 2 : 0, 0, 0, 1, Rarg.pocket);
    tie_record* t = cf_tie;
    struct stat before{};
    // The modification time from before the check is compared at the end to see whether another
    // process wrote meanwhile.
    fstat(t->fd, &before);
    if (!o.concurrent) {
        cf_begin_access(0);  // rolls a pending journal record forward
        cf_commit(0);
    } else {
        cf_read_header();
    }
    // a file of 32-bit addresses (an external variable's among them) keeps no
    // trailers to rebuild from
    if ((o.repair || o.rebuild) && t->small) cf_error(EN_ACCESS, CM_SMALL_SPAN, __LINE__);
    if ((o.repair || o.rebuild) && !t->checksums) cf_error(ERR_DOMAIN, CM_NOT_CHECKSUMMED, __LINE__);
    if (o.rebuild) {
        fchk_rebuild();
        // With repair off, check_file always builds a result, so a file that still has faults
        // after the rebuild is reported and not rebuilt again.
        check_file(true, false, o.map);
    } else if (check_file(o.force, o.repair, o.map)) {
        fchk_rebuild();
        check_file(true, false, o.map);
    }
    if (o.concurrent) {
        struct stat after{};
        fstat(t->fd, &after);
        if (after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec) {
            // the file changed under the check: what it found means nothing
            pocket* v = pocket_alloc(ET_INT8, 1, 1);
            // This is the code for P_CHANGED: bit 5 is reported as -(5 + 1). It replaces whatever
            // result check_file had built.
            static_cast<int8_t*>(pocket_data(v))[0] = -6;
            release_register(Rslt);
            Rslt.pocket = as_word(v);
        }
    }
    if (!o.concurrent) {
        fsync(t->fd);
        // Tests the list and not the damage count, so records with a zero time are enough to set
        // the mark, although they ask for no repair.
        if (damaged_count || problems) {
            cf_update_mark();
        }
    }
    cf_opening = nullptr;
    cf_untie(t);
}
