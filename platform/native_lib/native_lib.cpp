// Maps a stored library name to a shared object: the folders in the loader's
// order, each path component matched without regard to case, and the forms
// S.so, S.so.N, libS.so and libS.so.N of a name given as S.dll.
#include "native_lib.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>
#include "casemap.h"

namespace {

constexpr int MAX_FOLDERS = 64;     // tuned: folders searched for one name
constexpr int MAX_VERSIONS = 16;    // tuned: S.so.N files tried in one folder

// One code point of UTF-8 text; a byte that starts no valid sequence is itself.
uint32_t next_code(const char*& s) {
    unsigned char c = static_cast<unsigned char>(*s++);
    if (c < 0xC0) return c;
    int more = c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    uint32_t v = c & (0x3F >> more);
    for (int k = 0; k < more; k++) {
        unsigned char d = static_cast<unsigned char>(*s);
        if ((d & 0xC0) != 0x80) return c;
        v = v << 6 | (d & 0x3F);
        s++;
    }
    return v;
}

// Whether the first n bytes of a (all of them when n is -1) equal b without
// regard to case; *rest is where a continues.
bool same_prefix(const char* a, const char* b, const char** rest) {
    while (*b) {
        if (!*a) return false;
        if (char_to_upper(next_code(a)) != char_to_upper(next_code(b))) return false;
    }
    *rest = a;
    return true;
}
bool same_name(const char* a, const char* b) {
    const char* rest;
    return same_prefix(a, b, &rest) && !*rest;
}

bool exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

bool join(char* out, size_t room, const char* folder, const char* name) {
    size_t f = strlen(folder);
    bool slash = f && folder[f - 1] == '/';
    int n = snprintf(out, room, slash ? "%s%s" : "%s/%s", folder, name);
    return n > 0 && size_t(n) < room;
}

// The entry of folder named comp without regard to case (the exact name first).
bool find_entry(const char* folder, const char* comp, char* out, size_t room) {
    if (!join(out, room, folder, comp)) return false;
    if (exists(out)) return true;
    DIR* d = opendir(folder);
    if (!d) return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        if (same_name(e->d_name, comp)) {
            found = join(out, room, folder, e->d_name);
            break;
        }
    }
    closedir(d);
    return found;
}

using try_fn = bool (*)(const char* path, void* user);

// The entries of folder that are prefix followed by a version (digits and
// dots), highest version first, each offered to try.
bool try_versions(const char* folder, const char* prefix, try_fn attempt, void* user) {
    DIR* d = opendir(folder);
    if (!d) return false;
    char names[MAX_VERSIONS][NAME_MAX + 1];
    int n = 0;
    while (dirent* e = readdir(d)) {
        const char* rest;
        if (!same_prefix(e->d_name, prefix, &rest) || !*rest) continue;
        if (strspn(rest, "0123456789.") != strlen(rest) || rest[0] == '.') continue;
        if (n < MAX_VERSIONS) snprintf(names[n++], NAME_MAX + 1, "%s", e->d_name);
    }
    closedir(d);
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            if (strverscmp(names[j], names[i]) > 0) {
                char t[NAME_MAX + 1];
                memcpy(t, names[i], sizeof t);
                memcpy(names[i], names[j], sizeof t);
                memcpy(names[j], t, sizeof t);
            }
    char path[PATH_MAX];
    for (int i = 0; i < n; i++)
        if (join(path, sizeof path, folder, names[i]) && attempt(path, user)) return true;
    return false;
}

