// Receiving on a TCPSocket: the bytes waiting are read and become characters,
// UTF-8 text, integers or, for the APL style, whole arrays framed by an
// 8-byte header, and TCPRecv carries them. An APL-style message is read
// into its array only when the event's data is first used.
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include "tcp_socket.h"
#include "config.h"
#include "deferred_data.h"
#include "heap.h"
#include "names.h"
#include "error.h"
#include "iosys.h"
#include "status.h"
#include "../gui/gui_defer.h"
#include "../gui/gui_model.h"

namespace {

constexpr uint64_t DEFAULT_MAX_MESSAGE = uint64_t(1) << 30;   // tuned: largest APL-style message taken
constexpr uint64_t READ_AT_MOST = 2147483647;
constexpr uint64_t STAGE_BYTES = 256 * 1024;   // tuned: waiting bytes up to this are read in one call
uint8_t stage[STAGE_BYTES];

int64_t receive(tcp_socket_record* r, void* into, uint64_t size) {
    ws::SOCKET s = r->socket;
    uint32_t a;
    uint16_t p;
    int64_t k = ws::recvfrom(s, into, size < READ_AT_MOST ? size : READ_AT_MOST, &a, &p);
    if (k < 0) {
        if (ws::WSAGetLastError() != ws::WSAEWOULDBLOCK) tcp_socket_failed(s, "recvfrom()");
        return 0;
    }
    if (r->socket_type == 1) r->remote_addr = a, r->remote_port = p;
    return k;
}

// Cuts the vector a temporaries slot holds to its first n items. The slot
// keeps the longer one where compaction finds it while the new one is made.
void shorten(word* slot, unsigned type, uint64_t n, uint64_t bytes_each) {
    pocket* w = vector_alloc_unsqueezable(type, n);
    memcpy(pocket_data(w), pocket_data(as_pocket(*slot)), n * bytes_each);
    release_word(*slot);
    *slot = as_word(w);
}

// Bytes at the start of a buffer become 16-bit integers in the same buffer.
// Blocks go from the end: a block's bytes are loaded before its wider copy is
// stored, and every later store lands above them, so nothing is read after
// it is overwritten. Block copies let the compiler use vector moves, which it
// cannot prove safe for the plain overlapping loop.
void widen_bytes_in_place(uint8_t* b, int64_t k) {
    constexpr int64_t BLOCK = 32;   // tuned: two vector loads' worth
    int64_t i = k;
    while (i >= BLOCK) {
        i -= BLOCK;
        uint8_t in[BLOCK];
        int16_t out[BLOCK];
        memcpy(in, b + i, BLOCK);
        for (int64_t j = 0; j < BLOCK; j++) out[j] = in[j];
        memcpy(b + 2 * i, out, sizeof out);
    }
    int16_t* w = reinterpret_cast<int16_t*>(b);
    for (int64_t j = i - 1; j >= 0; j--) {
        int16_t x = b[j];
        memcpy(w + j, &x, sizeof x);
    }
}

pocket* read_raw(tcp_socket_record* r, uint64_t count) {
    temps_node v;
    temps_push(&v, vector_alloc_unsqueezable(ET_INT16, count));
    int n = r->object;
    int64_t k = receive(r, pocket_data(as_pocket(v.pocket)), count);
    if (!tcp_record(n)) k = 0;
    if (uint64_t(k) < count) shorten(&v.pocket, ET_INT16, uint64_t(k), 1);
    temps_pop(&v);
    // widened in place from the end: each byte an integer 0-255
    widen_bytes_in_place(static_cast<uint8_t*>(pocket_data(as_pocket(v.pocket))), k);
    return as_pocket(v.pocket);
}

struct char_job {
    tcp_socket_record* r;
    uint64_t count;
    pocket* result;   // counted
    uint32_t error;
};

void read_char(void* context) {
    auto* j = static_cast<char_job*>(context);
    tcp_socket_record* r = j->r;
    int n = r->object;
    temps_node v;
    temps_push(&v, vector_alloc_unsqueezable(ET_WCHAR8, j->count));
    int64_t k = receive(r, pocket_data(as_pocket(v.pocket)), j->count);
    if (!tcp_record(n)) k = 0;
    if (uint64_t(k) < j->count) shorten(&v.pocket, ET_WCHAR8, uint64_t(k), 1);
    if (r->encoding == ENC_UTF8 && tcp_record(n)) {
        uint64_t len = uint64_t(k) + 1;
        uint32_t* cps = static_cast<uint32_t*>(malloc(len * sizeof(uint32_t)));
        if (!cps) signal_error(ERR_LIMIT, 0, 0, "tcprecv", __LINE__);
        uint64_t m = 0;
        int e = tcp_utf8_decode(r->carry, &r->carry_length, static_cast<uint8_t*>(pocket_data(as_pocket(v.pocket))),
                                uint64_t(k), cps, &m);
        if (e) {
            free(cps);
            r->carry_length = 0;
            j->error = uint32_t(e);
            temps_pop(&v);
            release_slot(&v.pocket);
            return;
        }
        pocket* u = vector_alloc_unsqueezable(ET_WCHAR32, m);
        memcpy(pocket_data(u), cps, m * sizeof(uint32_t));
        free(cps);
        release_slot(&v.pocket);
        v.pocket = as_word(u);
    }
    temps_pop(&v);
    j->result = as_pocket(v.pocket);
}

// ---- APL style ----
struct install_job {
    uint8_t* bytes;
    uint64_t length, at;
    int32_t flags;
    word result;
};

int64_t payload_read(word user, void* buffer, uint64_t length) {
    auto* j = reinterpret_cast<install_job*>(user);
    if (length > j->length - j->at) return -1;
    memcpy(buffer, j->bytes + j->at, length);
    j->at += length;
    return int64_t(length);
}

[[noreturn]] void stream_error(uint32_t error, int32_t) {
    status_printf2("Can't read or write the APL data.");
    signal_error(error ? error : ERR_DOMAIN, 0, 0, "tcprecv", __LINE__);
}

void install(void* context) {
    auto* j = static_cast<install_job*>(context);
    uint8_t f = uint8_t(j->flags);
    // the older flags of 8-15 stand for these
    static const uint8_t old_flags[8] = {0x02, 0x12, 0x02, 0x12, 0x80, 0x90, 0x82, 0x92};
    if ((f & 8) && f < 16) f = old_flags[f - 8];
    architecture_differences options;
    decode_format_flags(&options, f);
    temps_node v;
    temps_push(&v, nullptr);
    if (array_stream_read(&v.pocket, reinterpret_cast<word>(j), payload_read, stream_error, &options) != 0)
        signal_error(ERR_DOMAIN, 0, 0, "tcprecv", __LINE__);
    temps_pop(&v);
    j->result = v.pocket;
}

void free_message(tcp_partial_message* m) {
    if (!m) return;
    tcp_frame_release(m);
    free(m);
}

struct placeholder_job {
    tcp_partial_message* message;
    int object;
    pocket* result;
};

void make_placeholder(void* context) {
    auto* j = static_cast<placeholder_job*>(context);
    j->result = received_data_placeholder(reinterpret_cast<word>(j->message), gui_space_of_object(j->object));
}

// Moves up to count bytes into the message being received: from bytes
// already read when staged is given, else straight from the socket.
pocket* read_apl(tcp_socket_record* r, const uint8_t* staged, uint64_t count, uint64_t* used) {
    *used = 0;
    if (!r->partial) {
        r->partial = static_cast<tcp_partial_message*>(calloc(1, sizeof(tcp_partial_message)));
        if (!r->partial) {
            ws::WSASetLastError(12);
            tcp_socket_failed(r->socket, "malloc");
            return nullptr;
        }
        r->partial->expected = 8;
        r->partial->pool = r->pool;
    }
    tcp_partial_message* m = r->partial;
    uint64_t need = 0;
    uint8_t* at = tcp_frame_target(m, &need);
    if (!at) {
        // the socket's messages in progress hold all they may: no buffer space
        ws::WSASetLastError(m->over_bound ? ws::WSAENOBUFS : 12);
        tcp_socket_failed(r->socket, m->over_bound ? "recvfrom()" : "malloc");
        return nullptr;
    }
    int n = r->object;
    uint64_t want = need < count ? need : count;
    int64_t k = int64_t(want);
    if (staged) memcpy(at, staged, want);
    else k = receive(r, at, want);
    if (!tcp_record(n) || k <= 0) return nullptr;
    *used = uint64_t(k);
    int state = tcp_frame_advance(m, uint64_t(k), tcp_max_message());
    if (state < 0) {
        // a header asking for more than is allowed: nothing is allocated for it
        tcp_free_partial(r);
        ws::WSASetLastError(ws::WSAEMSGSIZE);
        tcp_socket_failed(r->socket, "recvfrom()");
        return nullptr;
    }
    if (state == 0) return nullptr;
    // the message goes with its placeholder; the next one starts afresh
    r->partial = nullptr;
    tcp_frame_handed_over(m);
    placeholder_job pj{m, n, nullptr};
    uint32_t error = 0;
    if (!gui_protected_call(make_placeholder, &pj, &error)) {
        free_message(m);
        ws::WSASetLastError(int(error));
        if (tcp_socket_record* q = tcp_record(n)) tcp_socket_failed(q->socket, "install apl array");
        return nullptr;
    }
    return pj.result;
}

// ---- the message behind a placeholder, read on first use ----
void read_message(void* context) {
    word* slot = static_cast<word*>(context);
    pocket* p = as_pocket(*slot);
    auto* m = reinterpret_cast<tcp_partial_message*>(pword(p, RD_RECORD));
    install_job j{m->buffer, uint64_t(m->expected), 0, m->flags, 0};
    install(&j);
    pword(as_pocket(*slot), RD_VALUE) = j.result;
}

void read_received(word* slot) {
    uint32_t error = 0;
    // namespaces in the message are made as children of the object's; the
    // frame lies outside the trap, so a failed read comes back to it too
    word space = pword(as_pocket(*slot), RD_SPACE);
    bool own = is_pocket_word(space) && is_namespace_pocket(as_pocket(space));
    if (own) {
        push_space_frame();
        set_current_space(space);
    }
    int ok = gui_protected_call(read_message, slot, &error);
    if (own) pop_space_frame();
    if (!ok) {
        // it fails the same way at every later use
        received_data_fail(as_pocket(*slot), error);
        signal_error(error ? error : ERR_DOMAIN, 0, 0, "tcprecv", __LINE__);
    }
    pocket* p = as_pocket(*slot);
    word record = pword(p, RD_RECORD);
    pword(p, RD_RECORD) = 0;
    free_message(reinterpret_cast<tcp_partial_message*>(record));
    release_slot(&pword(p, RD_SPACE));
}

void free_record(word record) { free_message(reinterpret_cast<tcp_partial_message*>(record)); }

bool unread(pocket* p) {
    return pocket_kind_of(p) == KIND_PLACEHOLDER && placeholder_subtype(p) == PH_RECEIVED_DATA &&
           pword(p, RD_RECORD) != 0;
}

void settle_one(void* context) { deferred_data_resolve(static_cast<word*>(context)); }

// Before a save: the raw bytes cannot go into the file, so every message
// still unread is read (or becomes the error its reading gives).
void settle_received() {
    temps_node list;
    uint64_t n = heap_gather_pockets(unread, &list);
    for (uint64_t i = 0; i < n; i++) {
        temps_node h;
        temps_push(&h, add_ref(as_pocket(static_cast<word*>(pocket_data(as_pocket(list.pocket)))[i])));
        gui_protected_call(settle_one, &h.pocket, nullptr);
        temps_pop(&h);
        release_slot(&h.pocket);
    }
    if (n) {
        temps_pop(&list);
        release_slot(&list.pocket);
    }
}

}  // namespace

