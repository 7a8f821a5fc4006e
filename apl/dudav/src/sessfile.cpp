// Session files: the session holder taken out of the workspace with what it
// reaches and saved alone as an image of kind 7; read back, checked apart
// from the workspace, and put in place of the holder. An error while a
// session is put in leaves a fresh empty holder.
#include "sessfile.h"
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "crashdump.h"
#include "error.h"
#include "event.h"
#include "heap.h"
#include "host.h"
#include "mapped.h"
#include "root.h"
#include "startup.h"
#include "sysvars.h"
#include "utf8form.h"
#include "ws.h"
#include "ws_load.h"
#include "ws_status.h"
#include "ws_sections.h"

namespace {
int stage_session(int fd, staged_image* out) { return workspace_image_stage(fd, 0, 0, out, WS_KIND_SESSION); }
}  // namespace

session_file_services session_file = {stage_session, nullptr};

namespace {

constexpr uint64_t SHORT_FILE_BYTES = 4096;
constexpr uint64_t PATH_BYTES = 4096;
constexpr size_t SHOWN_PATH_MAX = 1024;
constexpr int LOAD_ROWS[] = {1, 3, 4, 5, 7, 10, 11, 12, 13, 14};

jmp_buf load_point;
error_hook_fn load_kept_hook = nullptr;

// An error while the image is read: the message, then back to the load.
void session_load_error(uint32_t n) {
    const char16_t* name = error_message_text(n);
    char text[256], narrow[160];
    if (!name || utf16_to_utf8_lossless(name, narrow, sizeof narrow) < 0) narrow[0] = 0;
    snprintf(text, sizeof text, "An unexpected %s occurred loading the session.\n", narrow);
    host_output_narrow(text);
    longjmp(load_point, int(n ? n : 1));
}

int first_refusing_row(const int* rows, size_t n) {
    if (!session_file.precondition) return 0;
    for (size_t i = 0; i < n; i++)
        if (int status = session_file.precondition(rows[i])) return status;
    return 0;
}

bool to_utf8(const char32_t* name, char* out, size_t room, size_t* length) {
    size_t o = 0;
    for (const char32_t* p = name; *p; p++) {
        uint32_t c = *p;
        if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000) || o + 5 >= room) return false;
        o += utf8_encode_char(c, out + o);
    }
    out[o] = 0;
    *length = o;
    return true;
}

}  // namespace

void session_holder_reset() {
    release_slot(&root_slot(RS_SESSION_HOLDER));
    root_slot(RS_SESSION_HOLDER) = as_word(pocket_alloc(ET_NESTED, 1, 3));
    release_slot(&Rarg.pocket);
    sysvar_assign(SV_PW);
    sysvar_assign(SV_PATH);
    sysvar_assign(SV_SE);
}

uint64_t session_heap_bytes(uint64_t file_length) {
    if (file_length < SHORT_FILE_BYTES) return SHORT_FILE_BYTES;
    uint64_t scaled = file_length / 7 * 15 + (file_length % 7 * 15 + 6) / 7;
    return (scaled + 7) / 8 * 8;
}

bool session_file_name(const char32_t* name, char* out, size_t room) {
    size_t n;
    if (!to_utf8(name, out, room, &n) || n == 0) return false;
    const char* slash = strrchr(out, '/');
    const char* dot = strrchr(slash ? slash : out, '.');
    if (dot) return true;
    if (n + 5 > room) return false;
    memcpy(out + n, ".tse", 5);
    return true;
}

