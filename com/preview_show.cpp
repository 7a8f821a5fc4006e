// DoPreview, Unload, SetFocus and TranslateAccelerator of the two preview
// handlers, the fonts they apply, and the error window of a workspace that
// could not be loaded.
#include "preview_show.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "host_entry.h"
#include "startup.h"
#include "ws_status.h"
#include "../session/editor.h"
#include "../session/editor_area.h"
#include "../session/explorer_frame.h"
#include "../session/session_frame.h"
#include "../session/session_input.h"
#include "../session/shortcuts.h"

namespace {

constexpr uint32_t ERROR_TEXT_UNITS = 2048;
const char16_t ERROR_CLASS[] = u"TavrelPreviewError";

void ensure_started() {
    if (!interpreter_started) start_embedded(nullptr);
}

// The error window keeps the font it was given and draws its title centred.
LRESULT error_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SETFONT:
        SetWindowLongPtrW(w, GWLP_USERDATA, intptr_t(wp));
        return 0;
    case WM_GETFONT:
        return LRESULT(GetWindowLongPtrW(w, GWLP_USERDATA));
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        static char16_t text[ERROR_TEXT_UNITS + 1];
        int n = GetWindowTextW(w, text, ERROR_TEXT_UNITS + 1);
        RECT r;
        GetClientRect(w, &r);
        HGDIOBJ old = 0;
        if (HFONT f = HFONT(GetWindowLongPtrW(w, GWLP_USERDATA))) old = SelectObject(dc, f);
        DrawTextW(dc, text, n, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (old) SelectObject(dc, old);
        EndPaint(w, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(w, msg, wp, lp);
    }
}

bool error_class_registered() {
    static bool done = false;
    if (done) return true;
    WNDCLASSW wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = error_window_proc;
    wc.hbrBackground = HBRUSH(uintptr_t(COLOR_WINDOW + 1));
    wc.lpszClassName = ERROR_CLASS;
    done = RegisterClassW(&wc) != 0;
    return done;
}

// A font made from the given one with the APL face goes to the session; the
// workspace preview also keeps one made from it unchanged.
void apply_font(preview_handler* h) {
    if (!h->font_given) return;
    LOGFONTW apl = h->font;
    static const char16_t face[] = u"apl_font";
    memset(apl.lfFaceName, 0, sizeof apl.lfFaceName);
    memcpy(apl.lfFaceName, face, sizeof face);
    if (session_frame) SendMessageW(session_frame, WM_SETFONT, WPARAM(CreateFontIndirectW(&apl)), 1);
    if (h->kind != PREVIEW_WORKSPACE) return;
    if (h->font_handle) DeleteObject(h->font_handle);
    h->font_handle = CreateFontIndirectW(&h->font);
    if (h->shown) SendMessageW(h->shown, WM_SETFONT, WPARAM(h->font_handle), 1);
}

void close_editor(preview_handler* h) {
    if (edit_window* w = h->editor_id ? editor_window_by_key(h->editor_id) : nullptr) editor_close(w);
    h->editor_id = 0;
    h->shown = 0;
}

// The handler whose Explorer is shown: keys the Explorer hands to the
// preview host go to its frame.
preview_handler* explorer_host = nullptr;

bool explorer_key_to_host(const MSG* m) {
    if (!explorer_host || !explorer_host->frame) return false;
    MSG copy = *m;
    return static_cast<IPreviewHandlerFrame*>(explorer_host->frame)->TranslateAccelerator(&copy) == S_OK;
}

HRESULT workspace_preview(preview_handler* h) {
    ensure_started();
    if (explorer_window && IsWindow(explorer_window)) return E_FAIL;
    char path[4 * PREVIEW_PATH_UNITS];
    if (utf16_to_utf8_lossless(h->path, path, sizeof path) < 0) return PREVIEW_E_FILE_NOT_OPENED;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0) return PREVIEW_E_FILE_NOT_OPENED;
    if (fstat(fd, &st) != 0) st.st_size = 0;
    apply_font(h);
    int status = workspace_load_in_host(fd, 0, uint64_t(st.st_size));
    HWND w = 0;
    if (status == 0) {
        w = explorer_create_child(h->parent, h->font_handle);
        explorer_host = h;
        explorer_preview_host_key = explorer_key_to_host;
    } else {
        static char16_t text[ERROR_TEXT_UNITS];
        const char16_t* why = workspace_status_text(status);
        static const char16_t head[] = u"Could not load file: \"";
        size_t k = 0;
        for (const char16_t* s = head; *s; s++) text[k++] = *s;
        for (const char16_t* s = why ? why : u""; *s && k + 2 < ERROR_TEXT_UNITS; s++) text[k++] = *s;
        text[k++] = u'"';
        text[k] = 0;
        w = preview_error_window(h->parent, h->font_handle, text);
    }
    h->shown = w;
    preview_move_shown(h);
    if (w) ShowWindow(w, SW_SHOWNOACTIVATE);
    close(fd);
    return S_OK;
}

