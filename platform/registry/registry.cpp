// The registry stand-in. Each writable root is a text file; a change is made
// on a copy of the tree under an exclusive lock, written to a temporary file
// in the same folder, synced and renamed over the old one, so a failed or
// killed write leaves the previous store whole and readers in other processes
// see either the old file or the new one. A reader re-reads a file whose
// identity (device, inode, size, time) changed since it was read.
#include "registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "utf8form.h"

namespace {

// Data holds the raw bytes as the caller set them, including any text terminator, so a value of
// any type or odd length can be kept.
struct reg_value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::string data;
};

// A key owns its whole subtree by value, so copying one copies everything below it; mutate relies
// on this. Pointers to keys or values go stale when the containing list is changed or the tree is
// replaced.
struct reg_key {
    std::u16string name;
    std::vector<reg_key> subs;      // case-blind name order
    std::vector<reg_value> values;  // case-blind name order
};

// The order must match the rows of roots, which are indexed by these numbers.
enum root_id { ROOT_CU, ROOT_LM, ROOT_USERS, ROOT_COUNT };

// The cached tree of one root together with the file state it was read from. A file that does not
// exist is also a cached state, held as an empty tree with seen_exists false.
struct root_store {
    const char* file;  // file name in the folder
    reg_key tree;
    bool loaded = false;
    struct stat seen {};
    bool seen_exists = false;
};

root_store roots[ROOT_COUNT] = {{"HKEY_CURRENT_USER"}, {"HKEY_LOCAL_MACHINE"}, {"HKEY_USERS"}};

// A handle remembers names from the root down, not a pointer to the key, so it survives the tree
// being read again and can tell that its key has since been deleted.
struct open_key {
    bool used = false;
    int root = 0;
    std::vector<std::u16string> path;
    REGSAM access = 0;
};

// Opened keys are numbered from here; a freed slot is used again.
constexpr HKEY FIRST_KEY_HANDLE = 0x1000;
std::vector<open_key> open_keys;

std::string folder_override;
// Refuses changes in mutate, before the folder or lock file is created.
bool read_only = false;
// Negative means off; otherwise store_tree ends the process after this many bytes.
long cut_write_bytes = -1;

// Only ASCII letters are folded: "Software" and "SOFTWARE" are the same name, while accented
// letters in different case are different names.
char16_t fold(char16_t c) {
    if (c >= u'a' && c <= u'z') return char16_t(c - 32);
    return c;
}

// This order keeps the lists sorted and decides which names are equal, so lookup and insertion
// must both use it. A name that is the beginning of another sorts first: "ab" comes before "ABC".
int compare_folded(const std::u16string& a, const std::u16string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++) {
        char16_t x = fold(a[i]), y = fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <class T>
T* find_named(std::vector<T>& list, const std::u16string& name) {
    auto it = std::lower_bound(list.begin(), list.end(), name,
                               [](const T& e, const std::u16string& n) { return compare_folded(e.name, n) < 0; });
    if (it != list.end() && compare_folded(it->name, name) == 0) return &*it;
    return nullptr;
}

template <class T>
T& insert_named(std::vector<T>& list, const std::u16string& name) {
    auto it = std::lower_bound(list.begin(), list.end(), name,
                               [](const T& e, const std::u16string& n) { return compare_folded(e.name, n) < 0; });
    if (it != list.end() && compare_folded(it->name, name) == 0) return *it;
    T fresh;
    fresh.name = name;
    return *list.insert(it, std::move(fresh));
}

template <class T>
bool erase_named(std::vector<T>& list, const std::u16string& name) {
    // Names are unique in a list, so the first match is the one to remove, and removal keeps the
    // rest in order.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (compare_folded(it->name, name) == 0) {
            list.erase(it);
            return true;
        }
    return false;
}

// The override wins, then XDG_CONFIG_HOME when it is an absolute path, then .config under HOME. A
// missing or empty HOME falls back to /tmp. The environment is asked on each call, so a changed
// variable moves the store.
std::string folder() {
    if (!folder_override.empty()) return folder_override;
    if (const char* x = getenv("XDG_CONFIG_HOME"); x && *x == '/') return std::string(x) + "/tavrel";
    const char* home = getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config/tavrel";
}

std::string root_path(int root) { return folder() + "/" + roots[root].file + ".reg"; }

// ---- text form ----

// Every caller joins pairs and escapes lone surrogates first.
void put_utf8(std::string& out, char32_t c) {
    char b[4];
    out.append(b, utf8_encode_char(c, b));
}

// The mask lets callers pass a shifted value without trimming its higher bits.
char hexdigit(unsigned v) { return "0123456789abcdef"[v & 15]; }

