// Memory regions (aligned heap blocks and reserved ranges committed as they
// grow) and the dump segments for the mapped list, node list and machine stack.
#include "memregion.h"
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <sys/uio.h>
#include <unistd.h>
#include "build_id.h"
#include "fdio.h"
#include "heap.h"
#include "../../../platform/vmem/ws_memory.h"

uint64_t g_region_largest_reservation = 0;

namespace {

constexpr uint64_t LARGEST_FLOOR = uint64_t(4) << 20;
constexpr uint64_t STACK_RECORD_WORDS_MAX = 65541;
// Tuned: bounds a walk of a list that a damaged heap may have made circular.
constexpr uint64_t LIST_WALK_MAX = uint64_t(1) << 20;
constexpr uint64_t RECORD_HEADER_WORDS = 5;

void read_sizes(memory_region* r) {
    long p = sysconf(_SC_PAGESIZE);
    r->page_size = p > 0 ? uint64_t(p) : 4096;
    // mappings are placed at any page boundary here (the platform layer
    // aligns a reservation to its own commit unit besides)
    r->granularity = r->page_size;
}

void* reserve_largest(memory_region* r) {
    struct sysinfo si;
    if (sysinfo(&si) != 0) return nullptr;
    uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    uint64_t total = (uint64_t(si.totalram) + uint64_t(si.totalswap)) * unit;
    uint64_t floor = LARGEST_FLOOR > 2 * r->granularity ? LARGEST_FLOOR : 2 * r->granularity;
    uint64_t step = round_up(total / 16, r->granularity);
    if (!step) return nullptr;
    for (uint64_t attempt = round_up(total, r->granularity); attempt >= floor && attempt >= step;
         attempt -= step) {
        if (void* got = ws_reserve(attempt, g_ws_baseaddr)) {
            r->base = static_cast<uint8_t*>(got);
            r->reserved = attempt;
            r->committed = 0;
            g_region_largest_reservation = attempt;
            return got;
        }
    }
    return nullptr;
}

bool write_words(int fd, const void* p, uint64_t words) {
    uint64_t n = words * sizeof(uint64_t);
    return fd_write_chunked(fd, p, n, 1) == int64_t(n);
}

bool record_head(int fd, segment_header_fn header, uint16_t segment, uint64_t flags, uint64_t count,
                 uint64_t base) {
    if (header && !header(fd, segment, (count + RECORD_HEADER_WORDS + 1) * sizeof(uint64_t), base)) return false;
    const uint64_t head[RECORD_HEADER_WORDS] = {uint64_t(-int64_t(count + RECORD_HEADER_WORDS)), 0, flags, 0,
                                                count};
    return write_words(fd, head, RECORD_HEADER_WORDS);
}

// Copies len bytes at p into out without touching them: false when any is unreadable.
bool probe_read(const void* p, void* out, uint64_t len) {
    struct iovec local = {out, len};
    struct iovec remote = {const_cast<void*>(p), len};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == ssize_t(len);
}

}  // namespace

uint64_t round_up(uint64_t value, uint64_t step) {
    if (step == 0) return value;
    while (value > UINT64_MAX - (step - 1)) value -= step;
    return (value + step - 1) / step * step;
}

// Tuned: the heap records and the workspace range, with room to spare.
constexpr int REGION_TABLE_SIZE = 32;
static memory_region* region_table[REGION_TABLE_SIZE];
static int region_table_count = 0;

void region_table_add(memory_region* r) {
    for (int i = 0; i < region_table_count; i++)
        if (region_table[i] == r) return;
    if (region_table_count < REGION_TABLE_SIZE) region_table[region_table_count++] = r;
}

void region_release_all() {
    // Two descriptors may describe one range (the workspace heap's record and
    // the workspace range itself): it is given back once, the other cleared.
    uint8_t* freed[REGION_TABLE_SIZE];
    int n = 0;
    for (int i = 0; i < region_table_count; i++) {
        memory_region* r = region_table[i];
        bool seen = false;
        for (int j = 0; j < n && !seen; j++) seen = r->base && freed[j] == r->base;
        if (r->base && !seen) freed[n++] = r->base;
        if (seen) r->base = nullptr;
        region_reset(r);
    }
}

