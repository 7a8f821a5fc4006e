// Output translate tables from definition files. A table file may name a
// module file on its first line; the chain is read into one buffer, module
// first, and its lines are taken from the last to the first, so that the
// last definition of a code wins and a file overrides its modules.
#include "trtable.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "config.h"
#include "startup.h"

namespace {

constexpr size_t TEXT_MAX = 32768;     // the whole chain of one table
constexpr size_t BLOCK_MAX = 131072;   // a compiled table
constexpr int NAME_MAX_CHARS = 260;    // module names from this length are refused
constexpr int MAX_CODES = 256;
constexpr int MAX_MODES = 256;
constexpr int ROW_MAX = 255;           // a sequence's length is kept in a byte
constexpr uint32_t NUMBER_LIMIT = 2097151;

const char* const messages[25] = {
    "", "digit expected", "number exceeds 255", "non-mode line starts with '-'", "unrecognised line code",
    "file too big", "can't open", "can't read", "file not ASCII / not terminated by newline", "invalid syntax",
    "string exceeds 30 chars!", "file contains embedded nulls", "duplicate string", "colon expected",
    "invalid PROG mode", "invalid USER mode", "invalid utf code", "too many strings",
    "caps exchange value must exceed 4", "already specified as upper case", "can't read scan file",
    "can't allocate memory", "MOD: filename too long", "too many characters in unicode table", "unknown error"};

// The table being compiled and what its messages name.
struct compile_state {
    int stream;
    char path[1024];
    char module[NAME_MAX_CHARS + 1];
    bool module_named;
    char* text;      // the chain, TEXT_MAX bytes
    size_t start;    // the chain begins here (it is read from the end down)
    const char* line;  // the line being processed
};
compile_state cs;

int line_number(const char* line) {
    int n = 1;
    for (const char* p = line; p > cs.text + cs.start && p[-1] != 12; p--)
        if (p[-1] == '\n') n++;
    return n;
}

[[noreturn]] void definition_error(int number) {
    if (number > 24) number = 24;
    char shown[81];
    size_t k = 0;
    if (cs.line)
        for (const char* p = cs.line; k < 80 && *p && *p != '\n' && *p != 12 && *p != '\r'; p++) shown[k++] = *p;
    shown[k] = 0;
    fprintf(stderr, "Stream %u: %s%s%s line : %u %s. \"%s\"\n", unsigned(cs.stream), cs.path,
            cs.module_named ? " MOD:" : "", cs.module_named ? cs.module : "", unsigned(cs.line ? line_number(cs.line) : 0),
            messages[number], shown);
    fflush(stderr);
    leave_interpreter(1);
}

bool parameter(const char* name, char* out, size_t cap) {
    char16_t wide[64];
    size_t n = 0;
    while (name[n] && n < 63) wide[n] = char16_t(name[n]), n++;
    wide[n] = 0;
    const char16_t* v = config_lookup_wide(wide);
    if (!v || !v[0]) return false;
    return utf16_to_utf8_lossless(v, out, cap) >= 0;
}

bool is_separator(char c) { return c == '/' || c == '\\' || c == ':'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool regular_file(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Resolves a table or module name to a path: ".TOT" when it has no
// extension; a name with a separator is a path; else the "APLTRANS"
// folders, or the product folder's "apltrans". The file being read is
// passed over when a module is searched.
bool resolve(const char* given, char* path, size_t cap, const char* reading) {
    char name[1024];
    if (strlen(given) + 5 >= sizeof name) return false;
    strcpy(name, given);
    size_t n = strlen(name);
    long last = -1;
    for (size_t i = 0; i < n; i++)
        if (name[i] == '.' || is_separator(name[i])) last = long(i);
    if ((last < 0 || name[last] != '.') && !(n && is_separator(name[n - 1]))) strcat(name, ".TOT");
    for (const char* c = name; *c; c++)
        if (is_separator(*c)) return snprintf(path, cap, "%s", name) < int(cap);
    char folders[2048];
    if (parameter("APLTRANS", folders, sizeof folders)) {
        char* start = folders;
        for (;;) {
            char* end = strchr(start, ';');
            if (end) *end = 0;
            if (snprintf(path, cap, "%s/%s", start, name) >= int(cap)) return false;
            bool same = reading && strcmp(path, reading) == 0;
            if (!end || (!same && regular_file(path))) return true;
            start = end + 1;
        }
    }
    char home[1024];
    if (!parameter("TAVREL", home, sizeof home)) return false;
    return snprintf(path, cap, "%s/apltrans/%s", home, name) < int(cap);
}

char last_reported[1024];

// Opens a definition file; a failure is reported once per path unless quiet.
int open_definition(const char* path, bool quiet, const char* suffix) {
    int fd = path[0] ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd >= 0) return fd;
    if (quiet || !path[0] || strcmp(path, last_reported) == 0) return -1;
    snprintf(last_reported, sizeof last_reported, "%s", path);
    fprintf(stderr, "Stream %u : Can't access \"%s\"%s", unsigned(cs.stream), path, suffix);
    fflush(stderr);
    return -1;
}

// Reads a file in front of the chain, after a form feed; the text must end
// in a line feed once trailing Ctrl-Z and blanks are dropped.
void read_in_front(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        definition_error(7);
    }
    size_t size = size_t(st.st_size);
    if (size + 1 > cs.start) {
        close(fd);
        definition_error(5);
    }
    char* at = cs.text + cs.start - size;
    size_t done = 0;
    while (done < size) {
        ssize_t k = read(fd, at + done, size - done);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        done += size_t(k);
    }
    close(fd);
    if (done != size) definition_error(7);
    size_t end = size;
    while (end && (at[end - 1] == 26 || at[end - 1] == ' ' || at[end - 1] == '\t')) end--;
    if (!end || at[end - 1] != '\n') {
        cs.line = at;
        definition_error(8);
    }
    // the dropped tail is blanked so that the chain stays one text
    for (size_t i = end; i < size; i++) at[i] = ' ';
    cs.start -= size + 1;
    cs.text[cs.start] = 12;
}

// The module named on the first line of the text at cs.start, or false.
bool module_named(char* name) {
    const char* p = cs.text + cs.start + 1;
    const char* end = cs.text + TEXT_MAX;
    for (;;) {
        while (p < end && (is_space(*p) || *p == '\n')) p++;
        if (p < end && *p == '+') {
            while (p < end && *p != '\n') p++;
            continue;
        }
        break;
    }
    if (end - p < 3 || strncmp(p, "MOD", 3) != 0) return false;
    cs.line = p;
    p += 3;
    while (p < end && is_space(*p)) p++;
    if (p >= end || *p != ':') definition_error(13);
    p++;
    while (p < end && is_space(*p)) p++;
    int n = 0;
    while (p < end && !is_space(*p) && *p != '\n' && *p != '+') {
        if (n >= NAME_MAX_CHARS - 1) definition_error(22);
        name[n++] = *p++;
    }
    name[n] = 0;
    return n > 0;
}

// ---- the lines ----

struct table_build {
    uint32_t modes;
    uint32_t char_count;
    uint32_t codes[MAX_CODES];
    bool code_defined[MAX_CODES];
    bool cc_defined, mode_defined[MAX_MODES], utf_defined;
    uint8_t utf;
    // sequences: per row (codes, then CC, then modes), per mode
    uint8_t* lengths;   // (MAX_CODES + 1 + MAX_MODES) × modes
    uint8_t* bytes;     // the same rows × modes × ROW_MAX
    special_entry specials[1 + 1 + 3 * 256];
    bool special_defined[1 + 1 + 3 * 256];
    uint32_t special_count;
    uint8_t reset[ROW_MAX];
    uint8_t reset_length;
};

void skip_space(const char*& p) {
    while (is_space(*p)) p++;
}

// A decimal or 0x number; error 1 without digits, 2 when it grows too large.
uint32_t number(const char*& p) {
    uint32_t v = 0;
    bool any = false;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        for (;; p++) {
            int d = *p >= '0' && *p <= '9' ? *p - '0' : *p >= 'a' && *p <= 'f' ? *p - 'a' + 10
                  : *p >= 'A' && *p <= 'F' ? *p - 'A' + 10 : -1;
            if (d < 0) break;
            if (v > NUMBER_LIMIT) definition_error(2);
            v = v * 16 + uint32_t(d), any = true;
        }
    } else {
        for (; *p >= '0' && *p <= '9'; p++) {
            if (v > NUMBER_LIMIT) definition_error(2);
            v = v * 10 + uint32_t(*p - '0'), any = true;
        }
    }
    if (!any) definition_error(1);
    return v;
}

