// Component files: the rebuild ⎕FCHK runs to repair a checksummed file. It
// forgets the index and free trees, finds every whole record by its checksum
// trailer, keeps the most recent record of each component number and builds
// both structures again; numbers left without a record get a placeholder
// that reads as FILE COMPONENT DAMAGED.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include "cfile.h"
#include "error.h"
#include "root.h"

namespace {

struct found_record {
    uint64_t start, end;
    uint32_t number;
    uint8_t differ, given_up;
    uint64_t serial, time;
};

found_record* found = nullptr;  // kept between calls: an error loses nothing
uint64_t found_count = 0, found_room = 0;
uint8_t* scan_buffer = nullptr;
uint64_t scan_head = 0;  // no record starts inside the header
uint64_t scan_room = 0;


void add_found(const found_record& r) {
    if (found_count == found_room) {
        uint64_t room = found_room ? 2 * found_room : 32;
        void* p = realloc(found, room * sizeof(found_record));
        if (!p) cf_error(ERR_LIMIT, 3, __LINE__);
        found = static_cast<found_record*>(p), found_room = room;
    }
    found[found_count++] = r;
}

// One candidate trailer at m: the address where the scan goes on.
uint64_t scan_trailer(uint64_t m, uint64_t* lowest, uint64_t file_size) {
    tie_record* t = cf_tie;
    uint32_t tl = cf_trailer_size(t), nd = cf_node_size(t), rh = cf_record_header_size(t);
    uint32_t copy_at = t->small ? 8 : 16, number_at = copy_at + nd;
    uint8_t tr[CF_TRAILER];
    if (m + tl > file_size || !cf_try_read_at(m, tr, tl)) return m + 4;
    const uint8_t* copy = tr + copy_at;
    uint8_t head[CF_RECORD_HEADER];
    cf_record_header_in(copy, head);
    uint64_t length = uint64_t(get32(head)) | uint64_t(get32(head + 8)) << 32;
    // the record ends with this trailer: it starts header and length before its end
    uint64_t back = tl - rh;
    if (length > m + back) return m + 4;
    uint64_t start = m + back - length;
    if (start < scan_head) return m + 4;
    if (!cf_verify_record(start, 0, false, copy, nullptr, nullptr)) return m + 4;
    if (start < *lowest) {
        // records found inside this one's data are images stored in a value:
        // the whole record that encloses them wins
        while (found_count && found[found_count - 1].start >= start) found_count--;
        if (found_count && found[found_count - 1].end > start) return m + 4;
    }
    uint8_t actual[CF_NODE];
    if (!cf_try_read_at(start, actual, nd)) return m + 4;
    found_record r{};
    r.start = start, r.end = m + tl;
    r.number = cf_order32(t, get32(tr + number_at));
    r.differ = memcmp(actual, copy, nd) != 0;
    r.serial = t->small ? cf_order32(t, get32(tr + number_at + 8)) : cf_order64(t, get64(tr + number_at + 8));
    r.time = uint64_t(get32(head + 16)) << 32 | get32(head + 20);
    add_found(r);
    *lowest = m + tl;
    return m + tl;
}

bool copy_bytes(uint64_t from, uint64_t to, uint64_t length) {
    uint8_t chunk[1024];
    int fd = cf_tie->fd;
    for (uint64_t at = 0; at < length;) {
        uint64_t n = std::min<uint64_t>(sizeof chunk, length - at);
        if (pread(fd, chunk, n, off_t(from + at)) != ssize_t(n)) return false;
        if (pwrite(fd, chunk, n, off_t(to + at)) != ssize_t(n)) return false;
        at += n;
    }
    cf_files_written = 1;
    return true;
}

void placeholder(uint32_t number) {
    tie_record* t = cf_tie;
    uint8_t header[CF_RECORD_HEADER] = {};
    temps_node empty;
    temps_push(&empty, add_ref(shared_empty_numeric()));
    uint32_t slot = number == 0xFFFFFFFF ? number : uint32_t(1 + number - t->h.first_component);
    uint64_t a = cf_store_component(&empty.pocket, slot, header);
    temps_pop(&empty);
    release_slot(&empty.pocket);
    if (number != 0xFFFFFFFF) cf_index_insert(a, slot);
    else t->h.access_address = a;
}

bool by_number(const found_record& a, const found_record& b) {
    if (a.number != b.number) return a.number < b.number;
    uint64_t serial = cf_tie->h.update_serial;
    uint64_t da = serial - a.serial, db = serial - b.serial;
    if (da != db) return da < db;
    return a.time > b.time;
}

}  // namespace

