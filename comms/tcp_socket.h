// The TCPSocket object's native record and the services its files share:
// properties (tcp_props.cpp), states and notifications (tcp_states.cpp),
// sending (tcp_send.cpp) and receiving (tcp_recv.cpp).
#pragma once
#include <cstdint>
#include "pocket.h"
#include "../platform/winsock/winsock.h"

constexpr int GC_TCPSOCKET = 64;

enum tcp_state : int32_t {
    TS_NULL, TS_OPEN, TS_BOUND, TS_LISTENING, TS_SERVER, TS_CLIENT, TS_CONNECTED, TS_IHAVECLOSED,
    TS_PARTNERHASCLOSED, TS_CLOSED
};
enum tcp_style : int32_t { STYLE_CHAR, STYLE_APL, STYLE_RAW };
enum tcp_encoding : int32_t { ENC_NONE, ENC_MORVANE, ENC_UNICODE, ENC_UTF8 };

// Set flags: which properties were given.
enum : uint32_t {
    SF_LOCALADDR = 0x1, SF_LOCALPORT = 0x2, SF_LOCALADDRNAME = 0x4, SF_LOCALPORTNAME = 0x8,
    SF_REMOTEADDR = 0x10, SF_REMOTEPORT = 0x20, SF_REMOTEADDRNAME = 0x40, SF_REMOTEPORTNAME = 0x80,
    SF_TARGETSTATE = 0x100, SF_SOCKETNUMBER = 0x200, SF_SOCKETTYPE = 0x400, SF_STYLE = 0x800,
    SF_ENCODING = 0x1000, SF_LOCAL = 0xF, SF_REMOTE = 0xF0,
};

// Property ids of the class.
enum : int {
    TP_LOCALADDR = 70, TP_LOCALPORT = 71, TP_REMOTEADDR = 72, TP_REMOTEPORT = 73, TP_STYLE = 74,
    TP_LOCALADDRNAME = 77, TP_LOCALPORTNAME = 78, TP_REMOTEADDRNAME = 79, TP_REMOTEPORTNAME = 80,
    TP_SOCKETTYPE = 312, TP_SOCKETNUMBER = 313, TP_CURRENTSTATE = 314, TP_TARGETSTATE = 315, TP_ENCODING = 433,
};

// Look-ups, in the order of their reply messages 2048-2051.
enum { NAME_LOCALADDR, NAME_LOCALPORT, NAME_REMOTEADDR, NAME_REMOTEPORT, NAME_COUNT };
constexpr int TCP_RESOLVE_BYTES = 1024;
struct tcp_resolve_request {
    HANDLE handle;   // 0 when none is pending
    char* name;      // owned; nullptr when not set
    char* buffer;    // the reply, TCP_RESOLVE_BYTES
};

struct tcp_send_buffer {
    tcp_send_buffer* next;
    uint32_t addr;
    uint16_t port;
    int64_t length, sent;
    uint64_t capacity;   // bytes of data the block holds
    uint8_t data[];
};

// What the incomplete messages of one socket object reserve together: a
// listener and the connections accepted through it share one.
struct tcp_reservation {
    uint64_t bytes;
    int users;
};
tcp_reservation* tcp_reservation_new();   // nullptr when memory ran out
void tcp_reservation_release(tcp_reservation* pool);

// An APL-style message being received: its 8-byte header first, then its body.
struct tcp_partial_message {
    uint8_t header[8];
    uint8_t* buffer;
    int64_t expected, received;
    int32_t flags;
    bool in_body;
    uint64_t capacity;   // bytes the body's buffer has so far
    tcp_reservation* pool;   // counts the body until it is handed over; nullptr: none
    bool over_bound;         // the body could not grow: its pool was full
};

