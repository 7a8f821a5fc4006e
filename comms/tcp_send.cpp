// Sending on a TCPSocket: data converted by Style and Encoding into one
// buffer, queued, and sent from the head of the queue as the socket takes it.
#include <cstdlib>
#include <cstring>
#include "tcp_socket.h"
#include "elemread.h"
#include "error.h"
#include "avchars.h"
#include "iosys.h"
#include "status.h"
#include "../gui/gui_defer.h"
#include "../gui/gui_model.h"
#include "utf8form.h"

namespace {

constexpr int64_t CHUNK_START = 2147483647;   // tuned: bytes per send call, halved under WSAENOBUFS
int64_t chunk = CHUNK_START;

// The largest buffer sent last is kept for the next: a fresh block of many
// megabytes costs more in first-touch page faults than the copy into it.
tcp_send_buffer* spare = nullptr;
uint64_t spare_capacity = 0;
constexpr uint64_t SPARE_LEAST = 1 << 20;   // tuned: smaller buffers come and go with malloc

void buffer_free(tcp_send_buffer* b) {
    uint64_t cap = b->capacity;
    if (cap >= SPARE_LEAST && cap > spare_capacity) {
        free(spare);
        spare = b, spare_capacity = cap;
        return;
    }
    free(b);
}

tcp_send_buffer* new_buffer(uint64_t length, const tcp_socket_record* r) {
    tcp_send_buffer* b;
    if (spare && spare_capacity >= length && length >= SPARE_LEAST) {
        b = spare, spare = nullptr, spare_capacity = 0;
    } else {
        b = static_cast<tcp_send_buffer*>(malloc(sizeof(tcp_send_buffer) + (length ? length : 1)));
        if (b) b->capacity = length;
    }
    if (!b) signal_error(ERR_LIMIT, 0, 0, "tcpsend", __LINE__);
    b->next = nullptr;
    b->addr = r->remote_addr;
    b->port = r->remote_port;
    b->length = int64_t(length);
    b->sent = 0;
    return b;
}

bool is_char_type(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }

uint32_t char_at(const void* d, unsigned t, uint64_t i) {
    switch (t) {
        case ET_WCHAR16: return static_cast<const uint16_t*>(d)[i];
        case ET_WCHAR32: return static_cast<const uint32_t*>(d)[i];
        default: return static_cast<const uint8_t*>(d)[i];
    }
}

// The simple array in the slot, or DOMAIN ERROR.
pocket* simple(word v) {
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, 0, 0, "tcpsend", __LINE__);
    return as_pocket(v);
}

tcp_send_buffer* encode_bytes8(word v, const tcp_socket_record* r) {
    pocket* p = simple(v);
    unsigned t = pocket_type(p);
    uint64_t n = pocket_element_count(p);
    if (!is_char_type(t) && n) signal_error(ERR_DOMAIN, 0, 0, "tcpsend", __LINE__);
    for (uint64_t i = 0; i < n; i++)
        if (char_at(pocket_data(p), t, i) > 255) signal_error(ERR_DOMAIN, 0, 0, "tcpsend", __LINE__);
    tcp_send_buffer* b = new_buffer(n, r);
    p = as_pocket(v);
    for (uint64_t i = 0; i < n; i++) b->data[i] = uint8_t(char_at(pocket_data(p), t, i));
    return b;
}

tcp_send_buffer* encode_utf8(word v, const tcp_socket_record* r) {
    pocket* p = simple(v);
    unsigned t = pocket_type(p);
    uint64_t n = pocket_element_count(p);
    if (!is_char_type(t) && n) signal_error(ERR_DOMAIN, 0, 0, "tcpsend", __LINE__);
    uint64_t len = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = char_at(pocket_data(p), t, i);
        // standard UTF-8 only: no surrogates, nothing above the last plane
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) tcp_refuse(ERR_DOMAIN, "Illegal unicode character.");
        len += utf8_length(c);
    }
    tcp_send_buffer* b = new_buffer(len, r);
    uint8_t* o = b->data;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = char_at(pocket_data(as_pocket(v)), t, i);
        if (c < 0x80) *o++ = uint8_t(c);
        else o += utf8_encode_char(c, o);
    }
    return b;
}

