// )LOAD, )XLOAD, ⎕LOAD and ⎕SAVE: finding a workspace along WSPATH, reading
// it apart from the active workspace, and putting it in place at the top
// level, where nothing of the old heap is held any more.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "file_links.h"
#include "utf8form.h"
#include "config.h"
#include "elemread.h"
#include "error.h"
#include "exec.h"
#include "extsearch.h"
#include "heap.h"
#include "host.h"
#include "oo.h"
#include "root.h"
#include "startup.h"
#include "syscmd.h"
#include "syscoms.h"
#include "sysvars.h"
#include "thread.h"
#include "util.h"
#include "ws.h"
#include "ws_load.h"
#include "ws_status.h"
#include "ws_precond.h"
#include "ws_resume.h"

void request_clear_at_top_level(int announce);

namespace {
constexpr size_t PATH_BYTES = 4096;
constexpr int WSPATH_CANDIDATE_MAX = 519;  // characters of folder, separator and name
constexpr int QUAD_LOAD_NAME_MAX = 249;
constexpr int QUAD_SAVE_NAME_MAX = 259;
const char SRC[] = "qsys";

void say(const char* text) { host_output_narrow(text); }

// ---- finding the file ----
struct ws_find {
    int fd;
    char path[PATH_BYTES];
    char32_t full[WSPATH_CANDIDATE_MAX + 2];
};

bool is_directory(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens one candidate: true when it is found (and not a folder).
bool try_candidate(const char32_t* candidate, ws_find* f) {
    char path[PATH_BYTES];
    if (!utf32_to_path(candidate, path, sizeof path)) return false;
    if (access(path, R_OK) != 0 || is_directory(path)) return false;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    f->fd = fd;
    memcpy(f->path, path, strlen(path) + 1);
    size_t n = 0;
    while (candidate[n]) n++;
    memcpy(f->full, candidate, (n + 1) * sizeof(char32_t));
    return true;
}

int wspath_try(const char16_t* extension, const char32_t* name, void* data) {
    auto* f = static_cast<ws_find*>(data);
    char32_t full[SYSCMD_FILE_NAME_MAX + 1];
    if (!name_with_extension(name, extension, full)) return 1;
    bool has_folder = false;
    for (const char32_t* c = full; *c; c++) has_folder |= *c == U'/' || *c == U'\\' || *c == U':';
    if (has_folder) return try_candidate(full, f) ? 0 : 1;
    size_t nn = 0;
    while (full[nn]) nn++;
    const char16_t* list = config_value(u"WSPATH");
    if (!list || !*list) list = u".";
    for (const char16_t* at = list; *at;) {
        const char16_t* end = at;
        while (*end && *end != u';') end++;
        char32_t candidate[WSPATH_CANDIDATE_MAX + 2];
        size_t k = 0;
        bool fits = true;
        for (const char16_t* c = at; c < end && fits; c++) {
            uint32_t ch = *c;
            if (utf16_high(ch) && c + 1 < end && utf16_low(c[1])) ch = utf16_join(ch, *++c);
            if (k >= size_t(WSPATH_CANDIDATE_MAX)) fits = false;
            else candidate[k++] = ch == U'\\' ? U'/' : ch;
        }
        if (k && candidate[k - 1] == U'/') k--;
        at = *end ? end + 1 : end;
        if (!fits || k + 1 + nn > size_t(WSPATH_CANDIDATE_MAX)) continue;
        candidate[k++] = U'/';
        memcpy(candidate + k, full, (nn + 1) * sizeof(char32_t));
        if (try_candidate(candidate, f)) return 0;
    }
    return 1;
}

// Finds and opens the workspace a name stands for: true with f filled.
bool wspath_open(const char32_t* name, ws_find* f) {
    f->fd = -1;
    return ws_extension_search(wspath_try, name, f) == 0 && f->fd >= 0;
}

// ---- the replacement at the top level ----
staged_image pending;
bool pending_set = false;
char32_t pending_name[WSPATH_CANDIDATE_MAX + 2];
char pending_path[PATH_BYTES];
int pending_announce = 0;   // 1: write "<name> saved <time>"
int pending_latent = 0;     // 1: run ⎕LX when the session takes over
int pending_keep = 0;       // what stays of the image's state indicator (workspace_image_install)
error_hook_fn load_chained_hook = nullptr;

void set_wsid_to(const char32_t* name) {
    size_t n = 0;
    while (name[n]) n++;
    pocket* v = pocket_alloc(ET_WCHAR32, 1, n);
    memcpy(pocket_data(v), name, n * sizeof(char32_t));
    set_wsid_vector(v);
}

void load_at_top_level(uint32_t code) {
    error_hook_fn chained = load_chained_hook;
    load_chained_hook = nullptr;
    if (chained) chained(code);
    if (!pending_set) return;
    pending_set = false;
    bool resume = workspace_image_install(&pending, pending_keep);
    set_wsid_to(pending_name);
    if (resume) {
        // the saved work goes on: ⎕SAVE's result is 0 and no ⎕LX runs
        latent_pending = 0;
        jump_to_top_level(resume_point_take());
    }
    if (pending_announce) {
        write_wsid();
        say(" saved ");
        struct stat st;
        char buf[64];
        if (stat(pending_path, &st) == 0 && ctime_r(&st.st_mtime, buf)) say(buf);
        else say("\n");
        links_check_after_load();
        if (workspace_named_hook) workspace_named_hook();
    }
    latent_pending = uint8_t(pending_latent && latent_expression_present());
}

void request_load_at_top_level(const ws_find& f, int announce, int latent) {
    size_t n = 0;
    while (f.full[n]) n++;
    memcpy(pending_name, f.full, (n + 1) * sizeof(char32_t));
    memcpy(pending_path, f.path, strlen(f.path) + 1);
    pending_announce = announce;
    pending_latent = latent;
    // )LOAD keeps the suspensions; ⎕LOAD may also carry on at a ⎕SAVE
    pending_keep = announce ? 1 : 2;
    pending_set = true;
    if (top_level_abort_hook != load_at_top_level) {
        load_chained_hook = top_level_abort_hook;
        top_level_abort_hook = load_at_top_level;
    }
}

}  // namespace

bool latent_expression_present() {
    // an empty or blank ⎕LX runs nothing (and shows no empty line)
    word* cell = sysvar_slot_quiet(3);
    if (!cell || !is_pocket_word(*cell) || pocket_kind_of(as_pocket(*cell)) != KIND_SIMPLE_ARRAY) return false;
    pocket* lx = as_pocket(*cell);
    uint64_t n = pocket_element_count(lx);
    unsigned t = pocket_type(lx);
    if (t != ET_CHAR8 && t != ET_WCHAR8 && t != ET_WCHAR16 && t != ET_WCHAR32) return false;
    for (uint64_t i = 0; i < n; i++)
        if (pocket_char(lx, i) != U' ') return true;
    return false;
}

namespace {
// Once the destructors have run, the staged image replaces the workspace.
void load_after_destructors() {
    if (top_level_abort_hook != load_at_top_level) {
        load_chained_hook = top_level_abort_hook;
        top_level_abort_hook = load_at_top_level;
    }
}

// What ⎕LX holds, counted, for the session to run after a load.
uint64_t latent_expression_value() {
    word* cell = sysvar_slot_quiet(3);
    if (!cell || !is_pocket_word(*cell)) return 0;
    return as_word(add_ref(as_pocket(*cell)));
}

struct latent_install {
    latent_install() {
        if (!latent_expression_fetch) latent_expression_fetch = latent_expression_value;
    }
} latent_install_instance;

void write_status(int status, const ws_find* f) {
    // the text of "not a ws" follows the file's name
    if (status == WS_NOT_A_WS && f) say(f->path);
    const char16_t* text = workspace_status_text(status);
    if (text) host_output_string(text, 8);
    say("\n");
}

void load_command(char32_t* position, int xload) {
    char32_t arg[SYSCMD_FILE_ARG_CELLS];
    if (!syscmd_file_arg(position, arg)) return;
    size_t n = 0;
    while (arg[n]) n++;
    if (n > size_t(SYSCMD_FILE_NAME_MAX) - 1) {
        say("name too long\n");
        return;
    }
    static ws_find f;
    if (!n || !wspath_open(arg, &f)) {
        say("ws not found\n");
        return;
    }
    int status = workspace_image_stage(f.fd, 0, 0, &pending);
    close(f.fd);
    if (status) {
        write_status(status, &f);
        return;
    }
    request_load_at_top_level(f, 1, !xload);
    // the instances of the workspace that goes run their destructors first
    if (oo_queue_all_destructors()) {
        top_level_abort_hook = load_chained_hook;
        load_chained_hook = nullptr;
        after_destructors_hook = load_after_destructors;
    }
}

// The name in Rarg as a 0-terminated text of at most `max` characters;
// false when Rarg is no simple text vector or scalar.
bool rarg_name(char32_t* out, size_t max, size_t* length) {
    if (!is_pocket_word(Rarg.pocket)) return false;
    pocket* r = as_pocket(Rarg.pocket);
    if (pocket_kind_of(r) != KIND_SIMPLE_ARRAY || pocket_rank(r) > 1) return false;
    unsigned t = pocket_type(r);
    if (t != ET_CHAR8 && t != ET_WCHAR8 && t != ET_WCHAR16 && t != ET_WCHAR32) return false;
    uint64_t n = pocket_element_count(r);
    *length = size_t(n);
    if (n > max) return true;
    // blanks at both ends are not part of the name
    uint64_t lo = 0, hi = n;
    while (lo < hi && pocket_char(r, lo) == U' ') lo++;
    while (hi > lo && pocket_char(r, hi - 1) == U' ') hi--;
    for (uint64_t i = lo; i < hi; i++) out[i - lo] = char32_t(pocket_char(r, i));
    out[hi - lo] = 0;
    *length = size_t(hi - lo);
    return true;
}
}  // namespace

bool workspace_find_open(const char32_t* name, int* fd, char* path, size_t room) {
    static ws_find f;
    if (!name[0] || !wspath_open(name, &f)) return false;
    size_t n = strlen(f.path);
    if (n >= room) {
        close(f.fd);
        return false;
    }
    memcpy(path, f.path, n + 1);
    *fd = f.fd;
    return true;
}

void load_command_handler(char32_t* position) { load_command(position, 0); }
void xload_command_handler(char32_t* position) { load_command(position, 1); }

namespace {
// The default start-up name stands for a CONTINUE left by an earlier session;
// without one the session starts clear and says nothing, as it always has.
bool default_continue_absent(const char16_t* name) {
    static const char16_t fallback[] = u"./CONTINUE";
    for (size_t i = 0; i < sizeof fallback / sizeof fallback[0]; i++)
        if (name[i] != fallback[i]) return false;
    int fd;
    static char path[PATH_BYTES];
    if (!workspace_find_open(U"./CONTINUE", &fd, path, sizeof path)) return true;
    close(fd);
    return false;
}

// The workspace named on the command line, loaded at first entry as a typed
// )LOAD of the quoted name would be; its latent expression runs next.
void load_startup_workspace(const char16_t* name) {
    if (default_continue_absent(name)) return;
    interrupts_allowed = 0;  // the session loop allows them again
    syscmd_run_quoted(u")LOAD", name);
}

const int startup_load_installed = (exec_services.load_startup = load_startup_workspace, 0);
}  // namespace

// ⎕LOAD name: the workspace replaces the active one at once; its ⎕LX runs,
// unless ⎕SAVE wrote it with its state indicator: that work then goes on.
void quad_load() {
    static char32_t name[SYSCMD_FILE_ARG_CELLS];
    size_t n = 0;
    if (!rarg_name(name, SYSCMD_FILE_NAME_MAX, &n)) signal_error(ERR_DOMAIN, 0, 0, SRC, 2301);
    if (n + 1 > size_t(QUAD_LOAD_NAME_MAX)) signal_error(ERR_DOMAIN, 0, 0, SRC, 2303);
    static ws_find f;
    if (!n || !wspath_open(name, &f))
        signal_error(ERR_DOMAIN, workspace_status_message(WS_LOAD_FAILED), extra_from_errno() + 1, SRC, 2310);
    int status = workspace_image_stage(f.fd, 0, 0, &pending);
    close(f.fd);
    if (status) signal_error(status == WS_INSUFFICIENT ? ERR_LIMIT : ERR_DOMAIN, workspace_status_message(status),
                             0, SRC, 2316);
    release_register(Rarg);
    request_load_at_top_level(f, 0, 1);
    if (oo_queue_all_destructors()) {
        top_level_abort_hook = load_chained_hook;
        load_chained_hook = nullptr;
        after_destructors_hook = load_after_destructors;
    }
    abort_to_top_level(-1);
}

// [mode] ⎕SAVE name: writes the workspace; 1 when saved.
void quad_save() {
    int mode = 1;
    if (is_pocket_word(Larg.pocket)) {
        pocket* l = as_pocket(Larg.pocket);
        if (pocket_is_array(l) && pocket_rank(l) > 1) signal_error(ERR_RANK, 0, 0, SRC, 2251);
        if (!pocket_is_array(l) || pocket_element_count(l) != 1) signal_error(ERR_LENGTH, 0, 0, SRC, 2253);
        if (pocket_kind_of(l) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, 0, 0, SRC, 2255);
        unsigned t = pocket_type(l);
        double v = element_double(pocket_data(l), t, 0, -1);
        if (v != 0 && v != 1) signal_error(ERR_DOMAIN, 0, 0, SRC, 2258);
        mode = int(v);
        release_register(Larg);
    }
    static char32_t name[SYSCMD_FILE_ARG_CELLS], full[SYSCMD_FILE_ARG_CELLS];
    size_t n = 0;
    if (!rarg_name(name, SYSCMD_FILE_NAME_MAX, &n)) signal_error(ERR_DOMAIN, 0, 0, SRC, 2262);
    if (n > size_t(QUAD_SAVE_NAME_MAX) || !name_with_extension(name, ws_default_extension(), full))
        signal_error(ERR_LIMIT, 53, 0, SRC, 2265);
    size_t k = 0;
    while (full[k]) k++;
    if (k > size_t(QUAD_SAVE_NAME_MAX)) signal_error(ERR_LIMIT, 53, 0, SRC, 2265);
    if (!n) signal_error(ERR_DOMAIN, 0, 0, SRC, 2267);
    static char path[PATH_BYTES];
    if (!utf32_to_path(full, path, sizeof path)) signal_error(ERR_DOMAIN, 0, 0, SRC, 2269);
    // another thread's frames hang on their own chain, which a load does not
    // bring back: the workspace with its state indicator is saved alone
    if (apl_thread_count > 1 && mode == 1)
        signal_error(ERR_DOMAIN, workspace_status_message(WS_THREADS_RUNNING), 0, SRC, 2272);
    // a copy without the state indicator may be taken with windows open or
    // threads waiting; the workspace as it stands may not
    if (int code = ws_precondition_check(mode == 1 ? 0 : WS_MASK_QUAD_SAVE_COPY))
        signal_error(ERR_DOMAIN, workspace_status_message(-code), 0, SRC, 2272);
    release_register(Rarg);
    int status;
    if (mode == 1) {
        // with its state indicator, the image carries on here when ⎕LOAD reads it
        resume_point_keep(1);
        status = workspace_save_without_session(path);
        resume_point_drop();
    } else {
        status = workspace_save_without_si(path);
    }
    if (status == WS_FILE_EXISTS) status = WS_NOT_WS_OR_SESSION;
    if (status == WS_INSUFFICIENT) signal_error(ERR_LIMIT, workspace_status_message(status), 0, SRC, 3261);
    if (status) signal_error(ERR_DOMAIN, workspace_status_message(status), 0, SRC, 2272);
    release_register(Rslt);
    Rslt.pocket = as_word(add_ref(shared_one()));
}

// )CONTINUE: the workspace is saved as CONTINUE and the interpreter ends. A
// save that failed leaves the next attempt to save with "+" and the one
// after to end without saving; later attempts only say so.
void continue_command(char32_t*) {
    if (int code = ws_precondition_check(0)) {
        host_output_string(workspace_status_text(-code), 8);
        say("\n From\n");
        ws_reference_path_write();
        return;
    }
    static int attempts = -1;
    int n = ++attempts;
    if (in_script_mode()) interpreter_exit(nullptr, 0);
    static const char32_t name[] = U"CONTINUE";
    if (n >= 3) {
        say("CONTINUE cannot be saved; use )OFF to end\n");
        return;
    }
    if (n <= 1) {
        static char32_t full[SYSCMD_FILE_NAME_MAX + 1];
        static char path[PATH_BYTES];
        if (!name_with_extension(name, ws_default_extension(), full) || !utf32_to_path(full, path, sizeof path))
            return;
        set_wsid_to(name);
        int status = workspace_save_without_session(path);
        if (status) {
            write_status(status, nullptr);
            return;
        }
    }
    interpreter_exit(name, 0);
}
