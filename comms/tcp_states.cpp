// TCPSocket objects: their native records, the hidden window that receives
// socket notifications and look-up replies, the table of state changes,
// accepting and handing over connections, closing and failure.
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "tcp_socket.h"
#include "deferred_data.h"
#include "error.h"
#include "event.h"
#include "status.h"
#include "../gui/gui_class_hooks.h"
#include "../gui/gui_defer.h"
#include "../gui/gui_model.h"

namespace {

constexpr unsigned TCP_NOTIFY = 1152;   // WM_USER + 128
constexpr unsigned TCP_RESOLVED = 2048;  // 2048-2051: the four look-ups
constexpr long ALL_EVENTS = ws::FD_ALL_WATCHED;

// by object number; never destroyed, so records of sockets still open when
// the process ends stay reachable through it
std::vector<tcp_socket_record*>& records = *new std::vector<tcp_socket_record*>;
HWND window = 0;
bool started = false;

void delete_later(int n) { defer_gui_action(n, gui_destroy_object, 0); }

int select_all(tcp_socket_record* r, ws::SOCKET s) {
    if (ws::WSAAsyncSelect(s, window, TCP_NOTIFY, ALL_EVENTS) == 0) return 1;
    tcp_socket_failed(s, "WSAAsyncSelect");
    return 0;
}

pocket* int_vector(std::initializer_list<int64_t> v) {
    pocket* p = pocket_alloc(ET_NESTED, 1, v.size());
    uint64_t i = 0;
    for (int64_t x : v) static_cast<word*>(pocket_data(p))[i++] = as_word(int_scalar_from_i64(x));
    return p;
}

// The object goes when nothing handles the event.
void post_or_delete(int n, int event, pocket* extra) {
    if (!tcp_post(n, event, extra)) delete_later(n);
}

void close_now(tcp_socket_record* r) {
    int n = r->object;
    ws::closesocket(r->socket);
    r->socket = -1;
    r->current = r->target;
    if (r->current != TS_CLOSED) tcp_refuse(ERR_NONCE, "Target State is not CLOSED.");
    // TCPClose; without an action for it the object goes, but only after
    // the events already queued for it (the data that came before the
    // close) have run
    if (!tcp_post(n, 374, nullptr) && !gui_queue_behind_object(n, 374)) delete_later(n);
}

// ---- the handlers of the state table: 1 to go on ----
int do_bind(tcp_socket_record* r) {
    if (r->names[NAME_LOCALADDR].handle || r->names[NAME_LOCALPORT].handle) return 0;
    if (!select_all(r, r->socket)) return 0;
    if (ws::bind(r->socket, r->local_addr, r->local_port) == 0) {
        r->current = TS_BOUND;
        return 1;
    }
    tcp_socket_failed(r->socket, "bind");
    return 0;
}

int do_listen(tcp_socket_record* r) {
    if (!select_all(r, r->socket)) return 0;
    // a failure is an event: this may run from a look-up's reply
    if (ws::listen(r->socket, 5) != 0) {
        tcp_socket_failed(r->socket, "listen");
        return 0;
    }
    r->current = TS_LISTENING;
    int on = 0;
    if (ws::accepting_connections(r->socket, &on) != 0) {
        if (ws::WSAGetLastError() == ws::WSAEOPNOTSUPP) return 1;
        tcp_socket_failed(r->socket, "not listening");
    } else if (!on) {
        tcp_socket_failed(r->socket, "not listening");
    }
    return 1;
}

void on_connect(ws::SOCKET s);

int do_connect(tcp_socket_record* r) {
    if (r->names[NAME_REMOTEADDR].handle || r->names[NAME_REMOTEPORT].handle) return 0;
    if (!select_all(r, r->socket)) return 0;
    int n = r->object;
    if (ws::connect(r->socket, r->remote_addr, r->remote_port) == 0) {
        on_connect(r->socket);
        return tcp_record(n) ? 1 : 0;
    }
    int e = ws::WSAGetLastError();
    if (e != ws::WSAEWOULDBLOCK && e != ws::WSAEINPROGRESS) tcp_socket_failed(r->socket, "connect");
    return 0;
}

int close_when_idle(tcp_socket_record* r) {
    if (!r->queue && !tcp_lookup_pending(r)) close_now(r);
    return 0;
}

int do_shutdown(tcp_socket_record* r) {
    if (r->queue || r->held_listener >= 0 || tcp_lookup_pending(r)) return 0;
    if (ws::shutdown(r->socket, ws::SD_SEND) == 0) {
        r->current = TS_IHAVECLOSED;
        return 1;
    }
    return close_when_idle(r);
}

int close_when_drained(tcp_socket_record* r) {
    uint64_t n = 0;
    if (ws::fionread(r->socket, &n) != 0 || n == 0) close_now(r);
    return 0;
}

[[noreturn]] int unimplemented(tcp_socket_record*) { tcp_refuse(ERR_NONCE, "TCPSocket - unimplemented change of state."); }
[[noreturn]] int illegal(tcp_socket_record*) { tcp_refuse(ERR_DOMAIN, "TCPSocket - illegal change of state."); }
int nothing(tcp_socket_record*) { return 0; }

using handler = int (*)(tcp_socket_record*);
constexpr handler U = unimplemented, I = illegal, N = nothing, B = do_bind, L = do_listen, C = do_connect,
                  W = close_when_idle, S = do_shutdown, D = close_when_drained;
// Rows the current state, columns the target (0-9); cells on or below the diagonal are never used.
const handler state_table[10][10] = {
    {N, U, U, U, U, U, U, U, U, U},
    {N, N, B, B, B, C, I, W, I, W},
    {N, N, N, L, L, I, I, W, I, W},
    {N, N, N, N, N, I, I, W, I, W},
    {N, N, N, N, N, I, I, I, I, I},
    {N, N, N, N, N, N, I, I, I, I},
    {N, N, N, N, N, N, N, S, U, S},
    {N, N, N, N, N, N, N, N, I, W},
    {N, N, N, N, N, N, N, N, N, D},
    {N, N, N, N, N, N, N, N, N, N},
};

// ---- notifications ----
const char* event_name(long e) {
    switch (e) {
        case ws::FD_READ: return "FD_READ";
        case ws::FD_WRITE: return "FD_WRITE";
        case ws::FD_OOB: return "FD_OOB";
        case ws::FD_ACCEPT: return "FD_ACCEPT";
        case ws::FD_CONNECT: return "FD_CONNECT";
        case ws::FD_CLOSE: return "FD_CLOSE";
        default: return "unknown";
    }
}

tcp_socket_record* owner_of(ws::SOCKET s) {
    if (s < 0) return nullptr;
    for (tcp_socket_record* r : records)
        if (r && r->socket == s) return r;
    return nullptr;
}

void on_connect(ws::SOCKET s) {
    tcp_socket_record* r = tcp_record_for_socket(s);
    if (!r) return;
    if (ws::getsockname(s, &r->local_addr, &r->local_port)) r->local_addr = 0, r->local_port = 0;
    r->current = TS_CONNECTED;
    tcp_post(r->object, 372, nullptr);   // TCPConnect
}

void detach_accepted(ws::SOCKET listener, tcp_socket_record* copy);

void on_accept(tcp_socket_record* l, ws::SOCKET s) {
    uint32_t addr = 0;
    uint16_t port = 0;
    ws::SOCKET a = ws::accept(s, &addr, &port);
    if (a < 0) {
        int e = ws::WSAGetLastError();
        if (ws::WSAAsyncSelect(s, window, TCP_NOTIFY, ALL_EVENTS) != 0) tcp_socket_failed(s, "WSAAsyncSelect");
        if (e != 4 && e != 11 && e != ws::WSAEWOULDBLOCK && e != ws::WSAECONNABORTED)
            status_printf4("accept() unexpected error: %d, socket handle: %d", e, int(s));
        return;
    }
    ws::set_keepalive(a);
    l->socket = a;
    l->held_listener = s;
    l->current = TS_CONNECTED;
    if (ws::getpeername(a, &l->remote_addr, &l->remote_port)) {
        status_printf2("Can't get peer name.");
        l->remote_addr = 0, l->remote_port = 0;
    }
    int n = l->object;
    if (!select_all(l, a)) return;
    if (!tcp_post(n, 371, int_vector({int32_t(s)}))) {   // TCPAccept
        if (tcp_socket_record* r = tcp_record(n); r && r->held_listener >= 0) {
            ws::closesocket(r->held_listener);
            r->held_listener = -1;
        }
    }
}

void on_close(ws::SOCKET s) {
    tcp_socket_record* r = tcp_record_for_socket(s);
    if (!r) return;
    if (r->current == TS_LISTENING || r->current == TS_CLOSED) return;
    if (r->current == TS_IHAVECLOSED) {
        close_now(r);
        return;
    }
    r->current = TS_PARTNERHASCLOSED;
    if (r->carry_length) {
        // a character cut short by the close: data that fails where it is used
        r->carry_length = 0;
        int n = r->object;
        tcp_post_received(n, deferred_error_value(92));   // TRANSLATION ERROR
        r = tcp_record(n);
        if (!r) return;
    }
    if (r->held_listener < 0) {
        r->target = TS_CLOSED;
        tcp_run_state_machine(r->object);
    }
}

void resolved(unsigned msg, HANDLE h, int error) {
    tcp_socket_record* r = nullptr;
    int k = int(msg - TCP_RESOLVED);
    for (tcp_socket_record* q : records)
        if (q && q->names[k].handle == h) r = q;
    if (!r) {
        status_printf2("Name resolution message with no object.");
        return;
    }
    r->names[k].handle = 0;
    if (error) {
        ws::WSASetLastError(error);
        tcp_socket_failed(r->socket, "RESOLVE");
        return;
    }
    int n = r->object;
    if (k == NAME_LOCALADDR || k == NAME_REMOTEADDR) {
        uint32_t a;
        memcpy(&a, r->names[k].buffer, 4);
        if (k == NAME_LOCALADDR) r->local_addr = a, r->flags |= SF_LOCALADDR;
        else {
            r->remote_addr = a, r->flags |= SF_REMOTEADDR;
            for (tcp_send_buffer* b = r->queue; b; b = b->next) b->addr = a;
        }
        tcp_post(n, 377, nullptr);   // TCPGotAddr
    } else {
        uint16_t p;
        memcpy(&p, r->names[k].buffer, 2);
        if (k == NAME_LOCALPORT) r->local_port = p, r->flags |= SF_LOCALPORT;
        else {
            r->remote_port = p, r->flags |= SF_REMOTEPORT;
            for (tcp_send_buffer* b = r->queue; b; b = b->next) b->port = p;
        }
        tcp_post(n, 378, nullptr);   // TCPGotPort
    }
    tcp_run_state_machine(n);
}

void notified(ws::SOCKET s, long event, int error) {
    if (error) {
        ws::WSASetLastError(error);
        tcp_socket_failed(s, event_name(event));
        return;
    }
    int type;
    if (ws::socket_type(s, &type) != 0) {
        // a socket closed since the message was posted
        if (event != ws::FD_CLOSE) tcp_record_for_socket(s);
        return;
    }
    switch (event) {
        case ws::FD_READ: tcp_on_read(s); break;
        case ws::FD_WRITE: tcp_send_queued(s); break;
        case ws::FD_ACCEPT: {
            tcp_socket_record* l = tcp_record_for_socket(s);
            if (!l) return;
            if (ws::WSAAsyncSelect(s, window, TCP_NOTIFY, 0) != 0) {
                tcp_socket_failed(s, "WSAAsyncSelect");
                return;
            }
            on_accept(l, s);
            break;
        }
        case ws::FD_CONNECT: on_connect(s); break;
        case ws::FD_CLOSE: on_close(s); break;
        default: break;
    }
}

LRESULT window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == TCP_NOTIFY) {
        ws::SOCKET s = ws::SOCKET(int64_t(wp));
        long event = long(lp & 0xFFFF);
        // one that the socket no longer waits for is stale: its socket went
        if (!ws::notification_expected(s, event)) return 0;
        notified(s, event, int((lp >> 16) & 0xFFFF));
        return 0;
    }
    if (msg >= TCP_RESOLVED && msg < TCP_RESOLVED + NAME_COUNT) {
        resolved(msg, HANDLE(wp), int((lp >> 16) & 0xFFFF));
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

// A copy of the connection that holds the listening socket, which it gives up.
void detach_accepted(ws::SOCKET listener, tcp_socket_record* copy) {
    tcp_socket_record* c = tcp_holder_of(listener);
    if (copy) {
        memset(copy, 0, sizeof *copy);
        copy->held_listener = -1;
    }
    if (!c) return;
    if (copy) *copy = *c;
    c->held_listener = -1;
    int n = c->object;
    if (c->current == TS_PARTNERHASCLOSED) c->target = TS_CLOSED;
    if (c->current == TS_CLOSED) {
        delete_later(n);
        return;
    }
    if (c->target == TS_IHAVECLOSED || c->target == TS_CLOSED) tcp_run_state_machine(n);
}

// ---- the class's row ----
void stage(int id, word value) { tcp_stage_property(id, value); }

void created(int n) {
    tcp_winsock_start();
    if (records.size() <= size_t(n)) records.resize(size_t(n) + 1, nullptr);
    auto* r = static_cast<tcp_socket_record*>(calloc(1, sizeof(tcp_socket_record)));
    if (!r) signal_error(ERR_LIMIT, 0, 0, "tcpsock", __LINE__);
    r->object = n;
    r->serial = gui_head(n)[H_SERIAL];
    tcp_take_staged(r);
    records[size_t(n)] = r;
    if (r->flags & SF_SOCKETNUMBER) {
        ws::SOCKET listener = r->socket;
        tcp_socket_record from;
        detach_accepted(listener, &from);
        if (!from.object) {
            r->socket = -1;
            tcp_refuse(ERR_DOMAIN, "No Connected TCPSocket for this Listener.");
        }
        r->held_listener = -1;
        // the listener goes on with the reservation its connections share
        r->pool = from.pool;
        if (r->pool) r->pool->users++;
        r->style = from.style;
        r->encoding = from.encoding;
        r->local_addr = from.local_addr;
        r->local_port = from.local_port;
        r->target = TS_SERVER;
        r->current = TS_LISTENING;
        select_all(r, listener);
        return;
    }
    r->current = TS_NULL;
    r->socket = r->held_listener = -1;
    r->pool = tcp_reservation_new();
    if (!r->pool) signal_error(ERR_LIMIT, 0, 0, "tcpsock", __LINE__);
    if (r->socket_type != 0 && r->socket_type != 1) tcp_refuse(ERR_NONCE, "Illegal socket type.");
    ws::SOCKET s = ws::socket(r->socket_type ? ws::SOCK_DGRAM : ws::SOCK_STREAM);
    if (s < 0) {
        // no socket to fail: the object hears of it all the same
        r->target = r->current = TS_CLOSED;
        post_or_delete(n, 370, nullptr);
        return;
    }
    r->socket = s;
    if (ws::WSAAsyncSelect(s, window, TCP_NOTIFY, 0) != 0) {
        tcp_socket_failed(s, "WSAAsyncSelect");
        return;
    }
    r->current = TS_OPEN;
    tcp_start_resolution(r);
    tcp_run_state_machine(n);
}

void destroyed(int n) {
    if (size_t(n) >= records.size() || !records[size_t(n)]) return;
    tcp_socket_record* r = records[size_t(n)];
    records[size_t(n)] = nullptr;
    if (r->held_listener >= 0) ws::closesocket(r->held_listener);
    if (r->socket >= 0) ws::closesocket(r->socket);
    tcp_release_names(r);
    tcp_free_queue(r);
    tcp_free_partial(r);
    tcp_reservation_release(r->pool);
    free(r);
}

pocket* host_id(tcp_socket_record* r) {
    tcp_winsock_start();
    if (r && r->current == TS_CONNECTED && r->local_addr) return tcp_dotted_address(r->local_addr);
    return tcp_dotted_address(ws::local_host_address());
}

pocket* method(int n, int event, word message, int* handled) {
    tcp_socket_record* r = tcp_record(n);
    *handled = 1;
    switch (event) {
        case 375: return r ? tcp_send_method(n, message) : nullptr;   // TCPSend
        case 376: return host_id(r);                                   // TCPGetHostID
        case 380: return r ? tcp_send_picture(n, message) : nullptr;  // TCPSendPicture
        case 370:                                                      // TCPError
            if (r && r->socket >= 0) {
                r->target = r->current = TS_CLOSED;
                ws::closesocket(r->socket);
                r->socket = -1;
            }
            if (r && r->held_listener < 0) gui_destroy_object(n, 0);
            return nullptr;
        case 371:                                                      // TCPAccept
            if (r && r->held_listener >= 0) {
                ws::SOCKET l = r->held_listener;
                detach_accepted(l, nullptr);
                ws::closesocket(l);
            }
            return nullptr;
        case 374: gui_destroy_object(n, 0); return nullptr;             // TCPClose
        default: *handled = 0; return nullptr;
    }
}

pocket* root_method(int event, word, int* handled) {
    if (event != 376) return nullptr;
    *handled = 1;
    return host_id(nullptr);
}

bool keeps_waiting() { return tcp_socket_count() > 0; }

// A copy of the process cannot take sockets along; a workspace that goes
// gives back the block kept for sending.
void module_hook(uint32_t code) {
    if (code == EVENT_DISCARD_WORKSPACE || code == EVENT_ENDING) {
        // the objects go with the workspace: so do their sockets
        for (size_t n = 0; n < records.size(); n++)
            if (records[n]) destroyed(int(n));
        tcp_free_spare();
    }
}

const gui_class_hook row = {stage, tcp_commit, created, tcp_get_property, method, destroyed, keeps_waiting};

}  // namespace