// Only white space and a comment may end a definition.
void line_end(const char* p) {
    skip_space(p);
    if (*p != '\n' && *p != '+' && *p != 12) definition_error(9);
}

// One sequence of numbers; stops at ",", "*", a comment or the line's end.
int sequence(const char*& p, uint8_t* out) {
    int n = 0;
    for (;;) {
        skip_space(p);
        if (!(*p >= '0' && *p <= '9')) return n;
        uint32_t v = number(p);
        if (n >= ROW_MAX) definition_error(5);
        out[n++] = uint8_t(v);
    }
}

// The sequences of a row for every mode, with the "*" restart.
void row_sequences(const char*& p, table_build& t, uint32_t row) {
    uint8_t seq[MAX_MODES][ROW_MAX];
    int len[MAX_MODES];
    uint32_t given = 0;
    bool star = false;
    for (;;) {
        if (given >= t.modes) definition_error(9);
        len[given] = sequence(p, seq[given]);
        given++;
        skip_space(p);
        if (*p == ',') {
            p++;
            continue;
        }
        if (*p == '*') {
            p++;
            star = true;
        }
        break;
    }
    line_end(p);
    for (uint32_t m = 0; m < t.modes; m++) {
        uint32_t from = m < given ? m : star ? m % given : MAX_MODES;
        int l = from < MAX_MODES ? len[from] : 0;
        t.lengths[row * t.modes + m] = uint8_t(l);
        if (l) memcpy(t.bytes + (size_t(row) * t.modes + m) * ROW_MAX, seq[from], size_t(l));
    }
}

