// The crash dump ("rirorez"): the workspace heap as an image of kind 0, the
// other heaps and the machine stack as sections, then the appendix. It runs
// on the system-error path: it reads the heap records as they stand, never
// switches or allocates, and writes through a private temporary file.
#include "crashdump.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "arrutil.h"
#include "build_id.h"
#include "config.h"
#include "crashinfo.h"
#include "error.h"
#include "fdio.h"
#include "heap.h"
#include "heap_poison.h"
#include "mapped.h"
#include "memregion.h"
#include "root.h"
#include "si.h"
#include "startup.h"
#include "ws.h"

namespace {

constexpr int SI_FRAMES_SHOWN_MAX = 1000;
constexpr size_t FILE_NAME_KEPT = 511;
constexpr uint64_t NODE_LIST_NODE_BYTES = 40;  // what must be readable of each node of a region's list
char current_file_name[FILE_NAME_KEPT + 1];

void put_le(uint8_t* at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; i++) at[i] = uint8_t(v >> (8 * i));
}

bool write_bytes(int fd, const void* p, uint64_t n) { return fd_write_chunked(fd, p, n, 1) == int64_t(n); }

// The 32-byte section header: widths 2, 1, 8, 1, then id, region kind, pad,
// root-area size, data bytes and base.
bool write_section_header(int fd, uint16_t id, uint8_t region_kind, bool root, uint64_t data_bytes,
                          uint64_t base) {
    uint8_t h[32] = {2, 1, 8, 1};
    put_le(h + 4, id, 2);
    h[6] = region_kind;
    h[7] = 0;
    put_le(h + 8, root ? WS_ROOT_AREA_BYTES : 0, 8);
    put_le(h + 16, data_bytes & ~uint64_t(7), 8);
    put_le(h + 24, base, 8);
    return write_bytes(fd, h, sizeof h);
}

// The root area of a heap: the live one for the heap that owns it.
const word* root_area_of(int h) {
    if (g_heap.root_owner == h) return g_root;
    return heap_records[h].root_save;
}

bool heap_exists(int h) { return heap_records[h].start && heap_records[h].end_plus1 > heap_records[h].start; }

uint64_t heap_bytes(int h) {
    return uint64_t(heap_records[h].end_plus1 - heap_records[h].start) * sizeof(word);
}

// A dump segment's header: a section without root area of region kind 0.
bool segment_header(int fd, uint16_t segment, uint64_t record_bytes, uint64_t base) {
    return write_section_header(fd, segment, 0, false, record_bytes, base);
}

void label_hex(int fd, const char16_t* label, uint64_t v) {
    report_label_pointer(fd, label, reinterpret_cast<const void*>(v));
}

// The frames of the state indicator, each checked to lie in the workspace
// heap before it is read.
void report_si(int fd) {
    const heap_record& r = heap_records[WORKSPACE_HEAP];
    word at = g_root[RW_SI_HEAD];
    for (int n = 0; at >= SMALL_VALUE_LIMIT; n++) {
        const word* p = reinterpret_cast<const word*>(at);
        if (n > SI_FRAMES_SHOWN_MAX || (at & 7) || p < r.start || p + 5 > r.end_plus1) {
            report_append(fd, u"!APLStack: CRASHED.\n");
            return;
        }
        char line[96];
        snprintf(line, sizeof line, "!APLStack: frame class %u kind %u\n", unsigned((p[2] >> 12) & 0xF),
                 unsigned((p[2] >> 4) & 0xFF));
        char16_t wide[96];
        size_t i = 0;
        for (; line[i]; i++) wide[i] = char16_t(uint8_t(line[i]));
        wide[i] = 0;
        report_append(fd, wide);
        at = p[3];
    }
    report_append(fd, u"!APLStack: END.\n");
}

void write_appendix(int fd, int code, int error_number) {
    report_append(fd, u"!\n========================== Interesting Information\n");
    label_hex(fd, u"BuildID:", interpreter_build_id());
    label_hex(fd, u"syserror:", uint64_t(int64_t(code)));
    label_hex(fd, u"errno:", uint64_t(int64_t(error_number)));
    label_hex(fd, u"DFLAGS:", g_debug_flags);
    label_hex(fd, u"MAXWS:", g_maxws);
    label_hex(fd, u"MAXWP:", 0);
    label_hex(fd, u"FXQLX:", 0);
    label_hex(fd, u"SESSION:", session_mode);
    label_hex(fd, u"INASCII:", 0);
    label_hex(fd, u"QUIT:", 0);
    label_hex(fd, u"PBANNER:", 0);
    label_hex(fd, u"EXITCODE:", pending_exit_code);
    label_hex(fd, u"LOAD_EVENT:", 0);
    label_hex(fd, u"DEFAULT_QFILE:", 0);
    label_hex(fd, u"FAST_FCHK:", 0);
    report_label_number(fd, u"MAJOR_VERSION:", 15);
    report_label_number(fd, u"MINOR_VERSION:", 0);
    report_label_number(fd, u"SVN_REVISION:", 32236);
    report_label_number(fd, u"BITS:", 64);
    report_append(fd, u"!EDITION:                            Unicode\n");
    report_label_number(fd, u"DEBUG:", 0);
    report_append(fd, u"!Created: " __DATE__ " at " __TIME__);
    report_new_line(fd);
    report_append(fd, u"!CommandLine: ");
    if (command_line_copy) report_append(fd, command_line_copy);
    report_new_line(fd);
    report_append(fd, u"!WSID: ");
    write_bytes(fd, current_file_name, strlen(current_file_name));
    report_new_line(fd);
    report_label_pointer_long(fd, u"sediment:", heap_records[WORKSPACE_HEAP].start);
    report_label_pointer_long(fd, u"wsptr:", g_heap.start);
    report_label_pointer_long(fd, u"top_of_Cstack:", c_stack_base);
    report_si(fd);
    report_native_stack(fd);
    report_new_line(fd);
    report_address_space(fd);
    report_new_line(fd);
}

