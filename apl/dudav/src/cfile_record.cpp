// Component files: the checksum, and component records (header record, the
// value as an array stream, checksum trailer): sizing, writing, reading,
// verifying and freeing them.
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "cfile.h"
#include "avchars.h"
#include "error.h"
#include "iosys.h"
#include "stream_foreign.h"
#include "zip.h"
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
    uint64_t words = length / 4, i = 0;
    while (i < words) {
        if (c == 180) {
            // the sums fold before every 181st word; that word does not count
            a = fold(a), b = fold(b), c = 0;
            uint32_t v;
            memcpy(&v, p + 4 * i, 4);
            v = __builtin_bswap32(v);
            a += v >> 16, b += a, a += v & 0xFFFF, b += a;
            i++;
            continue;
        }
        uint64_t run = 180 - c;
        if (run > words - i) run = words - i;
        // the same sums two words a step (all modulo 2^32, as half by half):
        // for halves h1 l1 h2 l2, b gains 4a + 4h1 + 3l1 + 2h2 + l2. Each
        // half position is summed apart, two 32-bit lanes to a register (at
        // most 90 steps of 16-bit halves: no lane overflows), and the a's
        // before each step summed; b gains the lot at the end of the run
        const uint8_t* q = p + 4 * i;
        uint64_t k = 0;
#if defined(__SSE2__)
        if (run >= 8) {
            // four words a step, each half position in a lane of its own:
            // `ones` sums the halves, `twos` the sums before each step (all
            // lanes modulo 2^32, as the sums themselves)
            const __m128i zero = _mm_setzero_si128();
            __m128i ones_low = zero, ones_high = zero, twos_low = zero, twos_high = zero;
            uint64_t steps = run / 4;
            for (uint64_t j = 0; j < steps; j++, q += 16) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
                v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
                twos_low = _mm_add_epi32(twos_low, ones_low);
                twos_high = _mm_add_epi32(twos_high, ones_high);
                ones_low = _mm_add_epi32(ones_low, _mm_unpacklo_epi16(v, zero));
                ones_high = _mm_add_epi32(ones_high, _mm_unpackhi_epi16(v, zero));
            }
            uint32_t lanes[8], before[8];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), ones_low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 4), ones_high);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(before), twos_low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(before + 4), twos_high);
            // for halves x0 .. x7 a step, b gains 8a + 8x0 + 7x1 + ... + x7
            uint32_t sum = 0, earlier = 0, weighted = 0;
            for (int h = 0; h < 8; h++) sum += lanes[h], earlier += before[h], weighted += uint32_t(8 - h) * lanes[h];
            b += 8 * (uint32_t(steps) * a + earlier) + weighted;
            a += sum;
            k = 4 * steps;
        }
#endif
        constexpr uint64_t LOW = 0x0000FFFF0000FFFFull;
        uint64_t highs = 0, lows = 0;
        uint32_t before = 0;
        for (; k + 2 <= run; k += 2, q += 8) {
            uint64_t v;
            memcpy(&v, q, 8);
            v = __builtin_bswap64(v);
            uint64_t l = v & LOW, h = (v >> 16) & LOW, both = l + h;
            lows += l, highs += h;
            before += a;
            a += uint32_t(both) + uint32_t(both >> 32);
        }
        b += 4 * before + 4 * uint32_t(highs >> 32) + 3 * uint32_t(lows >> 32) + 2 * uint32_t(highs) +
             uint32_t(lows);
        if (k < run) {
            uint32_t v;
            memcpy(&v, q, 4);
            v = __builtin_bswap32(v);
            a += v >> 16, b += a, a += v & 0xFFFF, b += a;
        }
        i += run, c += uint32_t(run);
    }
    s1 = a, s2 = b, counter = c;
}

inline void put32_be(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}
inline uint32_t get32_be(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}



