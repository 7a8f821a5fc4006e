// Auxiliary processors: starting one, reading its function table, binding
// its functions as external function objects, and calling them by sending
// the arguments as array streams over the task channel; the dispatcher of
// every external function object and the check of what it returns.
#include "aplmon.h"
#include "profile.h"
#include "ap.h"
#include "native_hooks.h"
#include "isolate.h"
#include "net_names.h"
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include "config.h"
#include "error.h"
#include "evaluator.h"
#include "event.h"
#include "exec.h"
#include "extfn.h"
#include "heap.h"
#include "idlewait.h"
#include "iosys.h"
#include "json.h"
#include "names.h"
#include "op.h"
#include "root.h"
#include "taskchan.h"
#include "startup.h"
#include "text.h"
#include "util.h"
#include "utf8form.h"

namespace {

const char SRC[] = "ap";
constexpr int AP_LINKS = 64;              // tuned: as many as the channel has peers
constexpr uint64_t AP_FUNCTIONS_MAX = 4096;  // a table announcing more is refused
constexpr uint64_t AP_NAME_MAX = 1024;       // characters of one function name
constexpr int32_t MSG_OUT_OF_MEMORY = 3, MSG_EXTFN_GONE = 35;
constexpr uint64_t AP_LOST_CODE = 77;        // the processor ends the link itself

// A processor's link: its peer on the task channel and a serial number that
// the workspace's record keeps, so that a record saved or left behind never
// reaches another processor that took the same row later.
struct ap_link {
    int peer;          // 0: free
    uint32_t serial;
    bool resync;       // an exchange was ended early: the processor's answer to that comes first
};
ap_link links[AP_LINKS];
uint32_t next_serial = 0;

// The call in progress, which an error ends (ap_call_abandon), and the
// processor being started, which an error closes again.
int active_peer = 0;
int active_row = -1;
int starting_row = -1;
jmp_buf call_recovery;
temps_node* call_temps_mark = nullptr;
error_hook_fn outer_hook = nullptr;   // the one-shot hook the call found installed

// ---- records ----
// The processor record: a nested triple of the program path, the argument
// texts and the link (row, serial) as an unsqueezable integer pair.
constexpr int APR_PATH = 0, APR_ARGS = 1, APR_LINK = 2;
// The numbers of a function: identifier halves, class word, call kind.
constexpr int EFN_ID_LOW = 0, EFN_ID_HIGH = 1, EFN_CLASS = 2, EFN_KIND = 3, EFN_NUMBERS = 4;

word* items_of(pocket* p) { return static_cast<word*>(pocket_data(p)); }
int32_t* ints_of(pocket* p) { return static_cast<int32_t*>(pocket_data(p)); }

pocket* function_numbers(pocket* f) {
    word info = pword(f, TP_RIGHT);
    if (!is_pocket_word(info)) return nullptr;
    return as_pocket(items_of(as_pocket(info))[1]);
}

[[noreturn]] void function_gone(int line) { signal_error(ERR_VALUE, MSG_EXTFN_GONE, 0, SRC, line); }

// The link row of a processor record; -1 when its processor is gone.
int live_row(word record) {
    if (!is_pocket_word(record)) return -1;
    pocket* link = as_pocket(items_of(as_pocket(record))[APR_LINK]);
    int32_t row = ints_of(link)[0];
    uint32_t serial = uint32_t(ints_of(link)[1]);
    if (row < 0 || row >= AP_LINKS || !links[row].peer || links[row].serial != serial) return -1;
    return row;
}

void link_close(int row) {
    if (row < 0 || row >= AP_LINKS || !links[row].peer) return;
    int peer = links[row].peer;
    links[row].peer = 0;
    task_peer_close(peer);
}

// ---- text ----
// A simple character vector or scalar as UTF-8 into out (room bytes); false
// when it is not one or does not fit.
bool text_to_utf8(pocket* a, char* out, size_t room) {
    if (!is_simple_char_array(a) || pocket_rank(a) > 1) return false;
    uint64_t n = array_element_count(a);
    size_t k = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = char_array_item_code(a, i);
        // a surrogate's bytes would name another file
        if (c == 0 || !utf8_scalar(c)) return false;
        char b[4];
        size_t m = utf8_encode_char(c, b);
        if (k + m >= room) return false;
        memcpy(out + k, b, m);
        k += m;
    }
    out[k] = 0;
    return true;
}