int write_least_hook(const char16_t* name, int code, int detail, int flag) {
    return crash_dump_write(name, code, detail, flag);
}

}  // namespace

int crash_dump_open(dump_file* f, const char16_t* name) {
    f->fd = -1;
    if (utf16_to_utf8_lossless(name, f->target, sizeof f->target - 8) < 0 || !f->target[0]) {
        errno = ENAMETOOLONG;
        return 0;
    }
    size_t n = strlen(f->target);
    memcpy(f->temp, f->target, n);
    memcpy(f->temp + n, ".XXXXXX", 8);
    // mkstemp makes the file 0600 and never opens an existing one
    int fd = mkstemp(f->temp);
    if (fd < 0) return 0;
    if (fd > FD_LAST_FILE) {
        close(fd);
        unlink(f->temp);
        errno = EMFILE;
        return 0;
    }
    f->fd = fd;
    return 1;
}

int crash_dump_close(dump_file* f) {
    if (f->fd < 0) return 0;
    bool ok = close(f->fd) == 0;
    f->fd = -1;
    if (ok && rename(f->temp, f->target) == 0) return 1;
    unlink(f->temp);
    return 0;
}

int crash_dump_write(const char16_t* name, int code, int error_number, int report_failure) {
    static dump_file f;  // no room for it on a stack that may be nearly spent
    if (!crash_dump_open(&f, name)) {
        if (!report_failure) return 0;
        char text[4200];
        snprintf(text, sizeof text, "Could not write file %s. Core file is NOT saved.", f.target);
        fputs(text, stderr);
        fputc('\n', stderr);
        leave_interpreter(3);
    }
    int fd = f.fd;
    heap_save_state();
    heap_poison_hold();  // free space goes out as it lies
    uint32_t extra = 0;
    uint8_t header[WS_HEADER_BYTES];
    bool have_ws = heap_exists(WORKSPACE_HEAP);
    const heap_record& ws = heap_records[WORKSPACE_HEAP];
    uint64_t ws_bytes = have_ws ? heap_bytes(WORKSPACE_HEAP) : 0;
    const word* ws_root = have_ws ? root_area_of(WORKSPACE_HEAP) : nullptr;
    if (have_ws) {
        workspace_header_bytes(header, WS_KIND_DUMP, reinterpret_cast<uint64_t>(ws.start), ws_bytes, 1, 0);
        write_bytes(fd, header, sizeof header);
        if (ws_root) write_bytes(fd, ws_root, WS_ROOT_AREA_BYTES);
        write_bytes(fd, ws.start, ws_bytes);
    }
    // the other heaps: 5 to 15 with their root areas, then 3 down to 0
    static const int order[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 3, 2, 1, 0};
    for (int h : order) {
        if (!heap_exists(h)) continue;
        const word* root = h >= WORKSPACE_HEAP ? root_area_of(h) : nullptr;
        uint64_t n = heap_bytes(h);
        write_section_header(fd, uint16_t(h), uint8_t(heap_records[h].region.kind), root != nullptr, n,
                             reinterpret_cast<uint64_t>(heap_records[h].start));
        if (root) write_bytes(fd, root, WS_ROOT_AREA_BYTES);
        write_bytes(fd, heap_records[h].start, n);
        extra++;
    }
    // the mapped arrays, the node lists of the heaps' memory regions, then
    // the machine stack from here up to where start-up began, with the code
    // and errno beside the build
    if (dump_mapped_list(fd, segment_header, mapped_view_list_head())) extra++;
    for (int h = WORKSPACE_HEAP; h < HEAP_COUNT; h++)
        if (dump_node_list(fd, segment_header, &heap_records[h].region, NODE_LIST_NODE_BYTES)) extra++;
    if (dump_machine_stack(fd, segment_header, c_stack_base, uint64_t(int64_t(code)), uint64_t(int64_t(error_number))))
        extra++;
    heap_poison_release();
    // the first header said one segment and no extra sections: now the counts
    int64_t end = fd_seek(fd, 0, 1);
    if (have_ws && end > 0 && fd_seek(fd, 0, 0) == 0) {
        workspace_header_bytes(header, WS_KIND_DUMP, reinterpret_cast<uint64_t>(ws.start), ws_bytes, 1, extra);
        write_bytes(fd, header, sizeof header);
        if (ws_root) write_bytes(fd, ws_root, WS_ROOT_AREA_BYTES);
        fd_seek(fd, end, 0);
    }
    write_appendix(fd, code, error_number);
    return crash_dump_close(&f);
}

void crash_dump_file_name_set(const char* name) {
    size_t n = strnlen(name, FILE_NAME_KEPT);
    memcpy(current_file_name, name, n);
    current_file_name[n] = 0;
}

void crash_dump_install() { core_file_write_hook = write_least_hook; }