// Streams into and out of a workspace byte vector held by a slot the
// compactor updates.
struct byte_cursor {
    word* slot;
    uint64_t position, end;
};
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
// A compressed record starts with the stream preamble of the compression
// option, then the length 16 and flags with bit 0 set; the value that follows
// is the compressed byte form.
int cf_compress_next = 0;
static uint8_t compression_prefix[64];
static uint64_t compression_prefix_length() {
    if (!cf_compress_next) return 0;
    array_stream_size marker{};
    marker.kinds = 0x80008000u;
    uint64_t n = array_stream_header_for(compression_prefix, &marker);
    uint64_t extension[2] = {16, 1};
    memcpy(compression_prefix + n, extension, sizeof extension);
    return n + sizeof extension;
}

// The compressed form of a value for a file that asks for compression: 1
// when there is one (a value that does not compress is stored as it is).
int cf_compress_for_file(word* value, word* packed) {
    tie_record* t = cf_tie;
    // a file of 32-bit addresses keeps its values plain
    if (!t->extended || t->small || !(t->h.property_word & 1)) return 0;
    release_slot(packed);
    if (compress_value_protected(value, packed, CM_ZLIB) != 0 || !is_pocket_word(*packed)) {
        release_slot(packed);
        return 0;
    }
    return 1;
}

// A file without Unicode (property U 0) keeps characters as ⎕AV positions:
// the value written is such a copy, held by `held` until the record is done.
static word* stored_form(word* value_slot, temps_node* held) {
    temps_push(held, nullptr);
    if (cf_tie->h.arch & 4) return value_slot;
    held->pocket = *value_slot;
    if (is_pocket_word(held->pocket)) add_ref(as_pocket(held->pocket));
    value_to_av_chars(&held->pocket);
    return &held->pocket;
}
static void stored_form_done(temps_node* held) {
    temps_pop(held);
    release_slot(&held->pocket);
}

// Record bodies come in whole words of the file's addresses, less one.
static uint64_t record_unit(const tie_record* t) { return t->small ? 3 : 7; }

// A file of 32-bit addresses takes the 32-bit stream (arrays only, never a
// stream header).
static uint64_t narrow_counted = 0;
static int64_t narrow_count(word, const void*, uint64_t n) {
    narrow_counted += n;
    return int64_t(n);
}
static void measure_stream(word* value_slot, array_stream_size* size) {
    *size = {};
    if (!cf_tie->small) {
        array_stream_measure(size, value_slot);
        return;
    }
    narrow_counted = 0;
    narrow_stream ns;
    narrow_stream_begin(&ns, 0, narrow_count);
    array_stream_write(value_slot, reinterpret_cast<word>(&ns), narrow_stream_write, stream_failed);
    size->bytes = narrow_counted;
}

uint64_t cf_record_bytes(word* value_slot) {
    tie_record* t = cf_tie;
    temps_node held;
    value_slot = stored_form(value_slot, &held);
    array_stream_size size{};
    measure_stream(value_slot, &size);
    stored_form_done(&held);
    uint8_t prefix[48];
    uint64_t body = array_stream_header_for(prefix, &size) + size.bytes + compression_prefix_length();
    body = (body + record_unit(t)) & ~record_unit(t);
    uint32_t rh = cf_record_header_size(t);
    if (rh + body < cf_node_size(t)) body = cf_node_size(t) - rh;
    if (t->checksums) body += cf_trailer_size(t);
    return rh + body;
}