pocket* utf8_to_text(const char* s) {
    static char32_t wide[PATH_MAX + 1];
    size_t k = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p && k < PATH_MAX;) {
        uint32_t c = *p++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) c &= 0x3F >> more;
        while (more-- && (*p & 0xC0) == 0x80) c = c << 6 | (*p++ & 0x3F);
        wide[k++] = c;
    }
    wide[k] = 0;
    return ucs4_string_array(wide);
}

// ---- finding the program ----
bool is_program(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

// Tries name in each folder of a list (UTF-16, separated by sep). The list
// came from the system's UTF-8 by the lossless way, so it goes back by it.
bool search_folders(const char16_t* list, char16_t sep, const char* name, char* out, size_t room) {
    if (!list) return false;
    static char folder[PATH_MAX];
    static char16_t units[PATH_MAX];
    for (const char16_t* at = list; *at;) {
        const char16_t* end = at;
        while (*end && *end != sep) end++;
        size_t n = size_t(end - at);
        bool fits = n > 0 && n < PATH_MAX;
        if (fits) {
            memcpy(units, at, n * sizeof *units);
            units[n] = 0;
            fits = utf16_to_utf8_lossless(units, folder, sizeof folder) > 0;
        }
        at = *end ? end + 1 : end;
        if (!fits) continue;
        int k = snprintf(out, room, "%s/%s", folder, name);
        if (k > 0 && size_t(k) < room && is_program(out)) return true;
    }
    return false;
}

// The program as an executable file along the workspace search (WSPATH);
// a name with a folder is taken as it is.
void find_program(const char* name, char* out, size_t room) {
    if (strchr(name, '/')) {
        if (strlen(name) >= room || !is_program(name)) signal_not_found();
        strcpy(out, name);
    } else {
        const char16_t* ws = config_value(u"WSPATH");
        if (!search_folders(ws && *ws ? ws : u".", u';', name, out, room)) signal_not_found();
    }
    char resolved[PATH_MAX];
    if (realpath(out, resolved) && strlen(resolved) < room) strcpy(out, resolved);
}

// ---- reading the table ----
void read_exact(int peer, void* buffer, size_t n) {
    if (task_channel_read(peer, buffer, n) != n) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
}

uint64_t read_word(int peer) {
    uint8_t b[8];
    read_exact(peer, b, 8);
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--) v = v << 8 | b[i];
    return v;
}

// A function name of the table (8-bit or 16-bit characters).
pocket* read_name(int peer, bool wide) {
    uint64_t n = read_word(peer);
    if (n == 0 || n > AP_NAME_MAX) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    static uint8_t bytes[2 * AP_NAME_MAX];
    static char32_t text[AP_NAME_MAX + 1];
    read_exact(peer, bytes, size_t(n) * (wide ? 2 : 1));
    for (uint64_t i = 0; i < n; i++) text[i] = wide ? char32_t(bytes[2 * i] | bytes[2 * i + 1] << 8) : bytes[i];
    text[n] = 0;
    return ucs4_string_array(text);
}

bool name_valid(pocket* name) {
    static uint32_t text[AP_NAME_MAX];
    uint64_t n = array_element_count(name);
    for (uint64_t i = 0; i < n; i++) text[i] = char_array_item_code(name, i);
    return json_is_name(text, n);
}

