// The edit and trace frames' tool bar on the layer: buttons from the tool-bar
// table for the pane's kind, the search box with its history, the stack list
// of a single-trace window, and what their commands do.
#include "edit_toolbar.h"
#include "utf8form.h"

#include <cstring>

#include "debugger_tracers.h"
#include "debugger_windows.h"
#include "config_lookup.h"
#include "edit_buffer.h"
#include "editor.h"
#include "editor_insert.h"
#include "editor_matches.h"
#include "find_state.h"
#include "key_queue.h"
#include "session_fonts.h"
#include "shortcuts.h"
#include "si_frames.h"
#include "thread.h"
#include "syntax_check.h"
#include "toolbar_states.h"
#include "options.h"
#include "file_links.h"
#include "util.h"
#include "../gui/dib_helpers.h"
#include "../gui/find_histories.h"
#include "../gui/hwnd_data.h"
#include "../gui/resource_loaders.h"
#include "../gui/visual_styles.h"
#include "../platform/comctl/bar_controls.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/comctl/imagelist_model.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/globalmem/globalmem.h"
#include "../platform/resources/resources.h"
#include "../platform/windows/thread_windows.h"
#include "../platform/windows/winapi.h"

int toolbar_searching_window = 0;

namespace {

constexpr int32_t SLOT_SEARCH_EDIT_PROC = 112;
constexpr unsigned EM_SETCUEBANNER = 0x1501;
constexpr uint32_t CBS_HASSTRINGS = 0x200;   // the layer's boxes always keep their strings
constexpr int DROP_HEIGHT = 300;        // pixels of an open combo box's list
constexpr int SEARCH_TEXT_UNITS = 1024;
constexpr uint32_t SEARCH_HIDDEN = FIND_HIDDEN_LINES, SEARCH_CASE = FIND_MATCH_CASE;

int pane_of(HWND frame) { return frame ? int(GetWindowLongPtrW(frame, GWLP_USERDATA)) : 0; }
HWND bar_of(HWND frame) { return frame ? GetDlgItem(frame, TOOLBAR_ID) : 0; }

toolbar_window window_of(int key) {
    toolbar_window t{WK_SESSION, 0, edit_only_active()};
    if (edit_window* e = key ? editor_window_by_key(key) : nullptr) {
        t.kind = e->text.window_kind;
        t.edit_kind = e->text.kind;
    }
    return t;
}

// Read once at start-up: 0 leaves the frames without tool bars.
bool tool_bars_wanted() {
    static int wanted = -1;
    if (wanted < 0) {
        const char16_t* v = config_value_lookup(u"ToolBarsOnEdit");
        wanted = !(v && v[0] == u'0' && !v[1]);
    }
    return wanted != 0;
}

// Kept for the run: the trace pictures, 16 by 16.
HIMAGELIST trace_images() {
    static HIMAGELIST list = 0;
    static bool tried = false;
    if (tried) return list;
    tried = true;
    list = ImageList_Create(16, 16, ILC_COLOR32, 32, 256);
    if (!list) return 0;
    // a missing picture leaves the list empty: buttons without images
    if (HGLOBAL dib = load_themed_bitmap(u"BM_TRACE", 0, false)) {
        auto* p = static_cast<const uint8_t*>(GlobalLock(dib));
        HBITMAP b = 0;
        HDC dc = GetDC(0);
        if (p && dib_to_ddb_recoloured(dc, p, GlobalSize(dib), &b, 0) && b) {
            ImageList_Add(list, b, 0);
            DeleteObject(b);
        }
        ReleaseDC(0, dc);
        GlobalUnlock(dib);
        GlobalFree(dib);
    }
    return list;
}

constexpr unsigned TRACE_BITMAP_ID = 1017;
constexpr int TRACE_BITMAP_IMAGES = 34, TRACE_IMAGE_SIDE = 16;

// The program's own strip of the 34 button pictures (resource 1017, a
// 24-bit device-independent bitmap), drawn once: each a framed square with
// its number's bits as dots, so that no two look alike.
void trace_bitmap_resource() {
    if (FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(TRACE_BITMAP_ID),
                      reinterpret_cast<const char16_t*>(RT_BITMAP)))
        return;
    constexpr int W = TRACE_BITMAP_IMAGES * TRACE_IMAGE_SIDE, H = TRACE_IMAGE_SIDE, ROW = W * 3;   // 4-byte rows
    static uint8_t dib[40 + ROW * H];
    auto put32 = [](uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
    };
    memset(dib, 0, sizeof dib);
    put32(dib, 40);
    put32(dib + 4, W);
    put32(dib + 8, H);
    dib[12] = 1;    // planes
    dib[14] = 24;   // bits a pixel
    put32(dib + 20, uint32_t(ROW * H));
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            int image = x / TRACE_IMAGE_SIDE, ix = x % TRACE_IMAGE_SIDE, iy = y;
            bool frame = ix == 1 || ix == 14 || iy == 1 || iy == 14;
            int cell = ((iy - 3) / 5) * 2 + (ix - 3) / 5;   // four dots of 4 by 4 inside the frame
            bool dot = ix >= 3 && ix < 13 && iy >= 3 && iy < 13 && (ix - 3) % 5 < 4 && (iy - 3) % 5 < 4 &&
                       (((image + 1) >> cell) & 1);
            uint8_t v = frame ? 64 : dot ? 0 : 192;
            uint8_t* px = dib + 40 + (H - 1 - y) * ROW + x * 3;   // rows bottom up
            px[0] = v, px[1] = dot ? 128 : v, px[2] = v;
        }
    resource_add(RT_BITMAP, MAKEINTRESOURCEW(TRACE_BITMAP_ID), dib, sizeof dib);
}