// The record goes to the file through one buffer as the stream is made, the
// checksum running over it, so that no copy of a large value is built
// (tuned: the buffer's size).
namespace {

constexpr uint64_t SINK_BYTES = 1 << 20;
uint8_t sink_buffer[SINK_BYTES];
struct record_sink {
    uint64_t address;   // of the record
    uint64_t written;   // bytes of the record before the buffer
    uint64_t used;      // bytes in the buffer
    uint64_t skip;      // leading bytes held back (not written here)
    uint64_t summed;    // bytes of the buffer already in the checksum
    bool checksum;
    uint8_t first[CF_NODE];
    uint64_t first_length;  // a free node's size: the bytes held back and copied into the trailer
};
record_sink sink;

void sink_sum() {
    if (sink.checksum) checksum_add(sink_buffer + sink.summed, sink.used - sink.summed);
    sink.summed = sink.used;
}

void sink_flush() {
    if (!sink.used) return;
    sink_sum();
    uint64_t from = sink.written < sink.skip ? sink.skip - sink.written : 0;
    if (from > sink.used) from = sink.used;
    if (from < sink.used) cf_write_at(sink.address + sink.written + from, sink_buffer + from, sink.used - from);
    sink.written += sink.used;
    sink.used = 0;
    sink.summed = 0;
}

void sink_put(const void* bytes, uint64_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (length) {
        uint64_t at = sink.written + sink.used;
        if (at < sink.first_length) {
            uint64_t n = length < sink.first_length - at ? length : sink.first_length - at;
            memcpy(sink.first + at, p, n);
        }
        uint64_t n = SINK_BYTES - sink.used < length ? SINK_BYTES - sink.used : length;
        memcpy(sink_buffer + sink.used, p, n);
        sink.used += n, p += n, length -= n;
        if (sink.used == SINK_BYTES) sink_flush();
    }
}

int64_t sink_write(word, const void* bytes, uint64_t length) {
    sink_put(bytes, length);
    return int64_t(length);
}

}  // namespace