uint64_t tcp_max_message() {
    static uint64_t limit = 0;
    if (!limit) {
        limit = DEFAULT_MAX_MESSAGE;
        if (const char16_t* v = config_value(u"TCPSOCKET_MAX_MESSAGE")) {
            uint64_t x = 0;
            bool digits = *v != 0;
            for (; *v; v++) {
                if (*v < u'0' || *v > u'9' || x > (uint64_t(1) << 53)) digits = false;
                else x = x * 10 + uint64_t(*v - u'0');
            }
            if (digits && x) limit = x;
        }
    }
    return limit;
}

namespace {
uint64_t reserved = 0;   // bytes held by all bodies, read or not
constexpr uint64_t GROWTH_STEP = 1 << 20;   // tuned: the most a body grows by beyond what has come
}

uint64_t tcp_frames_reserved() { return reserved; }

tcp_reservation* tcp_reservation_new() {
    auto* p = static_cast<tcp_reservation*>(calloc(1, sizeof(tcp_reservation)));
    if (p) p->users = 1;
    return p;
}

void tcp_reservation_release(tcp_reservation* pool) {
    if (pool && --pool->users == 0) free(pool);
}

void tcp_frame_handed_over(tcp_partial_message* m) {
    if (m->pool) m->pool->bytes -= m->capacity;
    m->pool = nullptr;
}