tcp_send_buffer* encode_raw(word v, const tcp_socket_record* r) {
    pocket* p = simple(v);
    unsigned t = pocket_type(p);
    uint64_t n = pocket_element_count(p);
    if (n && (!(element_type_table[t].class_bits & ETC_NUMERIC) || t == ET_CMPX))
        tcp_refuse(ERR_DOMAIN, "Value cannot be represented in a byte.");
    // checked before the buffer is made, so a refusal leaves nothing behind
    const void* d = pocket_data(p);
    for (uint64_t i = 0; i < n; i++) {
        int64_t x;
        if (t == ET_INT16) x = static_cast<const int16_t*>(d)[i];
        else if (t == ET_INT8) break;
        else {
            double f = element_double(d, t, i, 1e9);
            x = f == double(int64_t(f)) ? int64_t(f) : 1000;
        }
        if (x < -128 || x > 255) tcp_refuse(ERR_DOMAIN, "Value cannot be represented in a byte.");
    }
    tcp_send_buffer* b = new_buffer(n, r);
    d = pocket_data(as_pocket(v));
    if (t == ET_INT8) memcpy(b->data, d, n);
    else if (t == ET_INT16)
        for (uint64_t i = 0; i < n; i++) b->data[i] = uint8_t(static_cast<const int16_t*>(d)[i]);
    else
        for (uint64_t i = 0; i < n; i++) b->data[i] = uint8_t(int64_t(element_double(d, t, i, 0)));
    return b;
}

// ---- APL-style: header and array stream written once into one buffer ----
constexpr uint8_t ARCH_MORVANE = 0xA0;   // this build's flags with 8-bit characters
struct writer {
    uint8_t* at;
    uint64_t left;
};
int64_t write_bytes(word user, const void* bytes, uint64_t length) {
    auto* w = reinterpret_cast<writer*>(user);
    if (length > w->left) return -1;
    memcpy(w->at, bytes, length);
    w->at += length, w->left -= length;
    return int64_t(length);
}
[[noreturn]] void stream_error(uint32_t error, int32_t) {
    status_printf2("Can't read or write the APL data.");
    signal_error(error ? error : ERR_DOMAIN, 0, 0, "tcpsend", __LINE__);
}

struct apl_job {
    word* slot;
    tcp_send_buffer* buffer;
    const tcp_socket_record* record;
};

void write_apl(void* context) {
    auto* j = static_cast<apl_job*>(context);
    // the Morvane edition's peers take characters as 8-bit ⎕AV positions
    bool morvane = j->record->encoding == ENC_MORVANE;
    if (morvane) value_to_av_chars(j->slot);
    array_stream_size size{};
    array_stream_measure(&size, j->slot);
    uint8_t prefix[48];
    uint64_t head = array_stream_header_for(prefix, &size);
    uint64_t payload = head + size.bytes;
    if (payload + 8 >= (uint64_t(1) << 53)) signal_error(ERR_LIMIT, 0, 0, "tcpsend", __LINE__);
    j->buffer = new_buffer(8 + payload, j->record);
    uint8_t* h = j->buffer->data;
    uint32_t w0 = uint32_t(payload), w1 = uint32_t(payload >> 32) << 11 | (morvane ? ARCH_MORVANE : ARCH_THIS_BUILD);
    for (int k = 0; k < 4; k++) h[k] = uint8_t(w0 >> (24 - 8 * k)), h[4 + k] = uint8_t(w1 >> (24 - 8 * k));
    memcpy(h + 8, prefix, head);
    writer w{h + 8 + head, size.bytes};
    array_stream_write(j->slot, reinterpret_cast<word>(&w), write_bytes, stream_error);
}

tcp_send_buffer* encode_apl(word* slot, const tcp_socket_record* r) {
    apl_job j{slot, nullptr, r};
    uint32_t error = 0;
    if (!gui_protected_call(write_apl, &j, &error)) {
        free(j.buffer);
        signal_error(error ? error : ERR_DOMAIN, 0, 0, "tcpsend", __LINE__);
    }
    return j.buffer;
}

void append(tcp_socket_record* r, tcp_send_buffer* b) {
    tcp_send_buffer** at = &r->queue;
    while (*at) at = &(*at)->next;
    *at = b;
}

}  // namespace