// Writes a record of the value at the address (mode 0 new space, 1 in place,
// 2 never hold back, 3 always hold back): the address, or 0 when an in-place
// write was declined. keep_header gives the user and time of a copied record.
uint64_t cf_write_component(uint64_t address, word* value_slot, uint32_t slot, int mode, const uint8_t* keep_header,
                            uint64_t* size_out) {
    tie_record* t = cf_tie;
    temps_node held;
    value_slot = stored_form(value_slot, &held);
    array_stream_size size{};
    measure_stream(value_slot, &size);
    uint8_t prefix[48];
    uint64_t prefix_length = array_stream_header_for(prefix, &size);
    uint64_t compression = compression_prefix_length();
    uint64_t stream = compression + prefix_length + size.bytes;
    uint32_t rh = cf_record_header_size(t), tl = cf_trailer_size(t), nd = cf_node_size(t);
    uint64_t body = (stream + record_unit(t)) & ~record_unit(t);
    if (rh + body < nd) body = nd - rh;
    if (t->checksums) body += tl;
    uint64_t total = rh + body;
    if (t->small && (body >> 32)) signal_error(ERR_LIMIT, 255, 0, SRC, __LINE__);
    if (size_out) *size_out = total;
    bool hold_back = mode == 3 || ((mode == 0 || mode == 1) && t->journaling);
    if (mode == 1 && hold_back) {
        if (address % 4096 + total > 4096) {
            stored_form_done(&held);
            return 0;
        }
        hold_back = false;
    }
    uint8_t h[CF_RECORD_HEADER] = {};
    put32(h, uint32_t(body));
    // the record states its own form: without Unicode, bit 2 is clear
    uint8_t arch = (t->h.arch & 4) ? CF_ARCH : uint8_t(CF_ARCH & ~4);
    h[4] = arch, h[5] = 15, h[6] = 2, h[7] = arch;
    put32(h + 8, uint32_t(body >> 32));
    if (keep_header) {
        memcpy(h + 12, keep_header + 12, 12);
    } else {
        uint64_t s, us;
        cf_now(&s, &us);
        if (s >> 32) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
        put32(h + 12, cf_effective_user());
        put32(h + 16, uint32_t(s));
        put32(h + 20, uint32_t(us));
    }
    cf_flush_staged();  // the buffer below is the one the waiting bytes lie in
    sink = {};
    sink.address = address;
    sink.first_length = nd;
    sink.skip = hold_back ? nd : 0;
    sink.checksum = t->checksums;
    if (sink.checksum) checksum_reset();
    uint8_t disk[CF_RECORD_HEADER];
    cf_record_header_out(h, disk);
    sink_put(disk, rh);
    if (compression) sink_put(compression_prefix, compression);
    sink_put(prefix, prefix_length);
    if (t->small) {
        narrow_stream ns;
        narrow_stream_begin(&ns, 0, sink_write);
        array_stream_write(value_slot, reinterpret_cast<word>(&ns), narrow_stream_write, stream_failed);
    } else {
        array_stream_write(value_slot, 0, sink_write, stream_failed);
    }
    if (sink.written + sink.used != rh + stream) signal_error(ERR_INTERNAL, 0, 0, SRC, __LINE__);
    static const uint8_t zeros[CF_NODE] = {};
    uint64_t pad = total - (t->checksums ? tl : 0) - rh - stream;
    while (pad) {
        uint64_t n = pad < CF_NODE ? pad : CF_NODE;
        sink_put(zeros, n);
        pad -= n;
    }
    if (t->checksums) {
        // large: marker word, 8 zero bytes, the first 48 bytes, number, checksum,
        // serial (64-bit); small: 4 of each, the first 24 bytes, 32-bit serial
        uint8_t tr[CF_TRAILER] = {};
        uint32_t copy_at = t->small ? 8 : 16, number_at = copy_at + nd;
        memset(tr, 0xCC, t->small ? 4 : 8);
        memcpy(tr + copy_at, sink.first, nd);
        uint32_t number = slot == 0xFFFFFFFFu ? 0xFFFFFFFF : uint32_t(slot - t->h.first_slot + t->h.first_component);
        put32(tr + number_at, cf_order32(t, number));
        // the body is summed but not yet written: a record that fits the
        // buffer reaches the file in one write, so one replaced in place is
        // never left with a new body and the old trailer if the process dies
        sink_sum();
        checksum_add(tr, number_at + 4);
        put32_be(tr + number_at + 4, checksum_value());
        if (t->small) put32(tr + number_at + 8, cf_order32(t, uint32_t(t->h.update_serial)));
        else put64(tr + number_at + 8, cf_order64(t, t->h.update_serial));
        t->h.update_serial++;
        t->header_dirty = 1;
        sink.checksum = false;
        sink_put(tr, tl);
    }
    if (hold_back && mode == 0 && t->journaling && !sink.written && sink.used > sink.skip) {
        // the record goes out with the journal record that follows it
        cf_stage_write(address + sink.skip, sink_buffer + sink.skip, sink.used - sink.skip);
        sink.written = sink.used, sink.used = 0;
    } else if (cf_growth_at && cf_growth_at == address + total && !sink.written && sink.skip == 0 &&
               SINK_BYTES - sink.used >= cf_growth_length) {
        // the whole record and the file's growth right behind it: one write
        memset(sink_buffer + sink.used, 0, cf_growth_length);
        uint64_t n = sink.used + cf_growth_length;
        cf_growth_at = 0;
        sink.used = 0;
        cf_write_at(address, sink_buffer, n, CM_INSUFFICIENT);
        sink.written = n;
    } else {
        sink_flush();
    }
    if (hold_back) cf_set_pending(address, sink.first);
    if (!keep_header && t->extended) {
        t->h.updater = get32(h + 12);
        t->h.updated_seconds = get32(h + 16);
        t->h.updated_micros = get32(h + 20);
    }
    stored_form_done(&held);
    return address;
}

