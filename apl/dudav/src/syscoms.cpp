// Workspace commands that name files: )WSID, which names the workspace, and
// )DROP, which deletes a saved one; with the workspace-file test they share.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "dirscan.h"
#include "config.h"
#include "extsearch.h"
#include "heap.h"
#include "host.h"
#include "root.h"
#include "syscmd.h"
#include "syscoms.h"
#include "dirscan.h"
#include "sysvars.h"
#include "ws.h"
#include "ws_status.h"
#include "ws_precond.h"
#include "utf8form.h"

namespace {
constexpr uint8_t WS_MAGIC = 0xAA, WS_KIND_WORKSPACE = 3;
constexpr size_t PATH_BYTES = 4096;

void say(const char* text) { host_output_narrow(text); }

}  // namespace

bool name_with_extension(const char32_t* name, const char16_t* extension, char32_t* out) {
    size_t n = 0;
    while (name[n]) n++;
    if (n > 0 && name[n - 1] == U'.' && (n == 1 || name[n - 2] != U'.') && (n == 1 || name[n - 2] != U'/')) {
        if (n - 1 >= size_t(SYSCMD_FILE_NAME_MAX)) return false;
        memcpy(out, name, (n - 1) * sizeof(char32_t));
        out[n - 1] = 0;
        return true;
    }
    size_t e = 0;
    if (path_needs_extension(name))
        while (extension && extension[e]) e++;
    if (n + e >= size_t(SYSCMD_FILE_NAME_MAX)) return false;
    memcpy(out, name, n * sizeof(char32_t));
    for (size_t i = 0; i < e; i++) out[n + i] = extension[i];
    out[n + e] = 0;
    return true;
}