// Binds the functions (a nested vector of names, a matching vector of
// function objects) in the current namespace.
void functions_fix(word* names, word* functions) {
    uint64_t n = array_element_count(as_pocket(*names));
    for (uint64_t i = 0; i < n; i++) {
        pocket* name = as_pocket(items_of(as_pocket(*names))[i]);
        if (!name_valid(name)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        pocket* f = as_pocket(items_of(as_pocket(*functions))[i]);
        if (!ap_class_word_valid(uint64_t(ints_of(function_numbers(f))[EFN_CLASS]))) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    }
    for (uint64_t i = 0; i < n; i++) {
        word name_word = items_of(as_pocket(*names))[i];
        pocket* name = as_pocket(name_word);
        pocket* node = symbol_lookup(pocket_data(name), array_element_count(name), pocket_type(name), new_symbol_node, name_word);
        unsigned c = sn_class(node);
        if (c != NC_UNDEFINED && c != NC_FUNCTION) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        word f = items_of(as_pocket(*functions))[i];
        add_ref(as_pocket(f));
        word old = sn_value(node);
        sn_value(node) = f;
        sn_set_class(node, NC_FUNCTION);
        release_word(old);
    }
}

// ---- the exchange ----
int64_t stream_to_peer(word user, const void* bytes, uint64_t n) {
    return int64_t(task_channel_write(int(user), bytes, size_t(n)));
}
int64_t stream_from_peer(word user, void* bytes, uint64_t n) {
    return int64_t(task_channel_read(int(user), bytes, size_t(n)));
}
[[noreturn]] void stream_failed(uint32_t code, int32_t) { signal_error(ERR_DOMAIN, 0, code, SRC, __LINE__); }

// Every name whose value is a function of the processor in that row.
void expunge_functions_of(int row) {
    constexpr int BATCH = 256;   // names taken per walk over the heap
    static pocket* found[BATCH];
    struct walk { int row; int n; } w{row, 0};
    do {
        w.n = 0;
        heap_for_each_pocket(
            [](pocket* p, void* arg) {
                auto* w = static_cast<walk*>(arg);
                if (w->n >= BATCH || pocket_kind_of(p) != KIND_TREE_NODE || sn_is_header(p)) return;
                if (sn_class(p) != NC_FUNCTION || !is_external_function(sn_value(p))) return;
                word rec = pword(as_pocket(sn_value(p)), TP_LEFT);
                if (!is_pocket_word(rec)) return;
                int32_t r = ints_of(as_pocket(items_of(as_pocket(rec))[APR_LINK]))[0];
                if (r == w->row) found[w->n++] = p;
            },
            &w);
        // nothing below allocates, so the nodes stay where the walk found them
        for (int i = 0; i < w.n; i++) {
            word old = sn_value(found[i]);
            sn_value(found[i]) = 0;
            sn_set_class(found[i], NC_UNDEFINED);
            release_word(old);
        }
    } while (w.n == BATCH);
}

// The processor ended the link itself: its functions go, and the call
// returns without a result.
void ap_lost_hook(uint32_t n) {
    error_hook_fn outer = outer_hook;
    outer_hook = nullptr;
    if (n != AP_LOST_CODE || active_row < 0) {
        if (outer) outer(n);
        return;
    }
    int row = active_row;
    active_peer = 0;
    active_row = -1;
    expunge_functions_of(row);
    link_close(row);
    temps_release_to_mark(call_temps_mark);
    longjmp(call_recovery, 1);
}

// Run on every error: a call in progress is ended, so that the processor
// waits for the next one; a processor that was being started is closed.
void ap_call_abandon() {
    if (active_peer) {
        int peer = active_peer, row = active_row;
        active_peer = 0;
        active_row = -1;
        // a processor that is gone is let go: its functions no longer exist
        if (!task_peer_alive(peer)) {
            link_close(row);
        } else if (!links[row].resync) {
            if (!task_channel_hand_back_quiet(peer, 0)) link_close(row);
            else links[row].resync = true;
        }
    }
    if (starting_row >= 0) {
        int row = starting_row;
        starting_row = -1;
        link_close(row);
    }
}

// A processor none of whose functions is left in the workspace is let go.
// The workspace keeps no count that a release could watch, so the session
// looks now and then, as it waits for a line.
constexpr uint64_t AP_SWEEP_MS = 1000;   // tuned: the least time between two looks
uint64_t last_sweep_ms = 0;
bool row_used[AP_LINKS];

void release_unreferenced() {
    if (!ap_running_count()) return;
    uint64_t now = monotonic_ms();
    if (now - last_sweep_ms < AP_SWEEP_MS) return;
    last_sweep_ms = now;
    memset(row_used, 0, sizeof row_used);
    heap_for_each_pocket(
        [](pocket* p, void*) {
            if (pocket_kind_of(p) != KIND_TOKEN_POCKET || pword(p, TP_CODE) != EXTFN_CODE) return;
            int row = live_row(pword(p, TP_LEFT));
            if (row >= 0) row_used[row] = true;
        },
        nullptr);
    for (int row = 0; row < AP_LINKS; row++)
        if (links[row].peer && !row_used[row]) link_close(row);
}

void ap_module_hook(uint32_t code) {
    if (code == EVENT_ENDING || code == EVENT_DISCARD_WORKSPACE || code == EVENT_NEW_WORKSPACE) ap_release_all();
    if (code == EVENT_NEXT_LINE) release_unreferenced();
}

}  // namespace