uint64_t cf_store_component(word* value_slot, uint32_t slot, const uint8_t* keep_header) {
    uint64_t total = cf_record_bytes(value_slot);
    cf_defer_growth = 1;
    cf_growth_at = 0;
    uint64_t a = cf_alloc_space(total);
    cf_defer_growth = 0;
    cf_writing_address = a, cf_writing_length = total;
    cf_write_component(a, value_slot, slot, 0, keep_header, nullptr);
    if (cf_growth_at) {
        // the record went out in pieces: the growth follows it
        static const uint8_t zeros[CF_NODE] = {};
        uint64_t g = cf_growth_at;
        cf_growth_at = 0;
        cf_write_at(g, zeros, cf_growth_length, CM_INSUFFICIENT);
    }
    cf_writing_address = 0;
    return a;
}

// Records are read through one window on the file: a small record comes in
// with the read of its header, a large one is checksummed and decoded from
// the file chunk by chunk, without a copy of it in the workspace.
namespace {

uint8_t window_buffer[SINK_BYTES];
uint64_t window_start = 0, window_length = 0;
int window_fd = -1;

// The n bytes at the address, reading up to `limit` ahead.
const uint8_t* window(uint64_t address, uint64_t n, uint64_t limit) {
    if (window_fd == cf_tie->fd && address >= window_start && address + n <= window_start + window_length)
        return window_buffer + (address - window_start);
    uint64_t want = limit > address ? limit - address : n;
    if (want > SINK_BYTES) want = SINK_BYTES;
    if (want < n) want = n;
    window_fd = -1;
    cf_flush_staged();
    if (cf_journal_holder == cf_tie) journal_settle(cf_tie);
    uint64_t got = 0;
    while (got < want) {
        ssize_t r = pread(cf_tie->fd, window_buffer + got, want - got, off_t(address + got));
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r <= 0) break;
        got += uint64_t(r);
    }
    if (got < n) cf_error(EN_DAMAGED, CM_EXPECTED, __LINE__);
    window_fd = cf_tie->fd, window_start = address, window_length = got;
    return window_buffer;
}

struct file_cursor {
    uint64_t position, end;
};
int64_t file_read(word user, void* buffer, uint64_t length) {
    auto* c = reinterpret_cast<file_cursor*>(user);
    if (length > c->end - c->position) cf_error(EN_COMPONENT_DAMAGED, CM_STREAM_INVALID, __LINE__);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    while (length) {
        uint64_t n = length < SINK_BYTES ? length : SINK_BYTES;
        memcpy(out, window(c->position, n, c->end), n);
        out += n, c->position += n, length -= n;
    }
    return int64_t(out - static_cast<uint8_t*>(buffer));
}

}  // namespace