void put_escape_unit(std::string& out, char16_t u) {
    out += "\\u";
    for (int s = 12; s >= 0; s -= 4) out += hexdigit(u >> s);
}

// A name or text in quotes: \\ \" \n \r \t, other control characters and lone
// surrogates as \uXXXX, the rest as UTF-8.
void put_quoted(std::string& out, const char16_t* s, size_t n) {
    out += '"';
    for (size_t i = 0; i < n; i++) {
        char16_t u = s[i];
        if (u == u'\\') out += "\\\\";
        else if (u == u'"') out += "\\\"";
        else if (u == u'\n') out += "\\n";
        else if (u == u'\r') out += "\\r";
        else if (u == u'\t') out += "\\t";
        else if (u < 0x20) put_escape_unit(out, u);
        else if (utf16_high(u) && i + 1 < n && utf16_low(s[i + 1])) {
            put_utf8(out, utf16_join(u, s[i + 1]));
            i++;
        } else if (u >= 0xD800 && u < 0xE000) put_escape_unit(out, u);
        else put_utf8(out, u);
    }
    out += '"';
}

// Key names in headers: the separator is a backslash, so escapes use %uXXXX.
void put_key_name(std::string& out, const std::u16string& name) {
    for (size_t i = 0; i < name.size(); i++) {
        char16_t u = name[i];
        bool pair = utf16_high(u) && i + 1 < name.size() && utf16_low(name[i + 1]);
        if (pair) {
            put_utf8(out, utf16_join(u, name[i + 1]));
            i++;
        } else if (u < 0x20 || u == u'%' || (u >= 0xD800 && u < 0xE000)) {
            out += "%u";
            for (int s = 12; s >= 0; s -= 4) out += hexdigit(u >> s);
        } else {
            put_utf8(out, u);
        }
    }
}

// Copies bytes instead of casting the pointer, since the string's storage is not typed as
// char16_t. An odd last byte would be lost, so callers check for an even length first.
std::u16string units_of(const std::string& data) {
    std::u16string u(data.size() / 2, 0);
    memcpy(u.data(), data.data(), u.size() * 2);
    return u;
}

std::string bytes_of(const std::u16string& u) { return std::string(reinterpret_cast<const char*>(u.data()), u.size() * 2); }

// The canonical payload of a value; decoding it must give the same bytes, or
// the value is written as hex.
std::string encode_sz(const std::string& data, bool& ok) {
    ok = false;
    if (data.size() % 2) return {};
    std::u16string u = units_of(data);
    if (u.empty() || u.back() != 0) return {};
    u.pop_back();
    if (u.find(char16_t(0)) != std::u16string::npos) return {};
    std::string out;
    put_quoted(out, u.data(), u.size());
    ok = true;
    return out;
}

// Expects non-empty strings, each with its terminator, and one more zero to close the list. The
// units a 0 b 0 0 give "a","b"; a lone zero gives an empty payload, which reads back as the same
// lone zero.
std::string encode_multi(const std::string& data, bool& ok) {
    ok = false;
    if (data.size() % 2) return {};
    std::u16string u = units_of(data);
    if (u.empty() || u.back() != 0) return {};
    std::string out;
    size_t i = 0, n = u.size() - 1;  // the list's own terminator
    bool first = true;
    while (i < n) {
        size_t e = u.find(char16_t(0), i);
        // Stops at an empty string inside the list or a missing final terminator. Either would
        // change on reading back, so the value goes to hex.
        if (e == std::u16string::npos || e == i || e >= n) return {};
        if (!first) out += ',';
        put_quoted(out, u.data() + i, e - i);
        first = false;
        i = e + 1;
    }
    ok = true;
    return out;
}

