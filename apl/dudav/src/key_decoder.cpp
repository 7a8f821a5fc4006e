// The terminal's key decoder: turns the bytes a terminal sends for keys into
// characters and virtual keys, keeping unfinished sequences between reads.
#include "key_decoder.h"
#include <cstring>

bool ascii_key(uint32_t ch, int* vk, bool* shifted) {
    *shifted = false;
    if (ch >= 'a' && ch <= 'z') { *vk = int(ch - 'a' + 'A'); return true; }
    if (ch >= 'A' && ch <= 'Z') { *vk = int(ch); *shifted = true; return true; }
    if (ch >= '0' && ch <= '9') { *vk = int(ch); return true; }
    if (ch == ' ') { *vk = VK_SPACE; return true; }
    // US layout: the unshifted and shifted character of each key
    static const struct { char plain, shift; int vk; } keys[] = {
        {'1', '!', '1'}, {'2', '@', '2'}, {'3', '#', '3'}, {'4', '$', '4'}, {'5', '%', '5'},
        {'6', '^', '6'}, {'7', '&', '7'}, {'8', '*', '8'}, {'9', '(', '9'}, {'0', ')', '0'},
        {'`', '~', VK_OEM_3}, {'-', '_', VK_OEM_MINUS}, {'=', '+', VK_OEM_PLUS}, {'[', '{', VK_OEM_4},
        {']', '}', VK_OEM_6}, {'\\', '|', VK_OEM_5}, {';', ':', VK_OEM_1}, {'\'', '"', VK_OEM_7},
        {',', '<', VK_OEM_COMMA}, {'.', '>', VK_OEM_PERIOD}, {'/', '?', VK_OEM_2},
    };
    for (const auto& k : keys) {
        if (ch == uint32_t(uint8_t(k.plain))) { *vk = k.vk; return true; }
        if (ch == uint32_t(uint8_t(k.shift))) { *vk = k.vk; *shifted = true; return true; }
    }
    return false;
}