bool ap_class_word_valid(uint64_t c) {
    if (c >= 128 || (c & 3)) return false;
    if (((c >> 2) & 3) == 2 || ((c >> 3) & 3) == 2 || ((c >> 5) & 3) == 2) return false;
    return true;
}

bool is_external_function(word v) {
    return is_token_pocket(v) && pword(as_pocket(v), TP_CODE) == EXTFN_CODE;
}

bool is_outside_member_function(word v) {
    if (!is_external_function(v)) return false;
    pocket* numbers = function_numbers(as_pocket(v));
    return numbers && uint32_t(ints_of(numbers)[EFN_KIND]) == ECK_COM;
}

pocket* external_function_display(pocket* f) {
    word info = pword(f, TP_RIGHT);
    return add_ref(as_pocket(items_of(as_pocket(info))[0]));
}

void ap_release_all() {
    for (int row = 0; row < AP_LINKS; row++) link_close(row);
}

int ap_running_count() {
    int n = 0;
    for (auto& l : links) n += l.peer != 0;
    return n;
}

void quad_cmd_dyadic() {
    static char name[PATH_MAX], path[PATH_MAX];
    if (!text_to_utf8(as_pocket(Larg.pocket), name, sizeof name) || !name[0])
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    find_program(name, path, sizeof path);

    // the argument texts stay with the record
    pocket* r = as_pocket(Rarg.pocket);
    bool nested = pocket_kind_of(r) == KIND_NESTED_ARRAY;
    if (nested) {
        if (pocket_rank(r) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
        for (uint64_t i = 0; i < array_element_count(r); i++) {
            word item = items_of(r)[i];
            if (!is_pocket_word(item) || !is_simple_char_array(as_pocket(item)) || pocket_rank(as_pocket(item)) > 1)
                signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        }
    } else if (!is_simple_char_array(r) || pocket_rank(r) > 1) {
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    }
    temps_node record, names, functions;
    temps_push(&record, pocket_alloc(ET_NESTED, 1, 3));
    temps_push(&names, nullptr);
    temps_push(&functions, nullptr);
    items_of(as_pocket(record.pocket))[APR_PATH] = as_word(utf8_to_text(path));
    if (nested) {
        add_ref(as_pocket(Rarg.pocket));
        items_of(as_pocket(record.pocket))[APR_ARGS] = Rarg.pocket;
    } else {
        pocket* args = pocket_alloc(ET_NESTED, 1, 1);
        items_of(args)[0] = as_word(add_ref(as_pocket(Rarg.pocket)));
        items_of(as_pocket(record.pocket))[APR_ARGS] = as_word(args);
    }
    pocket* link = pocket_alloc_unsqueezable(ET_INT32, 1, 2);
    items_of(as_pocket(record.pocket))[APR_LINK] = as_word(link);

    int row = 0;
    while (row < AP_LINKS && links[row].peer) row++;
    if (row == AP_LINKS) signal_error(ERR_LIMIT, MSG_OUT_OF_MEMORY, 0, SRC, __LINE__);
    if (!next_serial && getrandom(&next_serial, sizeof next_serial, 0) != sizeof next_serial)
        next_serial = uint32_t(getpid()) << 12;
    uint32_t serial = ++next_serial;
    ints_of(as_pocket(items_of(as_pocket(record.pocket))[APR_LINK]))[0] = row;
    ints_of(as_pocket(items_of(as_pocket(record.pocket))[APR_LINK]))[1] = int32_t(serial);

    if (interrupt_requested) {
        interrupt_requested = 0;
        signal_error(ERR_INTERRUPT, 0, 0, SRC, __LINE__);
    }
    // the path is the whole command line: the argument texts stay here
    char* argv[] = {path, nullptr};
    int peer = task_peer_start(argv);
    links[row] = {peer, serial, false};
    starting_row = row;

    uint64_t n = read_word(peer);
    bool wide = n == UINT64_MAX;
    if (wide) n = read_word(peer);
    if (n > AP_FUNCTIONS_MAX) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    names.pocket = as_word(pocket_alloc(ET_NESTED, 1, n));
    functions.pocket = as_word(pocket_alloc(ET_NESTED, 1, n));
    for (uint64_t i = 0; i < n; i++) {
        pocket* nm = read_name(peer, wide);
        items_of(as_pocket(names.pocket))[i] = as_word(nm);
        uint64_t cls = read_word(peer);
        uint64_t id = read_word(peer);
        pocket* f = external_function_new(record.pocket, items_of(as_pocket(names.pocket))[i], id, cls,
                                          ECK_AUX_PROCESSOR);
        items_of(as_pocket(functions.pocket))[i] = as_word(f);
    }
    functions_fix(&names.pocket, &functions.pocket);
    starting_row = -1;
    temps_pop(&functions);
    temps_pop(&names);
    temps_pop(&record);
    release_word(functions.pocket);
    release_word(names.pocket);
    release_word(record.pocket);
    release_register(Larg);
    release_register(Rarg);
}

pocket* external_function_new(word owner, word name, uint64_t id, uint64_t cls, uint32_t kind) {
    // the function object: owner, code, name with its numbers
    temps_node ho, hn, f, info;
    temps_push(&ho, add_ref(as_pocket(owner)));
    temps_push(&hn, add_ref(as_pocket(name)));
    temps_push(&f, token_pocket_new(EXTFN_CODE));
    as_pocket(f.pocket)->flags |= TP_CLOSED_FLAG;
    temps_push(&info, pocket_alloc(ET_NESTED, 1, 2));
    items_of(as_pocket(info.pocket))[0] = hn.pocket;
    hn.pocket = 0;
    pocket* numbers = pocket_alloc_unsqueezable(ET_INT32, 1, EFN_NUMBERS);
    int32_t* v = ints_of(numbers);
    v[EFN_ID_LOW] = int32_t(uint32_t(id));
    v[EFN_ID_HIGH] = int32_t(uint32_t(id >> 32));
    v[EFN_CLASS] = cls < 0x80000000u ? int32_t(cls) : -1;
    v[EFN_KIND] = int32_t(kind);
    items_of(as_pocket(info.pocket))[1] = as_word(numbers);
    pword(as_pocket(f.pocket), TP_RIGHT) = info.pocket;
    pword(as_pocket(f.pocket), TP_LEFT) = ho.pocket;
    ho.pocket = 0;
    temps_pop(&info);
    temps_pop(&f);
    temps_pop(&hn);
    temps_pop(&ho);
    return as_pocket(f.pocket);
}

pocket* external_function_from_info(word owner, word info) {
    // the record holds no reference to the owner: it may serve any number of objects
    temps_node ho, hi;
    temps_push(&ho, add_ref(as_pocket(owner)));
    temps_push(&hi, add_ref(as_pocket(info)));
    pocket* f = token_pocket_new(EXTFN_CODE);
    f->flags |= TP_CLOSED_FLAG;
    pword(f, TP_RIGHT) = hi.pocket;
    pword(f, TP_LEFT) = ho.pocket;
    hi.pocket = ho.pocket = 0;
    temps_pop(&hi);
    temps_pop(&ho);
    return f;
}

word external_function_info(pocket* f) { return pword(f, TP_RIGHT); }

void (*com_member_call_hook)() = nullptr;
void (*gui_member_call_hook)() = nullptr;

word external_function_owner(pocket* f) { return pword(f, TP_LEFT); }

uint32_t external_function_class(pocket* f) {
    pocket* numbers = function_numbers(f);
    if (!numbers) function_gone(__LINE__);
    return uint32_t(ints_of(numbers)[EFN_CLASS]);
}

uint32_t external_function_kind(pocket* f) {
    pocket* numbers = function_numbers(f);
    if (!numbers) function_gone(__LINE__);
    return uint32_t(ints_of(numbers)[EFN_KIND]);
}

word external_function_name(pocket* f) { return items_of(as_pocket(pword(f, TP_RIGHT)))[0]; }

uint64_t external_function_id(pocket* f) {
    pocket* numbers = function_numbers(f);
    if (!numbers) function_gone(__LINE__);
    const int32_t* v = ints_of(numbers);
    return uint64_t(uint32_t(v[EFN_ID_LOW])) | uint64_t(uint32_t(v[EFN_ID_HIGH])) << 32;
}

void ap_call() {
    // nothing is sent once an interrupt is pending
    if (interrupt_requested) {
        interrupt_requested = 0;
        signal_error(ERR_INTERRUPT, 0, 0, SRC, __LINE__);
    }
    pocket* f = as_pocket(PFUNCTION);
    int row = live_row(pword(f, TP_LEFT));
    if (row < 0) function_gone(__LINE__);
    const int32_t* v = ints_of(function_numbers(f));
    uint64_t id = uint64_t(uint32_t(v[EFN_ID_LOW])) | uint64_t(uint32_t(v[EFN_ID_HIGH])) << 32;
    uint32_t cls = uint32_t(v[EFN_CLASS]);
    bool dyadic = is_pocket_word(Larg.pocket);
    if (dyadic && !(cls & APF_LEFT)) handler_no_left();
    if (!dyadic && (cls & APF_LEFT)) handler_needs_left();
    int peer = links[row].peer;

    call_temps_mark = g_temps_head;
    if (setjmp(call_recovery)) {
        // the processor went away during the call: no result
        release_register(Rslt);
        return;
    }
    active_peer = peer;
    active_row = row;
    if (links[row].resync) {
        // a processor answers the end of an exchange with a code of its
        // own; what it sent before that belongs to the exchange that ended
        while (task_wait_turn(peer) == 0) {}
        links[row].resync = false;
    }
    outer_hook = one_shot_error_hook;
    one_shot_error_hook = ap_lost_hook;
    uint8_t b[8];
    for (int i = 0; i < 8; i++) b[i] = uint8_t(id >> (8 * i));
    if (task_channel_write(peer, b, 8) != 8) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (cls & APF_LEFT) array_stream_write(&Larg.pocket, word(peer), stream_to_peer, stream_failed);
    if (cls & APF_RIGHT) array_stream_write(&Rarg.pocket, word(peer), stream_to_peer, stream_failed);
    release_register(Rslt);
    // only arrays come back: a namespace or a function of the processor's is refused
    architecture_differences options;
    decode_format_flags(&options, ARCH_THIS_BUILD);
    options.arrays_only = 1;
    array_stream_read(&Rslt.pocket, word(peer), stream_from_peer, stream_failed, &options);
    task_area_header* h = task_area();
    if (h->to != 0 && h->write > h->read) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    active_peer = 0;
    active_row = -1;
    if (one_shot_error_hook == ap_lost_hook) one_shot_error_hook = outer_hook;
    outer_hook = nullptr;
    if (interrupt_requested) {
        interrupt_requested = 0;
        signal_error(ERR_INTERRUPT, 0, 0, SRC, __LINE__);
    }
}

void (*net_member_call_hook)() = nullptr;

void external_call_dispatch() {
    pocket* f = as_pocket(PFUNCTION);
    pocket* numbers = function_numbers(f);
    if (!numbers) function_gone(__LINE__);
    bool plain = false, taken = false;
    switch (uint32_t(ints_of(numbers)[EFN_KIND])) {
        case ECK_AUX_PROCESSOR: {
            uint32_t ticket = aplmon_active ? aplmon_enter_primitive(Larg.pocket, 0, AM_AP_CALL, 0, Rarg.pocket) : 0;
            ap_call();
            if (ticket) aplmon_leave(ticket);
            break;
        }
        case ECK_TASK: isolate_task_call(); break;
        case ECK_NATIVE: {
            uint32_t ticket = aplmon_active ? aplmon_enter_primitive(Larg.pocket, 0, AM_NA_CALL, 0, Rarg.pocket) : 0;
            bool timed = profile_active && profile_external_enter(f);
            native_function_call();
            if (timed) profile_external_leave();
            if (ticket) aplmon_leave(ticket);
            break;
        }
        case ECK_COM: {
            if (!com_member_call_hook) signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
            // the walk's next token waits aside while the member runs, so
            // that an error is placed as for a function under a frame
            temps_node next;
            temps_push(&next, nullptr);
            next.pocket = next_token_register;
            next_token_register = 0;
            external_result_plain = false;
            com_member_call_hook();
            plain = external_result_plain;
            // a plain answer: the member call took the number statuses itself
            taken = plain;
            external_result_plain = false;
            temps_pop(&next);
            next_token_register = next.pocket;
            break;
        }
        case ECK_GUI:
            if (!gui_member_call_hook) signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
            gui_member_call_hook();
            break;
        case ECK_DOTNET:
            if (!net_member_call_hook) signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
            net_member_call_hook();
            break;
        default: signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
    }
    if (is_pocket_word(Rslt.pocket) && !taken) external_result_check(Rslt.pocket, plain);
    operator_finish(1);
}

static const int ap_installed = [] {
    event_hook_table[EH_AUX_PROCESSOR] = ap_module_hook;
    error_services.ap_call_abandon = ap_call_abandon;
    return 0;
}();
