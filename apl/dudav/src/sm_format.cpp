// The date format file: located by "APLF"/"APLFMT"/"TAVREL", read once and
// compiled into fixed tables of day names, month names and date pictures.
// Its faults never stop the interpreter; they are kept as an error number
// that the screen manager signals when a date field needs the file.
#include "sm_format.h"
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "startup.h"

namespace {

constexpr int TEXT_MAX = 16;          // longest text a field can use
constexpr int STORED_MAX = 64;        // longer ones are kept cut, to report NONCE on use
constexpr long FILE_MAX = 32768;      // the whole file must fit this buffer

// A length of -1 marks an undefined slot, 0 a defined but empty text. The length may exceed
// STORED_MAX: it then gives the true size while text holds the first 64 characters, so test length
// before relying on text.
struct text_slot {
    int length;  // -1 when undefined
    char32_t text[STORED_MAX + 1];
};

text_slot days[7], months[12], formats[10], alternatives[10];
// 70 means the file could not be named, opened or read, or was too big; 71 means its contents were
// refused. Either result is kept like a success, so a failed load is not tried again until
// format_table_forget.
int load_state = -1;  // -1 not read yet, else 0, 70 or 71
// The one buffer behind format_text: the next call that finds a text overwrites it, so a caller
// needing two texts copies the first.
char32_t one_text[TEXT_MAX + 1];

void clear_tables() {
    for (text_slot& s : days) s.length = -1;
    for (text_slot& s : months) s.length = -1;
    for (text_slot& s : formats) s.length = -1;
    for (text_slot& s : alternatives) s.length = -1;
}

// The configured value of a parameter as UTF-8, or false.
bool parameter(const char* name, char* out, size_t cap) {
    char16_t wide[64];
    size_t n = 0;
    while (name[n] && n < 63) { wide[n] = char16_t(name[n]); n++; }
    wide[n] = 0;
    const char16_t* v = config_lookup_wide(wide);
    // A parameter set to empty text counts as not set, so the caller goes on to its next choice.
    if (!v || !v[0]) return false;
    return utf16_to_utf8_lossless(v, out, cap) >= 0;
}

bool is_separator(char c) { return c == '/' || c == '\\' || c == ':'; }

bool regular_file(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The path of the format file; false when none can be named.
bool locate(char* path, size_t cap) {
    char name[1024];
    if (!parameter("APLF1", name, sizeof name) && !parameter("APLF", name, sizeof name))
        strcpy(name, "default");
    size_t n = strlen(name);
    // Finds the last "." or separator, so that a dot in a folder name is not taken for an
    // extension: "a.b/c" ends on "/" and becomes "a.b/c.TFT", while "c.x" stays as it is.
    long last = -1;
    for (size_t i = 0; i < n; i++)
        if (name[i] == '.' || is_separator(name[i])) last = long(i);
    bool ends_in_separator = n && is_separator(name[n - 1]);
    if ((last < 0 || name[last] != '.') && !ends_in_separator) {
        // Leaves room for the four characters added and the closing null.
        if (n + 4 >= sizeof name) return false;
        strcat(name, ".TFT");
    }
    // A name holding any separator is used as the path itself; neither APLFMT nor TAVREL is
    // consulted.
    for (const char* c = name; *c; c++)
        if (is_separator(*c)) {
            if (strlen(name) >= cap) return false;
            strcpy(path, name);
            return true;
        }
    char folders[2048];
    // Tries the folders between semicolons in order. The last one is taken without looking whether
    // the file exists, so a file found nowhere shows up as a failed open in load. TAVREL serves
    // only when APLFMT is not set.
    if (parameter("APLFMT", folders, sizeof folders)) {
        char* start = folders;
        for (;;) {
            char* end = strchr(start, ';');
            if (end) *end = 0;
            if (snprintf(path, cap, "%s/%s", start, name) >= int(cap)) return false;
            if (!end || regular_file(path)) return true;
            start = end + 1;
        }
    }
    char home[1024];
    if (!parameter("TAVREL", home, sizeof home)) return false;
    return snprintf(path, cap, "%s/aplfmt/%s", home, name) < int(cap);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "\" and a number: the byte it stands for; false when no digits follow.
bool escape(const char*& p, const char* end, char32_t* out) {
    const char* q = p + 1;
    unsigned v = 0;
    bool any = false;
    if (q + 1 < end && q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
        q += 2;
        for (; q < end; q++) {
            int d = *q >= '0' && *q <= '9' ? *q - '0' : *q >= 'a' && *q <= 'f' ? *q - 'a' + 10
                  : *q >= 'A' && *q <= 'F' ? *q - 'A' + 10 : -1;
            if (d < 0) break;
            v = v * 16 + unsigned(d), any = true;
            // Testing after each digit also keeps v from overflowing on a long run of digits.
            if (v > 255) return false;
        }
    } else {
        for (; q < end && *q >= '0' && *q <= '9'; q++) {
            v = v * 10 + unsigned(*q - '0'), any = true;
            if (v > 255) return false;
        }
    }
    if (!any) return false;
    *out = char32_t(v);
    p = q;
    return true;
}

// Copies at most STORED_MAX characters but records n as given, so t needs to hold only the smaller
// of the two.
void put(text_slot& s, const char32_t* t, int n) {
    s.length = n;
    int k = n < STORED_MAX ? n : STORED_MAX;
    memcpy(s.text, t, sizeof(char32_t) * size_t(k));
    s.text[k] = 0;
}

// A "D" or "M" line: names up to the end or "+". False on a fault.
bool name_line(const char* p, const char* end, text_slot* group, int cap, int* count) {
    while (p < end && is_blank(*p)) p++;
    if (p == end || *p != ':') return false;
    p++;
    for (;;) {
        while (p < end && is_blank(*p)) p++;
        if (p == end || *p == '+') return true;
        char32_t name[STORED_MAX];
        int n = 0;
        while (p < end && !is_blank(*p) && *p != '+') {
            char32_t c;
            if (*p == '\\') {
                if (!escape(p, end, &c)) return false;
            } else if (is_letter(*p)) {
                c = char32_t(*p++);
            } else {
                return false;
            }
            if (n < STORED_MAX) name[n] = c;
            n++;
        }
        if (n == 0 || n > STORED_MAX) return false;
        // Surplus names are counted but not stored, which lets compile refuse the file by its
        // count. The count runs on across lines, so the seven day names may be spread over several
        // "D" lines.
        if (*count < cap) put(group[*count], name, n);
        ++*count;
    }
}

// An "F" line: number, optional "=" alternative, ":" and the picture.
bool format_line(const char* p, const char* end, int* format_count) {
    int n = 0;
    bool any = false;
    while (p < end && *p >= '0' && *p <= '9') {
        n = n * 10 + (*p++ - '0'), any = true;
        // Stops n before it can overflow; numbers 10 to 255 are still parsed and checked, then
        // dropped below.
        if (n > 255) return false;
    }
    if (!any) return false;
    // Counts each numbered line, repeated and unused numbers included, towards the limit of ten in
    // compile.
    ++*format_count;
    bool known = n < 10 && formats[n].length >= 0;
    while (p < end && is_blank(*p)) p++;
    char32_t text[STORED_MAX];
    int k = 0;
    bool have_alternative = false;
    char32_t alternative[STORED_MAX];
    int ak = 0;
    if (p < end && *p == '=') {
        p++;
        have_alternative = true;
        // The alternative runs to the first ":" with its blanks kept, and "+" is an ordinary
        // character here. A ":" within it has to be written as an escape.
        while (p < end && *p != ':') {
            char32_t c;
            if (*p == '\\') {
                if (!escape(p, end, &c)) return false;
            } else if (*p >= 32 && *p <= 126) {
                c = char32_t(*p++);
            } else {
                return false;
            }
            // Characters past the array are counted but not stored, so the true length is still
            // known at the end.
            if (ak < STORED_MAX) alternative[ak] = c;
            ak++;
        }
    }
    if (p == end || *p != ':') return false;
    p++;
    int last_nonblank = 0;
    // Here "+" ends the picture and starts a remark; a "+" to be shown has to be an escape.
    while (p < end && *p != '+') {
        char32_t c;
        if (*p == '\\') {
            if (!escape(p, end, &c)) return false;
        } else if (*p >= 32 && *p <= 126) {
            c = char32_t(*p++);
        } else if (is_blank(*p)) {
            c = U' ';
            p++;
        } else {
            return false;
        }
        if (k < STORED_MAX) text[k] = c;
        k++;
        // Trailing blanks are dropped, also those written as "\32", while leading ones stay. A
        // picture of blanks alone is a fault.
        if (c != U' ') last_nonblank = k;
    }
    k = last_nonblank;
    if (k == 0) return false;
    if (known || n >= 10) return true;  // the first definition of a number stands
    put(formats[n], text, k < STORED_MAX ? k : STORED_MAX);
    // put was given the cut length, as text holds no more; the true one is restored here. A
    // picture of 70 characters keeps 64 and reports 70.
    if (k > STORED_MAX) formats[n].length = k;
    if (have_alternative) {
        put(alternatives[n], alternative, ak < STORED_MAX ? ak : STORED_MAX);
        if (ak > STORED_MAX) alternatives[n].length = ak;
    }
    return true;
}

int compile(const char* text, long size) {
    // The closing newline is required because the loop below relies on memchr finding one for each
    // line, the last included.
    if (size == 0 || text[size - 1] != '\n') return 71;
    int day_count = 0, month_count = 0, format_count = 0;
    const char* p = text;
    const char* end = text + size;
    while (p < end) {
        const char* eol = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
        const char* q = p;
        while (q < eol && is_blank(*q)) q++;
        bool ok = true;
        if (q == eol || *q == '+') {
        } else if (*q == 'D' || *q == 'M') {
            bool day = *q == 'D';
            ok = name_line(q + 1, eol, day ? days : months, day ? 7 : 12, day ? &day_count : &month_count);
        } else if (*q == 'F') {
            ok = format_line(q + 1, eol, &format_count);
        } else {
            ok = false;
        }
        if (!ok) return 71;
        p = eol + 1;
    }
    // All day and month names must be there, but fewer than ten pictures will do: the numbers left
    // out stay undefined.
    if (day_count != 7 || month_count != 12 || format_count > 10) return 71;
    return 0;
}

int load() {
    clear_tables();
    char path[4096];
    if (!locate(path, sizeof path)) return 70;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 70;
    static char buffer[FILE_MAX + 1];
    long size = 0;
    for (;;) {
        // The buffer is one byte larger than the limit, so a file of exactly 32768 bytes passes
        // and a longer one is noticed by its extra byte. The size asked for never reaches 0, which
        // would look like the end of the file.
        ssize_t got = read(fd, buffer + size, size_t(FILE_MAX + 1 - size));
        if (got < 0) { close(fd); return 70; }
        if (got == 0) break;
        size += got;
        if (size > FILE_MAX) { close(fd); return 70; }
    }
    close(fd);
    while (size && (buffer[size - 1] == 26 || buffer[size - 1] == ' ')) size--;
    int e = compile(buffer, size);
    // compile fills the tables as it reads, so a fault on a late line would otherwise leave the
    // earlier entries usable.
    if (e) clear_tables();
    return e;
}

void ready() {
    if (load_state < 0) load_state = load();
}

// Maps the negative keys to slots: days from -128, months from -256, pictures from -512 and
// alternatives from -768, each counting down. Callers pass -422 - type for a picture, so type 90
// gives -512, formats[0], and type 99 gives -521, formats[9].
const text_slot* slot_of(int key) {
    if (key <= -128 && key > -135) return &days[-128 - key];
    if (key <= -256 && key > -268) return &months[-256 - key];
    if (key <= -512 && key > -522) return &formats[-512 - key];
    if (key <= -768 && key > -778) return &alternatives[-768 - key];
    return nullptr;
}

}  // namespace

int format_load_error() {
    ready();
    return load_state;
}

const char32_t* format_text(int key) {
    ready();
    const text_slot* s = slot_of(key);
    if (!s || s->length < 0) return nullptr;
    // A text over 16 characters gives null just as an undefined one does; format_text_length tells
    // them apart, being above 16 for the first and 0 for the second.
    if (s->length > TEXT_MAX) return nullptr;
    memcpy(one_text, s->text, sizeof(char32_t) * size_t(s->length + 1));
    return one_text;
}

// Returns 0 for undefined and empty texts alike, and leaves the buffer of format_text untouched.
int format_text_length(int key) {
    ready();
    const text_slot* s = slot_of(key);
    return s && s->length > 0 ? s->length : 0;
}

// The tables stay as they are until the next lookup, which clears and reads them again through
// ready.
void format_table_forget() { load_state = -1; }
