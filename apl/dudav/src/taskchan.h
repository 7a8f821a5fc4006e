// The task channel between the interpreter and its auxiliary processors: one
// shared area (a memfd mapping) that the parties hand to each other in turn,
// and a socketpair per peer that carries the turn messages. A peer is named
// by a descriptor above 512.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t TASK_AREA_DATA = 65536;
constexpr size_t TASK_AREA_HEADER = 48;
constexpr size_t TASK_AREA_BYTES = TASK_AREA_HEADER + TASK_AREA_DATA;   // 65,584
constexpr int TASK_PEER_FIRST = 513;
// Turn messages: the turn is handed over; the exchange ends with a code.
constexpr int32_t TASK_TURN = 0x500, TASK_CODE = 0x501;

// The area's header: offsets from the area's start (never addresses, so a
// party cannot make another write outside the area), the consumer and the
// producer of the bytes pending.
struct task_area_header {
    uint64_t reserved;
    uint64_t end;     // TASK_AREA_BYTES
    uint64_t write;   // where the next byte goes
    uint64_t read;    // the next byte to take
    int64_t to;       // the party that must take the bytes; 0 when free
    int64_t from;     // the party that stored them
};
static_assert(sizeof(task_area_header) == TASK_AREA_HEADER);

// The interpreter's side: makes the area (once); 0 or an errno.
int task_channel_init();
// A peer's side (an auxiliary processor started by task_peer_start calls it
// first): maps the area whose memfd is given and takes the socket of its
// parent; own is the peer's own number (its descriptor at the parent).
int task_channel_attach(int memfd, int socket, int64_t own);
// Starts argv[0] as a peer with the channel handed over (the environment
// variable "Tavrel_task_swap_env" tells it where); the peer's descriptor.
int task_peer_start(char* const argv[]);
// Ends the link to a peer (its socket is closed; the process is reaped).
void task_peer_close(int peer);
// Whether the peer's end of its link is still open.
bool task_peer_alive(int peer);

// Writes n bytes for peer (handing it the turn whenever the area is full);
// the count written.
size_t task_channel_write(int peer, const void* bytes, size_t n);
// Reads n bytes that peer stored, handing it the turn to fill the area.
size_t task_channel_read(int peer, void* bytes, size_t n);
// Hands the turn to peer and waits for it to come back (DOMAIN ERROR when
// the peer is gone or reports a code).
void task_send_and_wait(int peer);
// Ends the exchange with peer: the area is reset and the code sent (an
// auxiliary processor answers its parent's call with it).
void task_channel_hand_back(int peer, int32_t code);
// The same on the error path: never signals; false when the peer did not
// take the message.
bool task_channel_hand_back_quiet(int peer, int32_t code);
// The header, for the peer side and for checks.
task_area_header* task_area();
// A new peer slot with its socketpair: the peer's number; *theirs is the end
// the peer process keeps (task_peer_start passes it on).
int task_peer_pair(int* theirs);
// The peer side's wait for its turn: 0 for a turn, else the code sent.
int32_t task_wait_turn(int party);
