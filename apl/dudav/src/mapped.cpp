// Mapped arrays: ⎕MAP places an array header and a view record in the bytes
// just before a file's data, so the file's pages are the array's elements;
// the views are listed here and unmapped when their array goes.
#include "mapped.h"
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include "elemread.h"
#include "error.h"
#include "event.h"
#include "heap.h"
#include "ibeam.h"
#include "root.h"
#include "text.h"
#include "utf8form.h"

namespace {

constexpr const char* SRC = "mapped";
constexpr uint32_t ERR_FILE_ACCESS = 19, ERR_FILE_NAME = 22, ERR_FILE_DAMAGED = 23;
constexpr int32_t M_CANNOT_MAP = 361, M_SIZE_FAILED = 362, M_TOO_BIG = 363, M_TOO_SMALL = 364,
                  M_TOO_MANY_BOOLEANS = 365, M_CANNOT_MAP_PAGES = 367, M_SHAPE_NOT_FULL = 370;
constexpr uint64_t NAME_MAX_CHARS = 260;
constexpr uint64_t RECORD_BYTES = 200;
constexpr uint8_t MAPPED_FILE_KIND = 10, ARCHITECTURE_BYTE = 0xA4;

// The record in the 200 bytes before an array's data.
struct view_record {
    view_record* next;
    uint8_t* base;        // the view (or the separate memory block)
    uint64_t length;
    uint8_t* wb_start;    // range a write-back would cover
    uint64_t wb_length;
    uint64_t flags;       // VR_SEPARATE_HEADER, VR_READ_WRITE
    pocket* array;
    word header[18];      // the array's header ends where its data begin
};
static_assert(sizeof(view_record) == RECORD_BYTES);
constexpr uint64_t VR_SEPARATE_HEADER = 1, VR_READ_WRITE = 2;

view_record* view_list = nullptr;
uint64_t granularity = 0, page_size = 0;

void read_sizes() {
    if (page_size) return;
    long p = sysconf(_SC_PAGESIZE);
    page_size = granularity = p > 0 ? uint64_t(p) : 4096;
}

uint64_t page_round(uint64_t n, uint64_t to) { return (n + to - 1) / to * to; }

struct map_request {
    char path[4 * NAME_MAX_CHARS + 1];
    bool read_write;
    uint64_t offset;
};

bool is_array(word w) { return is_pocket_word(w) && pocket_is_array(as_pocket(w)); }
bool simple(pocket* p) { return pocket_kind_of(p) == KIND_SIMPLE_ARRAY; }
bool chars(pocket* p) { return simple(p) && (element_type_table[pocket_type(p)].class_bits & ETC_CHAR); }
bool numeric(pocket* p) {
    return simple(p) && (element_type_table[pocket_type(p)].class_bits & ETC_NUMERIC) && pocket_type(p) != ET_CMPX &&
           pocket_type(p) != ET_DECF_DPD;
}

// The file name of a character array of rank 0 or 1: UTF-8, trailing blanks dropped.
void read_name(pocket* a, map_request* s) {
    if (!chars(a)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (pocket_rank(a) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    uint64_t n = pocket_element_count(a);
    while (n && pocket_char(a, n - 1) == ' ') n--;
    if (n > NAME_MAX_CHARS) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (n == 0) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    char* o = s->path;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = pocket_char(a, i);
        if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        o += utf8_encode_char(c, o);
    }
    *o = 0;
}

// A number item that must be a whole number (within 1e-14) not below -1e-14.
bool whole_number(pocket* a, uint64_t i, uint64_t* out) {
    double v = element_double(pocket_data(a), pocket_type(a), i, NAN);
    if (!(v >= -1e-14) || v > 9.2e18) return false;
    double r = std::nearbyint(v);
    if (std::fabs(v - r) > 1e-14) return false;
    *out = r < 0 ? 0 : uint64_t(r);
    return true;
}

// The right argument: a name, or (name [mode [offset]]) with at most max items.
void parse_map_request(word arg, unsigned max_items, map_request* s) {
    s->read_write = false;
    s->offset = 0;
    if (!is_array(arg)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    pocket* a = as_pocket(arg);
    if (simple(a)) {
        if (!chars(a)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        if (pocket_rank(a) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
        read_name(a, s);
        return;
    }
    if (pocket_rank(a) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    uint64_t n = pocket_element_count(a);
    if (pocket_rank(a) == 1 && (n == 0 || n > max_items)) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
    const word* item = static_cast<const word*>(pocket_data(a));
    if (pocket_rank(a) == 0) n = 1;  // a nested scalar stands for its item, the name
    for (uint64_t i = 0; i < n; i++)
        if (!is_array(item[i])) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    read_name(as_pocket(item[0]), s);
    if (n > 1) {
        pocket* m = as_pocket(item[1]);
        if (pocket_rank(m) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
        if (pocket_element_count(m) != 1) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
        if (!chars(m)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        uint32_t c = pocket_char(m, 0);
        if (c == 'W' || c == 'w') s->read_write = true;
        else if (c != 'R' && c != 'r') signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    }
    if (n > 2) {
        pocket* o = as_pocket(item[2]);
        if (!simple(o)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        if (pocket_rank(o) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
        if (pocket_element_count(o) != 1) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
        if (!numeric(o) || !whole_number(o, 0, &s->offset)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        if (s->read_write && s->offset) signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
        if (!s->read_write && s->offset % 8) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    }
}

// The element type of a file type code, or -1.
int element_type_of_code(uint64_t code) {
    switch (code) {
    case 11: return ET_BOOLEAN;
    case 83: return ET_INT8;
    case 163: return ET_INT16;
    case 323: return ET_INT32;
    case 645: return ET_FLOAT64;
    case 1287: return ET_DECF_DPD;
    case 1289: return ET_CMPX;
    case 80: return ET_WCHAR8;
    case 160: return ET_WCHAR16;
    case 320: return ET_WCHAR32;
    default: return -1;
    }
}

// The left argument: type code then shape; an item of -1 (at most one, only
// when allowed) is returned as UINT64_MAX.
struct type_shape {
    unsigned type, rank;
    uint64_t shape[15];
};
void read_type_shape(word arg, bool allow_free, type_shape* t) {
    if (!is_array(arg) || !simple(as_pocket(arg))) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    pocket* a = as_pocket(arg);
    if (pocket_rank(a) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    uint64_t n = pocket_element_count(a);
    if (n == 0 || n > 15) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
    if (!numeric(a)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    uint64_t code;
    int type = whole_number(a, 0, &code) ? element_type_of_code(code) : -1;
    if (type < 0) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    t->type = unsigned(type);
    t->rank = unsigned(n - 1);
    bool free_seen = false;
    for (uint64_t i = 1; i < n; i++) {
        double v = element_double(pocket_data(a), pocket_type(a), i, NAN);
        if (v == -1) {
            if (free_seen) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
            if (!allow_free) signal_error(ERR_DOMAIN, M_SHAPE_NOT_FULL, 0, SRC, __LINE__);
            free_seen = true;
            t->shape[i - 1] = UINT64_MAX;
            continue;
        }
        uint64_t d;
        if (!whole_number(a, i, &d) || d < 1) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        t->shape[i - 1] = d;
    }
}

// Bytes of count elements of the type; false on overflow.
bool data_bytes_of(unsigned type, uint64_t count, uint64_t* out) {
    if (type == ET_BOOLEAN) {
        *out = count / 8 + (count % 8 != 0);
        return true;
    }
    return !__builtin_mul_overflow(count, uint64_t(element_type_table[type].bytes), out);
}

// Writes the header of an outside array just before data; returns the array.
pocket* build_header(uint8_t* data, unsigned type, unsigned rank, const uint64_t* shape, uint64_t count) {
    pocket* p = reinterpret_cast<pocket*>(data - (3 + rank) * sizeof(word));
    p->size_words = -int64_t(pocket_size_words(type, rank, count));
    p->ref_count = 1;
    p->flags = pocket_flags_template[type][rank] | FLAG_NO_SQUEEZE | FLAG_MAPPED;
    for (unsigned k = 0; k < rank; k++) p->w[k] = shape[k];
    return p;
}

void list_record(view_record* r) {
    r->next = view_list;
    view_list = r;
}

// Opens the file as ⎕MAP does: FILE NAME ERROR when absent, else FILE ACCESS ERROR.
int open_for_map(const map_request& s, uint64_t* size) {
    int fd = open(s.path, (s.read_write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        uint32_t e = errno == ENOENT || errno == ENOTDIR ? ERR_FILE_NAME : ERR_FILE_ACCESS;
        signal_error(e, M_CANNOT_MAP, extra_from_errno(), SRC, __LINE__);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        uint64_t extra = extra_from_errno();
        close(fd);
        signal_error(ERR_DOMAIN, M_SIZE_FAILED, extra, SRC, __LINE__);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        errno = EACCES;
        signal_error(ERR_FILE_ACCESS, M_CANNOT_MAP, extra_from_errno(), SRC, __LINE__);
    }
    if (st.st_size < 0) {
        close(fd);
        signal_error(ERR_LIMIT, M_TOO_BIG, 0, SRC, __LINE__);
    }
    *size = uint64_t(st.st_size);
    return fd;
}

[[noreturn]] void fail_closed(int fd, uint32_t en, int32_t message, uint64_t extra, int line) {
    close(fd);
    signal_error(en, message, extra, SRC, line);
}

void set_result(pocket* p) {
    release_slot(&Rslt.pocket);
    Rslt.pocket = as_word(p);
}

void map_raw_file() {
    read_sizes();
    type_shape t;
    read_type_shape(Larg.pocket, true, &t);
    map_request s;
    parse_map_request(Rarg.pocket, 3, &s);
    uint64_t size;
    int fd = open_for_map(s, &size);
    if (s.offset > size) fail_closed(fd, ERR_LENGTH, M_TOO_SMALL, 0, __LINE__);
    uint64_t available = size - s.offset;

    for (unsigned k = 0; k < t.rank; k++) {
        if (t.shape[k] != UINT64_MAX) continue;
        uint64_t l = available;
        if (t.type == ET_BOOLEAN) {
            for (int i = 0; i < 3; i++) {
                if (l >> 62) fail_closed(fd, ERR_LIMIT, M_TOO_MANY_BOOLEANS, 0, __LINE__);
                l *= 2;
            }
        }
        for (unsigned j = t.rank; j-- > 0;)
            if (j != k) l /= t.shape[j];
        if (t.type != ET_BOOLEAN) l /= element_type_table[t.type].bytes;
        t.shape[k] = l;
    }
    uint64_t count = 1;
    for (unsigned k = 0; k < t.rank; k++)
        if (__builtin_mul_overflow(count, t.shape[k], &count)) {
            bool later_zero = false;
            for (unsigned j = k + 1; j < t.rank; j++) later_zero |= t.shape[j] == 0;
            if (!later_zero) fail_closed(fd, ERR_LIMIT, 0, 0, __LINE__);
            count = 0;
            break;
        }
    uint64_t data;
    if (!data_bytes_of(t.type, count, &data)) fail_closed(fd, ERR_LIMIT, 0, 0, __LINE__);
    // A view reaching past the end of the file would fault when its last
    // pages are touched: a shape larger than the file is refused here.
    if (data > available) fail_closed(fd, ERR_LENGTH, M_TOO_SMALL, 0, __LINE__);

    // The record and header live in anonymous memory in front of the data:
    // a private page of a file view loses what was written to it when
    // another process truncates the file, and the heap would then meet a
    // header gone to zeros. The page where unaligned data begin is a copy.
    uint64_t page_start = s.offset / page_size * page_size;
    uint64_t header_space = s.offset - page_start;
    uint64_t view_length = header_space + data;
    int share = s.read_write ? MAP_SHARED : MAP_PRIVATE;
    uint64_t total = granularity + page_round(view_length, page_size);
    void* region = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED) fail_closed(fd, ERR_LIMIT, M_CANNOT_MAP_PAGES, extra_from_errno(), __LINE__);
    uint8_t* block = static_cast<uint8_t*>(region);
    if (mmap(block, granularity, PROT_READ | PROT_WRITE, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) ==
        MAP_FAILED) {
        uint64_t extra = extra_from_errno();
        munmap(block, total);
        fail_closed(fd, ERR_LIMIT, M_CANNOT_MAP_PAGES, extra, __LINE__);
    }
    uint8_t* view = block + granularity;
    if (view_length && mmap(view, view_length, PROT_READ | PROT_WRITE, MAP_FIXED | share, fd, off_t(page_start)) !=
                           static_cast<void*>(view)) {
        uint64_t extra = extra_from_errno();
        munmap(block, total);
        fail_closed(fd, ERR_FILE_ACCESS, M_CANNOT_MAP, extra, __LINE__);
    }
    if (header_space) {
        // only read-only views have an offset: their first page becomes a copy
        uint64_t n = size - page_start < page_size ? size - page_start : page_size;
        if (mmap(view, page_size, PROT_READ | PROT_WRITE, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) ==
                MAP_FAILED ||
            pread(fd, view, n, off_t(page_start)) != ssize_t(n)) {
            uint64_t extra = extra_from_errno();
            munmap(block, total);
            fail_closed(fd, ERR_FILE_ACCESS, M_CANNOT_MAP, extra, __LINE__);
        }
    }
    uint64_t flags = VR_SEPARATE_HEADER | (s.read_write ? VR_READ_WRITE : 0);
    close(fd);

    uint8_t* d = view + header_space;
    auto* r = reinterpret_cast<view_record*>(d - RECORD_BYTES);
    r->base = view;
    r->length = page_round(view_length, page_size);
    r->wb_start = view;
    r->wb_length = view_length;
    r->flags = flags;
    r->array = build_header(d, t.type, t.rank, t.shape, count);
    list_record(r);
    set_result(r->array);
}

// The header of a mapped-array file, read from its mapped first page: the
// data of the array begin at the second page and lie within the file.
bool array_file_header_valid(const uint8_t* view, uint64_t file_size, uint64_t* count_out) {
    if (view[0] != 0xAA || view[1] != MAPPED_FILE_KIND) return false;
    uint64_t offset = uint64_t(view[2]) | uint64_t(view[3]) << 8;
    if (offset < page_size - 152 || offset >= page_size || offset % 8) return false;
    const auto* p = reinterpret_cast<const pocket*>(view + offset);
    if (p->size_words >= 0 || p->ref_count != 0 || pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return false;
    unsigned type = pocket_type(p), rank = pocket_rank(p);
    static const bool allowed[16] = {false, true, true, true, true, true, false, true,
                                     true,  true, true, false, true, true, false, false};
    if (!allowed[type]) return false;
    if (offset + (3 + rank) * sizeof(word) != page_size) return false;
    uint64_t count = 1;
    for (unsigned k = 0; k < rank; k++)
        if (__builtin_mul_overflow(count, p->w[k], &count)) return false;
    uint64_t data;
    if (!data_bytes_of(type, count, &data) || data > (uint64_t(1) << 60)) return false;
    uint64_t words = (data + 7) / 8 + 3 + rank;
    if (uint64_t(-p->size_words) != words) return false;
    if (file_size < page_size) return false;
    *count_out = count;
    return true;
}

void map_array_file() {
    read_sizes();
    map_request s;
    parse_map_request(Rarg.pocket, 2, &s);
    uint64_t size;
    int fd = open_for_map(s, &size);
    // too short to hold a header page: not a mapped-array file
    if (size < page_size) fail_closed(fd, ERR_NONCE, 0, 0, __LINE__);
    // The header page is read into anonymous memory (see map_raw_file); the
    // data pages after it are the file's.
    uint64_t total = page_round(size, page_size);
    void* region = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED) fail_closed(fd, ERR_LIMIT, M_CANNOT_MAP_PAGES, extra_from_errno(), __LINE__);
    uint8_t* view = static_cast<uint8_t*>(region);
    if (mmap(view, page_size, PROT_READ | PROT_WRITE, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED ||
        pread(fd, view, page_size, 0) != ssize_t(page_size)) {
        uint64_t extra = extra_from_errno();
        munmap(view, total);
        fail_closed(fd, ERR_FILE_ACCESS, M_CANNOT_MAP, extra, __LINE__);
    }
    if (size > page_size &&
        mmap(view + page_size, size - page_size, PROT_READ | PROT_WRITE,
             MAP_FIXED | (s.read_write ? MAP_SHARED : MAP_PRIVATE), fd, off_t(page_size)) !=
            static_cast<void*>(view + page_size)) {
        uint64_t extra = extra_from_errno();
        munmap(view, total);
        fail_closed(fd, ERR_FILE_ACCESS, M_CANNOT_MAP, extra, __LINE__);
    }
    close(fd);
    auto* r = reinterpret_cast<view_record*>(view + page_size - RECORD_BYTES);
    uint64_t count;
    if (!array_file_header_valid(view, size, &count)) {
        munmap(view, total);
        signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
    }
    uint64_t offset = uint64_t(view[2]) | uint64_t(view[3]) << 8;
    auto* p = reinterpret_cast<pocket*>(view + offset);
    uint64_t data;
    data_bytes_of(pocket_type(p), count, &data);
    if (data > size - page_size) {
        munmap(view, total);
        signal_error(ERR_FILE_DAMAGED, M_TOO_SMALL, 0, SRC, __LINE__);
    }
    r->base = view;
    r->length = total;
    r->wb_start = s.read_write ? view + page_size : view;
    r->wb_length = s.read_write ? size - page_size : size;
    r->flags = s.read_write ? VR_READ_WRITE : 0;
    r->array = p;
    p->ref_count = 1;
    p->flags = pocket_flags_template[pocket_type(p)][pocket_rank(p)] | FLAG_NO_SQUEEZE | FLAG_MAPPED;
    list_record(r);
    set_result(p);
}

void release_hook(pocket* p, int write_back) { mapped_view_release(p, write_back); }

int view_contains(const void* a) {
    for (view_record* r = view_list; r; r = r->next) {
        const uint8_t* lo = reinterpret_cast<const uint8_t*>(r);
        if (a >= static_cast<const void*>(lo) && a < static_cast<const void*>(r->base + r->length)) return 1;
    }
    return 0;
}

// Event 6: tree links to mapped arrays are cleared before the views go.
void clear_mapped_links(pocket* p, void*) {
    if (pocket_kind_of(p) != KIND_TREE_NODE || ((p->flags >> 12) & 0xF) != 2) return;
    word target = p->w[0];
    if (!is_pocket_word(target)) return;
    pocket* t = as_pocket(target);
    if (!view_contains(t) || pocket_kind_of(t) != KIND_SIMPLE_ARRAY || !(t->flags & FLAG_MAPPED)) return;
    p->w[0] = 0;
    p->flags &= ~uint64_t(0xF000);
}

void release_all_views(bool walk_heap) {
    if (!view_list) return;
    if (walk_heap && g_heap.start) heap_for_each_pocket(clear_mapped_links, nullptr);
    while (view_list) mapped_view_release(view_list->array, 1);
}

}  // namespace

const void* mapped_view_list_head() { return view_list; }

void quad_map_monadic() { map_array_file(); }
void quad_map_dyadic() { map_raw_file(); }

void separate_memory_array() {
    read_sizes();
    word list = root_slot(RS_CONST_LIST);
    bool held = is_pocket_word(list) && pocket_block_words(as_pocket(list)) > 11 &&
                pword(as_pocket(list), 11) == Rarg.pocket && is_array(Rarg.pocket);
    if (!held) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    type_shape t;
    read_type_shape(Larg.pocket, false, &t);
    uint64_t count = 1, data;
    for (unsigned k = 0; k < t.rank; k++)
        if (__builtin_mul_overflow(count, t.shape[k], &count)) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    if (!data_bytes_of(t.type, count, &data) || data > (uint64_t(1) << 56))
        signal_error(ERR_LIMIT, M_CANNOT_MAP, 0, SRC, __LINE__);
    uint64_t length = page_round(data, page_size) + page_size;
    void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) signal_error(ERR_LIMIT, M_CANNOT_MAP, extra_from_errno(), SRC, __LINE__);
    uint8_t* d = static_cast<uint8_t*>(block) + page_size;
    auto* r = reinterpret_cast<view_record*>(d - RECORD_BYTES);
    r->base = static_cast<uint8_t*>(block);
    r->length = length;
    r->wb_start = nullptr;
    r->wb_length = 0;
    r->flags = 0;
    r->array = build_header(d, t.type, t.rank, t.shape, count);
    list_record(r);
    set_result(r->array);
}

int mapped_view_release(pocket* array, int) {
    read_sizes();
    for (view_record** at = &view_list; *at; at = &(*at)->next) {
        view_record* r = *at;
        if (r->array != array) continue;
        *at = r->next;
        uint8_t* base = r->base;
        uint64_t length = r->length;
        if (r->flags & VR_SEPARATE_HEADER) {
            munmap(base - granularity, granularity + length);
        } else if (length) {
            munmap(base, length);
        }
        return 1;
    }
    return 0;
}

bool mapped_views_present() { return view_list != nullptr; }

bool mapped_view_holds(const void* a) { return view_contains(a) != 0; }

void mapped_arrays_event(uint32_t type) {
    switch (type) {
    case EVENT_STARTUP: read_sizes(); break;
    case EVENT_DISCARD_WORKSPACE: release_all_views(true); break;
    // a fresh heap holds no reference to any view: they all go
    case EVENT_NEW_WORKSPACE: release_all_views(false); break;
    case 9:
        // a workspace with mapped arrays is never written (the commands refuse first)
        if (view_list) system_error(179);
        break;
    default: break;
    }
}

void mapped_arrays_install() {
    read_sizes();
    mapped_view_release_hook = release_hook;
    mapped_view_contains_hook = view_contains;
    event_hook_table[EH_MAPPED_ARRAYS] = mapped_arrays_event;
    ibeam_install(8792, separate_memory_array);
}
