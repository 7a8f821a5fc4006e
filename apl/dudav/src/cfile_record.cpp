// Component files: the checksum, and component records (header record, the
// value as an array stream, checksum trailer): sizing, writing, reading,
// verifying and freeing them.
#include <cstring>
#include "cfile.h"
#include "error.h"
#include "iosys.h"
#include "root.h"

namespace {

const char SRC[] = "cfile";

// ---- the checksum: two running 32-bit sums over big-endian 16-bit halves,
// folded every 181 words ----
uint32_t s1 = 0xFFFF, s2 = 0xFFFF, counter = 0;
inline uint32_t fold(uint32_t s) { return (s >> 16) + (s & 0xFFFF); }
void run_words(const uint8_t* p, uint64_t length) {
    if (length & 3) signal_error(EN_SYSTEM, CM_CHECKSUM_LENGTH, 0, SRC, __LINE__);
    uint32_t a = s1, b = s2, c = counter;
    for (uint64_t i = 0; i < length; i += 4) {
        if (c == 180) a = fold(a), b = fold(b), c = 0;
        else c++;
        a += uint32_t(p[i]) << 8 | p[i + 1];
        b += a;
        a += uint32_t(p[i + 2]) << 8 | p[i + 3];
        b += a;
    }
    s1 = a, s2 = b, counter = c;
}

inline uint32_t get32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
inline uint64_t get64(const uint8_t* p) {
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}
inline void put32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
inline void put64(uint8_t* p, uint64_t v) { memcpy(p, &v, 8); }
inline void put32_be(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}
inline uint32_t get32_be(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint8_t old_architecture(uint8_t code) {
    static const uint8_t table[16] = {0x02, 0x12, 0x02, 0x12, 0x82, 0x92, 0x82, 0x92,
                                      0x02, 0x12, 0x02, 0x12, 0x80, 0x90, 0x82, 0x92};
    return table[code & 15];
}

uint64_t record_length(const uint8_t* h) { return uint64_t(get32(h)) | uint64_t(get32(h + 8)) << 32; }

// Streams into and out of a workspace byte vector held by a slot the
// compactor updates.
struct byte_cursor {
    word* slot;
    uint64_t position, end;
};
int64_t cursor_write(word user, const void* bytes, uint64_t length) {
    auto* c = reinterpret_cast<byte_cursor*>(user);
    if (length > c->end - c->position) return 0;
    memcpy(static_cast<uint8_t*>(pocket_data(as_pocket(*c->slot))) + c->position, bytes, length);
    c->position += length;
    return int64_t(length);
}
int64_t cursor_read(word user, void* buffer, uint64_t length) {
    auto* c = reinterpret_cast<byte_cursor*>(user);
    if (length > c->end - c->position) cf_error(EN_COMPONENT_DAMAGED, CM_STREAM_INVALID, __LINE__);
    memcpy(buffer, static_cast<uint8_t*>(pocket_data(as_pocket(*c->slot))) + c->position, length);
    c->position += length;
    return int64_t(length);
}
[[noreturn]] void stream_failed(uint32_t error_number, int32_t message_id) {
    if (message_id == CM_LATER) signal_error(error_number, message_id, 0, SRC, __LINE__);
    signal_error(EN_COMPONENT_DAMAGED, message_id, 0, SRC, __LINE__);
}

uint8_t* bytes(word slot) { return static_cast<uint8_t*>(pocket_data(as_pocket(slot))); }

}  // namespace

uint32_t checksum_block(const void* b, uint64_t length, int initial_zero) {
    s1 = s2 = initial_zero ? 0 : 0xFFFF;
    counter = 0;
    run_words(static_cast<const uint8_t*>(b), length);
    return checksum_value();
}
void checksum_reset() { s1 = s2 = 0xFFFF, counter = 0; }
void checksum_add(const void* b, uint64_t length) { run_words(static_cast<const uint8_t*>(b), length); }
uint32_t checksum_value() { return (fold(s2) << 16) | fold(s1); }

// The bytes a record of the value takes on disk.
uint64_t cf_record_bytes(word* value_slot) {
    array_stream_size size{};
    array_stream_measure(&size, value_slot);
    uint8_t prefix[48];
    uint64_t body = array_stream_header_for(prefix, &size) + size.bytes;
    body = (body + 7) & ~uint64_t(7);
    if (CF_RECORD_HEADER + body < CF_NODE) body = CF_NODE - CF_RECORD_HEADER;
    if (cf_tie->checksums) body += CF_TRAILER;
    return CF_RECORD_HEADER + body;
}

// Writes a record of the value at the address (mode 0 new space, 1 in place,
// 2 never hold back, 3 always hold back): the address, or 0 when an in-place
// write was declined. keep_header gives the user and time of a copied record.
uint64_t cf_write_component(uint64_t address, word* value_slot, uint32_t slot, int mode, const uint8_t* keep_header,
                            uint64_t* size_out) {
    tie_record* t = cf_tie;
    array_stream_size size{};
    array_stream_measure(&size, value_slot);
    uint8_t prefix[48];
    uint64_t prefix_length = array_stream_header_for(prefix, &size);
    uint64_t stream = prefix_length + size.bytes;
    uint64_t body = (stream + 7) & ~uint64_t(7);
    if (CF_RECORD_HEADER + body < CF_NODE) body = CF_NODE - CF_RECORD_HEADER;
    if (t->checksums) body += CF_TRAILER;
    uint64_t total = CF_RECORD_HEADER + body;
    if (size_out) *size_out = total;
    bool hold_back = mode == 3 || ((mode == 0 || mode == 1) && t->journaling);
    if (mode == 1 && hold_back) {
        if (address % 4096 + total > 4096) return 0;
        hold_back = false;
    }
    temps_node buffer;
    temps_push(&buffer, pocket_alloc(ET_CHAR8, 1, total));
    uint8_t* r = bytes(buffer.pocket);
    memset(r, 0, total);
    put32(r, uint32_t(body));
    r[4] = CF_ARCH, r[5] = 15, r[6] = 2, r[7] = CF_ARCH;
    put32(r + 8, uint32_t(body >> 32));
    if (keep_header) {
        memcpy(r + 12, keep_header + 12, 12);
    } else {
        uint64_t s, us;
        cf_now(&s, &us);
        if (s >> 32) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
        put32(r + 12, cf_effective_user());
        put32(r + 16, uint32_t(s));
        put32(r + 20, uint32_t(us));
    }
    memcpy(r + CF_RECORD_HEADER, prefix, prefix_length);
    byte_cursor c{&buffer.pocket, CF_RECORD_HEADER + prefix_length, CF_RECORD_HEADER + stream};
    array_stream_write(value_slot, reinterpret_cast<word>(&c), cursor_write, stream_failed);
    if (c.position != CF_RECORD_HEADER + stream) signal_error(ERR_INTERNAL, 0, 0, SRC, __LINE__);
    r = bytes(buffer.pocket);
    if (t->checksums) {
        uint8_t* tr = r + total - CF_TRAILER;
        memset(tr, 0xCC, 8);
        memcpy(tr + 16, r, 48);
        uint32_t number = slot == CF_ALL_ONES >> 32 ? 0xFFFFFFFF
                                                     : uint32_t(slot - t->h.first_slot + t->h.first_component);
        put32(tr + 64, number);
        uint32_t x = checksum_block(r, total - 12, 0);
        put32_be(tr + 68, x);
        put64(tr + 72, t->h.update_serial);
        t->h.update_serial++;
        t->header_dirty = 1;
    }
    if (hold_back) {
        cf_set_pending(address, r);
        cf_write_at(address + CF_NODE, r + CF_NODE, total - CF_NODE);
    } else {
        cf_write_at(address, r, total);
    }
    if (!keep_header && t->extended) {
        t->h.updater = get32(r + 12);
        t->h.updated_seconds = get32(r + 16);
        t->h.updated_micros = get32(r + 20);
    }
    temps_pop(&buffer);
    release_slot(&buffer.pocket);
    return address;
}

uint64_t cf_store_component(word* value_slot, uint32_t slot, const uint8_t* keep_header) {
    uint64_t total = cf_record_bytes(value_slot);
    uint64_t a = cf_alloc_space(total);
    cf_writing_address = a, cf_writing_length = total;
    cf_write_component(a, value_slot, slot, 0, keep_header, nullptr);
    cf_writing_address = 0;
    return a;
}

void cf_read_component(uint64_t address, word* result, uint8_t* header_out, int commit_after) {
    tie_record* t = cf_tie;
    uint8_t h[CF_RECORD_HEADER];
    cf_read_at(address, h, sizeof h);
    uint8_t arch = h[4];
    if (arch & 8) arch = old_architecture(arch);
    if (!(arch & 0x80)) signal_error(ERR_NONCE, CM_ARCH, 0, SRC, __LINE__);
    if (header_out) memcpy(header_out, h, sizeof h);
    if (!result) {
        if (commit_after) cf_commit(0);
        return;
    }
    if (get32(h + 16) == 0) cf_error(EN_COMPONENT_DAMAGED, CM_UNRECOVERED, __LINE__);
    uint64_t length = record_length(h);
    if (length > (uint64_t(1) << 48)) cf_error(EN_COMPONENT_DAMAGED, CM_LENGTH_IN_HEADER, __LINE__);
    bool trailer = t->checksums;
    if (trailer && length < CF_TRAILER) cf_error(EN_COMPONENT_DAMAGED, CM_LENGTH_IN_HEADER, __LINE__);
    temps_node body;
    temps_push(&body, pocket_alloc(ET_CHAR8, 1, length ? length : 1));
    cf_read_at(address + CF_RECORD_HEADER, bytes(body.pocket), length);
    if (commit_after) cf_commit(0);
    uint8_t* b = bytes(body.pocket);
    if (trailer && cf_check_on_read && (length & 3) == 0) {
        checksum_reset();
        checksum_add(h, sizeof h);
        checksum_add(b, length - 12);
        if (checksum_value() != get32_be(b + length - 12))
            cf_error(EN_COMPONENT_DAMAGED, CM_CHECKSUM, __LINE__);
    } else if (trailer && cf_check_on_read) {
        cf_error(EN_COMPONENT_DAMAGED, CM_CHECKSUM, __LINE__);
    }
    uint64_t end = length - (trailer ? CF_TRAILER : 0);
    architecture_differences options;
    decode_format_flags(&options, arch);
    byte_cursor c{&body.pocket, 0, end};
    release_slot(result);
    int r = array_stream_read(result, reinterpret_cast<word>(&c), cursor_read, stream_failed, &options);
    if (r != 0) signal_error(ERR_NONCE, CM_LATER, 0, SRC, __LINE__);
    if (end - c.position >= 16) {
        // zero padding ends the body; anything else is an extension
        b = bytes(body.pocket);
        uint64_t extension = get64(b + c.position);
        if (extension && (extension != 16 || get64(b + c.position + 8) > 1))
            signal_error(ERR_DOMAIN, CM_LATER, 0, SRC, __LINE__);
        if (extension) signal_error(ERR_NONCE, CM_LATER, 0, SRC, __LINE__);
    }
    temps_pop(&body);
    release_slot(&body.pocket);
}

uint64_t cf_record_size(uint64_t address) {
    uint8_t h[CF_RECORD_HEADER];
    cf_read_at(address, h, sizeof h);
    uint64_t n = CF_RECORD_HEADER + record_length(h);
    return n < CF_NODE ? CF_NODE : n;
}

void cf_free_record(uint64_t address) { cf_free_space(address, cf_record_size(address)); }

bool cf_verify_record(uint64_t address, uint32_t expected, bool check_number, const uint8_t* first_bytes,
                      uint64_t* size_out, bool* zero_time) {
    uint8_t first[CF_NODE];
    if (first_bytes) memcpy(first, first_bytes, CF_NODE);
    else if (!address || !cf_try_read_at(address, first, CF_NODE)) return false;
    uint8_t arch = first[4];
    if (arch & 8) arch = old_architecture(arch);
    if (!(arch & 0x80)) return false;
    uint64_t size = record_length(first) + CF_RECORD_HEADER;
    if ((size & 3) || size < CF_TRAILER + CF_NODE || size > (uint64_t(1) << 48)) return false;
    checksum_reset();
    checksum_add(first, CF_NODE);
    uint8_t piece[1024];
    uint64_t at = CF_NODE, before_trailer = size - CF_TRAILER;
    while (at < before_trailer) {
        uint64_t n = before_trailer - at < sizeof piece ? before_trailer - at : sizeof piece;
        if (!cf_try_read_at(address + at, piece, n)) return false;
        checksum_add(piece, n);
        at += n;
    }
    uint8_t tr[CF_TRAILER];
    if (!cf_try_read_at(address + before_trailer, tr, CF_TRAILER)) return false;
    static const uint8_t marker[8] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
    if (memcmp(tr, marker, 8) != 0) return false;
    checksum_add(tr, 68);
    if (check_number && get32(tr + 64) != expected) return false;
    if (checksum_value() != get32_be(tr + 68)) return false;
    if (memcmp(tr + 16, first, CF_NODE) != 0) return false;
    if (size_out) *size_out = size;
    if (zero_time) *zero_time = get32(first + 16) == 0;
    return true;
}