int region_reset(memory_region* r) {
    if (r->kind == REGION_HEAP_BLOCK && r->base) free(r->base);
    if (r->kind == REGION_RESERVED && r->base) ws_release(r->base, r->reserved);
    void* extra = r->extra;
    uint32_t kind = r->kind;
    memset(r, 0, sizeof *r);
    r->kind = kind;
    r->extra = extra;
    return 0;
}

void* region_reserve(memory_region* r, uint64_t size) {
    if (r->kind != REGION_RESERVED) return nullptr;
    read_sizes(r);
    if (size == 0) return reserve_largest(r);
    uint64_t want = round_up(size, r->granularity);
    if (want < size) return nullptr;
    // the preferred base when it is free; where it is taken (the workspace
    // lies there) the system chooses, rather than the region failing
    void* got = ws_reserve(want, g_ws_baseaddr);
    if (!got) return nullptr;
    r->base = static_cast<uint8_t*>(got);
    r->reserved = want;
    r->committed = 0;
    return got;
}

void* region_commit(memory_region* r, uint64_t size) {
    if (r->kind != REGION_RESERVED || !r->base || size > r->reserved) return nullptr;
    uint64_t pages = round_up(size, r->page_size);
    if (size > r->committed) {
        uint64_t from = round_up(r->committed, r->page_size);
        if (from > pages) from = pages;
        if (!ws_commit(r->base + from, pages - from)) return nullptr;
    } else if (size < r->committed) {
        uint64_t above = round_up(r->committed, r->page_size);
        // the pages go back to the system but the addresses stay ours
        if (above > pages) ws_decommit(r->base + pages, above - pages);
    }
    r->committed = size;
    return r->base;
}

void region_moved(memory_region* r, uint64_t bytes) {
    if (r->kind == REGION_RESERVED && r->base) {
        // the platform layer reserved whole units of its own
        uint64_t moved = round_up(bytes, r->page_size), whole = round_up(r->reserved, ws_commit_granule());
        if (moved < whole) munmap(r->base + moved, whole - moved);
        r->base = nullptr;
    }
    region_reset(r);
}

void* region_alloc(memory_region* r, uint64_t size) {
    uint8_t* got = nullptr;
    if (r->kind == REGION_HEAP_BLOCK) {
        uint64_t bytes = round_up(size ? size : 1, 16);
        if (bytes >= size) got = static_cast<uint8_t*>(aligned_alloc(16, bytes));
        r->base = got;
    } else if (r->kind == REGION_RESERVED) {
        if (region_reserve(r, size) && region_commit(r, size)) got = r->base;
    }
    if (!got) {
        region_reset(r);
        return nullptr;
    }
    r->begin = got;
    r->end = got + (size & ~uint64_t(7));
    return got;
}

int region_load_header(const uint64_t header[5], memory_region* r, region_image* image) {
    if (header[0] > UINT32_MAX || header[1] > UINT32_MAX || header[2] > REGION_EXTRA_BYTES) return 0;
    r->kind = uint32_t(header[1]);
    if (!region_alloc(r, header[4])) return 0;
    // a block kept from an earlier load serves again rather than leaking
    if (header[2] && !r->extra) {
        r->extra = aligned_alloc(16, REGION_EXTRA_BYTES);
        if (!r->extra) {
            region_reset(r);
            return 0;
        }
    }
    uint64_t old_begin = header[3], new_begin = reinterpret_cast<uint64_t>(r->begin);
    image->old_begin = old_begin;
    image->old_end = old_begin + header[4];
    image->new_begin = new_begin;
    image->new_end = reinterpret_cast<uint64_t>(r->end);
    image->up = new_begin > old_begin ? new_begin - old_begin : 0;
    image->down = new_begin < old_begin ? old_begin - new_begin : 0;
    return 1;
}