int session_load(const char32_t* name, int messages, int signal) {
    heap_collect();
    if (int status = first_refusing_row(LOAD_ROWS, sizeof LOAD_ROWS / sizeof LOAD_ROWS[0])) return status;
    char path[PATH_BYTES];
    size_t n;
    if (!to_utf8(name, path, sizeof path, &n) || n == 0) return -1;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    uint8_t head[2];
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || pread(fd, head, 2, 0) != 2) {
        close(fd);
        return -1;
    }
    // the session heap takes sessions only: anything else is refused before
    // any heap is made or anything of the session is let go
    if (head[0] != WS_IMAGE_MAGIC || head[1] != WS_KIND_SESSION) {
        close(fd);
        return WS_NOT_A_WS;
    }
    uint64_t bytes = session_heap_bytes(uint64_t(st.st_size));
    static staged_image image;  // lives across the jump back
    image.heap = nullptr;
    image.memory = memory_region{};
    static volatile int installing, file;
    // the temporaries an upgrade of an older session pushed live in frames the jump leaves
    static temps_node* volatile temps_mark;
    installing = 0;
    file = fd;
    temps_mark = g_temps_head;
    load_kept_hook = one_shot_error_hook;
    if (int code = setjmp(load_point)) {
        one_shot_error_hook = load_kept_hook;
        temps_release_above(temps_mark);
        if (file >= 0) close(file);
        if (current_heap_number() != WORKSPACE_HEAP) heap_switch(WORKSPACE_HEAP);
        if (image.heap) workspace_image_discard(&image);
        release_slot(&reg(3).pocket);
        release_slot(&reg(5).pocket);
        session_holder_reset();
        if (installing && signal) signal_error(uint32_t(code), 0, 0, "sessfile", __LINE__);
        return -1;
    }
    one_shot_error_hook = session_load_error;
    uint64_t used = heap_usage_bytes();
    if (bytes > (g_maxws > used ? g_maxws - used : 0))
        signal_error(ERR_LIMIT, 0, 0, "qsys", 3225);
    int status = session_file.image_read(fd, &image);
    close(fd);
    file = -1;
    // an image without a session holder is no session
    if (status == 0 && !image.root[RW_SLOT_BASE + RS_SESSION_HOLDER]) {
        workspace_image_discard(&image);
        status = -1;
    }
    if (status != 0) {
        one_shot_error_hook = load_kept_hook;
        return -1;
    }
    // the workspace lets its session go and takes the loaded one
    installing = 1;
    session_restore(&image);
    one_shot_error_hook = load_kept_hook;
    heap_collect();
    compact(0, -1);
    (void)messages;
    return 0;
}

bool session_file_foreign(const char32_t* name) {
    char path[PATH_BYTES];
    if (!session_file_name(name, path, sizeof path)) return false;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint8_t head[2] = {0, 0};
    bool session = pread(fd, head, 2, 0) == 2 && head[0] == WS_IMAGE_MAGIC && head[1] == WS_KIND_SESSION;
    close(fd);
    return !session;
}

int session_save(const char32_t* name, int verbose) {
    char path[PATH_BYTES];
    if (!session_file_name(name, path, sizeof path)) return WS_CANNOT_CREATE;
    crash_dump_file_name_set(path);
    heap_collect();
    static const int all_rows[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    if (int status = first_refusing_row(all_rows, sizeof all_rows / sizeof all_rows[0])) return status;
    if (mapped_views_present()) return WS_MAPPED_FILES;
    if (run_event_hooks_hook) run_event_hooks_hook(EVENT_SESSION_FILE);
    staged_image kept;
    if (!session_keep(&kept)) return WS_INSUFFICIENT;
    // externalised values the session holds go as sections of the file
    sections_unhook_staged(&kept);
    int status = workspace_write_staged(path, WS_KIND_SESSION, &kept);
    workspace_image_discard(&kept);
    struct stat st;
    if (status == 0 && verbose && stat(path, &st) == 0) {
        char shown[SHOWN_PATH_MAX + 1];
        size_t k = strnlen(path, SHOWN_PATH_MAX);
        memcpy(shown, path, k);
        shown[k] = 0;
        char when[64];
        struct tm t;
        localtime_r(&st.st_mtime, &t);
        strftime(when, sizeof when, "%a %b %d %H:%M:%S %Y\n", &t);
        host_output_narrow("Session file ");
        host_output_narrow(shown);
        host_output_narrow(" saved ");
        host_output_narrow(when);
    }
    return status;
}