void fchk_rebuild() {
    tie_record* t = cf_tie;
    cf_header& h = t->h;
    uint8_t level = t->journaling;
    bool had_matrix = h.access_address != 0;
    uint64_t head = t->extended ? h.header_length : cf_short_header(t);
    uint64_t file_size = cf_file_size();
    cf_drop_all_blocks(t);
    cf_forget_operation();
    t->journaling = 0;
    h.index_root = 0, h.depth = 0;
    h.free_by_address = h.free_by_size = 0;
    h.transaction_copy = 0, h.transaction_id = 0, h.journal_record = 0;
    h.journal_position = file_size;
    h.access_address = 0;
    t->header_dirty = 1;
    found_count = 0;
    // the scan reads the file once through a large buffer (tuned)
    for (uint64_t room = 128 * 1024; !scan_buffer && room >= 1024; room /= 2)
        if ((scan_buffer = static_cast<uint8_t*>(malloc(room)))) scan_room = room;
    if (!scan_buffer) cf_error(ERR_LIMIT, 3, __LINE__);
    scan_head = head;
    uint64_t buffer_start = 0, buffer_end = 0, lowest = head;
    bool first_seen = false;
    for (uint64_t a = head & ~uint64_t(3); a + 4 <= file_size;) {
        cf_check_interrupt();
        if (a < buffer_start || a + 4 > buffer_end) {
            uint64_t n = std::min<uint64_t>(scan_room, file_size - a);
            if (!cf_try_read_at(a, scan_buffer, n)) break;
            buffer_start = a, buffer_end = a + n;
        }
        uint32_t w = get32(scan_buffer + (a - buffer_start));
        if (w != 0xCCCCCCCC) {
            first_seen = false;
            a += 4;
            continue;
        }
        // a large trailer opens with two marker words, a small one with one
        if (!first_seen && !t->small) {
            first_seen = true;
            a += 4;
            continue;
        }
        first_seen = false;
        a = scan_trailer(t->small ? a : a - 4, &lowest, file_size);
    }
    std::sort(found, found + found_count, by_number);
    // a header claiming far more components than the file could hold is
    // damaged: the records found decide where the numbers end
    uint64_t held = cf_components_held(t, file_size);
    if (uint64_t(h.next_component) - h.first_component > held) {
        uint64_t next = h.first_component;
        for (uint64_t i = 0; i < found_count; i++)
            if (found[i].number <= CF_MAX_COMPONENT && found[i].number >= h.first_component)
                next = std::max<uint64_t>(next, uint64_t(found[i].number) + 1);
        h.next_component = uint32_t(std::min<uint64_t>(next, h.first_component + held));
    }
    uint32_t previous = 0;
    bool any = false;
    for (uint64_t i = 0; i < found_count && found[i].number <= CF_MAX_COMPONENT; i++) {
        found_record& r = found[i];
        if (r.number < h.first_component || r.number >= h.next_component || (any && r.number == previous))
            r.given_up = 1;
        previous = r.number, any = true;
    }
    std::sort(found, found + found_count, [](const found_record& a, const found_record& b) {
        return a.start < b.start;
    });
    uint64_t c = head, d = head;
    for (uint64_t i = 0; i < found_count; i++)
        if (!found[i].given_up) c = found[i].end;
    for (uint64_t i = 0; i < found_count; i++) {
        found_record& r = found[i];
        if (r.given_up) continue;
        uint64_t s = r.start, e = r.end;
        if (s == d) {
            d = e;
        } else if (s - d < cf_node_size(t)) {
            // too small a gap for a free node: the record moves to the end
            if (copy_bytes(s, c, e - s)) {
                r.start = c, r.end = c + (e - s);
                c = r.end;
            } else {
                r.given_up = 1;
            }
            cf_free_space(d, e - d);
            d = e;
        } else {
            cf_free_space(d, s - d);
            d = e;
        }
    }
    cf_free_space(c, cf_space_end(t) - c);
    std::sort(found, found + found_count, by_number);
    h.first_slot = 1;
    uint64_t i = h.first_component;
    uint64_t k = 0;
    for (; k < found_count; k++) {
        found_record& r = found[k];
        if (r.number == 0xFFFFFFFE) continue;
        if (r.number == 0xFFFFFFFF) break;
        for (; i < r.number && i < h.next_component; i++) placeholder(uint32_t(i));
        if (!r.given_up && r.number == i) {
            bool whole = true;
            if (r.differ) {
                // the trailer's copy of the first bytes puts them back
                uint32_t nd = cf_node_size(t), copy_from = t->small ? 36 : 64;
                uint8_t copy[CF_NODE];
                whole = cf_try_read_at(r.end - copy_from, copy, nd) &&
                        pwrite(t->fd, copy, nd, off_t(r.start)) == ssize_t(nd);
            }
            if (whole) cf_index_insert(r.start, uint32_t(1 + i - h.first_component));
            else placeholder(uint32_t(i));
            i++;
        }
    }
    for (; i < h.next_component; i++) placeholder(uint32_t(i));
    bool taken = false;
    for (; k < found_count; k++) {
        found_record& r = found[k];
        if (r.number != 0xFFFFFFFF) continue;
        if (!taken && !r.given_up && !r.differ) {
            h.access_address = r.start;
            h.access_serial++;
            taken = true;
        } else if (!r.given_up) {
            cf_free_space(r.start, r.end - r.start);
        }
    }
    if (had_matrix && !taken) {
        temps_node zeros;
        temps_push(&zeros, pocket_alloc(ET_INT32, 1, 3));
        memset(pocket_data(as_pocket(zeros.pocket)), 0, 12);
        h.access_address = cf_store_component(&zeros.pocket, 0xFFFFFFFF, nullptr);
        h.access_serial++;
        temps_pop(&zeros);
        release_slot(&zeros.pocket);
    }
    if (t->extended) h.journal_position = cf_free_tree_last(h.free_by_address, 1);
    cf_write_header();
    cf_write_back(true);
    t->journaling = level;
}