HRESULT script_preview(preview_handler* h) {
    ensure_started();
    if (h->editor_id) close_editor(h);
    apply_font(h);
    // the editor opens the file by its path
    char32_t path[PREVIEW_PATH_UNITS];
    size_t n = 0;
    for (; h->path[n] && n < PREVIEW_PATH_UNITS - 1; n++) path[n] = h->path[n];
    path[n] = 0;
    int key = editor_open_file_hook ? editor_open_file_hook(path, n) : 0;
    h->editor_id = key > 0 ? key : 0;
    // editors on this platform draw in the editor area, when there is one
    h->shown = h->editor_id ? editor_frame : 0;
    preview_move_shown(h);
    return S_OK;
}

}  // namespace

HWND preview_error_window(HWND parent, HFONT font, const char16_t* text) {
    if (!error_class_registered()) return 0;
    HWND w = CreateWindowExW(0, ERROR_CLASS, text, WS_CHILD, 0, 0, 0, 0, parent, 0, 0, nullptr);
    if (w) SendMessageW(w, WM_SETFONT, WPARAM(font), 0);
    return w;
}

void preview_move_shown(preview_handler* h) {
    if (h->shown)
        MoveWindow(h->shown, h->rect.left, h->rect.top, h->rect.right - h->rect.left, h->rect.bottom - h->rect.top, 1);
}

HRESULT preview_do(preview_handler* h) {
    return h->kind == PREVIEW_WORKSPACE ? workspace_preview(h) : script_preview(h);
}

HRESULT preview_unload(preview_handler* h) {
    if (h->kind == PREVIEW_SCRIPT) {
        if (h->editor_id) close_editor(h);
    } else if (h->shown) {
        DestroyWindow(h->shown);
        h->shown = 0;
    }
    if (explorer_host == h) explorer_host = nullptr;
    return E_FAIL;
}

HRESULT preview_set_focus(preview_handler* h) {
    if (h->kind == PREVIEW_SCRIPT) {
        if (h->shown) SetFocus(h->shown);
    } else if (h->shown && h->shown == explorer_window && explorer_ctx.tree) {
        SetFocus(explorer_ctx.tree);
    }
    return S_OK;
}

namespace {

bool within(HWND w, HWND top) { return w && top && (w == top || IsChild(top, w)); }

// A key of the workspace preview whose focus is in the session or an
// editor runs there as that window's own key would: true when it did.
bool session_manager_key(uint32_t key, uint32_t mods) {
    HWND f = GetFocus();
    int32_t code = 0;
    if (within(f, editor_frame)) {
        edit_window* w = editor_current();
        if (!w || !(code = lookup_shortcut(key, mods))) return false;
        editor_command(w, code);
        return true;
    }
    if (within(f, session_frame) && (code = lookup_shortcut(key, mods))) {
        // the session's line takes the command and shows its caret
        session_input_code(code);
        return true;
    }
    return false;
}

}  // namespace

HRESULT preview_translate_accelerator(preview_handler* h, MSG* msg) {
    if (!msg) return S_OK;
    uint32_t mods = (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
                    (GetKeyState(VK_MENU) < 0 ? 4 : 0);
    edit_window* w = h->kind == PREVIEW_SCRIPT && h->editor_id ? editor_window_by_key(h->editor_id) : nullptr;
    if (w && msg->message == WM_KEYDOWN) {
        // a key of the editor's own is the editor's
        if (int32_t code = lookup_shortcut(uint32_t(msg->wParam), mods)) {
            editor_command(w, code);
            return S_OK;
        }
    }
    if (h->kind == PREVIEW_WORKSPACE && msg->message == WM_KEYDOWN && session_manager_key(uint32_t(msg->wParam), mods))
        return S_OK;
    if (!h->frame) return S_OK;
    return static_cast<IPreviewHandlerFrame*>(h->frame)->TranslateAccelerator(msg);
}