void tcp_frame_release(tcp_partial_message* m) {
    free(m->buffer);
    m->buffer = nullptr;
    reserved -= m->capacity;
    tcp_frame_handed_over(m);
    m->capacity = 0;
}

uint8_t* tcp_frame_target(tcp_partial_message* m, uint64_t* need) {
    if (!m->in_body) {
        *need = uint64_t(8 - m->received);
        return m->header + m->received;
    }
    uint64_t expected = uint64_t(m->expected ? m->expected : 1);
    uint64_t received = uint64_t(m->received);
    if (received == m->capacity && m->capacity < expected) {
        // doubling keeps the copies linear; the step keeps a claimed length
        // from being reserved before its bytes come
        uint64_t grow = m->capacity < GROWTH_STEP ? GROWTH_STEP : m->capacity;
        uint64_t want = expected - m->capacity < grow ? expected : m->capacity + grow;
        if (m->pool && m->pool->bytes + (want - m->capacity) > tcp_max_message()) {
            m->over_bound = true;
            return nullptr;
        }
        auto* b = static_cast<uint8_t*>(realloc(m->buffer, size_t(want)));
        if (!b) return nullptr;
        reserved += want - m->capacity;
        if (m->pool) m->pool->bytes += want - m->capacity;
        m->buffer = b, m->capacity = want;
    }
    *need = m->capacity - received;
    if (*need > uint64_t(m->expected) - received) *need = uint64_t(m->expected) - received;
    return m->buffer + received;
}

