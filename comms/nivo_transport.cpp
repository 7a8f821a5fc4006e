// The link to the protocol library: settings, loading, the loopback pair that
// brings its messages to the interpreter thread, attach, detach, I-beam 3502.
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include "config.h"
#include "error.h"
#include "event.h"
#include "host.h"
#include "ibeam.h"
#include "root.h"
#include "startup.h"
#include "nivo.h"
#include "nivo_windows.h"
#include "../platform/native_lib/native_lib.h"
#include "../platform/winsock/winsock.h"
#include "../session/config_lookup.h"
#include "../session/host_flags_access.h"

namespace {

constexpr uint32_t FRAME_MAGIC = 0x4E49564F;
constexpr int KIND_NONE = 0, KIND_MESSAGE = 3, KIND_DETACH = 4;
constexpr unsigned SOCKET_MESSAGE = 1124;   // WM_USER + 100
constexpr size_t SUBSTITUTE_UNITS = 256;

using control_fn = int (*)(int);
using unpack_fn = int (*)(void*, const char**, int32_t*);
using release_fn = void (*)(void*);
using send_fn = int (*)(const char*, int32_t);
using error_text_fn = void (*)(int, char*, int);
using stop_fn = void (*)();

struct frame {
    uint32_t magic;
    int32_t kind;
    void* payload;
};
static_assert(sizeof(frame) == 16, "the hand-over frame is 16 bytes");

void* module = nullptr;
const uint64_t* entries = nullptr;
stop_fn library_stop = nullptr;
std::atomic<int64_t> write_end{-1};
ws::SOCKET read_end = -1;
HWND socket_window = 0;
std::atomic<uint8_t> connected{0};
int enabled = 0;
char16_t substitute[SUBSTITUTE_UNITS + 1];
char error_buffer[1024];
uint64_t init_record[131];   // 1,048 bytes

control_fn control() { return reinterpret_cast<control_fn>(entries[3]); }
unpack_fn unpack() { return reinterpret_cast<unpack_fn>(entries[4]); }
release_fn release() { return reinterpret_cast<release_fn>(entries[5]); }

bool same_name(const char16_t* a, const char16_t* b) {
    for (; *a && *b; a++, b++) {
        char16_t x = *a >= u'a' && *a <= u'z' ? char16_t(*a - 32) : *a;
        char16_t y = *b >= u'a' && *b <= u'z' ? char16_t(*b - 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

void set_connected(uint8_t on) {
    connected.store(on);
    remote_connected = on;
}

}  // namespace

bool nivo_is_connected() { return connected.load() != 0; }

// A protocol setting: the substitute text of "NIVO\Init", the parameter
// lookup of the name, then its environment form (NIVO_INIT).
size_t nivo_get_setting(const char16_t* name, char16_t* out, size_t capacity) {
    if (capacity == 0) return 0;
    out[0] = 0;
    const char16_t* v = nullptr;
    if (same_name(name, u"NIVO\\Init") && substitute[0]) v = substitute;
    if (!v || !*v) v = config_value_lookup(name);
    if (!v || !*v) v = config_value_lookup(env_name_of_path(name));
    if (!v) return 0;
    size_t n = 0;
    while (v[n] && n + 1 < capacity) out[n] = v[n], n++;
    out[n] = 0;
    return n;
}

namespace {

// The library asks for settings with 8-bit names; values go back as UTF-8.
int setting_callback(const char* name, char* out, int capacity) {
    char16_t wide[256];
    size_t n = utf8_to_utf16_lossless(name, strlen(name), wide, 256);
    wide[n < 255 ? n : 255] = 0;
    char16_t value[1024];
    nivo_get_setting(wide, value, 1024);
    long k = utf16_to_utf8_lossless(value, out, size_t(capacity));
    if (k < 0) {
        out[0] = 0;
        return 0;
    }
    return int(k);
}

// On the library's thread: the early messages are taken here, every other
// one crosses to the interpreter thread as a frame.
int deliver(int kind, void* payload) {
    int64_t fd = write_end.load();
    if (fd < 0) return 0;
    if (kind == KIND_MESSAGE) set_connected(1);
    if (kind == KIND_DETACH) {
        set_connected(0);
        nivo_dialog_detached();
    }
    if (kind == KIND_MESSAGE && payload) {
        const char* text;
        int32_t n;
        static const char strong[] = "[\"StrongInterrupt\",{}]";
        if (unpack()(payload, &text, &n) == 0 && n >= int32_t(sizeof strong - 1) &&
            !memcmp(text, strong, sizeof strong - 1)) {
            // the interrupt thread takes it as it takes a strong Ctrl+C
            // without the interrupt thread SIGQUIT is not caught: a plain interrupt then
            kill(getpid(), interrupt_thread_id ? SIGQUIT : SIGINT);
            release()(payload);
            return 1;
        }
        // a dialog's reply is taken here: the interpreter thread waits for it
        if (unpack()(payload, &text, &n) == 0 && nivo_capture_reply(text, n)) {
            release()(payload);
            return 1;
        }
    }
    frame f{FRAME_MAGIC, kind, payload};
    const char* p = reinterpret_cast<const char*>(&f);
    size_t left = sizeof f;
    while (left) {
        ssize_t k = ::send(int(fd), p, left, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return 0;
        p += k;
        left -= size_t(k);
    }
    return 1;
}

// Reads the rest of a frame whose first bytes have come: the writer sends
// all 16 in one go, so the rest is there at once or very soon.
bool read_whole(ws::SOCKET s, char* out, size_t n, bool* nothing) {
    size_t got = 0;
    *nothing = false;
    while (got < n) {
        // through the layer, which arms the next read notification
        int64_t k = ws::recvfrom(s, out + got, n - got, nullptr, nullptr);
        if (k > 0) {
            got += size_t(k);
            continue;
        }
        if (k == 0) return false;
        int e = ws::WSAGetLastError();
        if (e == ws::WSAEINTR) continue;
        if (e == ws::WSAEWOULDBLOCK) {
            if (got == 0) {
                *nothing = true;
                return false;
            }
            pollfd p{int(s), POLLIN, 0};
            poll(&p, 1, -1);
            continue;
        }
        return false;
    }
    return true;
}

void handle_frames() {
    for (;;) {
        frame f{};
        bool nothing;
        if (!read_whole(read_end, reinterpret_cast<char*>(&f), sizeof f, &nothing)) {
            if (nothing) return;
            // the pair itself broke or lost its framing: the client is gone
            f.kind = KIND_DETACH;
            f.payload = nullptr;
            f.magic = FRAME_MAGIC;
        }
        if (f.magic != FRAME_MAGIC) f.kind = KIND_DETACH, f.payload = nullptr;
        if (f.kind == KIND_MESSAGE && entries) {
            const char* text = nullptr;
            int32_t n = 0;
            if (unpack()(f.payload, &text, &n) == 0) {
                temps_node mark;
                temps_push(&mark, nullptr);
                nivo_dispatch_text(text, n);
                temps_release_to_mark(&mark);
                temps_pop(&mark);
            }
        } else if (f.kind == KIND_DETACH) {
            nivo_tree_forget();
        }
        if (entries && f.payload) release()(f.payload);
        if (nothing) return;
    }
}

LRESULT socket_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == SOCKET_MESSAGE) {
        if ((lp & 0xFFFF) & ws::FD_READ) handle_frames();
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

HWND window() {
    if (socket_window) return socket_window;
    static char16_t name[64];
    char t[64];
    snprintf(t, sizeof t, "TavrelNIVOSockets%p", static_cast<void*>(&socket_window));
    for (int i = 0;; i++)
        if (!(name[i] = char16_t(t[i]))) break;
    WNDCLASSW wc{};
    wc.lpfnWndProc = socket_window_proc;
    wc.lpszClassName = name;
    if (!GetClassInfoW(0, name, &wc)) RegisterClassW(&wc);
    socket_window = CreateWindowExW(0, name, u"", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    return socket_window;
}

// The connected loopback pair: the write end for the library's thread
// (blocking, so a frame never fails for lack of room), the read end
// watched by the window.
int open_socket_pair() {
    if (write_end.load() >= 0) return 0;
    uint16_t version;
    if (ws::WSAStartup(0x0101, &version) != 0) return -1;
    message_queue_semaphore();
    ws::SOCKET listener = ws::socket(ws::SOCK_STREAM);
    if (listener < 0) return -1;
    uint32_t loop = htonl(0x7F000001);
    uint32_t addr;
    uint16_t port;
    ws::SOCKET w = -1, r = -1;
    bool ok = ws::bind(listener, loop, 0) == 0 && ws::getsockname(listener, &addr, &port) == 0 &&
              ws::listen(listener, 1) == 0;
    if (ok) {
        // the connect does not wait: strangers that fill the listener's queue
        // are accepted and dropped while our own connection comes through
        w = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = loop;
        a.sin_port = port;
        ok = w >= 0 && (::connect(int(w), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 || errno == EINPROGRESS);
    }
    if (ok) {
        r = nivo_accept_own_end(listener, int(w));
        ok = r >= 0;
    }
    if (ok) {
        pollfd p{int(w), POLLOUT, 0};
        int error = 0;
        socklen_t n = sizeof error;
        ok = poll(&p, 1, 5000) > 0 && ::getsockopt(int(w), SOL_SOCKET, SO_ERROR, &error, &n) == 0 && error == 0;
        if (ok) ok = fcntl(int(w), F_SETFL, fcntl(int(w), F_GETFL) & ~O_NONBLOCK) == 0;
    }
    ws::closesocket(listener);
    if (ok) ok = window() && ws::WSAAsyncSelect(r, window(), SOCKET_MESSAGE, ws::FD_READ | ws::FD_CLOSE) == 0;
    if (!ok) {
        if (w >= 0) ::close(int(w));
        if (r >= 0) ws::closesocket(r);
        return -1;
    }
    read_end = r;
    write_end.store(w);
    return 0;
}

bool load_library() {
    char name[1024] = "nivo27_64.dll";
    if (const char16_t* v = config_value_lookup(u"TAVREL_NIVOLIB"); v && *v) {
        if (utf16_to_utf8_lossless(v, name, sizeof name) < 0) return false;
    }
    int error = 0;
    void* h = native_library_open(name, &error);
    if (!h) return false;
    using init_fn = void* (*)(void*);
    init_fn init = reinterpret_cast<init_fn>(native_library_symbol(h, "Nivo2Init"));
    if (!init) {
        native_library_close(h);
        return false;
    }
    memset(init_record, 0, sizeof init_record);
    init_record[0] = reinterpret_cast<uint64_t>(&deliver);
    init_record[1] = reinterpret_cast<uint64_t>(&setting_callback);
    const uint64_t* e = static_cast<const uint64_t*>(init(init_record));
    if (!e || !e[2]) {
        native_library_close(h);
        return false;
    }
    module = h;
    entries = e;
    library_stop = reinterpret_cast<stop_fn>(native_library_symbol(h, "Nivo2Stop"));
    return true;
}

// Stops the library's thread first, so nothing is delivered any more, then
// releases the frames still queued and unloads it.
void unload_library() {
    if (!entries) return;
    if (library_stop) library_stop();
    if (read_end >= 0) {
        frame f;
        bool nothing;
        while (read_whole(read_end, reinterpret_cast<char*>(&f), sizeof f, &nothing))
            if (f.magic == FRAME_MAGIC && f.payload) release()(f.payload);
    }
    entries = nullptr;
    library_stop = nullptr;
    if (module) native_library_close(module);
    module = nullptr;
    set_connected(0);
}

}  // namespace

bool nivo_configured() {
    char16_t v[8];
    if (nivo_get_setting(u"NIVO\\Init", v, 8)) {
        threads_flags &= ~2u;
        enabled = 1;
        return true;
    }
    return enabled > 0;
}

int nivo_start() {
    if (nivo_is_connected() || entries) return 1;
    if (!nivo_configured()) return 0;
    // the pair stands before the library starts, so nothing it delivers is lost
    if (open_socket_pair() != 0) return 0;
    if (!load_library()) {
        startup_error_bits |= 0x20;
        return 0;
    }
    int r = control()(1);
    if (r) {
        reinterpret_cast<error_text_fn>(entries[7])(r, error_buffer, sizeof error_buffer);
        startup_set_remote_error(error_buffer);
        startup_error_bits |= 0x40;
        unload_library();
        return 0;
    }
    return 1;
}

int nivo_transport_send(const char* text, uint64_t length) {
    if (!entries || length > 0x7FFFFFFF) return -1;
    return reinterpret_cast<send_fn>(entries[6])(text, int32_t(length));
}

bool nivo_headless_wanted() { return entries && !isatty(0); }

int nivo_wait_fd() { return entries && read_end >= 0 ? int(read_end) : -1; }

void nivo_poll() {
    if (entries && read_end >= 0) handle_frames();
}

namespace {

// I-beam 3502: a text is the "NIVO\Init" of the next start; 1 (or an empty
// number) starts the protocol, 0 stops it.
void init_ibeam() {
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!r || !pocket_is_array(r) || pocket_type(r) == ET_NESTED) signal_error(ERR_DOMAIN, 0, 0, "nivo_init", 169);
    unsigned t = pocket_type(r);
    int32_t result = 0;
    if (t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32) {
        if (pocket_rank(r) > 1) signal_error(ERR_RANK, 0, 0, "nivo_init", 156);
        uint64_t n = pocket_element_count(r);
        if (n > 255) signal_error(ERR_DOMAIN, 0, 0, "nivo_init", 157);
        if (entries) {
            result = -2;
        } else {
            const void* d = pocket_data(r);
            for (uint64_t i = 0; i < n; i++)
                substitute[i] = t == ET_WCHAR32 ? char16_t(static_cast<const uint32_t*>(d)[i])
                                : t == ET_WCHAR16 ? static_cast<const uint16_t*>(d)[i]
                                                  : static_cast<const uint8_t*>(d)[i];
            substitute[n] = 0;
        }
    } else {
        int32_t v = 1;
        if (pocket_element_count(r) != 0) {
            if (pocket_element_count(r) != 1) signal_error(ERR_DOMAIN, 0, 0, "nivo_init", 166);
            v = ibeam_scalar_int(Rarg.pocket, 0);
        }
        if (v == 0) {
            unload_library();
        } else if (v == 1) {
            if (entries) {
                result = -1;
            } else {
                startup_error_bits = 0;
                nivo_start();
                if (entries && !remote_session_flag) nivo_terminal_install();
                result = int32_t(startup_error_bits & 0x60);
                startup_error_bits = 0;
            }
        } else {
            signal_error(ERR_DOMAIN, 0, 0, "nivo_init", 166);
        }
    }
    release_register(Rslt);
    Rslt.pocket = as_word(scalar_int_array(result));
}

void module_hook(uint32_t code) {
    if (code == EVENT_STARTUP) {
        if (host_run_time() || in_script_mode()) return;
        nivo_start();
        if (nivo_headless_wanted()) nivo_session_install();
        else nivo_terminal_install();
    } else if (code == EVENT_ENDING) {
        nivo_flush_output();
        nivo_disconnect();
        unload_library();
    } else if (code == EVENT_NEXT_LINE) {
        if (nivo_is_connected()) nivo_focus_thread(-1);
    }
}

int connected_for_errors() { return nivo_is_connected() ? 1 : 0; }

}  // namespace

void nivo_transport_install() {
    event_hook_table[EH_REMOTE_PROTOCOL] = module_hook;
    error_services.nivo_connected = connected_for_errors;
    ibeam_install(3502, init_ibeam);
    nivo_codec_install();
}

#include "nivo_install.h"
void nivo_install() {
    nivo_transport_install();
    nivo_session_cmds_install();
    nivo_dialogs_install();
    nivo_status_install();
}

// Tuned: strangers' connections dropped before the pair is given up.
constexpr int SOCKET_PAIR_TRIES = 64;

// The pair's listener is on the loopback address, where any local process
// may reach it first: only the connection from our own write end is taken,
// any other is closed unread.
int64_t nivo_accept_own_end(int64_t listener, int write_end_fd) {
    sockaddr_in own{};
    socklen_t own_length = sizeof own;
    if (::getsockname(write_end_fd, reinterpret_cast<sockaddr*>(&own), &own_length) != 0) return -1;
    for (int tries = 0; tries < SOCKET_PAIR_TRIES; tries++) {
        pollfd p{int(listener), POLLIN, 0};
        int ready = poll(&p, 1, 5000);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return -1;
        uint32_t peer_addr = 0;
        uint16_t peer_port = 0;
        ws::SOCKET c = ws::accept(ws::SOCKET(listener), &peer_addr, &peer_port);
        // a stranger that gave up before it was taken is no reason to stop
        if (c < 0) {
            int e = ws::WSAGetLastError();
            if (e == ws::WSAEINTR || e == ws::WSAECONNABORTED || e == ws::WSAEWOULDBLOCK) continue;
        }
        if (c < 0) return -1;
        if (peer_addr == own.sin_addr.s_addr && peer_port == own.sin_port) return int64_t(c);
        ws::closesocket(c);
    }
    return -1;
}