namespace {

key_event char_event(uint32_t c) { return key_event{true, c, 0, 0, 0, false, 0, 0}; }
key_event key(int vk, int mods) { return key_event{false, 0, vk, mods, 0, false, 0, 0}; }

// CSI < b ; x ; y M (pressed) or m (released): buttons 1 to 3 are b's low
// bits 0 to 2, the wheel (b 64, 65) buttons 4 and 5; motion reports and
// held modifiers other than Shift, Ctrl and Alt are not keys (a motion
// report leaves its cell in e with button 0).
bool mouse_event(const unsigned par[4], unsigned count, uint8_t final, key_event* e) {
    if (count != 3 || !par[1] || !par[2]) return false;
    unsigned b = par[0];
    if (b & 32) {
        *e = key_event{false, 0, VK_MOUSE, 0, 0, false, int(par[2]) - 1, int(par[1]) - 1};
        return false;
    }
    int button = (b & 64) ? 4 + int(b & 1) : int(b & 3) + 1;
    if (button > 5 || (!(b & 64) && (b & 3) == 3)) return false;
    int mods = ((b & 4) ? KEYMOD_SHIFT : 0) | ((b & 8) ? KEYMOD_ALT : 0) | ((b & 16) ? KEYMOD_CTRL : 0);
    *e = key_event{false, 0, VK_MOUSE, mods, button, final == 'M', int(par[2]) - 1, int(par[1]) - 1};
    return true;
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
int xterm_mods(unsigned m) {
    if (m < 2) return 0;
    m -= 1;
    int r = 0;
    if (m & 1) r |= KEYMOD_SHIFT;
    if (m & (2 | 8)) r |= KEYMOD_ALT;
    if (m & 4) r |= KEYMOD_CTRL;
    return r;
}

// A character with modifiers: a key when Ctrl or Alt is held or the character
// stands for a key of its own, else the character typed.
key_event char_with_mods(uint32_t c, int mods) {
    switch (c) {
        case 8: case 127: return key(VK_BACK, mods);
        case 9: return key(VK_TAB, mods);
        case 13: return key(VK_RETURN, mods);
        case 27: return key(VK_ESCAPE, mods);
        default: break;
    }
    if (!(mods & (KEYMOD_CTRL | KEYMOD_ALT))) return char_event(c);
    int vk;
    bool shifted;
    if (c < 0x80 && ascii_key(c, &vk, &shifted)) return key(vk, mods | (shifted ? KEYMOD_SHIFT : 0));
    return char_event(c);
}

key_event control_byte(uint8_t b) {
    switch (b) {
        case 0x08: case 0x7F: return key(VK_BACK, 0);
        case 0x09: return key(VK_TAB, 0);
        case 0x0D: return key(VK_RETURN, 0);
        case 0x1B: return key(VK_ESCAPE, 0);
        case 0x00: return key(VK_SPACE, KEYMOD_CTRL);
        case 0x1C: return key(VK_OEM_5, KEYMOD_CTRL);
        case 0x1D: return key(VK_OEM_6, KEYMOD_CTRL);
        case 0x1E: return key('6', KEYMOD_CTRL | KEYMOD_SHIFT);
        case 0x1F: return key(VK_OEM_MINUS, KEYMOD_CTRL | KEYMOD_SHIFT);
        default: return key('A' + b - 1, KEYMOD_CTRL);
    }
}

// The key of CSI n ~.
int tilde_key(unsigned n) {
    switch (n) {
        case 1: case 7: return VK_HOME;
        case 2: return VK_INSERT;
        case 3: return VK_DELETE;
        case 4: case 8: return VK_END;
        case 5: return VK_PRIOR;
        case 6: return VK_NEXT;
        default: break;
    }
    if (n >= 11 && n <= 15) return VK_F1 + int(n - 11);
    if (n >= 17 && n <= 21) return VK_F1 + 5 + int(n - 17);
    if (n >= 23 && n <= 26) return VK_F1 + 10 + int(n - 23);
    if (n == 28 || n == 29) return VK_F1 + 14 + int(n - 28);
    if (n >= 31 && n <= 34) return VK_F1 + 16 + int(n - 31);
    return 0;
}

// The key of a final letter shared by CSI and SS3.
int letter_key(uint8_t f) {
    switch (f) {
        case 'A': return VK_UP;
        case 'B': return VK_DOWN;
        case 'C': return VK_RIGHT;
        case 'D': return VK_LEFT;
        case 'H': return VK_HOME;
        case 'F': return VK_END;
        case 'E': return VK_CLEAR;
        case 'P': case 'Q': case 'R': case 'S': return VK_F1 + (f - 'P');
        default: return 0;
    }
}

constexpr int NEED_MORE = 0;
constexpr unsigned PROTOCOL_PAUSE = 57362;   // CSI 57362 u

// Parses one key at p[0..n). Returns the bytes it takes (0: unfinished, more
// may come); *have tells whether it gave an event (unknown sequences give none).
size_t parse(const uint8_t* p, size_t n, bool at_end, bool application, key_event* e, bool* have);

size_t parse_csi(const uint8_t* p, size_t n, bool at_end, key_event* e, bool* have) {
    // p[0..1] is ESC [
    if (n > 2 && p[2] == '[') {  // the Linux console's F1 to F5: ESC [ [ A..E
        if (n < 4) return at_end ? 0 : NEED_MORE;
        if (p[3] >= 'A' && p[3] <= 'E') { *e = key(VK_F1 + (p[3] - 'A'), 0); *have = true; }
        return 4;
    }
    unsigned par[4] = {0, 0, 0, 0};
    size_t np = 0;
    bool priv = false, any = false;
    bool sgr_mouse = n > 2 && p[2] == '<';
    size_t i = 2;
    for (; i < n; i++) {
        uint8_t b = p[i];
        if (b >= '0' && b <= '9') {
            if (np < 4 && par[np] < 100000) par[np] = par[np] * 10 + (b - '0');
            any = true;
        } else if (b == ';' || b == ':') {
            np++;
            any = true;
        } else if (b >= 0x3C && b <= 0x3F) {
            priv = true;
        } else if (b >= 0x20 && b <= 0x2F) {
            priv = true;  // intermediates: nothing a key sends
        } else {
            break;
        }
    }
    if (i == n) return NEED_MORE;
    uint8_t f = p[i];
    size_t used = i + 1;
    unsigned count = any ? unsigned(np + 1) : 0;
    if (sgr_mouse && (f == 'M' || f == 'm')) {
        *have = mouse_event(par, count, f, e);
        return used;
    }
    if (f < 0x40 || f > 0x7E || priv) return used;  // not a key: dropped
    int mods = count >= 2 ? xterm_mods(par[1]) : 0;
    if (f == '~') {
        if (par[0] == 200 || par[0] == 201) {  // bracketed paste
            *e = key(par[0] == 200 ? VK_PASTE_BEGIN : VK_PASTE_END, 0);
            *have = true;
        } else if (par[0] == 27 && count >= 3) {  // modifyOtherKeys: CSI 27;m;c~
            *e = char_with_mods(par[2], xterm_mods(par[1]));
            *have = true;
        } else if (int vk = tilde_key(par[0])) {
            *e = key(vk, mods);
            *have = true;
        }
        return used;
    }
    if (f == 'u' && count >= 1) {  // CSI c;m u
        // the extended-keys protocol numbers keys without a character from
        // 57344 up; of those only Pause means anything here
        *e = par[0] == PROTOCOL_PAUSE ? key(VK_PAUSE, mods) : char_with_mods(par[0], mods);
        *have = true;
        return used;
    }
    if (f == 'Z') {
        *e = key(VK_TAB, KEYMOD_SHIFT | mods);
        *have = true;
        return used;
    }
    if (int vk = letter_key(f)) {
        *e = key(vk, mods);
        *have = true;
    }
    return used;
}

// p[0..1] is ESC O; a modifier digit may come before the final. Outside
// application mode only F1 to F4 are sequences: with any other final *none
// is set and nothing taken, so that the ESC is Alt on O.
size_t parse_ss3(const uint8_t* p, size_t n, bool application, key_event* e, bool* have, bool* none) {
    size_t i = 2;
    unsigned m = 0;
    while (i < n && p[i] >= '0' && p[i] <= '9') m = m * 10 + (p[i++] - '0');
    if (i == n) return NEED_MORE;
    uint8_t f = p[i];
    int mods = xterm_mods(m);
    if (!application && (f < 'P' || f > 'S')) {
        *none = true;
        return 0;
    }
    if (int vk = letter_key(f)) {
        *e = key(vk, mods);
        *have = true;
    } else if (f == 'M') {
        *e = key(VK_RETURN, mods);
        *have = true;
    } else {
        // the keypad in application mode types its characters
        static const char pad_from[] = "jkmnoXpqrstuvwxy";
        static const char pad_char[] = "*+-./=0123456789";
        if (const char* at = f ? strchr(pad_from, f) : nullptr) {
            *e = char_with_mods(uint8_t(pad_char[at - pad_from]), mods);
            *have = true;
        }
    }
    return i + 1;
}

size_t parse_utf8(const uint8_t* p, size_t n, bool at_end, key_event* e, bool* have) {
    uint8_t b = p[0];
    size_t extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
    *have = true;
    *e = char_event(0xFFFD);
    if (!extra) return 1;
    uint32_t c = b & (0x3F >> extra);
    for (size_t k = 1; k <= extra; k++) {
        if (k >= n) return at_end ? k : NEED_MORE;
        if ((p[k] & 0xC0) != 0x80) return k;
        c = c << 6 | (p[k] & 0x3F);
    }
    static const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
    if (c >= least[extra] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) e->ch = c;
    return extra + 1;
}

size_t parse(const uint8_t* p, size_t n, bool at_end, bool application, key_event* e, bool* have) {
    *have = false;
    uint8_t b = p[0];
    if (b == 0x1B) {
        if (n == 1) {
            if (!at_end) return NEED_MORE;
            *e = key(VK_ESCAPE, 0);
            *have = true;
            return 1;
        }
        if (p[1] == '[' || p[1] == 'O') {
            bool none = false;
            size_t k = p[1] == 'O' ? parse_ss3(p, n, application, e, have, &none) : parse_csi(p, n, at_end, e, have);
            if (k || (!at_end && !none)) return k;
            // the sequence never finished, or is none: the ESC was Alt on [ or O
            *e = char_with_mods(p[1], KEYMOD_ALT);
            *have = true;
            return 2;
        }
        // ESC before a key is Alt with that key
        size_t k = parse(p + 1, n - 1, at_end, application, e, have);
        if (!k) return NEED_MORE;
        if (*have) {
            if (e->is_char) *e = char_with_mods(e->ch, KEYMOD_ALT);
            else e->mods |= KEYMOD_ALT;
        }
        return k + 1;
    }
    if (b < 0x20 || b == 0x7F) {
        *e = control_byte(b);
        *have = true;
        return 1;
    }
    if (b < 0x80) {
        *e = char_event(b);
        *have = true;
        return 1;
    }
    return parse_utf8(p, n, at_end, e, have);
}

void run(key_decoder* d, const uint8_t* bytes, size_t n, bool at_end, key_event_sink sink, void* context) {
    // Bytes go through the pending buffer only while a sequence is unfinished.
    size_t i = 0;
    while (i < n || (at_end && d->count)) {
        const uint8_t* p;
        size_t avail;
        if (d->count) {
            size_t take = n - i < KEY_DECODER_PENDING - d->count ? n - i : KEY_DECODER_PENDING - d->count;
            if (take) memcpy(d->pending + d->count, bytes + i, take);
            p = d->pending;
            avail = d->count + take;
        } else {
            p = bytes + i;
            avail = n - i;
        }
        bool end_here = at_end && (d->count ? avail - d->count == n - i : true);
        key_event e{};
        bool have;
        size_t used = parse(p, avail, end_here, d->application_mode, &e, &have);
        if (!have && e.vk == VK_MOUSE && e.button == 0) {
            d->pointer_row = e.row, d->pointer_col = e.col;
            d->pointer_moved = true;
        }
        if (!used) {
            if (avail >= KEY_DECODER_PENDING) {
                used = 1;  // too long for any key: drop its first byte and go on
                have = false;
            } else {
                // keep the unfinished sequence
                if (!d->count) memcpy(d->pending, p, avail);
                i += avail - d->count;
                d->count = avail;
                return;
            }
        }
        if (have) sink(e, context);
        if (d->count) {
            // 'used' covers pending bytes first, then new ones
            if (used >= d->count) {
                i += used - d->count;
                d->count = 0;
            } else {
                memmove(d->pending, d->pending + used, d->count - used);
                d->count -= used;
            }
        } else {
            i += used;
        }
    }
}

}  // namespace

void key_decoder_reset(key_decoder* d) {
    d->count = 0;
    d->application_mode = false;
    d->pointer_row = d->pointer_col = -1;
    d->pointer_moved = false;
}

bool key_decoder_take_pointer(key_decoder* d, int* row, int* col) {
    if (!d->pointer_moved) return false;
    d->pointer_moved = false;
    *row = d->pointer_row, *col = d->pointer_col;
    return true;
}

bool key_decoder_waiting(const key_decoder* d) { return d->count != 0; }

void key_decoder_feed(key_decoder* d, const uint8_t* bytes, size_t n, key_event_sink sink, void* context) {
    run(d, bytes, n, false, sink, context);
}

void key_decoder_flush(key_decoder* d, key_event_sink sink, void* context) {
    run(d, nullptr, 0, true, sink, context);
}
