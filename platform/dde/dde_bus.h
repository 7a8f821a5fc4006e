// The DDE bus: DDE messages between the windows of this user's interpreter
// processes on one machine, and between windows of one process. Each process
// listens on a Unix-domain socket in a private folder; atoms travel as their
// names and memory blocks as copies.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../atoms/atoms.h"
#include "../globalmem/globalmem.h"
#include "../windows/winapi.h"

constexpr unsigned WM_DDE_INITIATE = 0x3E0, WM_DDE_TERMINATE = 0x3E1, WM_DDE_ADVISE = 0x3E2,
                   WM_DDE_UNADVISE = 0x3E3, WM_DDE_ACK = 0x3E4, WM_DDE_DATA = 0x3E5, WM_DDE_REQUEST = 0x3E6,
                   WM_DDE_POKE = 0x3E7, WM_DDE_EXECUTE = 0x3E8;
// The three messages shared variables add to them (access, state, release).
constexpr unsigned DDE_BUS_SV_FIRST = 1124, DDE_BUS_SV_LAST = 1126;
// Whether the bus carries a message between processes: a peer, even of this
// user, reaches no other window procedure's messages through it.
inline bool dde_bus_carries(unsigned msg) {
    return (msg >= WM_DDE_INITIATE && msg <= WM_DDE_EXECUTE) || (msg >= DDE_BUS_SV_FIRST && msg <= DDE_BUS_SV_LAST);
}

// What a parameter of a posted DDE message is: a plain number, a global atom
// (its reference passes to the receiver) or a global memory block (it passes
// to the receiver, who frees it whatever it answers).
enum dde_param_kind : uint8_t { DDE_VALUE = 0, DDE_ATOM = 1, DDE_BLOCK = 2 };

// The two parameters of a DDE message in one lParam (no memory is held, so
// freeing is a no-op kept for the usual call order).
LPARAM PackDDElParam(unsigned msg, uintptr_t lo, uintptr_t hi);
int UnpackDDElParam(unsigned msg, LPARAM lp, uintptr_t* lo, uintptr_t* hi);
int FreeDDElParam(unsigned msg, LPARAM lp);

// The folder: $XDG_RUNTIME_DIR/tavrel-dde, else /tmp/tavrel-dde-<uid>. It is
// made with mode 0700 and refused when it is not this user's own or others
// may enter it.
std::string dde_bus_folder();
// Starts listening (once); false when the folder or the socket cannot be had.
// Peers of another user id are refused on both sides of every connection.
bool dde_bus_start();
// This process stops listening and forgets its peers.
void dde_bus_stop();

// A window of this process that answers broadcast WM_DDE_INITIATE.
void dde_bus_listen(HWND w, bool on);
// Windows of other processes: the process number above the low 32 bits.
bool dde_window_is_remote(HWND w);
uint32_t dde_window_process(HWND w);

// Posts a DDE message (wParam: the sender's window). 0 when the receiver
// cannot be reached; the parameters are then released here.
int dde_post(HWND to, unsigned msg, HWND from, uintptr_t lo, dde_param_kind lo_kind, uintptr_t hi,
             dde_param_kind hi_kind);
// The answer to a WM_DDE_INITIATE: a local window's procedure runs now; a
// window of a process that is broadcasting gets it during its wait.
int dde_send_initiate_ack(HWND to, HWND from, ATOM application, ATOM topic);
// Sends WM_DDE_INITIATE from the window to every listening window of this
// user's processes (the sender's own excepted) and waits until each process
// has answered or timeout_ms has passed; the WM_DDE_ACK answers reach the
// sender's procedure during the wait. The number of processes asked.
int dde_broadcast_initiate(HWND from, ATOM application, ATOM topic, unsigned timeout_ms);

// Moves what arrived on the bus into the message queue now (the interpreter's
// waits do this by themselves).
void dde_bus_poll();

// ---- state for tests ----
struct dde_bus_counts {
    uint64_t sent, received, refused_peers, stale_removed;
};
dde_bus_counts dde_bus_counters();
// The processes with a socket in the folder, this one included.
std::vector<uint32_t> dde_bus_processes();
std::string dde_bus_socket_path();