// Tries the readable form for the type and falls back to raw bytes when the data does not fit it.
// A REG_DWORD of three bytes, for example, is written as hex with its type number, so neither type
// nor length is lost.
void put_value(std::string& out, const reg_value& v) {
    put_quoted(out, v.name.data(), v.name.size());
    out += '=';
    bool ok = false;
    std::string text;
    // The comma lets encode_sz set ok before ok is tested; an empty result alone would not tell
    // failure from an empty payload.
    if (v.type == REG_SZ && (text = encode_sz(v.data, ok), ok)) {
        out += "sz:" + text;
    } else if (v.type == REG_EXPAND_SZ && (text = encode_sz(v.data, ok), ok)) {
        out += "expand:" + text;
    } else if (v.type == REG_MULTI_SZ && (text = encode_multi(v.data, ok), ok)) {
        out += "multi:" + text;
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        uint32_t x;
        // Read as a number in the machine's own byte order, so the digits show the value and not
        // the byte sequence. get_value stores it back the same way.
        memcpy(&x, v.data.data(), 4);
        char b[16];
        snprintf(b, sizeof b, "dword:%08x", x);
        out += b;
    } else if (v.type == REG_QWORD && v.data.size() == 8) {
        uint64_t x;
        memcpy(&x, v.data.data(), 8);
        char b[32];
        snprintf(b, sizeof b, "qword:%016llx", static_cast<unsigned long long>(x));
        out += b;
    } else {
        if (v.type == REG_BINARY) out += "hex:";
        else out += "hex(" + std::to_string(v.type) + "):";
        for (size_t i = 0; i < v.data.size(); i++) {
            if (i) out += ',';
            unsigned char c = static_cast<unsigned char>(v.data[i]);
            out += hexdigit(c >> 4);
            out += hexdigit(c);
        }
    }
    out += '\n';
}

// Writes a key, its values and then its subkeys, parents before children. The starting key has an
// empty path and gets the header [], which get_key_path reads as the root. Since both lists are
// sorted, equal trees with equal spelling give equal text.
void put_key(std::string& out, const reg_key& k, const std::string& path) {
    out += '[' + path + "]\n";
    for (const reg_value& v : k.values) put_value(out, v);
    for (const reg_key& s : k.subs) {
        std::string p = path;
        if (!p.empty()) p += '\\';
        put_key_name(p, s.name);
        put_key(out, s, p);
    }
}

// ---- reading the text form ----

// Decodes one UTF-8 character; a bad byte is taken as itself.
char32_t get_utf8(const char*& p, const char* e) {
    unsigned char c = static_cast<unsigned char>(*p++);
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c < 0x80 || more == 0 || e - p < more) return c;
    // Keeps the payload bits of the lead byte: for C3 A9 the mask is 0x1F, leaving 3, and 3 * 64 +
    // 0x29 gives 0xE9.
    char32_t r = c & (0x3F >> more);
    for (int i = 0; i < more; i++) {
        unsigned char d = static_cast<unsigned char>(p[i]);
        if ((d & 0xC0) != 0x80) return c;
        r = (r << 6) | (d & 0x3F);
    }
    p += more;
    return r;
}

void put_unit32(std::u16string& out, char32_t c) {
    utf16_append(out, c);
}

