// The SysAnimate32 class: opens a RIFF "AVI " clip file (a clip with a sound
// track, a clip in a library's resources or any other file is refused), keeps
// whether it is open and playing, and tells the parent when play starts and
// stops. Frames are neither decoded nor shown.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "hotkey_model.h"
#include "utf8form.h"

namespace {

constexpr uintptr_t PLAY_TIMER = 1;
constexpr size_t HEADER_SCAN = 65536;   // bytes of the file searched for its stream headers

struct clip_state {
    bool open = false, playing = false;
    uint32_t frames = 0, usec_per_frame = 0, width = 0, height = 0;
};
std::map<HWND, clip_state> clips;

uint32_t le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

std::string utf8_of(const char16_t* s) {
    std::string out;
    for (uint64_t i = 0; s[i];) {
        char b[4];
        out.append(b, utf8_encode_scalar(utf16_next(s, UINT64_MAX, &i), b));
    }
    return out;
}

// A silent clip's header read into s; false for any other file.
bool read_clip(const char16_t* name, clip_state* s) {
    FILE* f = fopen(utf8_of(name).c_str(), "rb");
    if (!f) return false;
    std::string head(HEADER_SCAN, '\0');
    size_t got = fread(head.data(), 1, head.size(), f);
    fclose(f);
    head.resize(got);
    if (got < 12 || head.compare(0, 4, "RIFF") || head.compare(8, 4, "AVI ")) return false;
    if (head.find("auds") != std::string::npos) return false;   // a sound track: not played here
    size_t at = head.find("avih");
    if (at == std::string::npos || at + 48 > got) return false;
    auto* p = reinterpret_cast<const unsigned char*>(head.data()) + at + 8;
    s->usec_per_frame = le32(p);
    s->frames = le32(p + 16);
    s->width = le32(p + 32);
    s->height = le32(p + 36);
    return true;
}

void stop(HWND w, clip_state& s) {
    if (!s.playing) return;
    s.playing = false;
    KillTimer(w, PLAY_TIMER);
    comctl_command(w, ACN_STOP);
}

LRESULT animate_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        clips[w] = clip_state{};
        return DefWindowProcW(w, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        KillTimer(w, PLAY_TIMER);
        clips.erase(w);
        return DefWindowProcW(w, msg, wp, lp);
    }
    auto found = clips.find(w);
    if (found == clips.end()) return DefWindowProcW(w, msg, wp, lp);
    clip_state& s = found->second;
    switch (msg) {
        case ACM_OPENW: {
            stop(w, s);
            s = clip_state{};
            // no clip: closed; a library's resource: none are kept here
            if (!lp || wp || uintptr_t(lp) < 0x10000) return 0;
            clip_state c;
            if (!read_clip(reinterpret_cast<const char16_t*>(lp), &c)) return 0;
            c.open = true;
            s = c;
            if (!(GetWindowLongPtrW(w, GWL_STYLE) & ACS_CENTER) && s.width && s.height)
                SetWindowPos(w, 0, 0, 0, int(s.width), int(s.height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (GetWindowLongPtrW(w, GWL_STYLE) & ACS_AUTOPLAY) SendMessageW(w, ACM_PLAY, WPARAM(-1), MAKELPARAM(0, -1));
            return 1;
        }
        case ACM_PLAY: {
            if (!s.open) return 0;
            unsigned from = unsigned(lp & 0xFFFF), to = unsigned((lp >> 16) & 0xFFFF);
            if (to == 0xFFFF) to = s.frames ? s.frames - 1 : 0;
            if (from > to) return 0;
            stop(w, s);
            s.playing = true;
            comctl_command(w, ACN_START);
            int repeat = int(wp);
            if (repeat > 0) {
                uint64_t ms = uint64_t(to - from + 1) * s.usec_per_frame / 1000 * uint64_t(repeat);
                SetTimer(w, PLAY_TIMER, unsigned(ms ? ms : 1), nullptr);
            }
            return 1;
        }
        case ACM_STOP: stop(w, s); return 1;
        case ACM_ISPLAYING: return s.playing ? 1 : 0;
        case WM_TIMER:
            if (wp == PLAY_TIMER) stop(w, s);
            return 0;
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC animate_class_proc() { return animate_proc; }