int special_slot(int32_t code) {
    if (code == -1) return 0;
    if (code == -2) return 1;
    return 2 + (-code - 768);  // V 0..255, C 0..255, B 0..255 lie one after another
}

void process_line(const char* line, table_build& t) {
    const char* p = line;
    skip_space(p);
    cs.line = p;
    if (*p == '\n' || *p == '+' || *p == 12) return;
    if (strncmp(p, "MOD", 3) == 0) {
        p += 3;
        skip_space(p);
        if (*p != ':') definition_error(13);
        p++;
        skip_space(p);
        int n = 0;
        while (!is_space(*p) && *p != '\n' && *p != '+' && *p != 12) {
            if (n >= NAME_MAX_CHARS - 1) definition_error(22);
            cs.module[n++] = *p++;
        }
        cs.module[n] = 0;
        cs.module_named = true;
        line_end(p);
        return;
    }
    if (strncmp(p, "UTF", 3) == 0) {
        p += 3;
        skip_space(p);
        if (*p != ':') definition_error(13);
        p++;
        skip_space(p);
        uint32_t v = number(p);
        if (v != 8 && v != 16) definition_error(16);
        line_end(p);
        if (!t.utf_defined) t.utf = uint8_t(v), t.utf_defined = true;
        return;
    }
    int32_t special = 0;
    if (strncmp(p, "INIT", 4) == 0) special = -1, p += 4;
    else if (strncmp(p, "RESET", 5) == 0) special = -2, p += 5;
    else if (*p == 'V' || *p == 'C' || *p == 'B') {
        if (p[0] == 'C' && p[1] == 'C') {
            p += 2;
            skip_space(p);
            if (*p != ':') definition_error(13);
            p++;
            if (t.cc_defined) return;
            t.cc_defined = true;
            row_sequences(p, t, MAX_CODES);
            return;
        }
        char kind = *p++;
        skip_space(p);
        uint32_t n = number(p);
        if (n > 255) definition_error(2);
        special = (kind == 'V' ? -768 : kind == 'C' ? -1024 : -1280) - int32_t(n);
    }
    if (special) {
        skip_space(p);
        if (*p != ':') definition_error(13);
        p++;
        int slot = special_slot(special);
        if (t.special_defined[slot]) return;
        t.special_defined[slot] = true;
        uint8_t seq[ROW_MAX];
        int n = sequence(p, seq);
        line_end(p);
        if (special == -2) {
            memcpy(t.reset, seq, size_t(n));
            t.reset_length = uint8_t(n);
        }
        special_entry& e = t.specials[t.special_count++];
        e.code = special;
        e.length = uint8_t(n < 8 ? n : 8);
        memcpy(e.bytes, seq, e.length);
        return;
    }
    if (*p == 'M') {
        p++;
        skip_space(p);
        uint32_t n = number(p);
        if (n > 255) definition_error(2);
        // a mode row beyond the table's modes has no place in it
        if (n >= t.modes) definition_error(9);
        skip_space(p);
        if (*p != ':') definition_error(13);
        p++;
        if (t.mode_defined[n]) return;
        t.mode_defined[n] = true;
        row_sequences(p, t, MAX_CODES + 1 + n);
        return;
    }
    if (*p >= '0' && *p <= '9') {
        uint32_t code = number(p);
        skip_space(p);
        if (*p != ':') definition_error(13);
        p++;
        uint32_t row = 0;
        while (row < t.char_count && t.codes[row] != code) row++;
        if (row == t.char_count) {
            if (t.char_count >= MAX_CODES) definition_error(23);
            t.codes[t.char_count++] = code;
        }
        if (t.code_defined[row]) return;
        t.code_defined[row] = true;
        row_sequences(p, t, row);
        return;
    }
    definition_error(9);
}