int hexval(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Moves p only when all four digits are good.
bool get_hex4(const char*& p, const char* e, char16_t& u) {
    if (e - p < 4) return false;
    unsigned v = 0;
    for (int i = 0; i < 4; i++) {
        int h = hexval(p[i]);
        if (h < 0) return false;
        v = v * 16 + unsigned(h);
    }
    p += 4;
    u = char16_t(v);
    return true;
}

// Reads one quoted text and leaves p just after the closing quote, so callers can check what
// follows. It fails on an unknown escape or a missing closing quote, and out may then hold part of
// the text.
bool get_quoted(const char*& p, const char* e, std::u16string& out) {
    out.clear();
    if (p >= e || *p != '"') return false;
    p++;
    while (p < e && *p != '"') {
        if (*p == '\\') {
            if (++p >= e) return false;
            char c = *p++;
            char16_t u;
            switch (c) {
                case '\\': out += u'\\'; break;
                case '"': out += u'"'; break;
                case 'n': out += u'\n'; break;
                case 'r': out += u'\r'; break;
                case 't': out += u'\t'; break;
                case 'u':
                    if (!get_hex4(p, e, u)) return false;
                    // The unit is added as it stands, without pairing, which brings lone
                    // surrogates back unchanged.
                    out += u;
                    break;
                default: return false;
            }
        } else {
            put_unit32(out, get_utf8(p, e));
        }
    }
    if (p >= e) return false;
    p++;
    return true;
}

// The reverse of put_key_name. Empty components are refused, so a leading, doubled or trailing
// backslash fails the whole header.
bool get_key_path(const char* p, const char* e, std::vector<std::u16string>& path) {
    path.clear();
    if (p == e) return true;
    std::u16string part;
    while (p < e) {
        if (*p == '\\') {
            if (part.empty()) return false;
            path.push_back(part);
            part.clear();
            p++;
        } else if (*p == '%') {
            p++;
            char16_t u;
            if (p >= e || *p != 'u') return false;
            p++;
            if (!get_hex4(p, e, u)) return false;
            part += u;
        } else {
            put_unit32(part, get_utf8(p, e));
        }
    }
    if (part.empty()) return false;
    path.push_back(part);
    return true;
}

// Reads a line of the form "name"=kind:payload. On failure v may be partly filled, and parse_tree
// then drops it.
bool get_value(const char* p, const char* e, reg_value& v) {
    if (!get_quoted(p, e, v.name)) return false;
    if (p >= e || *p++ != '=') return false;
    // The name is already behind p, so a colon inside it cannot be taken for this one; colons in
    // the payload come later than the first.
    const char* colon = static_cast<const char*>(memchr(p, ':', size_t(e - p)));
    if (!colon) return false;
    std::string kind(p, colon);
    p = colon + 1;
    std::u16string text;
    v.data.clear();
    if (kind == "sz" || kind == "expand") {
        if (!get_quoted(p, e, text) || p != e) return false;
        text += char16_t(0);
        v.type = kind == "sz" ? REG_SZ : REG_EXPAND_SZ;
        v.data = bytes_of(text);
    } else if (kind == "multi") {
        std::u16string all;
        while (p < e) {
            // An empty string would look like the end of the list once stored, so it is refused.
            if (!get_quoted(p, e, text) || text.empty()) return false;
            all += text;
            all += char16_t(0);
            if (p < e && *p++ != ',') return false;
        }
        all += char16_t(0);
        v.type = REG_MULTI_SZ;
        v.data = bytes_of(all);
    } else if (kind == "dword" || kind == "qword") {
        size_t digits = kind == "dword" ? 8 : 16;
        // The digit count must be exact, 8 or 16, which also keeps the number from overflowing.
        if (size_t(e - p) != digits) return false;
        uint64_t x = 0;
        for (; p < e; p++) {
            int h = hexval(*p);
            if (h < 0) return false;
            x = x * 16 + uint64_t(h);
        }
        v.type = kind == "dword" ? REG_DWORD : REG_QWORD;
        if (v.type == REG_DWORD) {
            uint32_t y = uint32_t(x);
            v.data.assign(reinterpret_cast<const char*>(&y), 4);
        } else {
            v.data.assign(reinterpret_cast<const char*>(&x), 8);
        }
    } else if (kind == "hex" || kind.rfind("hex(", 0) == 0) {
        if (kind == "hex") {
            v.type = REG_BINARY;
        } else {
            // Six characters is the shortest form with a type number, as in hex(7), and the number
            // must reach right up to the bracket.
            if (kind.back() != ')' || kind.size() < 6) return false;
            char* end = nullptr;
            unsigned long t = strtoul(kind.c_str() + 4, &end, 10);
            if (*end != ')' || t > 0xFFFFFFFFul) return false;
            v.type = DWORD(t);
        }
        while (p < e) {
            if (e - p < 2) return false;
            int a = hexval(p[0]), b = hexval(p[1]);
            if (a < 0 || b < 0) return false;
            // Two digits make one byte: "4f" is 4 * 16 + 15 = 79.
            v.data += char(a * 16 + b);
            p += 2;
            if (p < e && *p++ != ',') return false;
        }
    } else {
        return false;
    }
    return true;
}

// Lines that do not read are skipped: a damaged file costs only its damage.
void parse_tree(const std::string& text, reg_key& tree) {
    // Starts with an empty tree and the root as current key, so values before the first header
    // belong to the root.
    tree = reg_key();
    reg_key* current = &tree;
    size_t i = 0;
    std::vector<std::u16string> path;
    while (i < text.size()) {
        size_t nl = text.find('\n', i);
        if (nl == std::string::npos) nl = text.size();
        const char* p = text.data() + i;
        const char* e = text.data() + nl;
        i = nl + 1;
        if (p == e) continue;
        if (*p == '[' && e[-1] == ']') {
            // After a header that does not read there is no current key, and the values below it
            // are skipped instead of landing in the key before.
            current = nullptr;
            if (!get_key_path(p + 1, e - 1, path)) continue;
            current = &tree;
            // Walks from the root for each header and creates missing parents on the way. Starting
            // afresh matters, since insertions may have moved the keys that older pointers
            // referred to. A repeated header continues the same key.
            for (const auto& part : path) current = &insert_named(current->subs, part);
        } else if (*p == '"' && current) {
            reg_value v;
            // For a repeated name the later line wins, spelling included.
            if (get_value(p, e, v)) insert_named(current->values, v.name) = v;
        }
    }
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool read_whole(const std::string& path, std::string& out) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, size_t(n));
    }
    close(fd);
    return true;
}