namespace {

bool is_clear_or_continue(const uint32_t* s, uint64_t n) {
    static const char* const names[] = {"CLEAR WS", "CONTINUE"};
    for (const char* t : names) {
        size_t k = strlen(t);
        if (n != k) continue;
        bool same = true;
        for (size_t i = 0; i < k && same; i++) {
            uint32_t c = s[i];
            if (c >= 'a' && c <= 'z') c -= 32;
            same = c == uint8_t(t[i]);
        }
        if (same) return true;
    }
    return false;
}

bool lacks_extension(const uint32_t* s, uint64_t n) {
    for (uint64_t i = n; i > 0; i--) {
        uint32_t c = s[i - 1];
        if (c == '/' || c == '\\' || c == ':') return true;
        if (c == '.') return false;
    }
    return true;
}

void write_name(const uint32_t* s, uint64_t n) {
    host_output_counted(s, 9, n);
    if (lacks_extension(s, n) && !is_clear_or_continue(s, n)) say(".");
}

void write_now() {
    time_t now = time(nullptr);
    char buf[64];
    say(ctime_r(&now, buf) ? buf : "\n");
}

// ---- )DROP ----
struct drop_search {
    int found;
    int mode;  // 0 count, 1 delete, 2 list
    char32_t names[8][SYSCMD_FILE_NAME_MAX + 1];
};

int drop_try(const char16_t* extension, const char32_t* name, void* data) {
    auto* d = static_cast<drop_search*>(data);
    char32_t full[SYSCMD_FILE_NAME_MAX + 1];
    if (!name_with_extension(name, extension, full)) return 1;
    char path[PATH_BYTES];
    if (!utf32_to_path(full, path, sizeof path) || is_workspace_file(path) != 1) return 1;
    if (d->mode == 1) {
        if (unlink(path) != 0) return 1;
        d->found++;
        return 0;
    }
    if (d->found < 8) memcpy(d->names[d->found], full, sizeof full);
    d->found++;
    return 1;  // go on: every candidate counts
}
// ---- )LIB ----
constexpr int LIB_MAX_FOLDERS = 100;

// Names compare as rows of the blank-padded matrix they would make.
int compare_names(const void* a, const void* b) {
    const uint8_t* x = *static_cast<const uint8_t* const*>(a);
    const uint8_t* y = *static_cast<const uint8_t* const*>(b);
    for (;; x += *x != 0, y += *y != 0) {
        if (!*x && !*y) return 0;
        int cx = *x ? *x : ' ', cy = *y ? *y : ' ';
        if (cx != cy) return cx < cy ? -1 : 1;
    }
}

// Writes one workspace name (UTF-8 as the folder holds it) as a listing entry.
void list_entry(const char* name, unsigned flags) {
    char32_t text[SYSCMD_FILE_NAME_MAX + 2];
    uint64_t n = 0;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(name);
    while (*s && n < uint64_t(SYSCMD_FILE_NAME_MAX)) {
        uint32_t c = *s++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (c >= 0x80 && !more) c = 0xFFFD;
        if (more) c &= 0x3F >> more;
        for (; more; more--) {
            if ((*s & 0xC0) != 0x80) { c = 0xFFFD; break; }
            c = c << 6 | (*s++ & 0x3F);
        }
        text[n++] = c;
    }
    syscmd_output(text, 9, n, flags);
}

// The length of the file name less a workspace extension of WSEXT that )LOAD
// puts back: only where what is left has no point of its own (else )LOAD
// takes it as it stands and the extension stays part of the name).
size_t without_extension(const char* name) {
    size_t n = strlen(name);
    const char16_t* list = ws_extension_list();
    for (size_t at = 0;;) {
        size_t end = at;
        while (list[end] && list[end] != u':') end++;
        size_t e = end - at;
        bool ends = e && e < n;
        for (size_t i = 0; ends && i < e; i++) ends = list[at + i] < 0x80 && uint8_t(name[n - e + i]) == list[at + i];
        if (ends && !memchr(name, '.', n - e)) return n - e;
        if (!list[end]) return n;
        at = end + 1;
    }
}

struct lib_names {
    char** names;
    size_t count, room;
    bool read;  // the folder could be read: its "." entry always comes
};

// A workspace's name as )LOAD takes it back: the file's name without its
// workspace extension, and a point after a name that holds one.
void lib_visit(const char32_t*, const char32_t*, const scan_entry* e) {
    lib_names* l = static_cast<lib_names*>(e->user);
    l->read = true;
    const char* nm = e->name;
    if (!l->names || (nm[0] == '.' && (!nm[1] || (nm[1] == '.' && !nm[2])))) return;
    if (is_workspace_file(e->path) != 1) return;
    if (l->count == l->room) {
        char** more = static_cast<char**>(realloc(l->names, 2 * l->room * sizeof(char*)));
        if (!more) return;
        l->names = more;
        l->room *= 2;
    }
    size_t n = without_extension(nm);
    bool point = memchr(nm, '.', n) != nullptr;
    char* name = static_cast<char*>(malloc(n + 2));
    if (!name) return;
    memcpy(name, nm, n);
    if (point) name[n++] = '.';
    name[n] = 0;
    l->names[l->count++] = name;
}

// Lists the workspaces of one folder, sorted by name, and answers how many.
// A heading (for the folders of the search path) comes first and the names
// are indented under it, only when the folder holds a workspace.
size_t list_folder(const char* folder, const char32_t* heading, size_t heading_length) {
    lib_names l{static_cast<char**>(malloc(64 * sizeof(char*))), 0, 64, false};
    scan_directory_bytes(folder, lib_visit, &l, 0);
    char** names = l.names;
    size_t count = l.count;
    if (!names) return 0;
    if (!l.read || !count) {  // a folder that cannot be read lists nothing, not even an empty listing
        free(names);
        return 0;
    }
    qsort(names, count, sizeof(char*), compare_names);
    if (heading) {
        host_output_counted(heading, 9, heading_length);
        say("\n");
    }
    syscmd_output(nullptr, 9, 0, heading ? SYSOUT_NEW_LISTING | SYSOUT_TAB_AFTER : SYSOUT_NEW_LISTING);
    for (size_t i = 0; i < count; i++) {
        list_entry(names[i], heading ? SYSOUT_TAB_AFTER | SYSOUT_INDENT : SYSOUT_TAB_AFTER);
        free(names[i]);
    }
    free(names);
    if (syscmd_line_open) say("\n");
    syscmd_line_open = 0;
    return count;
}
}  // namespace