int read_le_header(void* reader, header_read_fn read, uint64_t out[5], const uint8_t widths[4]) {
    // a field wider than 8 bytes cannot be held
    if (widths[0] > 8 || widths[1] > 8 || widths[2] > 8) return 0;
    auto field = [&](uint64_t* v, uint8_t width) {
        uint8_t b[8] = {};
        if (read(reader, b, width) != int64_t(width)) return false;
        uint64_t x = 0;
        for (int i = width - 1; i >= 0; i--) x = (x << 8) | b[i];
        *v = x;
        return true;
    };
    if (!field(&out[0], widths[0]) || !field(&out[1], widths[1])) return 0;
    uint8_t pad[255];
    if (read(reader, pad, widths[3]) != int64_t(widths[3])) return 0;
    for (unsigned i = 0; i < widths[3]; i++)
        if (pad[i]) return 0;
    if (!field(&out[2], widths[2]) || !field(&out[4], widths[2]) || !field(&out[3], widths[2])) return 0;
    return 1;
}

int dump_word(int fd, uint64_t value) { return write_words(fd, &value, 1) ? 1 : 0; }

int dump_mapped_list(int fd, segment_header_fn header, const void* first) {
    uint64_t count = 0;
    for (auto p = static_cast<const uint64_t*>(first); p && count < LIST_WALK_MAX;
         p = reinterpret_cast<const uint64_t*>(p[0]))
        count++;
    if (!count) return 0;
    record_head(fd, header, SEGMENT_MAPPED_LIST, 0x5FE5, count, reinterpret_cast<uint64_t>(first));
    auto p = static_cast<const uint64_t*>(first);
    for (uint64_t i = 0; i < count; i++, p = reinterpret_cast<const uint64_t*>(p[0])) dump_word(fd, p[6]);
    dump_word(fd, 0);
    return 1;
}

int dump_node_list(int fd, segment_header_fn header, const memory_region* r, uint64_t node_bytes) {
    if (!r->extra || node_bytes < sizeof(uint64_t) || node_bytes > 4096) return 0;
    uint64_t node[512];
    const uint64_t* first =
        reinterpret_cast<const uint64_t*>(static_cast<const uint64_t*>(r->extra)[REGION_EXTRA_BYTES / 8 - 1]);
    uint64_t count = 0;
    for (const uint64_t* p = first; p && count < LIST_WALK_MAX && probe_read(p, node, node_bytes);
         p = reinterpret_cast<const uint64_t*>(node[0]))
        count++;
    if (!count) return 0;
    record_head(fd, header, SEGMENT_NODE_LIST, 0x5FD5, count, reinterpret_cast<uint64_t>(first));
    const uint64_t* p = first;
    // the same walk again, through the probe: the list may be damaged
    for (uint64_t i = 0; i < count && probe_read(p, node, node_bytes); i++) {
        dump_word(fd, node[0]);
        p = reinterpret_cast<const uint64_t*>(node[0]);
    }
    dump_word(fd, 0);
    return 1;
}

int dump_machine_stack(int fd, segment_header_fn header, const void* stack_base, uint64_t value1,
                       uint64_t value2) {
#ifdef TAVREL_SANITIZE
    // the checker's poisoned stack zones may not be read
    (void)fd, (void)header, (void)stack_base, (void)value1, (void)value2;
    return 0;
#else
    // the record lives on the stack: its items run from here to the base
    volatile uint64_t record[RECORD_HEADER_WORDS + 3];
    auto here = reinterpret_cast<const uint8_t*>(const_cast<uint64_t*>(record));
    auto top = static_cast<const uint8_t*>(stack_base);
    if (!top || top <= here + sizeof record) return 0;
    uint64_t words = uint64_t(top - here) / sizeof(uint64_t);
    if (words > STACK_RECORD_WORDS_MAX) words = STACK_RECORD_WORDS_MAX;
    uint64_t count = words - RECORD_HEADER_WORDS;
    record[0] = uint64_t(-int64_t(count + RECORD_HEADER_WORDS));
    record[1] = 0;
    record[2] = 0x5FF5;
    record[3] = 0;
    record[4] = count;
    record[5] = interpreter_build_id();
    record[6] = value1;
    record[7] = value2;
    if (header && !header(fd, SEGMENT_MACHINE_STACK, (words + 1) * sizeof(uint64_t), uint64_t(here))) return 1;
    if (write_words(fd, here, words)) dump_word(fd, 0);
    return 1;
#endif
}