int height_of(HWND w) {
    RECT r{0, 0, 0, 0};
    GetWindowRect(w, &r);
    return r.bottom - r.top;
}

void broadcast(HWND w) { SendMessageW(w, TOOLBAR_OPTIONS_CHANGED, 0, 0); }

int send_options(HWND w, LPARAM) {
    broadcast(w);
    return 1;
}

// Codes of finding and of quitting without fixing run at once in the window
// that searched; every other code goes through the keystroke queue.
void run_code(int pane, int32_t code) {
    if ((code <= -37 && code >= -40) || code == -3) {
        int key = toolbar_searching_window ? toolbar_searching_window : pane;
        if (edit_window* e = key ? editor_window_by_key(key) : nullptr) {
            editor_command(e, code);
            return;
        }
    }
    session_queue_command(code);
}

void set_search_from(HWND box) {
    char16_t text[SEARCH_TEXT_UNITS + 1];
    text[0] = 0;
    GetWindowTextW(box, text, SEARCH_TEXT_UNITS + 1);
    if (!text[0]) return;
    find_history_add(FIND_SEARCH, text, search_options_get());
    char32_t wide[SEARCH_TEXT_UNITS + 1];
    size_t n = 0;
    for (size_t i = 0; text[i]; i++) {
        char32_t c = text[i];
        if (utf16_high(c) && utf16_low(text[i + 1]))
            c = utf16_join(c, text[++i]);
        wide[n++] = c;
    }
    search_set_text(wide, n);
}

// The box's text as characters (pairs joined); its length.
size_t box_text(HWND box, char32_t* out) {
    char16_t text[SEARCH_TEXT_UNITS + 1];
    text[0] = 0;
    GetWindowTextW(box, text, SEARCH_TEXT_UNITS + 1);
    size_t n = 0;
    for (size_t i = 0; text[i]; i++) {
        char32_t c = text[i];
        if (utf16_high(c) && utf16_low(text[i + 1]))
            c = utf16_join(c, text[++i]);
        out[n++] = c;
    }
    return n;
}

// The pane's matches marked again for the search box's text.
void mark_matches(HWND frame) {
    HWND box = toolbar_search_box(frame);
    edit_window* e = pane_of(frame) ? editor_window_by_key(pane_of(frame)) : nullptr;
    if (!box || !e) return;
    char32_t text[SEARCH_TEXT_UNITS + 1];
    size_t n = box_text(box, text);
    editor_highlight_matches(e, text, n);
}

void toolbar_search(HWND frame, int command) {
    HWND box = toolbar_search_box(frame);
    if (box) set_search_from(box);
    run_code(pane_of(frame), command == 313 ? -39 : -40);
}

uint32_t key_mods() {
    return ((GetKeyState(VK_SHIFT) < 0) ? 1u : 0u) | ((GetKeyState(VK_CONTROL) < 0) ? 2u : 0u) |
           ((GetKeyState(VK_MENU) < 0) ? 4u : 0u);
}

