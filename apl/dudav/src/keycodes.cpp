// Input codes: the two-letter command names, function-key and mode names,
// the control-character table of redirected input and the key log.
#include "keycodes.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

struct key_name_row {
    char a, b;
    int32_t code;
};

// By code; sorted by name on first use so that names are found by bisection.
key_name_row key_names[] = {
    {'W', 'I', -1},   {'S', 'I', -2},   {'Q', 'T', -3},   {'E', 'R', -4},   {'T', 'B', -5},   {'B', 'T', -6},
    {'E', 'P', -7},   {'U', 'C', -8},   {'D', 'C', -9},   {'R', 'C', -10},  {'L', 'C', -11},  {'U', 'S', -12},
    {'D', 'S', -13},  {'R', 'S', -14},  {'L', 'S', -15},  {'U', 'L', -16},  {'D', 'L', -17},  {'R', 'L', -18},
    {'L', 'L', -19},  {'H', 'O', -20},  {'C', 'T', -21},  {'P', 'T', -22},  {'I', 'N', -23},  {'I', 'I', -24},
    {'D', 'I', -25},  {'D', 'P', -26},  {'D', 'B', -27},  {'R', 'D', -28},  {'T', 'G', -29},  {'D', 'K', -30},
    {'O', 'P', -31},  {'C', 'P', -32},  {'M', 'V', -33},  {'F', 'D', -34},  {'B', 'K', -35},  {'Z', 'M', -36},
    {'S', 'C', -37},  {'R', 'P', -38},  {'N', 'X', -39},  {'P', 'V', -40},  {'R', 'T', -41},  {'R', 'A', -42},
    {'E', 'D', -43},  {'T', 'C', -44},  {'N', 'B', -45},  {'N', 'S', -46},  {'S', 'T', -47},  {'E', 'N', -48},
    {'I', 'F', -49},  {'H', 'K', -50},  {'F', 'X', -51},  {'L', 'N', -52},  {'M', 'C', -53},  {'M', 'R', -54},
    {'J', 'P', -55},  {'D', '1', -56},  {'D', '2', -57},  {'D', '3', -58},  {'D', '4', -59},  {'D', '5', -60},
    {'U', '1', -61},  {'U', '2', -62},  {'U', '3', -63},  {'U', '4', -64},  {'U', '5', -65},  {'L', 'c', -66},
    {'R', 'c', -67},  {'L', 'W', -68},  {'R', 'W', -69},  {'L', 'w', -70},  {'R', 'w', -71},  {'U', 'c', -72},
    {'D', 'c', -73},  {'L', 'l', -74},  {'R', 'l', -75},  {'U', 'l', -76},  {'D', 'l', -77},  {'U', 's', -78},
    {'D', 's', -79},  {'D', 'D', -80},  {'D', 'H', -81},  {'B', 'H', -82},  {'B', 'P', -83},  {'A', 'B', -84},
    {'H', 'T', -85},  {'T', 'H', -86},  {'R', 'M', -87},  {'C', 'B', -88},  {'P', 'R', -89},  {'T', 'L', -92},
    {'U', 'A', -93},  {'A', 'O', -94},  {'D', 'O', -95},  {'G', 'L', -96},  {'C', 'H', -97},  {'P', 'U', -99},
    {'P', 'A', -100}, {'T', 'O', -101}, {'M', 'O', -102}, {'S', '1', -103}, {'S', '2', -104}, {'O', 'S', -105},
    {'I', 'G', -106}, {'S', 'R', -107}, {'I', 'S', -108}, {'M', 'A', -109}, {'R', 'Z', -110}, {'A', 'C', -111},
    {'S', 'A', -112}, {'O', 'F', -113}, {'S', 'f', -114}, {'S', 'F', -115}, {0, 0, -90},       {0, 0, -91},
    {0, 0, INPUT_EMPTY_NAME},
};
constexpr size_t KEY_NAME_ROWS = sizeof key_names / sizeof key_names[0];
static_assert(KEY_NAME_ROWS == 115, "one row per key name");

bool names_sorted = false;

bool row_before(const key_name_row& x, const key_name_row& y) {
    if (x.a != y.a) return uint8_t(x.a) < uint8_t(y.a);
    return uint8_t(x.b) < uint8_t(y.b);
}

void sort_names() {
    if (names_sorted) return;
    std::stable_sort(key_names, key_names + KEY_NAME_ROWS, row_before);
    names_sorted = true;
}

// Digits from text[i]; stops at a value above limit (it is then too large).
uint32_t read_decimal(const char32_t* t, size_t n, size_t* i) {
    uint64_t v = 0;
    while (*i < n && t[*i] >= '0' && t[*i] <= '9') {
        if (v <= 0xFFFFFFFFu) v = v * 10 + (t[*i] - '0');
        ++*i;
    }
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v);
}

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

int hex_digit(char32_t c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}

}  // namespace

