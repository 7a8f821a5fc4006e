// Bound programs: the payload that follows the interpreter program in a
// bound copy (workspace, host flags, command line, build identifier), read
// at start-up, and the binder that writes such a copy of the running program.
#include "bound.h"
#include "utf8form.h"
#include "ws_load.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "build_id.h"
#include "error.h"
#include "fdio.h"
#include "heap.h"
#include "host.h"
#include "ibeam.h"
#include "root.h"
#include "startup.h"
#include "sysvars.h"
#include "version_resource.h"
#include "ws.h"
#include "ws_file.h"
#include "ws_status.h"

const char* bound_program_path = "/proc/self/exe";
const char* bind_source_program = nullptr;
int bound_program_running = 0;
int (*bind_com_builder)(const bind_com_request* request) = nullptr;
int (*bind_net_builder)(pocket* record) = nullptr;

namespace {

constexpr char TRAILER_MAGIC[8] = {'T', 'A', 'V', 'R', 'E', 'L', 'B', 'D'};
constexpr uint32_t PAYLOAD_VERSION = 1;
constexpr uint32_t PAYLOAD_ITEMS_MAX = 64;
constexpr uint64_t COMMAND_LINE_UNITS_MAX = 32768;
constexpr uint32_t HOST_FLAGS_ADDED = 0xD0000;
constexpr int RS_BIND_OPTIONS = 43, RS_VERSION_INFO = 44;
constexpr int KIND_OCX = 0, KIND_INPROC = 1, KIND_LIBRARY = 2, KIND_OUT_OF_PROCESS = 4, KIND_NATIVE_EXE = 3, KIND_STANDALONE_EXE = 5;

uint64_t get_le(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | p[i];
    return v;
}
void put_le(uint8_t* p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; i++) p[i] = uint8_t(v >> (8 * i));
}
uint64_t round8(uint64_t n) { return (n + 7) & ~uint64_t(7); }

bool read_exact(int fd, void* buffer, uint64_t length, uint64_t offset) {
    return pread(fd, buffer, length, off_t(offset)) == ssize_t(length);
}

// Walks the payload: calls f(number, place) for each item; false when the
// trailer or any item is unsound (nothing of it is then used).
template <class F> bool walk_payload(int fd, uint64_t size, uint64_t* first_out, F f) {
    if (size < BOUND_TRAILER_BYTES) return false;
    uint8_t t[BOUND_TRAILER_BYTES];
    uint64_t trailer = size - BOUND_TRAILER_BYTES;
    if (!read_exact(fd, t, sizeof t, trailer) || memcmp(t, TRAILER_MAGIC, 8) != 0) return false;
    uint32_t version = uint32_t(get_le(t + 8, 4)), count = uint32_t(get_le(t + 12, 4));
    uint64_t first = get_le(t + 16, 8), check = get_le(t + 24, 8);
    if (version != PAYLOAD_VERSION || count > PAYLOAD_ITEMS_MAX || check != ~first || first > trailer) return false;
    uint64_t at = first;
    for (uint32_t i = 0; i < count; i++) {
        uint8_t h[16];
        if (trailer - at < 16 || !read_exact(fd, h, 16, at)) return false;
        uint64_t length = get_le(h + 8, 8);
        if (get_le(h + 4, 4) != 0 || length > trailer - at - 16 || round8(length) > trailer - at - 16) return false;
        f(uint32_t(get_le(h, 4)), bound_item_place{at + 16, length});
        at += 16 + round8(length);
    }
    if (at != trailer) return false;
    *first_out = first;
    return true;
}