void lib_command(char32_t* position) {
    char32_t arg[SYSCMD_FILE_ARG_CELLS];
    if (!syscmd_file_arg(position, arg)) return;
    char folder[PATH_BYTES];
    if (arg[0]) {
        size_t n = 0;
        while (arg[n]) n++;
        if (n >= size_t(SYSCMD_FILE_NAME_MAX) || !utf32_to_path(arg, folder, sizeof folder)) {
            say("name too long\n");
            return;
        }
        list_folder(folder, nullptr, 0);
        return;
    }
    const char16_t* list = config_value(u"WSPATH");
    if (!list || !*list) list = u".";
    static char seen[LIB_MAX_FOLDERS][PATH_MAX];
    int seen_count = 0;
    for (const char16_t* at = list; *at && seen_count < LIB_MAX_FOLDERS;) {
        const char16_t* end = at;
        while (*end && *end != u';') end++;
        char32_t name[SYSCMD_FILE_NAME_MAX + 1];
        size_t n = size_t(end - at);
        bool fits = n < size_t(SYSCMD_FILE_NAME_MAX);
        size_t k = 0;
        if (fits) {
            // WSPATH holds UTF-16; a pair stands for one character
            for (uint64_t i = 0; i < n;) name[k++] = utf16_next(at, n, &i);
            name[k] = 0;
            fits = utf32_to_path(name, folder, sizeof folder);
        }
        at = *end ? end + 1 : end;
        if (!fits) {
            say("name too long\n");
            continue;
        }
        if (!folder[0]) continue;
        char canonical[PATH_MAX];
        if (!realpath(folder, canonical)) continue;
        bool again = false;
        for (int i = 0; i < seen_count && !again; i++) again = strcmp(seen[i], canonical) == 0;
        if (again) continue;
        memcpy(seen[seen_count++], canonical, strlen(canonical) + 1);
        list_folder(folder, name, k);
    }
}

bool utf32_to_path(const char32_t* s, char* out, size_t room) {
    size_t k = 0;
    for (; *s; s++) {
        uint32_t c = *s;
        char b[4];
        size_t m;
        if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
        m = utf8_encode_char(c, b);
        if (k + m >= room) return false;
        memcpy(out + k, b, m);
        k += m;
    }
    out[k] = 0;
    return true;
}

int is_workspace_file(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    uint8_t head[2] = {0, 0};
    ssize_t n = read(fd, head, 2);
    close(fd);
    return n == 2 && head[0] == WS_MAGIC && head[1] == WS_KIND_WORKSPACE ? 1 : 0;
}

void write_wsid() {
    pocket* v = wsid_value();
    if (!v) return;
    write_name(static_cast<const uint32_t*>(pocket_data(v)), pocket_element_count(v));
}