int32_t key_code_from_name(const char32_t* t, size_t n, size_t* end, int* error) {
    sort_names();
    *error = KEYNAME_OK;
    size_t i = 0;
    if (n && t[0] == '-') {
        i = 1;
        while (i < n && (t[i] == ' ' || t[i] == '\t')) i++;
        if (i == 1 || i >= n || t[i] != 'M') {
            *error = KEYNAME_BAD_MINUS;
            *end = i;
            return 0;
        }
    }
    if (i + 1 < n && (t[i] == 'M' || t[i] == 'F') && is_digit(t[i + 1])) {
        bool mode = t[i] == 'M';
        i++;
        uint32_t k = read_decimal(t, n, &i);
        *end = i;
        if (k > 255) {
            *error = KEYNAME_TOO_LARGE;
            k = 255;
        }
        return (mode ? -512 : -256) - int32_t(k);
    }
    if (i < n && is_digit(t[i])) {
        if (t[i] == '0' && i + 2 < n && (t[i + 1] == 'x' || t[i + 1] == 'X') && hex_digit(t[i + 2]) >= 0) {
            uint32_t v = 0;
            for (i += 2; i < n && hex_digit(t[i]) >= 0; i++) v = v << 4 | uint32_t(hex_digit(t[i]));
            *end = i;
            return int32_t(v);
        }
        uint32_t v = read_decimal(t, n, &i);
        *end = i;
        return int32_t(v);
    }
    char a = i < n && t[i] < 0x80 ? char(t[i]) : 0;
    char b = i + 1 < n && t[i + 1] < 0x80 ? char(t[i + 1]) : 0;
    key_name_row want = {a, b, 0};
    size_t lo = 0, hi = KEY_NAME_ROWS - 1, probe = 0;
    while (lo <= hi) {
        probe = (lo + hi) / 2;
        if (row_before(key_names[probe], want)) lo = probe + 1;
        else if (row_before(want, key_names[probe])) {
            if (probe == 0) break;
            hi = probe - 1;
        } else {
            *end = i + 2;
            return key_names[probe].code;
        }
    }
    *error = KEYNAME_UNKNOWN;
    *end = i + 2 <= n ? i + 2 : n;
    return key_names[probe].code;
}

const char32_t* key_name_of_code(int32_t code) {
    static char32_t buf[16];
    size_t k = 0;
    auto number = [&](uint32_t v) {
        char d[12];
        int m = 0;
        do d[m++] = char('0' + v % 10);
        while ((v /= 10) != 0);
        while (m) buf[k++] = char32_t(d[--m]);
    };
    if (code < -511) {
        buf[k++] = 'M';
        number(uint32_t(-512 - int64_t(code)));
    } else if (code < -255) {
        buf[k++] = 'F';
        number(uint32_t(-256 - code));
    } else if (code < 0) {
        for (const key_name_row& r : key_names)
            if (r.code == code && r.a) {
                buf[k++] = char32_t(uint8_t(r.a));
                buf[k++] = char32_t(uint8_t(r.b));
                break;
            }
    } else {
        buf[k++] = char32_t(code);
    }
    buf[k] = 0;
    return buf;
}

int32_t redirected_input_code(int32_t ch) {
    if (ch < 0 || ch > 32) return ch;
    switch (ch) {
        case 0: return 0;
        case 3: return -32;
        case 8: return -27;
        case 9: return -5;
        case 10:  // the reader gives every line end as a line feed
        case 13: return -4;
        case 22: return -22;
        case 24: return -21;
        case 27: return -7;
        case 32: return -26;
        default: return INPUT_NO_CODE;
    }
}

const char32_t* definition_value(const char32_t*) {
    static const char32_t empty[1] = {0};
    return empty;
}

// ---- the key log ----
bool key_log_requested = false;
int key_log_fd = -1;

void open_key_log() {
    sort_names();
    if (!key_log_requested || key_log_fd >= 0) return;
    key_log_fd = open("apllog", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (key_log_fd < 0) key_log_requested = false;
}

static void put_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void key_log_record(uint64_t t, int32_t code, uint8_t out[16]) {
    put_be32(out, uint32_t(t / 10000000000000000ull));
    put_be32(out + 4, uint32_t(t % 10000000000000000ull / 10000000u));
    put_be32(out + 8, uint32_t(t % 10000000u * 100u));
    put_be32(out + 12, uint32_t(code));
}

void log_input_code(int32_t code) {
    if (key_log_fd < 0) return;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // seconds between 1601 and 1970
    constexpr uint64_t EPOCH_DIFF = 11644473600ull;
    uint64_t t = (uint64_t(ts.tv_sec) + EPOCH_DIFF) * 10000000u + uint64_t(ts.tv_nsec) / 100u;
    uint8_t rec[16];
    key_log_record(t, code, rec);
    ssize_t w;
    do w = write(key_log_fd, rec, sizeof rec);
    while (w < 0 && errno == EINTR);
}