void cf_read_component(uint64_t address, word* result, uint8_t* header_out, int commit_after, int64_t expected) {
    tie_record* t = cf_tie;
    if (!address) cf_error(EN_DAMAGED, CM_SEEK, __LINE__);
    window_fd = -1;  // another process may have changed the file since
    uint32_t rh = cf_record_header_size(t), tl = cf_trailer_size(t);
    uint8_t h[CF_RECORD_HEADER];
    cf_record_header_in(window(address, rh, address + (result ? 512 : rh)), h);
    uint8_t arch = h[4];
    if (arch & 8) arch = old_architecture(arch);
    // a record a big-endian machine wrote: its words are reversed (the
    // single bytes stay) and so is its stream
    bool swapped = !(arch & 0x80);
    uint64_t length = uint64_t(get32(h)) | uint64_t(get32(h + 8)) << 32;  // h is in this machine's order
    bool trailer = t->checksums;
    if (trailer && expected >= 0) {
        // the trailer names the component the record was written for: an
        // index that leads elsewhere is damage, not another component's value
        if (length > (uint64_t(1) << 48) || length < tl || (length & 3))
            cf_error(EN_COMPONENT_DAMAGED, CM_LENGTH_IN_HEADER, __LINE__);
        uint64_t number_at = address + rh + length - tl + (t->small ? 8 : 16) + cf_node_size(t);
        if (cf_order32(t, get32(window(number_at, 4, number_at + 4))) != uint32_t(expected))
            cf_error(EN_DAMAGED, CM_COMPONENT_TREE, __LINE__);
    }
    if (header_out) memcpy(header_out, h, sizeof h);
    if (!result) {
        if (commit_after) cf_commit(0);
        return;
    }
    if (get32(h + 16) == 0) cf_error(EN_COMPONENT_DAMAGED, CM_UNRECOVERED, __LINE__);
    if (length > (uint64_t(1) << 48)) cf_error(EN_COMPONENT_DAMAGED, CM_LENGTH_IN_HEADER, __LINE__);
    if (trailer && (length < tl || (length & 3))) cf_error(EN_COMPONENT_DAMAGED, CM_LENGTH_IN_HEADER, __LINE__);
    uint64_t total = rh + length;
    if (trailer && cf_check_on_read) {
        checksum_reset();
        // the last 12 bytes of a large trailer (8 of a small one) lie behind the sum
        uint64_t covered = total - (t->small ? 8 : 12);
        for (uint64_t at = 0; at < covered;) {
            uint64_t n = covered - at < SINK_BYTES ? covered - at : SINK_BYTES;
            checksum_add(window(address + at, n, address + total), n);
            at += n;
        }
        if (checksum_value() != get32_be(window(address + covered, 4, address + total)))
            cf_error(EN_COMPONENT_DAMAGED, CM_CHECKSUM, __LINE__);
    }
    uint64_t end = address + total - (trailer ? tl : 0);
    temps_node body;
    temps_push(&body, nullptr);
    bool whole = total <= SINK_BYTES;
    if (whole) window(address, total, address + total);
    if (commit_after && !whole && t->share == 1) {
        // a shared tie gives up its lock before decoding: the bytes come along
        body.pocket = as_word(pocket_alloc(ET_CHAR8, 1, end - address - rh));
        cf_read_at(address + rh, bytes(body.pocket), end - address - rh);
    }
    if (commit_after) cf_commit(0);
    architecture_differences options;
    decode_format_flags(&options, arch);
    release_slot(result);
    int r;
    uint64_t rest;
    const uint8_t* tail;
    uint8_t extension[16];
    if (body.pocket) {
        byte_cursor c{&body.pocket, 0, end - address - rh};
        r = array_stream_read(result, reinterpret_cast<word>(&c), cursor_read, stream_failed, &options);
        rest = c.end - c.position;
        if (rest >= 16) memcpy(extension, bytes(body.pocket) + c.position, 16);
    } else {
        file_cursor c{address + rh, end};
        r = array_stream_read(result, reinterpret_cast<word>(&c), file_read, stream_failed, &options);
        rest = c.end - c.position;
        if (rest >= 16) {
            tail = window(c.position, 16, c.end);
            memcpy(extension, tail, 16);
        }
    }
    if (swapped && rest >= 16)
        for (int at : {0, 8}) put64(extension + at, __builtin_bswap64(get64(extension + at)));
    // the first value is the compression prefix (its header says so, or the
    // extension words after it do): the compressed form follows
    if (r == 1 || (rest >= 16 && get64(extension) == 16 && get64(extension + 8) == 1)) {
        if (rest < 16 || get64(extension) != 16 || get64(extension + 8) > 1)
            signal_error(ERR_DOMAIN, CM_LATER, 0, SRC, __LINE__);
        if (!(get64(extension + 8) & 1)) signal_error(ERR_DOMAIN, CM_LATER, 0, SRC, __LINE__);
        temps_node packed;
        temps_push(&packed, nullptr);
        if (body.pocket) {
            byte_cursor c{&body.pocket, 0, end - address - rh};
            c.position = c.end - rest + 16;
            r = array_stream_read(&packed.pocket, reinterpret_cast<word>(&c), cursor_read, stream_failed, &options);
            rest = c.end - c.position;
            if (rest >= 16) memcpy(extension, bytes(body.pocket) + c.position, 16);
        } else {
            file_cursor c{end - rest + 16, end};
            r = array_stream_read(&packed.pocket, reinterpret_cast<word>(&c), file_read, stream_failed, &options);
            rest = c.end - c.position;
            if (rest >= 16) memcpy(extension, window(c.position, 16, c.end), 16);
        }
        if (swapped && rest >= 16)
            for (int at : {0, 8}) put64(extension + at, __builtin_bswap64(get64(extension + at)));
        if (r != 0) cf_error(EN_COMPONENT_DAMAGED, CM_STREAM_INVALID, __LINE__);
        release_slot(result);
        int code = compress_value_protected(&packed.pocket, result, 0);
        temps_pop(&packed);
        release_slot(&packed.pocket);
        if (code) cf_error(EN_COMPONENT_DAMAGED, CM_STREAM_INVALID, __LINE__);
    }
    if (rest >= 16) {
        // zero padding ends the body; extension words of another length or
        // with other flags come from a later version
        uint64_t word0 = get64(extension);
        if (word0 == 0xCCCCCCCCCCCCCCCCull) word0 = 0;  // a trailer left by a file that had checksums
        if (word0 && (word0 != 16 || get64(extension + 8) > 1)) signal_error(ERR_DOMAIN, CM_LATER, 0, SRC, __LINE__);
    }
    temps_pop(&body);
    release_slot(&body.pocket);
}