struct tcp_socket_record {
    int object;
    int32_t serial;
    int32_t socket_type;   // 0 stream, 1 datagram
    int32_t style;
    uint32_t flags;
    uint32_t local_addr, remote_addr;
    uint16_t local_port, remote_port;
    tcp_resolve_request names[NAME_COUNT];
    ws::SOCKET socket, held_listener;
    int32_t target, current;
    tcp_send_buffer* queue;
    tcp_partial_message* partial;
    int32_t encoding;
    uint8_t carry[4];
    uint8_t carry_length;
    tcp_reservation* pool;
};

// ---- records (tcp_states.cpp) ----
void tcp_install();   // the class's row, the root's TCPGetHostID and the module hook
tcp_socket_record* tcp_record(int n);                 // nullptr when n is no live TCPSocket
tcp_socket_record* tcp_record_for_socket(ws::SOCKET s);   // closes a socket nobody owns or holds
tcp_socket_record* tcp_holder_of(ws::SOCKET listener);
int tcp_socket_count();
void tcp_run_state_machine(int n);
void tcp_socket_failed(ws::SOCKET s, const char* operation);
// Refusals: the text to the Status window, then the error.
[[noreturn]] void tcp_refuse(uint32_t error, const char* text);
HWND tcp_window();
void tcp_winsock_start();
int tcp_post(int n, int event, pocket* extra_counted);   // the handler's action, 0 none

// ---- properties (tcp_props.cpp) ----
void tcp_stage_property(int id, word value);
void tcp_commit(int n);
pocket* tcp_get_property(int n, int id);
bool tcp_parse_address(const char* text, uint32_t* addr);
pocket* tcp_dotted_address(uint32_t addr);
// The staged record of an object being made, moved into its own.
void tcp_take_staged(tcp_socket_record* r);
void tcp_release_names(tcp_socket_record* r);
void tcp_start_resolution(tcp_socket_record* r);
bool tcp_lookup_pending(const tcp_socket_record* r);
uint32_t tcp_text_of(word value, char* out, uint32_t cap);   // lower-cased, blanks dropped

// ---- sending (tcp_send.cpp) ----
pocket* tcp_send_method(int n, word message);
// The bytes (from malloc, taken and freed here) as one buffer of a Raw socket.
void tcp_send_bytes(int n, uint8_t* bytes, uint64_t count);
int64_t tcp_send_queued(ws::SOCKET s);

// ---- pictures (tcp_send_picture.cpp) ----
pocket* tcp_send_picture(int n, word message);   // TCPSendPicture
void tcp_free_queue(tcp_socket_record* r);
void tcp_free_spare();   // the block kept for the next large send

// ---- receiving (tcp_recv.cpp) ----
void tcp_on_read(ws::SOCKET s);
void tcp_post_received(int n, pocket* data);   // TCPRecv; takes the data's count
void tcp_received_install();   // the reading of deferred messages and their release
void tcp_free_partial(tcp_socket_record* r);
// An APL-style message's framing: where the next bytes go and how many are
// wanted (nullptr when the body cannot be allocated), then the count that
// arrived there. advance: 1 when the body is whole (m->buffer, m->expected
// bytes, m->flags), 0 when more is wanted, -1 for a header asking for more
// than the limit (nothing allocated), -2 when memory ran out. A body's
// buffer grows as its bytes arrive, never beyond what has come and a step
// more, and the incomplete bodies of one pool together hold at most the
// limit (m->over_bound tells that from memory running out): a header alone
// reserves nothing.
uint8_t* tcp_frame_target(tcp_partial_message* m, uint64_t* need);
int tcp_frame_advance(tcp_partial_message* m, uint64_t got, uint64_t limit);
void tcp_frame_release(tcp_partial_message* m);   // frees the body's buffer
void tcp_frame_handed_over(tcp_partial_message* m);   // a whole body leaves its pool's count
uint64_t tcp_frames_reserved();                    // bytes all bodies hold now, whole ones included
uint64_t tcp_max_message();
// UTF-8 decoding with the record's carry; 0 on success (out: code points), 92 when invalid.
int tcp_utf8_decode(uint8_t carry[4], uint8_t* carry_length, const uint8_t* b, uint64_t n, uint32_t* out,
                    uint64_t* out_n);