// The search box's edit field: Enter searches (Shift: backward), the key of
// EP closes the frame.
LRESULT search_edit_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    WNDPROC own = reinterpret_cast<WNDPROC>(hwnd_data_find(w, SLOT_SEARCH_EDIT_PROC));
    if (msg == WM_DESTROY) {
        window_unsubclass(w, SLOT_SEARCH_EDIT_PROC);
        return own ? CallWindowProcW(own, w, msg, wp, lp) : 0;
    }
    if (msg == WM_KEYDOWN) {
        HWND bar = GetParent(GetParent(w));
        HWND frame = bar ? GetParent(bar) : 0;
        uint32_t mods = key_mods();
        if (frame && shortcut_code_for_key(uint32_t(wp), mods) == -7) {
            PostMessageW(frame, WM_CLOSE, 0, 0);
            return 0;
        }
        if (frame && wp == VK_RETURN) {
            toolbar_searching_window = pane_of(frame);
            SendMessageW(frame, WM_COMMAND, (mods & 1) ? 314 : 313, 0);
            return 0;
        }
    }
    return own ? CallWindowProcW(own, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

RECT button_rect(HWND bar, int command) {
    RECT r{0, 0, 0, 0};
    LRESULT i = SendMessageW(bar, TB_COMMANDTOINDEX, WPARAM(command), 0);
    if (i >= 0) SendMessageW(bar, TB_GETITEMRECT, WPARAM(i), LPARAM(&r));
    return r;
}

bool has_button(HWND bar, int command) { return SendMessageW(bar, TB_COMMANDTOINDEX, WPARAM(command), 0) >= 0; }

void check_button(HWND bar, int command, bool on) {
    if (has_button(bar, command)) SendMessageW(bar, TB_CHECKBUTTON, WPARAM(command), on);
}

}  // namespace

void refactor(int pane, unsigned kind, int rule) {
    edit_window* e = pane ? editor_window_by_key(pane) : nullptr;
    if (!e) return;
    std::u32string name = edit_name_at(edit_line_at(&e->text, e->text.cursor_row), e->text.cursor_column);
    if (name.empty()) return;   // nothing named: the selection has no refactoring here
    for (int i = 0; i < editor_window_count(); i++)
        if (editor_window_at(i) == e) editor_open_at(i, -1, name, kind, rule);
}