// Offers every file that name may stand for under folder.
bool try_in_folder(const char* folder, const char* name, try_fn attempt, void* user) {
    // the folders of the name itself, component by component
    char dir[PATH_MAX], next[PATH_MAX];
    snprintf(dir, sizeof dir, "%s", folder);
    const char* comp = name;
    while (const char* slash = strchr(comp, '/')) {
        char part[NAME_MAX + 1];
        size_t len = size_t(slash - comp);
        if (len > NAME_MAX) return false;
        memcpy(part, comp, len);
        part[len] = 0;
        comp = slash + 1;
        if (len == 0 || !strcmp(part, ".")) continue;
        if (!find_entry(dir, part, next, sizeof next)) return false;
        memcpy(dir, next, sizeof dir);
    }
    char path[PATH_MAX];
    if (find_entry(dir, comp, path, sizeof path) && attempt(path, user)) return true;
    size_t n = strlen(comp);
    const char* tail;
    if (n <= 4 || !same_prefix(comp + n - 4, ".dll", &tail) || *tail) return false;
    char stem[NAME_MAX + 1], form[NAME_MAX + 8];
    snprintf(stem, sizeof stem, "%.*s", int(n - 4), comp);
    for (const char* lib : {"", "lib"}) {
        snprintf(form, sizeof form, "%s%s.so", lib, stem);
        if (find_entry(dir, form, path, sizeof path) && attempt(path, user)) return true;
        snprintf(form, sizeof form, "%s%s.so.", lib, stem);
        if (try_versions(dir, form, attempt, user)) return true;
    }
    return false;
}

// The folders in the loader's order: the program's own, LD_LIBRARY_PATH,
// the standard ones, the current folder.
int search_folders(char folders[][PATH_MAX]) {
    int n = 0;
    auto add = [&](const char* f, size_t len) {
        if (n < MAX_FOLDERS && len && len < PATH_MAX) {
            memcpy(folders[n], f, len);
            folders[n++][len] = 0;
        }
    };
    char self[PATH_MAX];
    ssize_t k = readlink("/proc/self/exe", self, sizeof self - 1);
    if (k > 0) {
        self[k] = 0;
        if (char* slash = strrchr(self, '/')) add(self, size_t(slash - self) ? size_t(slash - self) : 1);
    }
    if (const char* env = getenv("LD_LIBRARY_PATH"))
        for (const char* p = env; *p;) {
            size_t len = strcspn(p, ":;");
            add(p, len);
            p += len + (p[len] != 0);
        }
    glob_t g{};
    if (glob("/etc/ld.so.conf.d/*.conf", 0, nullptr, &g) == 0) {
        for (size_t i = 0; i < g.gl_pathc; i++) {
            FILE* f = fopen(g.gl_pathv[i], "r");
            if (!f) continue;
            char line[PATH_MAX];
            while (fgets(line, sizeof line, f))
                if (line[0] == '/') add(line, strcspn(line, " \t\r\n#"));
            fclose(f);
        }
    }
    globfree(&g);
    for (const char* f : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib64", "/lib",
                          "/usr/lib"})
        add(f, strlen(f));
    add(".", 1);
    return n;
}

struct open_attempt {
    void* handle;
    bool seen;
};
bool try_open(const char* path, void* user) {
    auto* a = static_cast<open_attempt*>(user);
    a->seen = true;
    // a file the loader refuses (a linker script) is passed over
    a->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    return a->handle != nullptr;
}

}  // namespace

void* native_library_open(const char* name, int* error) {
    char local[PATH_MAX];
    size_t n = strlen(name);
    if (n == 0 || n >= sizeof local) {
        *error = ENOENT;
        return nullptr;
    }
    for (size_t i = 0; i <= n; i++) local[i] = name[i] == '\\' ? '/' : name[i];
    open_attempt a{nullptr, false};
    if (local[0] == '/') {
        try_in_folder("/", local + 1, try_open, &a);
    } else {
        static char folders[MAX_FOLDERS][PATH_MAX];
        int count = search_folders(folders);
        for (int i = 0; i < count && !a.handle; i++) try_in_folder(folders[i], local, try_open, &a);
    }
    if (!a.handle) *error = a.seen ? ENOEXEC : ENOENT;
    return a.handle;
}

void native_library_close(void* handle) {
    if (handle) dlclose(handle);
}

void* native_library_symbol(void* handle, const char* symbol) { return dlsym(handle, symbol); }
