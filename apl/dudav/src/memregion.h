// Memory regions: a plain aligned block or a reserved address range committed
// as it grows, behind one descriptor; and the extra dump segments.
#pragma once
#include <cstdint>

constexpr uint32_t REGION_HEAP_BLOCK = 1, REGION_RESERVED = 3;
constexpr uint64_t REGION_EXTRA_BYTES = 2080;

struct memory_region {
    uint32_t kind;
    void* extra;  // optional REGION_EXTRA_BYTES block, kept across a reset
    uint8_t* base;
    uint64_t reserved;
    uint64_t committed;
    uint64_t page_size;
    uint64_t granularity;
    uint8_t* begin;
    uint8_t* end;
    uint64_t spare[2];
};

// Where a dump image lay when saved and where it lies now; one of the two
// differences is 0.
struct region_image {
    uint64_t old_begin, old_end, new_begin, new_end;
    uint64_t up, down;
};

// The size of the last successful largest-range reservation, 0 before one.
extern uint64_t g_region_largest_reservation;

void* region_alloc(memory_region* r, uint64_t size);
// The program's table of long-lived regions (the heaps' and the workspace
// range), each released as by a reset when the program ends.
void region_table_add(memory_region* r);
void region_release_all();
int region_reset(memory_region* r);
// The first `bytes` of the region's range were moved elsewhere (their pages
// now belong to another mapping): the rest is released and the region
// cleared as by a reset.
void region_moved(memory_region* r, uint64_t bytes);
void* region_reserve(memory_region* r, uint64_t size);
void* region_commit(memory_region* r, uint64_t size);
uint64_t round_up(uint64_t value, uint64_t step);
// header: id, region kind, extra-block size, saved base, image size.
int region_load_header(const uint64_t header[5], memory_region* r, region_image* image);

// Delivers up to n bytes into buffer: the count delivered.
typedef int64_t (*header_read_fn)(void* reader, void* buffer, uint64_t n);
// Fields 0..4 into out; widths of fields 0, 1, of fields 2-4, and of the padding.
int read_le_header(void* reader, header_read_fn read, uint64_t out[5], const uint8_t widths[4]);

// Writes the segment header that goes before a record of the given bytes.
typedef bool (*segment_header_fn)(int fd, uint16_t segment, uint64_t record_bytes, uint64_t base);
constexpr uint16_t SEGMENT_MAPPED_LIST = 51, SEGMENT_NODE_LIST = 50, SEGMENT_MACHINE_STACK = 49;

int dump_word(int fd, uint64_t value);
// A list linked through word 0; each entry's word 6 is its mapping.
int dump_mapped_list(int fd, segment_header_fn header, const void* first);
// The list hanging off the region's extra block (its last word), linked
// through word 0, nodes node_bytes long.
int dump_node_list(int fd, segment_header_fn header, const memory_region* r, uint64_t node_bytes);
int dump_machine_stack(int fd, segment_header_fn header, const void* stack_base, uint64_t value1, uint64_t value2);