int open_program(uint64_t* size) {
    int fd = open(bound_program_path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    *size = uint64_t(st.st_size);
    return fd;
}

// A small item of the running program (at most `room` bytes): its length, or -1.
int64_t read_small_item(uint32_t number, void* out, uint64_t room) {
    uint64_t size;
    int fd = open_program(&size);
    if (fd < 0) return -1;
    bound_item_place p;
    int64_t r = -1;
    if (bound_item_find(fd, size, number, &p) && p.length <= room && read_exact(fd, out, p.length, p.offset))
        r = int64_t(p.length);
    close(fd);
    return r;
}

bool write_all(int fd, const void* p, uint64_t n) { return fd_write_chunked(fd, p, n, 0) == int64_t(n); }

bool write_item(int fd, const bound_item_data& item) {
    uint8_t h[16] = {};
    put_le(h, item.number, 4);
    put_le(h + 8, item.length, 8);
    if (!write_all(fd, h, sizeof h)) return false;
    if (item.fd >= 0) {
        static uint8_t buffer[1 << 16];
        for (uint64_t done = 0; done < item.length;) {
            uint64_t k = item.length - done < sizeof buffer ? item.length - done : sizeof buffer;
            if (!read_exact(item.fd, buffer, k, done) || !write_all(fd, buffer, k)) return false;
            done += k;
        }
    } else if (item.length && !write_all(fd, item.bytes, item.length)) {
        return false;
    }
    static const uint8_t zeros[8] = {};
    return write_all(fd, zeros, round8(item.length) - item.length);
}

bool write_trailer(int fd, uint64_t first, uint32_t count) {
    uint8_t t[BOUND_TRAILER_BYTES];
    memcpy(t, TRAILER_MAGIC, 8);
    put_le(t + 8, PAYLOAD_VERSION, 4);
    put_le(t + 12, count, 4);
    put_le(t + 16, first, 8);
    put_le(t + 24, ~first, 8);
    return write_all(fd, t, sizeof t);
}

void say(const char* text) {
    host_output_narrow(text);
    host_output_narrow("\n");
}

void say_failed_step(const char* step) {
    char text[256];
    snprintf(text, sizeof text, "Could not create bound executable (Error: failed to %s).", step);
    say(text);
}

uint32_t record_u32(pocket* r, uint64_t at) {
    return uint32_t(get_le(static_cast<const uint8_t*>(pocket_data(r)) + at, 4));
}

// A zero-terminated text field of the record as UTF-8.
bool record_text_utf8(pocket* r, uint64_t at, char* out, size_t room) {
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(r)) + at;
    char16_t units[BIND_TEXT_UNITS + 1];
    size_t n = 0;
    while (n < BIND_TEXT_UNITS && (units[n] = char16_t(get_le(d + 2 * n, 2))) != 0) n++;
    units[n] = 0;
    return utf16_to_utf8_lossless(units, out, room) >= 0;
}

size_t record_text_units(pocket* r, uint64_t at, char16_t* out) {
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(r)) + at;
    size_t n = 0;
    while (n < BIND_TEXT_UNITS && (out[n] = char16_t(get_le(d + 2 * n, 2))) != 0) n++;
    out[n] = 0;
    return n;
}

// Saves the workspace into a private folder of its own, with ⎕WSID empty in
// the image while the workspace keeps its own: 0, or the save status.
int save_workspace_copy(char* folder, size_t folder_room, char* path, size_t path_room) {
    const char* tmp = getenv("TMPDIR");
    if (!tmp || !tmp[0]) tmp = "/tmp";
    if (snprintf(folder, folder_room, "%s/emttavrelXXXXXX", tmp) >= int(folder_room)) return WS_CANNOT_CREATE;
    if (!mkdtemp(folder)) return WS_CANNOT_CREATE;
    if (snprintf(path, path_room, "%s/ws.tws", folder) >= int(path_room)) {
        rmdir(folder);
        return WS_CANNOT_CREATE;
    }
    temps_node kept;
    pocket* id = wsid_value();
    temps_push(&kept, id ? add_ref(id) : nullptr);
    set_wsid_vector(pocket_alloc(ET_WCHAR32, 1, 0));
    int status = workspace_save_without_session(path);
    temps_pop(&kept);
    if (kept.pocket) set_wsid_vector(as_pocket(kept.pocket));
    else set_wsid_vector(pocket_alloc(ET_WCHAR32, 1, 0));
    return status;
}

void remove_workspace_copy(const char* folder, const char* path) {
    unlink(path);
    rmdir(folder);
}

// The same, saying why on the session when it fails (nothing is left behind).
bool save_workspace_copy_or_say(char* folder, size_t folder_room, char* path, size_t path_room) {
    int status = save_workspace_copy(folder, folder_room, path, path_room);
    if (!status) return true;
    const char16_t* text = workspace_status_text(status);
    char narrow[512];
    if (!text || utf16_to_utf8_lossless(text, narrow, sizeof narrow) < 0) narrow[0] = 0;
    host_output_narrow("Could not save workspace to temporary file: ");
    say(narrow);
    if (status != WS_CANNOT_CREATE) remove_workspace_copy(folder, path);
    return false;
}