int tcp_frame_advance(tcp_partial_message* m, uint64_t got, uint64_t limit) {
    m->received += int64_t(got);
    if (!m->in_body) {
        if (m->received < 8) return 0;
        const uint8_t* h = m->header;
        uint32_t w0 = uint32_t(h[0]) << 24 | uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3];
        uint32_t w1 = uint32_t(h[4]) << 24 | uint32_t(h[5]) << 16 | uint32_t(h[6]) << 8 | h[7];
        uint64_t length = uint64_t(w0) | uint64_t(w1 >> 11) << 32;
        if (length > limit) return -1;
        m->flags = int32_t(w1 & 0x7FF);
        m->expected = int64_t(length);
        m->received = 0;
        m->in_body = true;
        if (length) return 0;
        m->buffer = static_cast<uint8_t*>(malloc(1));
        if (!m->buffer) return -2;
        m->capacity = 1, reserved += 1;
        if (m->pool) m->pool->bytes += 1;
        return 1;
    }
    return m->received == m->expected ? 1 : 0;
}

void tcp_free_partial(tcp_socket_record* r) {
    free_message(r->partial);
    r->partial = nullptr;
}

void tcp_received_install() {
    received_data_read_hook = read_received;
    received_data_free_hook = free_record;
    received_data_settle_hook = settle_received;
}