uint64_t cf_record_size(uint64_t address) {
    tie_record* t = cf_tie;
    uint8_t disk[CF_RECORD_HEADER], h[CF_RECORD_HEADER];
    cf_read_at(address, disk, cf_record_header_size(t));
    cf_record_header_in(disk, h);
    uint64_t n = cf_record_header_size(t) + (uint64_t(get32(h)) | uint64_t(get32(h + 8)) << 32);
    return n < cf_node_size(t) ? cf_node_size(t) : n;
}

void cf_free_record(uint64_t address) { cf_free_space(address, cf_record_size(address)); }

bool cf_verify_record(uint64_t address, uint32_t expected, bool check_number, const uint8_t* first_bytes,
                      uint64_t* size_out, bool* zero_time) {
    tie_record* t = cf_tie;
    uint32_t nd = cf_node_size(t), tl = cf_trailer_size(t), rh = cf_record_header_size(t);
    uint8_t first[CF_NODE];
    if (first_bytes) memcpy(first, first_bytes, nd);
    else if (!address || !cf_try_read_at(address, first, nd)) return false;
    uint8_t h[CF_RECORD_HEADER];
    cf_record_header_in(first, h);
    uint64_t size = (uint64_t(get32(h)) | uint64_t(get32(h + 8)) << 32) + rh;
    if ((size & 3) || size < tl + nd || size > (uint64_t(1) << 48)) return false;
    checksum_reset();
    checksum_add(first, nd);
    uint8_t chunk[1024];
    uint64_t at = nd, before_trailer = size - tl;
    while (at < before_trailer) {
        uint64_t n = before_trailer - at < sizeof chunk ? before_trailer - at : sizeof chunk;
        if (!cf_try_read_at(address + at, chunk, n)) return false;
        checksum_add(chunk, n);
        at += n;
    }
    uint8_t tr[CF_TRAILER];
    if (!cf_try_read_at(address + before_trailer, tr, tl)) return false;
    static const uint8_t marker[8] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
    uint32_t copy_at = t->small ? 8 : 16, number_at = copy_at + nd;
    if (memcmp(tr, marker, t->small ? 4 : 8) != 0) return false;
    checksum_add(tr, number_at + 4);
    if (check_number && cf_order32(t, get32(tr + number_at)) != expected) return false;
    if (checksum_value() != get32_be(tr + number_at + 4)) return false;
    if (memcmp(tr + copy_at, first, nd) != 0) return false;
    if (size_out) *size_out = size;
    if (zero_time) *zero_time = get32(h + 16) == 0;
    return true;
}