bool latent_expression_present() {
    word lx = sysvar_value_by_id(SV_LX);
    return is_pocket_word(lx) && pocket_is_array(as_pocket(lx)) && pocket_element_count(as_pocket(lx)) > 0;
}

// The copy of the program (without a payload of its own), then the items.
int bind_executable(int kind, pocket* record) {
    if (!latent_expression_present()) {
        say("A latent expression is required to build a .exe file");
        return -1;
    }
    char target[4 * BIND_TEXT_UNITS + 1];
    if (!record_text_utf8(record, BIND_TARGET, target, sizeof target) || !target[0]) {
        say_failed_step("Initialize file");
        return 0;
    }
    // everything is read from the record before the save moves it
    uint8_t host_flags_bytes[4], unicode_bytes[4], version_bytes[4], build_bytes[4];
    put_le(host_flags_bytes, (record_u32(record, BIND_FLAGS) & 0x1FF) | HOST_FLAGS_ADDED, 4);
    put_le(unicode_bytes, record_u32(record, BIND_UNICODE_VALUE), 4);
    put_le(version_bytes, 0, 4);
    put_le(build_bytes, interpreter_build_id(), 4);
    static uint8_t version_resource[VERSION_RESOURCE_BYTES];
    size_t version_length = bind_version_resource(version_resource);
    char16_t line[BIND_TEXT_UNITS + 1];
    size_t line_units = record_text_units(record, BIND_COMMAND_LINE, line);
    uint8_t line_bytes[2 * (BIND_TEXT_UNITS + 1)];
    for (size_t i = 0; i <= line_units; i++) put_le(line_bytes + 2 * i, line[i], 2);
    char folder[4096], ws_path[4200];
    if (!save_workspace_copy_or_say(folder, sizeof folder, ws_path, sizeof ws_path)) return 0;
    // Steps in order; the first that fails names the message.
    const char* step = nullptr;
    const char* source = bind_source_program ? bind_source_program : bound_program_path;
    int ws_fd = open(ws_path, O_RDONLY | O_CLOEXEC);
    int src = open(source, O_RDONLY | O_CLOEXEC);
    struct stat ws_st = {}, src_st = {};
    file_replacement out;
    out.fd = -1;
    if (ws_fd < 0 || fstat(ws_fd, &ws_st) != 0) step = "insert workspace";
    if (!step && (src < 0 || fstat(src, &src_st) != 0)) {
        char text[600];
        snprintf(text, sizeof text, "Could not copy stub exe (%s)", source);
        say(text);
        if (ws_fd >= 0) close(ws_fd);
        if (src >= 0) close(src);
        remove_workspace_copy(folder, ws_path);
        return 0;
    }
    if (!step && file_replace_begin(&out, target, false) != 0) step = "Initialize file";
    uint64_t program = 0;
    if (!step) {
        // a bound program binds the interpreter it carries, not its own payload
        program = bound_payload_start(src, uint64_t(src_st.st_size));
        static uint8_t buffer[1 << 16];
        for (uint64_t done = 0; done < program && !step;) {
            uint64_t k = program - done < sizeof buffer ? program - done : sizeof buffer;
            if (!read_exact(src, buffer, k, done) || !write_all(out.fd, buffer, k)) step = "Initialize file";
            done += k;
        }
        mode_t m = umask(022);
        umask(m);
        if (!step && fchmod(out.fd, 0755 & ~m) != 0) step = "Initialize file";
    }
    struct named_item {
        const char* step;
        bound_item_data item;
        bool wanted;
    } items[] = {
        {"insert workspace", {BOUND_WORKSPACE, nullptr, uint64_t(ws_st.st_size), ws_fd}, true},
        {"insert runtime flags", {BOUND_HOST_FLAGS, host_flags_bytes, 4, -1}, true},
        {"insert unicode flags", {BOUND_UNICODE_FLAGS, unicode_bytes, 4, -1}, true},
        {"insert command line", {BOUND_COMMAND_LINE, line_bytes, 2 * (line_units + 1), -1}, true},
        {"insert runtime version", {BOUND_ENGINE_VERSION, version_bytes, 4, -1}, kind == KIND_NATIVE_EXE},
        {"insert data6", {BOUND_BUILD_ID, build_bytes, 4, -1}, kind == KIND_STANDALONE_EXE},
        {"insert version information", {BOUND_VERSION_INFO, version_resource, version_length, -1}, version_length > 0},
    };
    uint32_t count = 0;
    for (const named_item& i : items) {
        if (step || !i.wanted) continue;
        if (!write_item(out.fd, i.item)) step = i.step;
        count++;
    }
    if (!step && !write_trailer(out.fd, program, count)) step = "write file";
    if (ws_fd >= 0) close(ws_fd);
    close(src);
    remove_workspace_copy(folder, ws_path);
    if (!step && file_replace_commit(&out) != 0) step = "write file";
    else if (step && out.fd >= 0) file_replace_abandon(&out);
    if (step) {
        say_failed_step(step);
        return 0;
    }
    return 1;
}

