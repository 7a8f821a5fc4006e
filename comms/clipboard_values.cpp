// The clipboard value: the array offered in every format through a hidden
// communication window that renders on request, and the clipboard read
// back into an array. Conversion errors never cross the clipboard layer:
// a render that fails leaves that format without data.
#include "clipboard_values.h"
#include <cstring>
#include "editobj.h"
#include "error.h"
#include "event.h"
#include "root.h"
#include "../gui/clipboard_value_hooks.h"
#include "../interop/plugin_services.h"
#include "../platform/clipboard/clipboard.h"
#include "../platform/dialogs/questions.h"
#include "../platform/windows/winapi.h"

namespace {

const char SRC[] = "clipvalue";
const char16_t WINDOW_CLASS[] = u"TavrelClipboardWindow";

HWND window = 0;
bool emptying_ourselves = false;  // our own EmptyClipboard must not drop the value

word& offered() { return root_slot(RS_CLIPBOARD_VALUE); }

struct render_job {
    const sv_format* format;
    HGLOBAL block;
    uint64_t size;
};

void write_step(void* context) {
    auto* j = static_cast<render_job*>(context);
    uint8_t* out = static_cast<uint8_t*>(GlobalLock(j->block));
    if (!out) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    j->format->write_out(&offered(), out, j->size);
    GlobalUnlock(j->block);
}

void render_step(void* context) {
    auto* j = static_cast<render_job*>(context);
    j->block = clipboard_render(j->format);
}

// The format rendered with its errors caught: the block, or 0 with the
// error's number in *error.
HGLOBAL render_trapped(const sv_format* f, uint32_t* error) {
    render_job j{f, 0, 0};
    *error = edit_run_trapped(render_step, &j);
    return *error ? 0 : j.block;
}

void render_all(HWND w) {
    if (!OpenClipboard(w)) {
        MessageBoxW(0, u"Another task is holding the clipboard", u"Tavrel", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    emptying_ourselves = true;
    EmptyClipboard();
    emptying_ourselves = false;
    int rendered = 0;
    uint32_t first_error = 0;
    for (const sv_format* f = sv_format_table; f->kind != SV_FORMAT_END; f++) {
        if (!f->measure_out || !f->number) continue;
        uint32_t error = 0;
        HGLOBAL h = render_trapped(f, &error);
        if (!h) {
            if (!first_error) first_error = error;
            continue;
        }
        SetClipboardData(f->number, h);
        rendered++;
    }
    CloseClipboard();
    if (!rendered && is_pocket_word(offered()))
        MessageBoxW(0, u"could not render the clipboard data in any format", u"Tavrel", MB_OK | MB_ICONEXCLAMATION);
}

LRESULT window_proc(HWND w, unsigned message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_RENDERFORMAT: {
        const sv_format* f = sv_format_of(uint32_t(wp));
        uint32_t error = 0;
        HGLOBAL h = f && f->measure_out ? render_trapped(f, &error) : 0;
        if (h) SetClipboardData(uint32_t(wp), h);
        return 0;
    }
    case WM_RENDERALLFORMATS: render_all(w); return 0;
    case WM_DESTROYCLIPBOARD:
        if (!emptying_ourselves) release_slot(&offered());
        return 0;
    default: return DefWindowProcW(w, message, wp, lp);
    }
}

HWND communication_window() {
    if (window && IsWindow(window)) return window;
    WNDCLASSW wc{};
    wc.lpfnWndProc = window_proc;
    wc.lpszClassName = WINDOW_CLASS;
    RegisterClassW(&wc);  // already there after the first time
    window = CreateWindowExW(0, WINDOW_CLASS, u"", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    return window;
}

struct read_job {
    const sv_format* format;
    const uint8_t* data;
    uint64_t size;
    temps_node* result;  // outlives the trap, which releases only what it pushed
};

void read_step(void* context) {
    auto* j = static_cast<read_job*>(context);
    sv_descriptor d;
    j->format->measure_in(&d, j->data, j->size);
    if (!d.words) return;
    j->result->pocket = as_word(j->format->build_in(j->data, j->size, &d));
}

bool offered_in(uint32_t format) {
    for (const sv_format* f = sv_format_table; f->kind != SV_FORMAT_END; f++)
        if (f->number == format) return true;
    return false;
}

int offer_for_plugins(word value) {
    if (!is_pocket_word(value)) return int(ERR_DOMAIN);
    return clipboard_offer_value(value);
}

}  // namespace

int clipboard_offer_value(word value) {
    add_ref(as_pocket(value));
    release_slot(&offered());
    offered() = value;
    HWND w = communication_window();
    if (!w) return int(ERR_LIMIT);
    if (!OpenClipboard(w)) return int(ERR_LIMIT);
    emptying_ourselves = true;
    EmptyClipboard();
    emptying_ourselves = false;
    for (const sv_format* f = sv_format_table; f->kind != SV_FORMAT_END; f++)
        if (f->measure_out && f->number) SetClipboardData(f->number, 0);
    CloseClipboard();
    return 0;
}

HGLOBAL clipboard_render(const sv_format* format) {
    if (!is_pocket_word(offered())) return 0;
    uint64_t size = format->measure_out(&offered());
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (!block) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    render_job j{format, block, size};
    uint32_t error = edit_run_trapped(write_step, &j);
    if (error) {
        GlobalFree(block);
        signal_error(error, 0, 0, SRC, __LINE__);
    }
    return block;
}

pocket* clipboard_read_value() {
    for (const sv_format* f = sv_format_table; f->kind != SV_FORMAT_END; f++) {
        if (!f->number || !f->measure_in) continue;
        if (!OpenClipboard(0)) return nullptr;
        HGLOBAL h = GetClipboardData(f->number);
        if (!h) {
            CloseClipboard();
            continue;
        }
        temps_node result;
        temps_push(&result, nullptr);
        read_job j{f, static_cast<const uint8_t*>(GlobalLock(h)), GlobalSize(h), &result};
        uint32_t error = j.data ? edit_run_trapped(read_step, &j) : 0;
        GlobalUnlock(h);
        CloseClipboard();
        temps_pop(&result);
        if (error) release_slot(&result.pocket);
        return is_pocket_word(result.pocket) ? as_pocket(result.pocket) : nullptr;
    }
    return nullptr;
}

namespace {
void trapped_read_step(void* context) {
    static_cast<temps_node*>(context)->pocket = as_word(clipboard_read_value());
}
}  // namespace

int clipboard_read_trapped(word* out) {
    *out = 0;
    temps_node result;
    temps_push(&result, nullptr);
    uint32_t error = edit_run_trapped(trapped_read_step, &result);
    temps_pop(&result);
    if (error) {
        release_slot(&result.pocket);
        return int(error);
    }
    if (!result.pocket) return int(ERR_NONCE);
    *out = result.pocket;
    return 0;
}

int clipboard_has_known_format() {
    for (const sv_format* f = sv_format_table; f->kind != SV_FORMAT_END; f++)
        if (f->number && f->measure_in && IsClipboardFormatAvailable(f->number)) return 1;
    return 0;
}

void clipboard_module_event(uint32_t code) {
    if (code == EVENT_DISCARD_WORKSPACE || code == 4) {
        if (window && IsWindow(window)) DestroyWindow(window);
        window = 0;
    }
    if (code == EVENT_DISCARD_WORKSPACE || code == 4 || code == EVENT_NEW_WORKSPACE) release_slot(&offered());
}

void clipboard_values_install() {
    if (!register_clipboard_formats()) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    event_hook_table[EH_SHARED_VARIABLES] = clipboard_module_event;
    clipboard_value_hooks = {clipboard_offer_value, clipboard_read_value, offered_in};
    plugin_clipboard.offer_value = offer_for_plugins;
    plugin_clipboard.read_trapped = clipboard_read_trapped;
    plugin_clipboard.has_known_format = clipboard_has_known_format;
}