// )SAVE [+|-] [name]: the workspace is written only over the file it came
// from, or as a new file.
void save_command(char32_t* position, int) {
    char32_t* end = syscmd_buffer + syscmd_line_length;
    char32_t* p = position;
    while (p < end && *p == U' ') p++;
    uint32_t skip = 0;
    if (p < end && (*p == U'+' || *p == U'-')) {
        skip = *p == U'+' ? WS_MASK_SAVE_PLUS : WS_MASK_SAVE_MINUS;
        p++;
        while (p < end && *p == U' ') p++;
    }
    char32_t arg[SYSCMD_FILE_ARG_CELLS];
    if (!syscmd_file_arg(p, arg)) return;
    char32_t name[SYSCMD_FILE_NAME_MAX + 1];
    pocket* id = wsid_value();
    uint64_t idn = id ? pocket_element_count(id) : 0;
    if (idn > uint64_t(SYSCMD_FILE_NAME_MAX)) idn = 0;
    char32_t current[SYSCMD_FILE_NAME_MAX + 1];
    if (id) memcpy(current, pocket_data(id), idn * sizeof(char32_t));
    current[idn] = 0;
    bool given = arg[0] != 0;
    if (given) {
        size_t n = 0;
        while (arg[n]) n++;
        if (n >= size_t(SYSCMD_FILE_NAME_MAX) || !name_with_extension(arg, ws_default_extension(), name)) {
            say("name too long\n");
            return;
        }
    } else {
        if (is_clear_or_continue(reinterpret_cast<const uint32_t*>(current), idn) && idn == 8 &&
            (current[0] == U'C' || current[0] == U'c') && (current[1] == U'L' || current[1] == U'l')) {
            say("Not saved, this ws is ");
            write_wsid();
            syscmd_line_open = 1;
            return;
        }
        memcpy(name, current, (idn + 1) * sizeof(char32_t));
    }
    char path[PATH_BYTES], own[PATH_BYTES];
    if (!utf32_to_path(name, path, sizeof path)) {
        say("unacceptable char\n");
        return;
    }
    // an existing file is overwritten only when it is the very file ⎕WSID
    // names: the same device and inode, whatever its times say
    struct stat target, mine;
    if (stat(path, &target) == 0) {
        bool same = utf32_to_path(current, own, sizeof own) && stat(own, &mine) == 0 &&
                    target.st_dev == mine.st_dev && target.st_ino == mine.st_ino;
        if (!same) {
            say("Not saved, this ws is ");
            write_wsid();
            syscmd_line_open = 1;
            return;
        }
    }
    int status = -ws_precondition_check(skip);
    // a plain save leaves the session out; with a sign it goes with the image
    if (!status) status = skip ? workspace_save(path, WS_KIND_WS) : workspace_save_without_session(path);
    if (status) {
        const char16_t* text = workspace_status_text(status);
        host_output_string(text, 8);
        say("\n");
        ws_reference_path_write();
        return;
    }
    if (given) {
        size_t n = 0;
        while (name[n]) n++;
        pocket* v = pocket_alloc(ET_WCHAR32, 1, n);
        memcpy(pocket_data(v), name, n * sizeof(char32_t));
        set_wsid_vector(v);
    }
    write_wsid();
    say(" saved ");
    struct stat st;
    char buf[64];
    if (stat(path, &st) == 0 && ctime_r(&st.st_mtime, buf)) say(buf);
    else say("\n");
    if (workspace_named_hook) workspace_named_hook();
}

void save_command_handler(char32_t* position) { save_command(position, 0); }

void (*workspace_named_hook)() = nullptr;

void wsid_command(char32_t* position) {
    char32_t arg[SYSCMD_FILE_ARG_CELLS];
    if (!syscmd_file_arg(position, arg)) return;
    if (!arg[0]) {
        say("is ");
        write_wsid();
        say("\n");
        return;
    }
    char32_t name[SYSCMD_FILE_NAME_MAX + 1];
    // a name that the argument reader had to cut is refused, never used cut
    size_t given = 0;
    while (arg[given]) given++;
    if (given >= size_t(SYSCMD_FILE_NAME_MAX) || !name_with_extension(arg, ws_default_extension(), name)) {
        say("name too long\n");
        return;
    }
    size_t n = 0;
    while (name[n]) n++;
    // the old name is shown first: showing it may allocate, and the new
    // name is held by nothing the heap knows until it is stored
    say("was ");
    write_wsid();
    say("\n");
    pocket* v = pocket_alloc(ET_WCHAR32, 1, n);
    memcpy(pocket_data(v), name, n * sizeof(char32_t));
    set_wsid_vector(v);
}

void drop_command(char32_t* position) {
    char32_t arg[SYSCMD_FILE_ARG_CELLS];
    if (!syscmd_file_arg(position, arg)) return;
    // without a name the session's file dialog would ask for one
    if (!arg[0]) return;
    size_t given = 0;
    while (arg[given]) given++;
    if (given >= size_t(SYSCMD_FILE_NAME_MAX)) {
        say("name too long\n");
        return;
    }
    static drop_search d;
    d.found = 0;
    d.mode = 0;
    ws_extension_search(drop_try, arg, &d);
    if (d.found == 0) {
        say("ws not found\n");
        return;
    }
    if (d.found > 1) {
        say("Multiple possibilities:\n");
        for (int i = 0; i < d.found && i < 8; i++) {
            say("  ");
            uint64_t n = 0;
            while (d.names[i][n]) n++;
            write_name(reinterpret_cast<const uint32_t*>(d.names[i]), n);
            say("\n");
        }
        return;
    }
    d.found = 0;
    d.mode = 1;
    ws_extension_search(drop_try, arg, &d);
    if (d.found == 0) {
        say("ws not found\n");
        return;
    }
    write_now();
}