// The COM kinds: the workspace saved to a temporary file the builder reads,
// deleted once it is done.
int bind_com_kind(int kind, pocket* record) {
    if (!bind_com_builder) return 0;
    static bind_com_request request;
    memset(&request, 0, sizeof request);
    request.kind = kind;
    request.flags = record_u32(record, BIND_FLAGS);
    request.unicode_value = record_u32(record, BIND_UNICODE_VALUE);
    record_text_units(record, BIND_TARGET, request.target);
    record_text_units(record, BIND_SERVER_TEXT, request.server_text);
    static uint8_t version_resource[VERSION_RESOURCE_BYTES];
    request.version_length = bind_version_resource(version_resource);
    request.version = version_resource;
    char folder[4096], ws_path[4200];
    if (!save_workspace_copy_or_say(folder, sizeof folder, ws_path, sizeof ws_path)) return 0;
    size_t n = utf8_to_utf16_lossless(ws_path, strlen(ws_path), request.workspace, BIND_TEXT_UNITS);
    request.workspace[n < BIND_TEXT_UNITS ? n : BIND_TEXT_UNITS] = 0;
    int result = bind_com_builder(&request);
    remove_workspace_copy(folder, ws_path);
    return result;
}

void bind_reset_ibeam() { bind_reset(); }

}  // namespace

int bound_item_find(int fd, uint64_t file_size, uint32_t number, bound_item_place* place) {
    bool found = false;
    bound_item_place p{};
    uint64_t first;
    if (!walk_payload(fd, file_size, &first, [&](uint32_t n, bound_item_place at) {
            if (n == number && !found) found = true, p = at;
        }))
        return 0;
    if (!found) return 0;
    *place = p;
    return 1;
}

uint64_t bound_payload_start(int fd, uint64_t file_size) {
    uint64_t first;
    return walk_payload(fd, file_size, &first, [](uint32_t, bound_item_place) {}) ? first : file_size;
}

int bound_payload_append(int fd, const bound_item_data* items, int count) {
    struct stat st;
    if (fstat(fd, &st) != 0) return 0;
    uint64_t first = uint64_t(st.st_size);
    if (lseek(fd, 0, SEEK_END) < 0) return 0;
    for (int i = 0; i < count; i++)
        if (!write_item(fd, items[i])) return 0;
    return write_trailer(fd, first, uint32_t(count)) ? 1 : 0;
}

uint32_t read_host_flags(int* present) {
    *present = 0;
    uint64_t size;
    int fd = open_program(&size);
    if (fd < 0) return 0;
    uint32_t flags = 0;
    if (bound_payload_start(fd, size) < size) {
        *present = 1;
        bound_item_place p;
        uint8_t b[4];
        if (bound_item_find(fd, size, BOUND_HOST_FLAGS, &p) && p.length >= 4 && read_exact(fd, b, 4, p.offset))
            flags = uint32_t(get_le(b, 4));
    }
    close(fd);
    return flags;
}

