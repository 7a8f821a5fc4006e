// An auxiliary processor for the tests: it takes the task channel its parent
// hands over, sends its function table and serves calls, each answered with
// an array stream, until the parent closes the link. Built twice: with
// WIDE_NAMES its table announces -1 functions and sends 16-bit names.
#include <csetjmp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include "error.h"
#include "heap.h"
#include "iosys.h"
#include "pocket.h"
#include "root.h"
#include "si.h"
#include "taskchan.h"

namespace {

constexpr int PARENT = 1;

enum function_id : uint64_t { F_ECHO = 1, F_PAIR = 2, F_NAN = 3, F_QUIT = 4, F_JUNK = 5, F_EXIT = 6, F_SLOW = 7 };

struct table_row {
    const char16_t* name;
    uint64_t cls;
    uint64_t id;
};
#ifdef WIDE_NAMES
const table_row table[] = {{u"\u2206Echo", 0x24, F_ECHO}, {u"\u2359Pair", 0x2C, F_PAIR}};
#else
const table_row table[] = {
    {u"Echo", 0x24, F_ECHO}, {u"Pair", 0x2C, F_PAIR}, {u"Nan", 0x24, F_NAN}, {u"Quit", 0x24, F_QUIT},
    {u"Junk", 0x24, F_JUNK}, {u"Exit", 0x24, F_EXIT}, {u"Slow", 0x24, F_SLOW},
};
#endif

void put_word(uint64_t v) {
    uint8_t b[8];
    for (int i = 0; i < 8; i++) b[i] = uint8_t(v >> (8 * i));
    task_channel_write(PARENT, b, 8);
}

uint64_t get_word() {
    uint8_t b[8];
    task_channel_read(PARENT, b, 8);
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--) v = v << 8 | b[i];
    return v;
}

void send_table() {
    size_t n = sizeof table / sizeof *table;
#ifdef WIDE_NAMES
    put_word(UINT64_MAX);
#endif
    put_word(n);
    for (auto& r : table) {
        size_t len = 0;
        while (r.name[len]) len++;
        put_word(len);
        for (size_t i = 0; i < len; i++) {
#ifdef WIDE_NAMES
            uint8_t c[2] = {uint8_t(r.name[i]), uint8_t(r.name[i] >> 8)};
            task_channel_write(PARENT, c, 2);
#else
            uint8_t c = uint8_t(r.name[i]);
            task_channel_write(PARENT, &c, 1);
#endif
        }
        put_word(r.cls);
        put_word(r.id);
    }
}

int64_t to_parent(word, const void* bytes, uint64_t n) { return int64_t(task_channel_write(PARENT, bytes, n)); }
int64_t from_parent(word, void* bytes, uint64_t n) { return int64_t(task_channel_read(PARENT, bytes, n)); }
[[noreturn]] void stream_failed(uint32_t, int32_t) { signal_error(ERR_DOMAIN, 0, 0, "test_ap", __LINE__); }

void read_argument(word* slot) {
    architecture_differences options;
    decode_format_flags(&options, ARCH_THIS_BUILD);
    array_stream_read(slot, 0, from_parent, stream_failed, &options);
}

uint64_t class_of(uint64_t id) {
    for (auto& r : table)
        if (r.id == id) return r.cls;
    return 0;
}

// One call: the identifier, the arguments, the answer; then the turn goes
// back and the next call is awaited.
void serve() {
    uint64_t id = get_word();
    uint64_t cls = class_of(id);
    release_register(Larg);
    release_register(Rarg);
    if (cls & 0x08) read_argument(&Larg.pocket);
    if (cls & 0x04) read_argument(&Rarg.pocket);
    release_register(Rslt);
    switch (id) {
        case F_PAIR: {
            pocket* p = pocket_alloc(ET_NESTED, 1, 2);
            word* items = static_cast<word*>(pocket_data(p));
            items[0] = Larg.pocket;
            items[1] = Rarg.pocket;
            Larg.pocket = Rarg.pocket = 0;
            Rslt.pocket = as_word(p);
            break;
        }
        case F_NAN: {
            pocket* p = pocket_alloc(ET_FLOAT64, 1, 2);
            static_cast<double*>(pocket_data(p))[0] = 1;
            static_cast<double*>(pocket_data(p))[1] = NAN;
            Rslt.pocket = as_word(p);
            break;
        }
        case F_QUIT:
            // the processor ends the link: the parent forgets its functions
            task_channel_hand_back(PARENT, 77);
            _exit(0);
        case F_EXIT: _exit(0);
        case F_SLOW:   // answers late: the parent may have ended the exchange meanwhile
            // a test that interrupts the call is told that it is under way
            if (const char* ready = getenv("TAVREL_TEST_READY")) {
                int fd = open(ready, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                if (fd >= 0) close(fd);
            }
            usleep(3000000);
            Rslt.pocket = Rarg.pocket;
            Rarg.pocket = 0;
            break;
        default:  // F_ECHO, F_JUNK
            Rslt.pocket = Rarg.pocket;
            Rarg.pocket = 0;
    }
    array_stream_write(&Rslt.pocket, 0, to_parent, stream_failed);
    if (id == F_JUNK) put_word(0x5151);
    release_register(Rslt);
    release_register(Larg);
    release_register(Rarg);
    task_send_and_wait(PARENT);
}

// Runs f; true when it raised an error.
template <class F> bool failed(F f) {
    startup_finished = 0;
    if (setjmp(startup_recovery_point) == 0) {
        f();
        return false;
    }
    return true;
}

}  // namespace

int main() {
    const char* env = getenv("Tavrel_task_swap_env");
    unsigned parent_pid = 0, memfd = 0;
    int socket = -1, own = 0;
    if (!env || sscanf(env, "%x %x %d %d", &parent_pid, &memfd, &socket, &own) != 4) {
        fprintf(stderr, "test_ap: not started by the interpreter\n");
        return 2;
    }
    if (task_channel_attach(int(memfd), socket, own) != 0) return 3;
    g_maxws = uint64_t(16) << 20;
    startup_finished = 0;
    clear_ws_heap();
    si_frame_count = 1;
    registers_reset();

    if (failed([] {
            if (task_wait_turn(PARENT) != 0) _exit(4);
            send_table();
            task_send_and_wait(PARENT);
        }))
        return 0;
    for (;;) {
        if (!failed(serve)) continue;
        // the parent ended the exchange (or is gone): that is answered with
        // a code of our own, then the next call is awaited; a hand-back that
        // comes meanwhile (a turn with nothing addressed to us) is answered too
        for (bool answer = true;;) {
            if (answer && failed([] { task_channel_hand_back(PARENT, -1); })) return 0;
            int32_t code = 0;
            if (failed([&] { code = task_wait_turn(PARENT); })) return 0;
            if (code == 0 && task_area()->to == own) break;
            answer = code != -1;
        }
    }
}