int tcp_utf8_decode(uint8_t carry[4], uint8_t* carry_length, const uint8_t* b, uint64_t n, uint32_t* out,
                    uint64_t* out_n) {
    constexpr int BAD = 92;   // TRANSLATION ERROR
    uint64_t k = 0, i = 0;
    auto length_of = [](uint8_t lead) -> int {
        return lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    };
    // one sequence of len bytes: its code point, or -1 when it is not standard UTF-8
    auto decode = [](const uint8_t* s, int len) -> int64_t {
        if (len == 1) return s[0];
        uint32_t c = s[0] & (0x7F >> len);
        for (int j = 1; j < len; j++) {
            if ((s[j] & 0xC0) != 0x80) return -1;
            c = c << 6 | (s[j] & 0x3F);
        }
        static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
        return c;
    };
    if (*carry_length) {
        int len = length_of(carry[0]);
        while (*carry_length < len && i < n) {
            if ((b[i] & 0xC0) != 0x80) return BAD;
            carry[(*carry_length)++] = b[i++];
        }
        if (*carry_length < len) {
            *out_n = 0;
            return 0;   // still not whole
        }
        int64_t c = decode(carry, len);
        *carry_length = 0;
        if (c < 0) return BAD;
        out[k++] = uint32_t(c);
    }
    while (i < n) {
        int len = length_of(b[i]);
        if (!len) return BAD;
        if (i + uint64_t(len) > n) {
            // a sequence cut by the end of this read waits for the rest
            for (uint64_t j = i + 1; j < n; j++)
                if ((b[j] & 0xC0) != 0x80) return BAD;
            *carry_length = uint8_t(n - i);
            memcpy(carry, b + i, n - i);
            break;
        }
        int64_t c = decode(b + i, len);
        if (c < 0) return BAD;
        out[k++] = uint32_t(c);
        i += uint64_t(len);
    }
    *out_n = k;
    return 0;
}

// TCPRecv with the data, the sender's address and port.
void tcp_post_received(int n, pocket* data) {
    temps_node d;
    temps_push(&d, data);
    tcp_socket_record* r = tcp_record(n);
    if (r && d.pocket) {
        temps_node extra;
        temps_push(&extra, pocket_alloc(ET_NESTED, 1, 3));
        gui_items(extra.pocket)[0] = as_word(add_ref(as_pocket(d.pocket)));
        gui_items(extra.pocket)[1] = as_word(add_ref(shared_zero()));
        gui_items(extra.pocket)[2] = as_word(int_scalar_from_i64(ntohs(r->remote_port)));
        pocket* a = tcp_dotted_address(r->remote_addr);
        release_slot(&gui_items(extra.pocket)[1]);
        gui_items(extra.pocket)[1] = as_word(a);
        temps_pop(&extra);
        tcp_post(n, 373, as_pocket(extra.pocket));
    }
    temps_pop(&d);
    release_slot(&d.pocket);
}

void tcp_on_read(ws::SOCKET s) {
    tcp_socket_record* r = tcp_record_for_socket(s);
    if (!r) return;
    uint64_t count = 0;
    if (ws::fionread(s, &count) != 0) count = 4096;
    if (count < 1) count = 1;
    int n = r->object;
    switch (r->style) {
        case STYLE_RAW: tcp_post_received(n, read_raw(r, count)); break;
        case STYLE_APL: {
            // small messages are read together and taken apart here; every
            // message the waiting bytes complete is an event of its own
            const uint8_t* staged = nullptr;
            bool long_body = r->partial && r->partial->in_body &&
                             uint64_t(r->partial->expected - r->partial->received) >= STAGE_BYTES;
            if (!long_body) {
                int64_t k = receive(r, stage, count < STAGE_BYTES ? count : STAGE_BYTES);
                if (!tcp_record(n) || k <= 0) break;
                staged = stage, count = uint64_t(k);
            }
            for (uint64_t left = count; r && left;) {
                uint64_t used = 0;
                pocket* m = read_apl(r, staged, left, &used);
                if (m) tcp_post_received(n, m);
                r = tcp_record(n);
                if (staged) staged += used;
                left = used && used < left ? left - used : 0;
            }
            break;
        }
        default: {
            char_job j{r, count, nullptr, 0};
            uint32_t error = 0;
            if (!gui_protected_call(read_char, &j, &error)) {
                release_word(as_word(j.result));
                j.result = nullptr;
                j.error = error ? error : ERR_LIMIT;
            }
            // what could not be read is the data: it fails where it is used
            if (j.error) j.result = deferred_error_value(j.error);
            tcp_post_received(n, j.result);
            break;
        }
    }
    tcp_run_state_machine(n);
}