pocket* tcp_send_method(int n, word message) {
    uint64_t m = pocket_element_count(as_pocket(message));
    if (m < 3 || m > 5) tcp_refuse(ERR_LENGTH, "Wrong number of arguments to TCPSend.");
    tcp_socket_record* r = tcp_record(n);
    if (m > 3 && r->socket_type == 1) {
        // a datagram goes where the message says
        char t[256];
        tcp_text_of(gui_items(message)[3], t, sizeof t);
        uint32_t a;
        if (!tcp_parse_address(t, &a)) tcp_refuse(ERR_DOMAIN, "Invalid address.");
        r->remote_addr = a;
        if (m > 4) {
            bool ok = false;
            int64_t p = gui_int_of(gui_items(message)[4], &ok);
            if (!ok || p < 0 || p > 65535) tcp_refuse(ERR_DOMAIN, "Port value out of range.");
            r->remote_port = uint16_t(((p & 0xFF) << 8) | (p >> 8));
        }
    }
    temps_node data;
    temps_push(&data, add_ref(as_pocket(gui_items(message)[2])));
    tcp_send_buffer* b;
    switch (r->style) {
        case STYLE_CHAR:
            if (r->encoding == ENC_NONE) b = encode_bytes8(data.pocket, r);
            else if (r->encoding == ENC_UTF8) b = encode_utf8(data.pocket, r);
            else signal_error(ERR_NONCE, 0, 0, "tcpsend", __LINE__);
            break;
        case STYLE_RAW: b = encode_raw(data.pocket, r); break;
        case STYLE_APL: b = encode_apl(&data.pocket, r); break;
        default: tcp_refuse(ERR_NONCE, "Illegal socket style.");
    }
    temps_pop(&data);
    release_slot(&data.pocket);
    r = tcp_record(n);
    append(r, b);
    tcp_send_queued(r->socket);
    return nullptr;
}

void tcp_send_bytes(int n, uint8_t* bytes, uint64_t count) {
    tcp_socket_record* r = tcp_record(n);
    if (!r || r->style != STYLE_RAW) {
        free(bytes);
        tcp_refuse(ERR_NONCE, "Illegal socket style.");
    }
    auto* b = static_cast<tcp_send_buffer*>(malloc(sizeof(tcp_send_buffer) + (count ? count : 1)));
    if (b) {
        b->next = nullptr, b->addr = r->remote_addr, b->port = r->remote_port;
        b->length = int64_t(count), b->sent = 0, b->capacity = count;
        memcpy(b->data, bytes, count);
    }
    free(bytes);
    if (!b) signal_error(ERR_LIMIT, 0, 0, "tcpsend", __LINE__);
    append(r, b);
    tcp_send_queued(r->socket);
}

int64_t tcp_send_queued(ws::SOCKET s) {
    tcp_socket_record* r = tcp_record_for_socket(s);
    if (!r) return 0;
    if (r->socket_type == 0 && r->current != TS_CONNECTED && r->current != TS_PARTNERHASCLOSED) return 0;
    int n = r->object;
    int64_t total = 0;
    while (r && r->queue) {
        tcp_send_buffer* b = r->queue;
        // an empty datagram is still a datagram: it goes once
        bool empty_datagram = r->socket_type == 1 && b->length == 0;
        while (b->sent < b->length || empty_datagram) {
            empty_datagram = false;
            int64_t want = b->length - b->sent < chunk ? b->length - b->sent : chunk;
            int64_t k = ws::sendto(s, b->data + b->sent, uint64_t(want), r->socket_type == 1, b->addr, b->port);
            if (k >= 0) {
                b->sent += k, total += k;
                continue;
            }
            int e = ws::WSAGetLastError();
            if (e == ws::WSAEWOULDBLOCK) return total;   // FD_WRITE goes on from here
            if (e == ws::WSAENOBUFS && chunk / 2 >= 1023) {
                chunk /= 2;
                continue;
            }
            chunk = CHUNK_START;
            tcp_socket_failed(s, "sendto");
            return 0;
        }
        r->queue = b->next;
        buffer_free(b);
        tcp_run_state_machine(n);
        r = tcp_record(n);
    }
    if (r && !r->queue) tcp_post(n, 379, nullptr);   // TCPReady
    return total;
}

void tcp_free_queue(tcp_socket_record* r) {
    while (tcp_send_buffer* b = r->queue) {
        r->queue = b->next;
        free(b);
    }
}

void tcp_free_spare() {
    free(spare);
    spare = nullptr, spare_capacity = 0;
}