[[noreturn]] void tcp_refuse(uint32_t error, const char* text) {
    status_printf2("%s", text);
    signal_error(error, 0, 0, "tcpsock", __LINE__);
}

HWND tcp_window() { return window; }

void tcp_winsock_start() {
    if (started) return;
    uint16_t version = 0;
    if (ws::WSAStartup(0x0101, &version) != 0) tcp_refuse(ERR_DOMAIN, "WSAStartup failed.");
    if (version != 0x0101) tcp_refuse(ERR_DOMAIN, "Wrong version of winsock.dll.");
    message_queue_semaphore();   // this thread's queue, pumped by every wait from now on
    static char16_t name[64];
    char t[64];
    snprintf(t, sizeof t, "Tavrel_wsa_class%p", static_cast<void*>(&records));
    for (int i = 0;; i++)
        if (!(name[i] = char16_t(t[i]))) break;
    WNDCLASSW wc{};
    wc.lpfnWndProc = window_proc;
    wc.lpszClassName = name;
    if (!GetClassInfoW(0, name, &wc) && !RegisterClassW(&wc)) tcp_refuse(ERR_LIMIT, "Can't create window for TCP messages.");
    window = CreateWindowExW(0, name, u"", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    if (!window) tcp_refuse(ERR_LIMIT, "Can't create window for TCP messages.");
    started = true;
}

tcp_socket_record* tcp_record(int n) {
    if (n < 1 || size_t(n) >= records.size() || !records[size_t(n)]) return nullptr;
    int32_t* h = gui_head(n);
    tcp_socket_record* r = records[size_t(n)];
    return h && h[H_CLASS] == GC_TCPSOCKET && h[H_SERIAL] == r->serial ? r : nullptr;
}

tcp_socket_record* tcp_holder_of(ws::SOCKET listener) {
    if (listener < 0) return nullptr;
    for (tcp_socket_record* r : records)
        if (r && r->held_listener == listener) return r;
    return nullptr;
}

tcp_socket_record* tcp_record_for_socket(ws::SOCKET s) {
    if (tcp_socket_record* r = owner_of(s)) return r;
    if (s >= 0 && !tcp_holder_of(s)) ws::closesocket(s);
    return nullptr;
}

int tcp_socket_count() {
    int k = 0;
    for (tcp_socket_record* r : records) k += r != nullptr;
    return k;
}

int tcp_post(int n, int event, pocket* extra) {
    temps_node hold;
    temps_push(&hold, extra);
    int action = gui_post_event(n, event, hold.pocket);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return action;
}

void tcp_run_state_machine(int n) {
    for (int guard = 0; guard < 64; guard++) {
        tcp_socket_record* r = tcp_record(n);
        if (!r || r->current >= r->target || r->current < 0 || r->target > TS_CLOSED) return;
        if (!state_table[r->current][r->target](r)) return;
    }
}

void tcp_socket_failed(ws::SOCKET s, const char* operation) {
    int error = ws::WSAGetLastError();
    tcp_socket_record* r = s >= 0 ? owner_of(s) : nullptr;
    if (s >= 0) ws::closesocket(s);
    if (!r) {
        detach_accepted(s, nullptr);
        return;
    }
    r->target = r->current = TS_CLOSED;
    r->socket = -1;
    temps_node extra;
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 2));
    gui_items(extra.pocket)[0] = as_word(int_scalar_from_i64(error));
    gui_items(extra.pocket)[1] = as_word(narrow_string_array(operation));
    temps_pop(&extra);
    post_or_delete(r->object, 370, as_pocket(extra.pocket));
}

void tcp_install() {
    gui_class_hook_set(GC_TCPSOCKET, &row);
    gui_root_method_hook = root_method;
    event_hook_table[EH_TCP] = module_hook;
    tcp_received_install();
}
