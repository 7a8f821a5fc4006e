// Animation objects: AnimOpen, AnimClose, AnimPlay and AnimStop on the
// animation control, the clip named by File (".AVI" added to a name without
// an extension); the clip closes with the window.
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "ctl_more.h"
#include "error.h"
#include "gui_model.h"
#include "gui_texts.h"
#include "status.h"
#include "util.h"
#include "../platform/comctl/hotkey_model.h"

namespace {

constexpr int ID_FILE = 46;
constexpr int WE_ANIMOPEN = 290, WE_ANIMCLOSE = 291, WE_ANIMPLAY = 292, WE_ANIMSTOP = 293;

std::u16string text_of(word v) {
    uint64_t len = 0;
    char16_t* t = gui_text16_alloc(v, &len);
    std::u16string s = t ? std::u16string(t, len) : std::u16string();
    free(t);
    return s;
}

std::u16string upper(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    return s;
}

// The extension of a name with its dot ("" for none); the last part only.
std::u16string extension_of(const std::u16string& name) {
    size_t slash = name.find_last_of(u"/\\"), dot = name.rfind(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return u"";
    return name.substr(dot);
}

std::u16string with_default(const std::u16string& name, const char16_t* ext) {
    return name.empty() || !extension_of(name).empty() ? name : name + ext;
}

bool exists(const std::u16string& name) {
    std::string n;
    for (char16_t c : name) n += c < 0x80 ? char(c) : '?';
    struct stat st;
    return stat(n.c_str(), &st) == 0;
}

void close_clip(HWND w) {
    SendMessageW(w, ACM_STOP, 0, 0);
    SendMessageW(w, ACM_OPENW, 0, 0);
}

// What opening the clip File names came to: opened, refused, or an error to signal.
enum open_result { OPENED, NOT_OPENED, MISSING, UNUSABLE };

// The clip File names: a clip file, or a library's resource (none load here).
// The strings live only here: the caller signals the errors.
open_result try_open(int n, HWND w) {
    close_clip(w);
    word f = gui_other_value(n, ID_FILE);
    std::u16string name;
    bool resource = false;
    if (f && gui_is_text(f)) name = with_default(text_of(f), u".AVI");
    else if (f && is_pocket_word(f) && pocket_kind_of(as_pocket(f)) == KIND_NESTED_ARRAY && gui_count(f) == 2) {
        name = with_default(text_of(gui_items(f)[0]), u".DLL");
        resource = true;
    }
    std::u16string ext = upper(extension_of(name));
    if (ext == u".AVI" && !resource) {
        if (SendMessageW(w, ACM_OPENW, 0, LPARAM(name.c_str()))) return OPENED;
        if (!exists(name)) return MISSING;
        status_write(u"AVI file includes sound data or is in a format not supported by the Animation object.", STATUS_INFO);
        return NOT_OPENED;
    }
    // libraries of another system hold no clips this one can load
    if (resource || ext == u".DLL" || ext == u".OCX" || ext == u".EXE") return exists(name) ? UNUSABLE : MISSING;
    if (name.empty() && f) return UNUSABLE;
    return NOT_OPENED;
}

int open_clip(int n, HWND w) {
    switch (try_open(n, w)) {
        case OPENED: return 1;
        case MISSING: signal_not_found();
        case UNUSABLE: signal_error(ERR_DOMAIN, 0, 0, "w3anim", __LINE__);
        default: return 0;
    }
}

uint64_t message_length(word message) {
    return is_pocket_word(message) && pocket_kind_of(as_pocket(message)) == KIND_NESTED_ARRAY
               ? pocket_element_count(as_pocket(message)) : 0;
}

// A simple character vector, else DOMAIN ERROR (RANK ERROR for another rank).
void check_name(word v) {
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY || !gui_is_text(v))
        signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    if (pocket_rank(as_pocket(v)) != 1) signal_error(ERR_RANK, 0, 0, "qwind2", __LINE__);
}

// AnimOpen's message may name the clip: a file (one item) or a library and
// its resource (two); the name becomes File before the clip opens.
void take_source(int n, word message) {
    uint64_t len = message_length(message);
    if (len <= 2) return;
    if (len > 4) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    word name = more_message_item(message, 2);
    if (len == 3) {
        // an empty array keeps File; a namespace is no name, though it has no items
        if (is_pocket_word(name) && pocket_is_array(as_pocket(name)) && !pocket_element_count(as_pocket(name)))
            return;
        check_name(name);
        gui_other_store(n, ID_FILE, add_ref(as_pocket(name)));
        return;
    }
    check_name(name);
    if (!pocket_element_count(as_pocket(name))) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    word resource = more_message_item(message, 3);
    if (!is_pocket_word(resource) || pocket_kind_of(as_pocket(resource)) != KIND_SIMPLE_ARRAY)
        signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    temps_node held;
    temps_push(&held, add_ref(as_pocket(message)));
    pocket* pair = pocket_alloc(ET_NESTED, 1, 2);
    word* items = static_cast<word*>(pocket_data(pair));
    items[0] = as_word(add_ref(as_pocket(more_message_item(held.pocket, 2))));
    items[1] = as_word(add_ref(as_pocket(more_message_item(held.pocket, 3))));
    temps_pop(&held);
    release_slot(&held.pocket);
    gui_other_store(n, ID_FILE, pair);
}

int64_t message_int(word message, uint64_t k, int64_t otherwise) {
    word v = more_message_item(message, k);
    if (!v) return otherwise;
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    if (!ok) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    return x;
}

}  // namespace

uint32_t animation_style(int) { return 0; }

pocket* animation_method(int n, int event, word message, int* handled) {
    *handled = 0;
    HWND w = HWND(gui_window_handle(n));
    if (!w) return nullptr;
    switch (event) {
        case WE_ANIMOPEN:
            *handled = 1;
            take_source(n, message);
            return int_scalar_from_i64(open_clip(n, w));
        case WE_ANIMCLOSE:
            *handled = 1;
            close_clip(w);
            InvalidateRect(w, nullptr, 1);
            return int_scalar_from_i64(1);
        case WE_ANIMPLAY: {
            *handled = 1;
            // repeat first; an empty repeat alone stands for once
            word first = more_message_item(message, 2);
            bool empty = first && is_pocket_word(first) && !pocket_element_count(as_pocket(first));
            int64_t repeat = empty && message_length(message) == 3 ? 1 : message_int(message, 2, 1);
            int64_t from = message_int(message, 3, 0), to = message_int(message, 4, -1);
            LRESULT r = SendMessageW(w, ACM_PLAY, WPARAM(repeat), MAKELPARAM(int(from), int(to)));
            return int_scalar_from_i64(r);
        }
        case WE_ANIMSTOP: *handled = 1; return int_scalar_from_i64(SendMessageW(w, ACM_STOP, 0, 0));
        default: return nullptr;
    }
}

void animation_destroyed(int n) {
    if (HWND w = HWND(gui_window_handle(n))) close_clip(w);
}