char16_t* read_bound_command_line() {
    uint64_t size;
    int fd = open_program(&size);
    if (fd < 0) return nullptr;
    bound_item_place p;
    char16_t* line = nullptr;
    if (bound_item_find(fd, size, BOUND_COMMAND_LINE, &p) && p.length % 2 == 0 &&
        p.length <= 2 * COMMAND_LINE_UNITS_MAX) {
        uint64_t units = p.length / 2;
        auto* bytes = static_cast<uint8_t*>(malloc(p.length + 2));
        line = static_cast<char16_t*>(malloc((units + 1) * sizeof(char16_t)));
        if (bytes && line && read_exact(fd, bytes, p.length, p.offset)) {
            uint64_t n = 0;
            while (n < units && (line[n] = char16_t(get_le(bytes + 2 * n, 2))) != 0) n++;
            line[n] = 0;
        } else {
            free(line);
            line = nullptr;
        }
        free(bytes);
    }
    close(fd);
    return line;
}

int load_bound_workspace() {
    uint64_t size;
    int fd = open_program(&size);
    if (fd < 0) return 0;
    bound_item_place p;
    int loaded = 0;
    if (bound_item_find(fd, size, BOUND_WORKSPACE, &p)) {
        // the loader sets its ⎕LX to run at the session loop's next turn, as after )LOAD
        int status = workspace_load_descriptor(fd, p.offset, p.length);
        if (status == 0) {
            loaded = 1;
        } else if (const char16_t* text = workspace_status_text(status)) {
            // the text follows the name of the file, as for )LOAD
            char narrow[512], name[4096];
            ssize_t n = readlink(bound_program_path, name, sizeof name - 1);
            name[n > 0 ? n : 0] = 0;
            if (n <= 0) snprintf(name, sizeof name, "%s", bound_program_path);
            if (utf16_to_utf8_lossless(text, narrow, sizeof narrow) >= 0) {
                host_output_narrow(name);
                say(narrow);
            }
        }
    }
    close(fd);
    return loaded;
}

uint32_t bound_build_id() {
    static int state = 0;  // 0 unread, 1 read
    static uint32_t id = 0;
    if (!state) {
        uint8_t b[4];
        id = read_small_item(BOUND_BUILD_ID, b, 4) == 4 ? uint32_t(get_le(b, 4)) : 0;
        state = 1;
    }
    return id;
}

size_t embedded_maxws(char16_t* buffer, size_t units) {
    // Not hosted on this platform: only the command line can carry a value.
    if (units) buffer[0] = 0;
    const char16_t* line = command_line_copy;
    if (!line) return 0;
    for (const char16_t* p = line; *p; p++) {
        if ((p != line && p[-1] != u' ') || memcmp(p, u"MAXWS=", 6 * sizeof(char16_t)) != 0) continue;
        const char16_t* v = p + 6;
        size_t n = 0;
        while (v[n] && v[n] != u' ') n++;
        if (n + 1 > units) return 0;
        memcpy(buffer, v, n * sizeof(char16_t));
        buffer[n] = 0;
        return n;
    }
    return 0;
}

int bind_kind_from_name(const char16_t* name) {
    static const char16_t* const kinds[] = {u"ActiveXControl", u"InProcessServer", u"Library",
                                            u"NativeExe", u"OutOfProcessServer", u"StandaloneNativeExe"};
    for (int k = 0; k < 6; k++) {
        const char16_t* a = name;
        const char16_t* b = kinds[k];
        for (; *a && *b; a++, b++) {
            char16_t x = *a >= u'A' && *a <= u'Z' ? char16_t(*a + 32) : *a;
            char16_t y = *b >= u'A' && *b <= u'Z' ? char16_t(*b + 32) : *b;
            if (x != y) break;
        }
        if (!*a && !*b) return k;
    }
    return -1;
}