// Brings the cached tree up to date with the file. It may replace the whole tree, so pointers into
// it from before the call must not be used after it.
void refresh(int root) {
    root_store& r = roots[root];
    struct stat now {};
    // The state is taken before the file is read. If the file is replaced in between, the
    // remembered state is the older one and the next call reads again.
    bool exists = stat(root_path(root).c_str(), &now) == 0;
    if (r.loaded && exists == r.seen_exists && (!exists || same_file(now, r.seen))) return;
    std::string text;
    if (exists && read_whole(root_path(root), text)) parse_tree(text, r.tree);
    else r.tree = reg_key();
    r.loaded = true;
    r.seen = now;
    r.seen_exists = exists;
}

// Creates each level of the path in turn: for /a/b first /a, then /a/b. A level that exists is no
// error, and the leading slash is passed over because it names no folder to create.
bool make_folder(const std::string& dir) {
    std::string partial;
    for (size_t i = 0; i <= dir.size(); i++) {
        if (i == dir.size() || (dir[i] == '/' && i > 0)) {
            partial = dir.substr(0, i);
            if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

// A write may take only part of the data, so the rest is offered again; an interrupted call is
// repeated.
bool write_all(int fd, const char* p, size_t n) {
    while (n) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Replaces the root's file by the text of tree; false leaves the old file.
bool store_tree(int root, const reg_key& tree) {
    std::string text;
    put_key(text, tree, "");
    std::string target = root_path(root);
    std::string temp = folder() + "/." + roots[root].file + ".XXXXXX";
    // mkstemp replaces the six X characters in place, so temp holds the real name for the rename
    // and the cleanup below.
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    if (cut_write_bytes >= 0 && size_t(cut_write_bytes) < text.size()) {
        write_all(fd, text.data(), size_t(cut_write_bytes));
        _exit(9);  // as a process killed in the middle of its write
    }
    // The data is synced before the rename. In the other order a power failure could leave the new
    // name on a file whose contents had not reached the disk.
    bool ok = write_all(fd, text.data(), text.size()) && fchmod(fd, 0600) == 0 && fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even after an earlier
    // failure.
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable. The new file is already in place, so a
    // failure here does not change the result.
    int dfd = open(folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

// Runs change on a copy of the root's current tree under the root's lock and
// stores the result when change succeeds.
template <class F>
LONG mutate(int root, F change) {
    // HKEY_LOCAL_MACHINE can be read from its file but not changed through these functions.
    if (read_only || root == ROOT_LM) return ERROR_ACCESS_DENIED;
    if (!make_folder(folder())) return ERROR_ACCESS_DENIED;
    // The lock has a file of its own because store_tree replaces the data file: a lock on that
    // would stay with the old inode, and the next process would lock the new one.
    std::string lock_path = folder() + "/" + roots[root].file + ".lock";
    int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return ERROR_ACCESS_DENIED;
    while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    roots[root].loaded = false;  // another process may have written under the lock
    refresh(root);
    reg_key copy = roots[root].tree;
    LONG rc = change(copy);
    if (rc == ERROR_SUCCESS) {
        if (store_tree(root, copy)) roots[root].tree = std::move(copy);
        else rc = ERROR_WRITE_FAULT;
        // The write gave the file a new identity, so the recorded one is dropped and the file read
        // again. This happens before the lock is released.
        roots[root].loaded = false;
        refresh(root);
    }
    flock(lock, LOCK_UN);
    close(lock);
    return rc;
}

// ---- handles and paths ----

void split_path(const char16_t* sub, std::vector<std::u16string>& path) {
    if (!sub) return;
    std::u16string part;
    for (const char16_t* p = sub;; p++) {
        if (*p == u'\\' || *p == 0) {
            // Empty components are dropped, so "\A\\B\" gives A and B, and a null or empty sub-key
            // adds nothing.
            if (!part.empty()) path.push_back(part);
            part.clear();
            if (*p == 0) break;
        } else {
            part += *p;
        }
    }
}

// The root, path and rights a handle stands for, plus the sub-key path.
LONG resolve(HKEY key, const char16_t* sub, int& root, std::vector<std::u16string>& path, REGSAM& access) {
    path.clear();
    access = KEY_ALL_ACCESS;
    if (key == HKEY_CURRENT_USER) root = ROOT_CU;
    else if (key == HKEY_LOCAL_MACHINE) root = ROOT_LM;
    else if (key == HKEY_USERS) root = ROOT_USERS;
    else if (key == HKEY_CLASSES_ROOT) {
        // HKEY_CLASSES_ROOT has no store of its own: it is the Software\Classes branch of the
        // current user's root.
        root = ROOT_CU;
        path = {u"Software", u"Classes"};
    } else {
        if (key < FIRST_KEY_HANDLE || key - FIRST_KEY_HANDLE >= open_keys.size()) return ERROR_INVALID_HANDLE;
        open_key& k = open_keys[key - FIRST_KEY_HANDLE];
        if (!k.used) return ERROR_INVALID_HANDLE;
        root = k.root;
        path = k.path;
        access = k.access;
    }
    split_path(sub, path);
    return ERROR_SUCCESS;
}

// Follows the first upto components. With 0 it returns the tree itself, and null means that some
// component is missing.
reg_key* find_key(reg_key& tree, const std::vector<std::u16string>& path, size_t upto) {
    reg_key* k = &tree;
    for (size_t i = 0; i < upto && k; i++) k = find_named(k->subs, path[i]);
    return k;
}

// Takes the lowest free slot, so the number of a closed key may soon stand for another key. Slot 2
// gives handle 0x1002.
HKEY new_handle(int root, const std::vector<std::u16string>& path, REGSAM access) {
    size_t slot = 0;
    while (slot < open_keys.size() && open_keys[slot].used) slot++;
    if (slot == open_keys.size()) open_keys.emplace_back();
    open_keys[slot] = {true, root, path, access};
    return FIRST_KEY_HANDLE + slot;
}

bool wants_write(REGSAM access) { return access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY); }

// An opened key, not a predefined root (HKEY_CLASSES_ROOT's own path may
// simply not exist yet).
bool opened_key(HKEY key) { return key >= FIRST_KEY_HANDLE && key < HKEY_CLASSES_ROOT; }

// A key opened earlier and deleted since answers ERROR_KEY_DELETED.
LONG existing(HKEY key, int root, const std::vector<std::u16string>& path, size_t own, reg_key*& k) {
    refresh(root);
    k = find_key(roots[root].tree, path, path.size());
    if (k) return ERROR_SUCCESS;
    if (opened_key(key) && !find_key(roots[root].tree, path, own)) return ERROR_KEY_DELETED;
    return ERROR_FILE_NOT_FOUND;
}

// Meant for handles that resolve has accepted. The 2 stands for Software and Classes, which
// resolve puts in front for HKEY_CLASSES_ROOT.
size_t own_length(HKEY key) {
    if (key >= FIRST_KEY_HANDLE && key - FIRST_KEY_HANDLE < open_keys.size())
        return open_keys[key - FIRST_KEY_HANDLE].path.size();
    return key == HKEY_CLASSES_ROOT ? 2 : 0;
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, const char16_t* sub, DWORD, REGSAM access, HKEY* out) {
    int root;
    std::vector<std::u16string> path;
    REGSAM have;
    if (LONG rc = resolve(key, sub, root, path, have); rc != ERROR_SUCCESS) return rc;
    // Write rights on this root are refused at opening, before the key is looked up.
    if (root == ROOT_LM && wants_write(access)) return ERROR_ACCESS_DENIED;
    reg_key* k;
    if (LONG rc = existing(key, root, path, own_length(key), k); rc != ERROR_SUCCESS) return rc;
    *out = new_handle(root, path, access);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY key, const char16_t* sub, DWORD, const char16_t*, DWORD, REGSAM access, void*,
                     HKEY* out, DWORD* disposition) {
    int root;
    std::vector<std::u16string> path;
    REGSAM have;
    if (LONG rc = resolve(key, sub, root, path, have); rc != ERROR_SUCCESS) return rc;
    refresh(root);
    // Existing keys are found without taking the lock, so opening one this way writes nothing and
    // works in read-only mode too.
    bool was = find_key(roots[root].tree, path, path.size()) != nullptr;
    if (!was) {
        if (key >= FIRST_KEY_HANDLE && !(have & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        LONG rc = mutate(root, [&](reg_key& tree) {
            reg_key* k = &tree;
            // Creates every missing component on the path, not just the last, and passes through
            // those already there.
            for (const auto& part : path) k = &insert_named(k->subs, part);
            return ERROR_SUCCESS;
        });
        if (rc != ERROR_SUCCESS) return rc;
    } else if (root == ROOT_LM && wants_write(access)) {
        return ERROR_ACCESS_DENIED;
    }
    if (disposition) *disposition = was ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *out = new_handle(root, path, access);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    // Predefined keys occupy no slot, so closing them succeeds and does nothing.
    if (key >= HKEY_CLASSES_ROOT && key <= HKEY_USERS) return ERROR_SUCCESS;
    if (key < FIRST_KEY_HANDLE || key - FIRST_KEY_HANDLE >= open_keys.size() ||
        !open_keys[key - FIRST_KEY_HANDLE].used)
        return ERROR_INVALID_HANDLE;
    // An empty record marks the slot free and drops its path and rights.
    open_keys[key - FIRST_KEY_HANDLE] = open_key();
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, const char16_t* name, DWORD*, DWORD* type, uint8_t* data, DWORD* size) {
    int root;
    std::vector<std::u16string> path;
    REGSAM have;
    if (LONG rc = resolve(key, nullptr, root, path, have); rc != ERROR_SUCCESS) return rc;
    if (key >= FIRST_KEY_HANDLE && !(have & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    reg_key* k;
    if (LONG rc = existing(key, root, path, path.size(), k); rc != ERROR_SUCCESS) return rc;
    // A null name and an empty one select the same value.
    reg_value* v = find_named(k->values, name ? std::u16string(name) : std::u16string());
    if (!v) return ERROR_FILE_NOT_FOUND;
    // The type is given before the size is checked, so the caller learns it from a size query or a
    // short buffer as well.
    if (type) *type = v->type;
    if (!size) return ERROR_SUCCESS;
    DWORD need = DWORD(v->data.size());
    // A short buffer gets no data, only the needed size in bytes. With null data the same size
    // comes back with success, so a caller can ask first and allocate afterwards.
    if (data && *size < need) {
        *size = need;
        return ERROR_MORE_DATA;
    }
    if (data) memcpy(data, v->data.data(), need);
    *size = need;
    return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, const char16_t* name, DWORD, DWORD type, const uint8_t* data, DWORD size) {
    int root;
    std::vector<std::u16string> path;
    REGSAM have;
    if (LONG rc = resolve(key, nullptr, root, path, have); rc != ERROR_SUCCESS) return rc;
    if (!(have & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (size && !data) return ERROR_INVALID_PARAMETER;
    std::u16string value_name = name ? name : u"";
    size_t own = own_length(key);
    return mutate(root, [&](reg_key& tree) {
        reg_key* k = find_key(tree, path, path.size());
        // Looked up inside the change because another process may have deleted the key. There is
        // no sub-key here, so own covers the whole path: an opened key that is missing was
        // deleted, while a predefined one simply has no entry yet.
        if (!k) return find_key(tree, path, own) || !opened_key(key) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        // An existing value keeps its place and the spelling of its name; type and data are
        // replaced together.
        reg_value& v = insert_named(k->values, value_name);
        v.type = type;
        v.data.assign(reinterpret_cast<const char*>(data), size);
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueW(HKEY key, const char16_t* name) {
    int root;
    std::vector<std::u16string> path;
    REGSAM have;
    if (LONG rc = resolve(key, nullptr, root, path, have); rc != ERROR_SUCCESS) return rc;
    if (!(have & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    std::u16string value_name = name ? name : u"";
    reg_key* k;
    if (LONG rc = existing(key, root, path, path.size(), k); rc != ERROR_SUCCESS) return rc;
    // Checked before mutate so that a missing value costs no lock and no rewrite of the file. The
    // same check is repeated under the lock, where the answer counts.
    if (!find_named(k->values, value_name)) return ERROR_FILE_NOT_FOUND;
    return mutate(root, [&](reg_key& tree) {
        reg_key* t = find_key(tree, path, path.size());
        if (!t || !erase_named(t->values, value_name)) return ERROR_FILE_NOT_FOUND;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKeyW(HKEY key, const char16_t* sub) {
    int root;
    std::vector<std::u16string> path;
    REGSAM have;
    if (LONG rc = resolve(key, sub, root, path, have); rc != ERROR_SUCCESS) return rc;
    // Past this test the path has at least one component, which the parent lookup and path.back()
    // below depend on.
    if (path.size() <= own_length(key)) return ERROR_ACCESS_DENIED;  // never a root or the key itself
    reg_key* k;
    if (LONG rc = existing(key, root, path, own_length(key), k); rc != ERROR_SUCCESS) return rc;
    // A key with subkeys is not deleted here; RegDeleteTreeW is the call for that. Its values do
    // not prevent deletion.
    if (!k->subs.empty()) return ERROR_ACCESS_DENIED;
    return mutate(root, [&](reg_key& tree) {
        reg_key* parent = find_key(tree, path, path.size() - 1);
        if (!parent) return ERROR_FILE_NOT_FOUND;
        reg_key* t = find_named(parent->subs, path.back());
        if (!t) return ERROR_FILE_NOT_FOUND;
        // Tested again on the locked copy, since another process may have added a subkey after the
        // first test.
        if (!t->subs.empty()) return ERROR_ACCESS_DENIED;
        erase_named(parent->subs, path.back());
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteTreeW(HKEY key, const char16_t* sub) {
    int root;
    std::vector<std::u16string> path;
    REGSAM have;
    if (LONG rc = resolve(key, sub, root, path, have); rc != ERROR_SUCCESS) return rc;
    reg_key* k;
    if (LONG rc = existing(key, root, path, own_length(key), k); rc != ERROR_SUCCESS) return rc;
    // True when a sub-key was named: that key goes with everything below it. Without one, the
    // handle's own key is emptied but stays, so the handle remains usable.
    bool whole = path.size() > own_length(key);
    return mutate(root, [&](reg_key& tree) {
        reg_key* t = find_key(tree, path, path.size());
        if (!t) return ERROR_FILE_NOT_FOUND;
        if (!whole) {  // the key stays; what is below it goes
            t->subs.clear();
            t->values.clear();
            return ERROR_SUCCESS;
        }
        // The parent is sure to be found, because the key itself was just reached through it.
        erase_named(find_key(tree, path, path.size() - 1)->subs, path.back());
        return ERROR_SUCCESS;
    });
}

namespace {

// On entry len is the capacity in units with the terminator, on return the length without it. A
// four-letter name needs capacity 5 and returns 4, also when the buffer is too small, so the
// caller must add one before trying again.
LONG put_name(const std::u16string& name, char16_t* out, DWORD* len) {
    if (!len) return ERROR_INVALID_PARAMETER;
    if (!out || *len < name.size() + 1) {
        *len = DWORD(name.size());
        return ERROR_MORE_DATA;
    }
    memcpy(out, name.data(), name.size() * 2);
    out[name.size()] = 0;
    *len = DWORD(name.size());
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegEnumKeyExW(HKEY key, DWORD index, char16_t* name, DWORD* name_len) {
    int root;
    std::vector<std::u16string> path;
    REGSAM have;
    if (LONG rc = resolve(key, nullptr, root, path, have); rc != ERROR_SUCCESS) return rc;
    reg_key* k;
    if (LONG rc = existing(key, root, path, path.size(), k); rc != ERROR_SUCCESS) return rc;
    // Indexes follow the sorted order of the current tree. Adding or deleting a key between two
    // calls shifts them, so a loop that deletes as it goes can skip entries.
    if (index >= k->subs.size()) return ERROR_NO_MORE_ITEMS;
    return put_name(k->subs[index].name, name, name_len);
}

LONG RegEnumValueW(HKEY key, DWORD index, char16_t* name, DWORD* name_len, DWORD* type, uint8_t* data,
                   DWORD* size) {
    int root;
    std::vector<std::u16string> path;
    REGSAM have;
    if (LONG rc = resolve(key, nullptr, root, path, have); rc != ERROR_SUCCESS) return rc;
    reg_key* k;
    if (LONG rc = existing(key, root, path, path.size(), k); rc != ERROR_SUCCESS) return rc;
    if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
    const reg_value& v = k->values[index];
    // The name comes before the data, so a data buffer that is too small still leaves name and
    // type filled in. name_len then holds the length and must be set back to the capacity before
    // the call is repeated.
    if (LONG rc = put_name(v.name, name, name_len); rc != ERROR_SUCCESS) return rc;
    if (type) *type = v.type;
    // Data is handed over only when size is given; a data pointer without it is ignored.
    if (size) {
        DWORD need = DWORD(v.data.size());
        if (data && *size < need) {
            *size = need;
            return ERROR_MORE_DATA;
        }
        if (data) memcpy(data, v.data.data(), need);
        *size = need;
    }
    return ERROR_SUCCESS;
}

// Forgets the cached trees and all opened keys, so handles from before the call must not be used
// again: their numbers will be given out anew. Null returns to the folder chosen from the
// environment.
void registry_set_folder(const char* f) {
    folder_override = f ? f : "";
    for (auto& r : roots) {
        r.loaded = false;
        r.tree = reg_key();
    }
    open_keys.clear();
}

void registry_set_read_only(bool on) { read_only = on; }

void registry_test_cut_write(long bytes) { cut_write_bytes = bytes; }

// The text is relative to the key: its own header is [] and subkeys follow by their names below
// it. It includes changes other processes have stored, because the root is refreshed first. A bad
// handle or a missing key gives an empty string, while an existing key without content gives its
// header line.
std::string registry_canonical_text(HKEY key) {
    int root;
    std::vector<std::u16string> path;
    REGSAM have;
    if (resolve(key, nullptr, root, path, have) != ERROR_SUCCESS) return {};
    refresh(root);
    reg_key* k = find_key(roots[root].tree, path, path.size());
    std::string out;
    if (k) put_key(out, *k, "");
    return out;
}