// The number of modes: the most commas after the last colon of any line.
uint32_t count_modes(const char* from, const char* end) {
    uint32_t most = 0;
    const char* line = from;
    while (line < end) {
        const char* e = line;
        while (e < end && *e != '\n' && *e != 12) e++;
        const char* colon = nullptr;
        const char* stop = line;
        while (stop < e && *stop != '+') {
            if (*stop == ':') colon = stop;
            stop++;
        }
        uint32_t commas = 0;
        if (colon)
            for (const char* q = colon; q < stop; q++) commas += *q == ',';
        if (commas > most) most = commas;
        line = e + 1;
    }
    return most + 1 > MAX_MODES ? MAX_MODES : most + 1;
}

output_table* build_table(table_build& t) {
    uint32_t rows = t.char_count + 2 + t.modes;
    size_t pool = 0;
    for (uint32_t r = 0; r < MAX_CODES + 1 + t.modes; r++)
        for (uint32_t m = 0; m < t.modes; m++) pool += t.lengths[r * t.modes + m];
    size_t total = sizeof(output_table) + sizeof(uint32_t) * t.char_count + rows * t.modes + sizeof(uint32_t) * rows +
                   pool + sizeof(special_entry) * t.special_count + t.reset_length + 64;
    if (total > BLOCK_MAX) definition_error(5);
    char* block = static_cast<char*>(calloc(1, total));
    if (!block) definition_error(21);
    output_table* out = reinterpret_cast<output_table*>(block);
    char* at = block + sizeof(output_table);
    uint32_t* codes = reinterpret_cast<uint32_t*>(at);
    at += sizeof(uint32_t) * t.char_count;
    uint32_t* offsets = reinterpret_cast<uint32_t*>(at);
    at += sizeof(uint32_t) * rows;
    special_entry* specials = reinterpret_cast<special_entry*>(at);
    at += sizeof(special_entry) * t.special_count;
    uint8_t* lengths = reinterpret_cast<uint8_t*>(at);
    at += rows * t.modes;
    uint8_t* reset = reinterpret_cast<uint8_t*>(at);
    at += t.reset_length;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(at);
    // the rows as the streams read them: characters, the absent character,
    // the reset ("CC"), then the switches to each mode
    uint32_t used = 0;
    for (uint32_t r = 0; r < rows; r++) {
        uint32_t from = r < t.char_count ? r : r == t.char_count ? UINT32_MAX : r == t.char_count + 1 ? MAX_CODES
                                                                 : MAX_CODES + 1 + (r - t.char_count - 2);
        offsets[r] = used;
        for (uint32_t m = 0; m < t.modes; m++) {
            uint8_t l = from == UINT32_MAX ? 0 : t.lengths[from * t.modes + m];
            lengths[r * t.modes + m] = l;
            if (l) memcpy(bytes + used, t.bytes + (size_t(from) * t.modes + m) * ROW_MAX, l);
            used += l;
        }
    }
    memcpy(codes, t.codes, sizeof(uint32_t) * t.char_count);
    // the INIT entry first
    uint32_t k = 0;
    for (uint32_t i = 0; i < t.special_count; i++)
        if (t.specials[i].code == -1) specials[k++] = t.specials[i];
    for (uint32_t i = 0; i < t.special_count; i++)
        if (t.specials[i].code != -1) specials[k++] = t.specials[i];
    memcpy(reset, t.reset, t.reset_length);
    out->refcount = 1;
    out->modes = t.modes;
    out->char_codes = codes;
    out->char_count = t.char_count;
    out->row_lengths = lengths;
    out->row_offsets = offsets;
    out->bytes = bytes;
    out->utf_code = t.utf;
    out->specials = specials;
    out->special_count = t.special_count;
    out->reset_bytes = reset;
    out->reset_length = t.reset_length;
    return out;
}