void refactor_menu_update(const edit_window* w, HMENU menu) {
    bool members = false, method = false;
    if (w) {
        std::vector<std::u32string> lines;
        for (long r = 0, n = edit_line_count(&w->text); r < n; r++) lines.push_back(edit_line_at(&w->text, r));
        outline_items list = outline_rebuild(lines, (w->text.kind & (EK_CLASS | EK_NAMESPACE | EK_INTERFACE)) != 0);
        const outline_item* e =
            outline_innermost_of_kinds(list, w->text.cursor_row, {OK_CLASS, OK_INTERFACE, OK_NAMESPACE, OK_PROPERTY});
        if (e) {
            members = e->kind == OK_CLASS || e->kind == OK_PROPERTY;
            method = e->kind == OK_CLASS;
        } else {
            members = method = (w->text.kind & (EK_CLASS | EK_NAMESPACE)) != 0;
        }
    }
    auto state = [menu](int command, bool on) {
        EnableMenuItem(menu, unsigned(command), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    state(16674, members);
    state(16675, members);
    state(16676, method);
    state(16677, true);
}

void toolbar_mark_matches(HWND frame) { mark_matches(frame); }

HWND toolbar_search_box(HWND frame) {
    HWND bar = bar_of(frame);
    return bar ? GetDlgItem(bar, SEARCH_BOX_ID) : 0;
}

HWND toolbar_stack_list(HWND frame) {
    HWND bar = bar_of(frame);
    return bar ? GetDlgItem(bar, STACK_LIST_ID) : 0;
}

bool toolbar_button_checked(HWND frame, int command) {
    HWND bar = bar_of(frame);
    return bar && SendMessageW(bar, TB_ISBUTTONCHECKED, WPARAM(command), 0) != 0;
}

HWND toolbar_create(HWND frame) {
    if (!frame || !tool_bars_wanted()) return 0;
    RECT c{0, 0, 0, 0};
    GetClientRect(frame, &c);
    HWND bar = CreateWindowExW(0, u"ToolbarWindow32", u"",
                               WS_CHILD | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NOPARENTALIGN |
                                   CCS_NORESIZE,
                               0, 0, c.right - c.left, 24, frame, uintptr_t(TOOLBAR_ID), 0, nullptr);
    if (!bar) return 0;
    // without visual styles the program's own strip of pictures
    HIMAGELIST images = gui_styles_active() ? trace_images() : 0;
    if (images) {
        SendMessageW(bar, TB_SETIMAGELIST, 0, LPARAM(images));
    } else {
        trace_bitmap_resource();
        TBADDBITMAP add{GetModuleHandleW(nullptr), TRACE_BITMAP_ID};
        SendMessageW(bar, TB_ADDBITMAP, TRACE_BITMAP_IMAGES, LPARAM(&add));
    }
    SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    int side = toolbar_fill(frame);
    int height = side + 2 + (gui_styles_active() ? 1 : 0);
    SetWindowPos(bar, 0, 0, 0, c.right - c.left, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    toolbar_update_checks(frame);
    ShowWindow(bar, SW_SHOWNA);
    return bar;
}

int toolbar_fill(HWND frame) {
    HWND bar = bar_of(frame);
    if (!bar) return 0;
    while (SendMessageW(bar, TB_BUTTONCOUNT, 0, 0) > 0) SendMessageW(bar, TB_DELETEBUTTON, 0, 0);
    toolbar_window w = window_of(pane_of(frame));
    if (w.kind == WK_EDIT)
        if (HWND list = GetDlgItem(bar, STACK_LIST_ID)) DestroyWindow(list);
    int rows[TOOLBAR_ROWS];
    size_t n = toolbar_rows_for(w, rows, TOOLBAR_ROWS);
    TBBUTTON buttons[TOOLBAR_ROWS];
    for (size_t i = 0; i < n; i++) {
        const toolbar_row& r = toolbar_button_table[rows[i]];
        TBBUTTON b{};
        b.iBitmap = toolbar_row_image(rows[i]);
        b.idCommand = int(r.command);
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = r.style == 1 ? BTNS_SEP : r.style == 2 ? BTNS_CHECK : BTNS_BUTTON;
        b.iString = -1;
        buttons[i] = b;
    }
    SendMessageW(bar, TB_ADDBUTTONSW, WPARAM(n), LPARAM(buttons));
    int side = toolbar_create_combos(bar, w.kind);
    SendMessageW(bar, TB_SETBUTTONSIZE, 0, MAKELPARAM(side, side));
    toolbar_layout_combos(bar);
    if (toolbar_stack_list(frame)) tracer_fill_stack_combo(frame);
    return side;
}

int toolbar_create_combos(HWND bar, int kind) {
    HWND box = GetDlgItem(bar, SEARCH_BOX_ID);
    if (!box) {
        box = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_HASSTRINGS | CBS_DROPDOWN, 0,
                              0, 100, LIST_ITEM_HEIGHT + 4, bar, uintptr_t(SEARCH_BOX_ID), 0, nullptr);
        if (!box) return LIST_ITEM_HEIGHT + 4;
        if (HWND edit = GetDlgItem(box, COMBO_EDIT_ID)) {
            window_subclass(edit, SLOT_SEARCH_EDIT_PROC, search_edit_proc);
            SendMessageW(edit, EM_SETCUEBANNER, 0, LPARAM(u"Search..."));
        }
        if (ui_font) SendMessageW(box, WM_SETFONT, WPARAM(ui_font), 0);
        for (const recent_entry& e : find_history(FIND_SEARCH))
            SendMessageW(box, CB_ADDSTRING, 0, LPARAM(e.path.c_str()));
        size_t n = 0;
        const char32_t* s = search_text_view(&n);
        char16_t text[2 * SEARCH_TEXT_UNITS + 1];
        size_t k = 0;
        for (size_t i = 0; s && i < n && k + 2 < sizeof text / 2; i++) {
            char32_t c = s[i];
            k += utf16_encode_char(c, text + k);
        }
        text[k] = 0;
        SetWindowTextW(box, text);
    }
    if (kind == WK_TRACE && options().single_trace && !GetDlgItem(bar, STACK_LIST_ID)) {
        HWND list = CreateWindowExW(0, u"COMBOBOX", u"",
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_HASSTRINGS | CBS_DROPDOWNLIST, 0, 0, 100,
                                    LIST_ITEM_HEIGHT + 4, bar, uintptr_t(STACK_LIST_ID), 0, nullptr);
        if (list && ui_font) SendMessageW(list, WM_SETFONT, WPARAM(ui_font), 0);
    }
    // a drop-down box's height is its edit field's
    HWND edit = GetDlgItem(box, COMBO_EDIT_ID);
    return height_of(edit ? edit : box);
}

void toolbar_layout_combos(HWND bar) {
    HWND box = GetDlgItem(bar, SEARCH_BOX_ID);
    RECT first = button_rect(bar, -2), last = button_rect(bar, -10);
    if (box && has_button(bar, -2)) MoveWindow(box, first.left, first.top, last.right - first.left, DROP_HEIGHT, 1);
    if (HWND list = GetDlgItem(bar, STACK_LIST_ID)) {
        RECT at = button_rect(bar, STACK_LIST_ID), c{0, 0, 0, 0};
        GetClientRect(bar, &c);
        MoveWindow(list, at.left, at.top, c.right - at.left, DROP_HEIGHT, 1);
    }
}

void toolbar_update_checks(HWND frame) {
    HWND bar = bar_of(frame);
    if (!bar) return;
    uint32_t f = search_options_get();
    check_button(bar, 323, f & SEARCH_CASE);
    check_button(bar, 319, f & SEARCH_HIDDEN);
    uint32_t kind = window_of(pane_of(frame)).kind == WK_SESSION ? uint32_t(EK_SESSION) : 0;
    if (edit_window* e = pane_of(frame) ? editor_window_by_key(pane_of(frame)) : nullptr) kind = e->text.kind;
    check_button(bar, 317, (editor_column_mask(kind) >> COLUMN_LINE_NUMBERS) & 1);
}

const char16_t* toolbar_button_tip(HWND frame, int command) {
    HWND bar = bar_of(frame);
    LRESULT i = bar ? SendMessageW(bar, TB_COMMANDTOINDEX, WPARAM(command), 0) : -1;
    if (i < 0) return nullptr;
    // one tip per button, in the order the buttons went in
    int rows[TOOLBAR_ROWS];
    size_t n = toolbar_rows_for(window_of(pane_of(frame)), rows, TOOLBAR_ROWS);
    return size_t(i) < n ? toolbar_button_table[rows[i]].tooltip : nullptr;
}

void toolbar_broadcast_options() {
    EnumThreadWindows(GetCurrentThreadId(), send_options, 0);
    HWND container = debugger_container();
    for (HWND k = container ? GetWindow(container, GW_CHILD) : 0; k; k = GetWindow(k, GW_HWNDNEXT))
        if (tracer_frame_key(k)) broadcast(k);
}

int toolbar_command(HWND frame, int command, int notification) {
    int pane = pane_of(frame);
    HWND bar = bar_of(frame);
    switch (command) {
        case STACK_LIST_ID: {
            if (notification != CBN_SELCHANGE) return 1;
            HWND list = toolbar_stack_list(frame);
            LRESULT level = list ? SendMessageW(list, CB_GETCURSEL, 0, 0) : -1;
            if (level >= 0) tracer_raise_level(frame, int64_t(level));
            return 1;
        }
        case SEARCH_BOX_ID:
            if (notification == CBN_SELCHANGE) {
                HWND box = toolbar_search_box(frame);
                LRESULT i = box ? SendMessageW(box, CB_GETCURSEL, 0, 0) : -1;
                if (i >= 0) {
                    uint32_t now = search_options_get();
                    search_options_set(find_history_choose(FIND_SEARCH, int(i), now), ~0u);
                    toolbar_broadcast_options();
                }
            }
            // typing: the window's matches are marked for the text so far
            if (notification == CBN_EDITUPDATE) mark_matches(frame);
            return 1;
        case 313: case 314:
            if (notification == BN_CLICKED) toolbar_search(frame, command);
            return 1;
        case 315: case 316: run_code(pane, toolbar_command_code(command)); return 1;
        case 317:
            if (edit_window* e = pane ? editor_window_by_key(pane) : nullptr) editor_toggle_column(e, COLUMN_LINE_NUMBERS, -1);
            toolbar_broadcast_options();
            return 1;
        case 319: case 323: {
            bool on = bar && SendMessageW(bar, TB_ISBUTTONCHECKED, WPARAM(command), 0) != 0;
            uint32_t bit = command == 319 ? SEARCH_HIDDEN : SEARCH_CASE;
            search_options_set(on ? bit : 0, bit);
            toolbar_broadcast_options();
            if (command == 323) mark_matches(frame);
            return 1;
        }
        case 320: refactor(pane, 61, 54); return 1;
        case 321: refactor(pane, 56, 50); return 1;
        case 322: refactor(pane, 60, 50); return 1;
        default: {
            int32_t code = toolbar_command_code(command);
            if (!code) return 0;
            if (code == -1) {
                if (weak_interrupt_action) weak_interrupt_action();
                return 1;
            }
            if (edit_window* e = pane ? editor_window_by_key(pane) : nullptr) editor_command(e, code);
            else session_queue_command(code);
            return 1;
        }
    }
}