pocket* bind_options() {
    word held = root_slot(RS_BIND_OPTIONS);
    if (is_pocket_word(held)) {
        pocket* r = as_pocket(held);
        if (pocket_kind_of(r) == KIND_SIMPLE_ARRAY && pocket_type(r) == ET_INT8 && pocket_rank(r) == 1 &&
            r->w[0] == BIND_RECORD_BYTES)
            return r;
    }
    temps_node made;
    temps_push(&made, pocket_alloc_unsqueezable(ET_INT8, 1, BIND_RECORD_BYTES));
    pocket* r = as_pocket(made.pocket);
    uint8_t* d = static_cast<uint8_t*>(pocket_data(r));
    memset(d, 0, BIND_RECORD_BYTES);
    if (pocket* id = wsid_value()) {
        const uint32_t* c = static_cast<const uint32_t*>(pocket_data(id));
        uint64_t n = pocket_element_count(id);
        // names keep their '/' on this platform; a name that does not fit stays empty
        bool fits = n < BIND_TEXT_UNITS;
        for (uint64_t i = 0; fits && i < n; i++) fits = c[i] < 0x10000;
        for (uint64_t i = 0; fits && i < n; i++) put_le(d + BIND_TARGET + 2 * i, c[i], 2);
    }
    put_le(d + BIND_FLAGS, 12, 4);
    put_le(d + BIND_KIND, uint32_t(-1), 4);
    temps_pop(&made);
    release_slot(&root_slot(RS_BIND_OPTIONS));
    root_slot(RS_BIND_OPTIONS) = made.pocket;
    return r;
}

int bind_build(pocket* record) {
    int kind = int32_t(record_u32(record, BIND_KIND));
    if (kind == -1) kind = KIND_STANDALONE_EXE;  // no COM or .NET content can be bound here
    if (kind == KIND_OCX || kind == KIND_INPROC || kind == KIND_OUT_OF_PROCESS) return bind_com_kind(kind, record);
    if (kind == KIND_LIBRARY) return bind_net_builder ? bind_net_builder(record) : 0;
    if (kind != KIND_NATIVE_EXE && kind != KIND_STANDALONE_EXE) return 0;
    return bind_executable(kind, record);
}

pocket* bind_version_list() {
    word held = root_slot(RS_VERSION_INFO);
    return is_pocket_word(held) ? as_pocket(held) : nullptr;
}

void bind_version_list_set(pocket* list) {
    release_slot(&root_slot(RS_VERSION_INFO));
    root_slot(RS_VERSION_INFO) = list ? word(list) : 0;
}

size_t bind_version_resource(uint8_t* out) {
    pocket* list = bind_version_list();
    if (!list || pocket_kind_of(list) != KIND_NESTED_ARRAY || pocket_type(list) != ET_NESTED ||
        pocket_rank(list) != 2 || list->w[1] != 2)
        return 0;
    uint64_t rows = list->w[0];
    // the estimate bounds what fits: the texts in UTF-16 units, their rows
    static char16_t units[VERSION_RESOURCE_BYTES];
    static version_row table[VERSION_RESOURCE_BYTES / 32];
    if (rows > sizeof table / sizeof *table) return 0;
    const word* items = static_cast<const word*>(pocket_data(list));
    size_t used = 0;
    for (uint64_t i = 0; i < 2 * rows; i++) {
        if (!is_pocket_word(items[i])) return 0;
        pocket* t = as_pocket(items[i]);
        unsigned type = pocket_type(t);
        if (pocket_kind_of(t) != KIND_SIMPLE_ARRAY || pocket_rank(t) > 1 || !(type == ET_CHAR8 || type == ET_WCHAR8 || type == ET_WCHAR16 || type == ET_WCHAR32))
            return 0;
        uint64_t n = pocket_element_count(t);
        size_t start = used;
        for (uint64_t k = 0; k < n; k++) {
            uint32_t c = type == ET_WCHAR32   ? static_cast<const uint32_t*>(pocket_data(t))[k]
                         : type == ET_WCHAR16 ? static_cast<const uint16_t*>(pocket_data(t))[k]
                                              : static_cast<const uint8_t*>(pocket_data(t))[k];
            // lengths are UTF-16 units: a character above U+FFFF takes two
            if (used + 2 >= sizeof units / sizeof *units) return 0;
            used += utf16_encode_char(c, units + used);
        }
        version_row& r = table[i / 2];
        if (i % 2 == 0) r.id = units + start, r.id_units = used - start;
        else r.value = units + start, r.value_units = used - start;
    }
    // FILETIME: hundreds of nanoseconds since 1601
    uint64_t now = (uint64_t(time(nullptr)) + 11644473600ull) * 10000000ull;
    return version_resource_build(table, size_t(rows), now, out);
}

void bind_reset() {
    release_slot(&root_slot(RS_BIND_OPTIONS));
    release_slot(&root_slot(RS_VERSION_INFO));
}

void bound_install() { ibeam_install(2099, bind_reset_ibeam); }
