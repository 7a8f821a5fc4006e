// The Explorer frame: creation as the docker "Explorer" (or as a preview
// child), its panes and bars, the status and header texts, the caption from
// the "EXPLORER" template, its commands and the refresh after changes.
#include "explorer_frame.h"
#include "config_dialog.h"
#include "print_job.h"
#include "find_objects.h"
#include "explorer_metadata.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "explorer_gui_drop.h"
#include "explorer_list.h"
#include "explorer_ops.h"
#include "explorer_workspace.h"
#include "session_frame.h"
#include "explorer_names.h"
#include "captions.h"
#include "config.h"
#include "heap.h"
#include "syscmd.h"
#include "../gui/window_classes.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/settings/registry_store.h"
#include "../platform/windows/controls.h"

HWND explorer_window = 0;
uint32_t explorer_flags = 0;
int explorer_auto_refresh = 1;
uint32_t explorer_options = 0;
explorer_context explorer_ctx;

namespace {

constexpr int HEADER_ID = 402, STATUS_ID = 403, TREE_ID = 404;
constexpr int BAR_HEIGHT = 24;   // pixels of the header and bottom bars
constexpr size_t STATUS_UNITS = 428;
constexpr uint32_t DOCKED_OPTIONS = 24, PREVIEW_OPTIONS = 0x1E0618;

char16_t status_parts[2][STATUS_UNITS];
char16_t header_parts[3][STATUS_UNITS];
int32_t last_used_shown = 0;
HWND header_bar = 0, status_bar = 0, content = 0;

void copy_to(char16_t* out, size_t size, const char16_t* a, const char16_t* b = nullptr, const char16_t* c = nullptr) {
    size_t n = 0;
    for (const char16_t* s : {a, b, c})
        for (; s && *s && n + 1 < size; s++) out[n++] = *s;
    out[n] = 0;
}

void ascii_to(char16_t* out, size_t size, const char* text) {
    size_t k = 0;
    for (; text[k] && k + 1 < size; k++) out[k] = char16_t(text[k]);
    out[k] = 0;
}

void show_bar_texts() {
    if (status_bar && IsWindow(status_bar)) SetWindowTextW(status_bar, status_parts[0]);
    if (header_bar && IsWindow(header_bar)) SetWindowTextW(header_bar, header_parts[2]);
}

void status_callback(explorer_context* c) { explorer_status_text(c->bytes_used, c->bytes_selected, c->object_count); }

void layout(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    bool bars = explorer_flags & 0x1;
    int top = bars ? BAR_HEIGHT : 0, bottom = bars ? height - BAR_HEIGHT : height;
    if (header_bar) MoveWindow(header_bar, 0, 0, width, BAR_HEIGHT, 1);
    if (status_bar) MoveWindow(status_bar, 0, height - BAR_HEIGHT, width, BAR_HEIGHT, 1);
    int tree_width = (explorer_options & EXPLORER_OPT_PREVIEW) ? 150 : width / 4;
    if (explorer_ctx.tree) MoveWindow(explorer_ctx.tree, 0, top, tree_width, bottom - top, 1);
    if (content) MoveWindow(content, tree_width + 3, top, width - tree_width - 3, bottom - top, 1);
}

void show_bars(HWND w) {
    int cmd = (explorer_flags & 0x1) ? SW_SHOW : SW_HIDE;
    if (header_bar) ShowWindow(header_bar, cmd);
    if (status_bar) ShowWindow(status_bar, cmd);
    layout(w);
}

// The content container: hosts the object list or an editor form.
LRESULT CALLBACK_content(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_SIZE:
            for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                MoveWindow(c, 0, 0, int(lp & 0xFFFF), int((lp >> 16) & 0xFFFF), 1);
            return 0;
        case WM_SETFOCUS:
            for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (IsWindowVisible(c)) {
                    SetFocus(c);
                    break;
                }
            return 0;
        case WM_NOTIFY: case WM_CONTEXTMENU: case WM_COMMAND: case 1324: case 1325:
            return SendMessageW(GetParent(w), msg, wp, lp);
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

void create_children(HWND w) {
    explorer_flags = explorer_read_flags(GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD);
    uint32_t bar_style = WS_CHILD | ((explorer_flags & 0x1) ? WS_VISIBLE : 0);
    header_bar = CreateWindowExW(0, u"STATIC", u"", bar_style, 0, 0, 0, BAR_HEIGHT, w, HEADER_ID, program_instance(),
                                 nullptr);
    status_bar = CreateWindowExW(0, u"STATIC", u"", bar_style, 0, 0, 0, BAR_HEIGHT, w, STATUS_ID, program_instance(),
                                 nullptr);
    copy_to(header_parts[0], STATUS_UNITS, u"Workspace Tree");
    content = CreateWindowExW((explorer_options & EXPLORER_OPT_PREVIEW) ? 0 : WS_EX_CLIENTEDGE,
                              instance_class_name(u"TavrelNavigatorContainer"), u"",
                              WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, 0, 0, 0, 0, w, 0,
                              program_instance(), nullptr);
    HFONT font = explorer_ctx.font;
    explorer_ctx = explorer_context{};
    explorer_ctx.font = font;
    explorer_ctx.container = content;
    explorer_ctx.mode = 3;
    explorer_ctx.options = explorer_options;
    explorer_ctx.status = status_callback;
    explorer_ctx.caption = explorer_set_location;
    HWND tree = wstree_create(w, &explorer_ctx, TREE_ID);
    explorer_tree_host = tree;
    wstree_add_provider(tree, &workspace_provider, nullptr, &explorer_ctx);
    if (!(explorer_options & EXPLORER_OPT_PREVIEW)) wstree_add_provider(tree, &metadata_provider, nullptr, nullptr);
    ShowWindow(tree, SW_SHOW);
    layout(w);
    char16_t path[1024];
    current_space_name(path, 1024, 0);
    if (!path[0]) copy_to(path, 1024, u"#");
    wstree_select_path(tree, path);
}

LRESULT CALLBACK_frame(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE:
            explorer_window = w;
            create_children(w);
            return 0;
        case WM_SIZE: layout(w); return 0;
        case WM_COMMAND: return explorer_command(int(wp & 0xFFFF), lp);
        case WM_CLOSE: {
            if (explorer_ctx.tree && tree_caret(wstree_of(explorer_ctx.tree)->tree) &&
                !wstree_close_check(explorer_ctx.tree))
                return 0;
            if (!explorer_ctx.tree || tree_caret(wstree_of(explorer_ctx.tree)->tree)) {
                ShowWindow(w, SW_HIDE);
                DestroyWindow(w);
            }
            return 0;
        }
        case WM_DESTROY:
            settings_write_int(u"Explorer\\Flags", int(explorer_flags));
            explorer_window = 0;
            header_bar = status_bar = content = 0;
            explorer_ctx.tree = explorer_ctx.container = 0;
            return 0;
        case WM_SETFONT:
        case 2220:
            explorer_ctx.font = HFONT(wp);
            if (explorer_ctx.tree) SendMessageW(explorer_ctx.tree, WM_SETFONT, wp, 1);
            return 0;
        case 2216:
            if (explorer_auto_refresh) explorer_refresh(false);
            return 1;
        case 5192:
            if (explorer_ctx.tree) SetFocus(explorer_ctx.tree);
            return 0;
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

const char16_t* frame_class() {
    static char16_t name[96];
    if (!name[0]) copy_to(name, 96, instance_class_name(u"TavrelNavigator"));
    return name;
}

void register_classes() {
    // the session registers the frame's class at start-up: it takes this procedure
    set_session_class_proc(u"TavrelNavigator", CALLBACK_frame);
    WNDCLASSW info;
    if (!GetClassInfoW(program_instance(), frame_class(), &info)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = CALLBACK_frame;
        wc.hInstance = program_instance();
        wc.lpszClassName = frame_class();
        register_listed_class(&wc);
    }
    static char16_t content_name[96];
    copy_to(content_name, 96, instance_class_name(u"TavrelNavigatorContainer"));
    if (!GetClassInfoW(program_instance(), content_name, &info)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = CALLBACK_content;
        wc.hInstance = program_instance();
        wc.lpszClassName = content_name;
        register_listed_class(&wc);
    }
}

// {XLOC} besides the fields every caption has.
const char16_t* location_value = u"";
size_t text_value(char16_t* out, char16_t* end, const void* value, const braced_field_table*) {
    auto* s = static_cast<const char16_t* const*>(value);
    size_t n = 0;
    for (const char16_t* p = *s; p && *p && out + n < end; p++) out[n++] = *p;
    return n;
}
const braced_field location_fields[] = {{u"XLOC", &location_value}, {nullptr, nullptr}};

}  // namespace

uint32_t explorer_read_flags(bool child) {
    const char16_t* v = config_value(u"Explorer\\Flags");
    uint32_t n = 0;
    for (; v && *v >= u'0' && *v <= u'9'; v++) n = n * 10 + uint32_t(*v - u'0');
    if (child) n &= ~0x4u;   // no toolbar captions in a docked Explorer
    return n;
}

void explorer_install() {
    register_classes();
    explorer_refresh_hook = explorer_refresh;
    explorer_confirm_dialog_hook = explorer_confirm_dialog;
    explorer_gui_drop_install();
}

HWND explorer_create_docked(uint32_t, dock_create_request* request) {
    if (explorer_window) return explorer_window;
    explorer_install();
    explorer_options = DOCKED_OPTIONS;
    int x = request && request->x != DOCK_DEFAULT ? request->x : 100;
    int y = request && request->y != DOCK_DEFAULT ? request->y : 100;
    int cx = request && request->width != DOCK_DEFAULT ? request->width : 700;
    int cy = request && request->height != DOCK_DEFAULT ? request->height : 400;
    HWND parent = request ? request->parent : 0;
    uint32_t style = (request ? request->style : WS_OVERLAPPEDWINDOW) | WS_CLIPCHILDREN;
    return CreateWindowExW(0, frame_class(), u"Explorer", style, x, y, cx, cy, parent, 0, program_instance(), nullptr);
}

HWND explorer_create_child(HWND parent, HFONT font) {
    register_classes();
    explorer_options = PREVIEW_OPTIONS;
    explorer_ctx.font = font;
    return CreateWindowExW(0, frame_class(), u"", WS_CHILD, 0, 0, 0, 0, parent, 0, program_instance(), nullptr);
}

void explorer_show() {
    if (!explorer_window) {
        dock_show_key(0, DOCK_KEY_EXPLORER);
        return;
    }
    if (GetWindowLongPtrW(explorer_window, GWL_STYLE) & WS_CHILD) SendMessageW(explorer_window, DKM_RESTORE_PANE, 0, 0);
    else SetFocus(explorer_window);
}

void explorer_status_text(int32_t bytes_used, int32_t bytes_selected, int32_t object_count) {
    char16_t selected[32];
    char text[64];
    if (bytes_selected == -1) copy_to(selected, 32, u"Unknown");
    else {
        snprintf(text, sizeof text, "%i", bytes_selected);
        ascii_to(selected, 32, text);
    }
    if (bytes_used == -1) bytes_used = last_used_shown;
    else last_used_shown = bytes_used;
    if (bytes_used == -2) {
        copy_to(status_parts[1], STATUS_UNITS, u"Unknown bytes used (", selected, u" bytes selected)");
    } else {
        snprintf(text, sizeof text, "%i", bytes_used);
        char16_t used[32];
        ascii_to(used, 32, text);
        char16_t head[64];
        copy_to(head, 64, used, u" bytes used (");
        copy_to(status_parts[1], STATUS_UNITS, head, selected, u" bytes selected)");
    }
    snprintf(text, sizeof text, "%i object(s).", object_count);
    ascii_to(status_parts[0], STATUS_UNITS, text);
    if (explorer_auto_refresh) {
        char16_t size[80], tail[120];
        format_byte_size(int64_t(heap_words_left()) * 8, size, 64, false);
        copy_to(tail, 120, u" ", size, u" free.");
        copy_to(status_parts[0], STATUS_UNITS, status_parts[0], tail);
    }
    show_bar_texts();
}

void explorer_set_location(const char16_t* location, const char16_t* suffix) {
    if (location) copy_to(header_parts[2], STATUS_UNITS, u"Contents of ", location, suffix);
    else header_parts[2][0] = 0;
    char16_t tmpl[CAPTION_TEMPLATE_CHARS];
    caption_template(u"EXPLORER", u"{WSID} Exploring [{XLOC}]", tmpl);
    char16_t caption[257];
    if (tmpl[0]) {
        location_value = location ? location : u"";
        static const braced_field_table table = {location_fields, text_value, nullptr, &caption_field_table};
        caption_title = u"";
        expand_braced_fields(tmpl, caption, 257, &table);
    } else {
        copy_to(caption, 257, header_parts[2]);
    }
    if (explorer_window) SetWindowTextW(explorer_window, caption);
    show_bar_texts();
}

void explorer_refresh(bool with_search) {
    if (explorer_window && !explorer_pane_collapsed(0)) {
        wstree_refresh(&explorer_ctx);
        explorer_status_text(explorer_ctx.bytes_used, explorer_ctx.bytes_selected, explorer_ctx.object_count);
    }
    if (with_search) find_objects_refresh();
}

void explorer_refresh_if_auto() {
    if (explorer_auto_refresh) explorer_refresh(true);
}

void explorer_post_refresh() {
    if (explorer_window) PostMessageW(explorer_window, 2216, 0, 0);
    if (find_objects_window) PostMessageW(find_objects_window, 2216, 0, 0);
}

const char16_t* explorer_status_part(int part) { return part >= 0 && part < 2 ? status_parts[part] : u""; }
const char16_t* explorer_header_part(int part) { return part >= 0 && part < 3 ? header_parts[part] : u""; }

intptr_t explorer_command(int command, LPARAM lp) {
    HWND w = explorer_window;
    switch (command) {
        case 2:
            if (GetCapture()) return 0;
            [[fallthrough]];
        case 15:
            if (w) SendMessageW(w, WM_CLOSE, 0, 0);
            return 0;
        case 22: tree_select_parent(explorer_ctx.tree); return 0;
        case 27: explorer_flags ^= 0x2; return 0;
        case 28:
            explorer_flags ^= 0x1;
            if (w) show_bars(w);
            return 0;
        case 71: explorer_flags ^= 0x4; return 0;
        case 29: wstree_expand_all(); return 0;
        case 20: find_objects_open(); return 0;
        case 45:
            // the selected objects, as a list
            if (char16_t* names = object_list_selected_names(object_list_of(&explorer_ctx))) {
                print_object_list(w, names);
                free(names);
            }
            return 0;
        case 46: configuration_dialog(13, w, false); return 0;
        case 30:
            explorer_auto_refresh = !explorer_auto_refresh;
            if (explorer_auto_refresh) explorer_refresh(true);
            return 0;
        default: return wstree_command(explorer_ctx.tree, WPARAM(command), lp);
    }
}

void explorer_object_delete() {
    if (explorer_window && object_list_of(&explorer_ctx)) explorer_command(12, 0);
}