// The tables made so far, by the identity of their file, to be shared. The
// size and change time are part of it: a file removed and another written
// may get the same inode, and must not find the old table.
struct made_table {
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec changed;
    output_table* table;
};

bool same_file(const made_table& m, const struct stat& st) {
    return m.dev == st.st_dev && m.ino == st.st_ino && m.size == st.st_size &&
           m.changed.tv_sec == st.st_mtim.tv_sec && m.changed.tv_nsec == st.st_mtim.tv_nsec;
}
made_table made[STREAM_RECORDS + 1];
int made_count = 0;

}  // namespace

output_table* compile_table_file(int stream, const char* path) {
    cs = compile_state{};
    cs.stream = stream;
    snprintf(cs.path, sizeof cs.path, "%s", path);
    int fd = open_definition(path, false, "\n");
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) == 0)
        for (int i = 0; i < made_count; i++)
            if (same_file(made[i], st)) {
                close(fd);
                made[i].table->refcount++;
                return made[i].table;
            }
    static char text[TEXT_MAX + 1];
    cs.text = text;
    cs.start = TEXT_MAX;
    text[TEXT_MAX] = 0;
    read_in_front(fd);
    char module[NAME_MAX_CHARS];
    char reading[1024];
    snprintf(reading, sizeof reading, "%s", path);
    while (module_named(module)) {
        char module_path[1024];
        if (!resolve(module, module_path, sizeof module_path, reading)) module_path[0] = 0;
        int mfd = open_definition(module_path, false, " from ");
        if (mfd < 0) definition_error(0);
        snprintf(reading, sizeof reading, "%s", module_path);
        read_in_front(mfd);
    }
    static table_build t;
    memset(&t, 0, sizeof t);
    t.modes = count_modes(text + cs.start, text + TEXT_MAX);
    size_t row_count = MAX_CODES + 1 + t.modes;
    t.lengths = static_cast<uint8_t*>(calloc(row_count * t.modes, 1));
    t.bytes = static_cast<uint8_t*>(malloc(row_count * t.modes * ROW_MAX));
    if (!t.lengths || !t.bytes) definition_error(21);
    // the lines' starts, then the lines from the last to the first
    static uint32_t starts[TEXT_MAX];
    uint32_t count = 0;
    for (size_t i = cs.start + 1; i < TEXT_MAX; i++)
        if (text[i - 1] == '\n' || text[i - 1] == 12) starts[count++] = uint32_t(i);
    while (count--) process_line(text + starts[count], t);
    output_table* table = build_table(t);
    free(t.lengths);
    free(t.bytes);
    if (made_count <= STREAM_RECORDS) made[made_count++] = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, table};
    return table;
}

void load_stream_tables() {
    for (int n = 1; n <= 31; n++) {
        if (n == 3 || n == 4) continue;
        struct stat st;
        if (fstat(n, &st) != 0) continue;
        bool tty = isatty(n);
        if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode) && !(fcntl(n, F_GETFL) & (O_WRONLY | O_RDWR))) continue;
        char key[16], name[1024];
        snprintf(key, sizeof key, "APLT%d", n);
        bool quiet = false;
        if (!parameter(key, name, sizeof name)) {
            // a terminal's table is named after the terminal; other streams
            // look for "redirected" and say nothing when it is not there
            if (!tty) {
                strcpy(name, "redirected");
                quiet = true;
            } else if (!parameter("APLT", name, sizeof name)) {
                const char* term = getenv_shadow("TERM");
                snprintf(name, sizeof name, "%s", term && term[0] ? term : "default");
                quiet = true;  // only a table asked for by name is missed aloud
            }
        }
        char path[1024];
        if (!resolve(name, path, sizeof path, nullptr)) continue;
        cs = compile_state{};
        cs.stream = n;
        if (quiet && !regular_file(path)) continue;
        output_table* t = compile_table_file(n, path);
        if (t) stream_file_tables[n] = t;
    }
}
