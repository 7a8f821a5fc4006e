// The Explorer frame: creation as the docker "Explorer" (or as a preview
// child), its panes and bars, the status and header texts, the caption from
// the "EXPLORER" template, its commands and the refresh after changes.
#include "explorer_frame.h"
#include <iterator>
#include "explorer_bars.h"
#include "resource_menus.h"
#include "gutters.h"
#include "splitter_tree.h"
#include "../gui/bar_objects.h"
#include "../gui/dialog_subclass.h"
#include "../gui/hwnd_data.h"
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
#include "shortcuts.h"
#include "explorer_names.h"
#include "captions.h"
#include "config.h"
#include "heap.h"
#include "syscmd.h"
#include "../gui/window_classes.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/settings/registry_store.h"
#include "../platform/windows/controls.h"

// Runs the Explorer's window from creation to destruction: its bars, its two panes, its texts and
// its commands. WM_CREATE has create_children build everything in a fixed order; later changes go
// through layout for the bars and SPM_LAYOUT for the panes, with usable_rect answering how much
// room the bars leave. The window handle, flags, context, bar handles and texts are shared by all
// functions here, and WM_DESTROY clears the handles. Menu, toolbar and keyboard commands meet in
// explorer_command, which hands those it does not know to the tree.
HWND explorer_window = 0;
// Bit 0x1 shows the header and bottom bars, 0x2 the toolbar, 0x4 the toolbar's captions. A value
// of 5 therefore has both bars, a hidden toolbar, and captions for when it is shown.
uint32_t explorer_flags = 0;
// Besides the refresh on message 2216, this decides whether the status text ends with the free
// space.
int explorer_auto_refresh = 1;
uint32_t explorer_options = 0;
explorer_context explorer_ctx;

namespace {

constexpr int HEADER_ID = 402, STATUS_ID = 403, TREE_ID = 404;
constexpr int BAR_HEIGHT = 24;   // pixels of the header and bottom bars
constexpr int STATUS_FIRST_PART = 250;
constexpr size_t STATUS_UNITS = 428;
constexpr uint32_t DOCKED_OPTIONS = 24, PREVIEW_OPTIONS = 0x1E0618;
constexpr unsigned MENU_BAND_ID = 1, TOOLBAR_BAND_ID = 2;
constexpr int32_t MENU_BAND_SLOT = 98;
constexpr unsigned DKM_SYSCOMMAND = 5186;   // a caption button's system command, passed on

// The texts are kept here and not just in the controls, so that a bar made anew can be filled
// again by show_bar_texts.
char16_t status_parts[2][STATUS_UNITS];
char16_t header_parts[3][STATUS_UNITS];
int32_t last_used_shown = 0;
HWND header_bar = 0, status_bar = 0, content = 0, rebar = 0, menu_band = 0, toolbar = 0;
HMENU explorer_menu = 0;   // loaded once, kept for the process


// Cuts at size - 1 units and always terminates, so size must be at least 1. Null pieces are
// skipped. The first piece may be out itself, which makes the call an append; explorer_status_text
// relies on that. A later piece must not overlap out.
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

// May be called before the bars exist: the texts then wait in their buffers.
void show_bar_texts() {
    if (status_bar && IsWindow(status_bar)) {
        SendMessageW(status_bar, SB_SETTEXTW, 0, LPARAM(status_parts[0]));
        SendMessageW(status_bar, SB_SETTEXTW, 1, LPARAM(status_parts[1]));
    }
    if (header_bar && IsWindow(header_bar))
        for (int i = 0; i < 3; i++) SendMessageW(header_bar, SB_SETTEXTW, WPARAM(i), LPARAM(header_parts[i]));
}

void status_callback(explorer_context* c) { explorer_status_text(c->bytes_used, c->bytes_selected, c->object_count); }

// The toolbar lies inside the rebar when there is one, so counting both would take its height
// twice.
HWND top_band() { return rebar ? rebar : toolbar; }

int window_height(HWND w) {
    RECT r{0, 0, 0, 0};
    if (w) GetWindowRect(w, &r);
    return r.bottom - r.top;
}

// The top band counts while it shows, or while the Explorer itself is hidden.
int top_band_height(HWND w) {
    HWND t = top_band();
    // IsWindowVisible is false for every child of a hidden window. Without the second test, a
    // layout made before the Explorer shows would leave no room for the band.
    return t && (IsWindowVisible(t) || !IsWindowVisible(w)) ? window_height(t) : 0;
}

int tree_right() {
    RECT r{0, 0, 0, 0};
    if (explorer_ctx.tree && explorer_window) {
        GetWindowRect(explorer_ctx.tree, &r);
        POINT p{r.right, r.top};
        ScreenToClient(explorer_window, &p);
        return p.x;
    }
    return 0;
}

void align_header_parts() {
    if (!header_bar) return;
    int x = tree_right();
    // The values are right edges, and -1 runs to the bar's end. With the tree ending at 175 the
    // parts are 0 to 175, a gap of 2 pixels, and the rest over the content.
    int edges[3] = {x, x + 2, -1};
    SendMessageW(header_bar, SB_SETPARTS, 3, LPARAM(edges));
    show_bar_texts();
}

// Places the bars but not the panes, for which relayout is needed. In a client area 400 high under
// a band of 50, the header goes to 50 and the bottom bar to 376.
void layout(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    int top = top_band_height(w);
    if (header_bar) MoveWindow(header_bar, 0, top, width, BAR_HEIGHT, 1);
    if (status_bar) MoveWindow(status_bar, 0, height - BAR_HEIGHT, width, BAR_HEIGHT, 1);
    align_header_parts();
    if (toolbar) SendMessageW(toolbar, TB_AUTOSIZE, 0, 0);
    // The rebar keeps its own height, which follows from its bands; the width alone is imposed.
    if (rebar) MoveWindow(rebar, 0, 0, width, window_height(rebar), 1);
}

// The panes' rectangle: under the bands and the header, above the bottom bar.
void usable_rect(HWND w, RECT* r) {
    // Takes the client rectangle and shrinks it in place. From 0 to 400 with a band of 50 and both
    // bars on, 74 to 376 is left.
    bool bars = explorer_flags & 0x1;
    r->top += top_band_height(w) + (bars && header_bar ? BAR_HEIGHT : 0);
    r->bottom -= bars && status_bar ? BAR_HEIGHT : 0;
    // A window too low for its bars would give a negative height: 60 high with a band of 50 comes
    // to 74 and 36, so the bottom is raised to 74.
    if (r->bottom < r->top) r->bottom = r->top;
}

// The bars go first, because usable_rect measures the band as it stands and TB_AUTOSIZE may just
// have changed the toolbar's height.
void relayout(HWND w) {
    layout(w);
    SendMessageW(w, SPM_LAYOUT, 0, 0);
}

// Shows or hides a bar, and the rebar band that holds it.
void show_bar(HWND bar, unsigned band_id, bool on) {
    if (!bar) return;
    // RB_SHOWBAND wants a band's index, which can change as bands come and go, hence the lookup by
    // identifier. The header and bottom bars are not in the rebar, so the 0 passed for them is
    // never used.
    if (rebar && GetParent(bar) == rebar) {
        int i = rebar_band_of_id(rebar, band_id);
        if (i >= 0) SendMessageW(rebar, RB_SHOWBAND, WPARAM(i), on);
    }
    ShowWindow(bar, on ? SW_SHOW : SW_HIDE);
}

// The arrays are static, so the returned pointer and the caption pointers in the records stay
// valid after the call.
const TBBUTTON* groups(int g, int* n) {
    static const TBBUTTON parent[] = {toolbar_button(IMG_VIEW_PARENTFOLDER, 22, BTNS_BUTTON, u"Parent")};
    static const TBBUTTON edit[] = {
        toolbar_button(IMG_STD_COPY, 14, BTNS_BUTTON, u"Copy"),     toolbar_button(IMG_STD_DELETE, 12, BTNS_BUTTON, u"Delete"),
        toolbar_button(IMG_STD_FIND, 20, BTNS_CHECK, u"Find"),      toolbar_button(IMG_STD_PROPERTIES, 21, BTNS_BUTTON, u"Props"),
        toolbar_separator(),
    };
    // Neighbouring BTNS_CHECKGROUP buttons release each other when pressed. The separator between
    // 504 and 505 keeps the view modes and the sort orders as two independent choices.
    static const TBBUTTON view[] = {
        toolbar_button(IMG_VIEW_NEWFOLDER, 23, BTNS_BUTTON, u"New"),            toolbar_separator(),
        toolbar_button(IMG_VIEW_LARGEICONS, 501, BTNS_CHECKGROUP, u"Large"),    toolbar_button(IMG_VIEW_SMALLICONS, 502, BTNS_CHECKGROUP, u"Small"),
        toolbar_button(IMG_VIEW_LIST, 503, BTNS_CHECKGROUP, u"List"),           toolbar_button(IMG_VIEW_DETAILS, 504, BTNS_CHECKGROUP, u"Details"),
        toolbar_separator(),
        toolbar_button(IMG_VIEW_SORTNAME, 505, BTNS_CHECKGROUP, u"Name"),       toolbar_button(IMG_VIEW_SORTSIZE, 507, BTNS_CHECKGROUP, u"Size"),
        toolbar_button(IMG_VIEW_SORTDATE, 508, BTNS_CHECKGROUP, u"Date"),       toolbar_button(IMG_VIEW_SORTTYPE, 506, BTNS_CHECKGROUP, u"Type"),
    };
    switch (g) {
        case 1: *n = int(std::size(parent)); return parent;
        case 2: *n = int(std::size(edit)); return edit;
        default: *n = int(std::size(view)); return view;
    }
}

// Reads the global rebar, which must be set or zeroed beforehand. Index -1 appends the band.
void build_toolbar(HWND w, int index) {
    int n1, n2, n3;
    const TBBUTTON* g1 = groups(1, &n1);
    const TBBUTTON* g2 = groups(2, &n2);
    const TBBUTTON* g3 = groups(3, &n3);
    bool captions = explorer_flags & 0x4;
    // The window style and the band's RBBS_HIDDEN below are taken from the same flag and must
    // agree, or the band would show empty.
    uint32_t style = (explorer_flags & 0x2) ? WS_VISIBLE : 0;
    toolbar = toolbar_build(w, rebar, g1, n1, g2, n2, g3, n3, style, captions);
    if (toolbar && rebar)
        rebar_insert_band(rebar, toolbar,
                          RBBS_BREAK | RBBS_CHILDEDGE | RBBS_VARIABLEHEIGHT | ((explorer_flags & 0x2) ? 0 : RBBS_HIDDEN),
                          captions ? 38 : 22, TOOLBAR_BAND_ID, index);
    // The context holds the toolbar's handle, so it has to follow each rebuild.
    explorer_ctx.notify = toolbar;
}

void rebuild_toolbar(HWND w) {
    int index = -1;
    if (rebar) {
        // The old band's index is noted before the band is deleted, so that the new toolbar takes
        // the same place.
        index = rebar_band_of_id(rebar, TOOLBAR_BAND_ID);
        if (index >= 0) SendMessageW(rebar, RB_DELETEBAND, WPARAM(index), 0);
    }
    // build_toolbar overwrites the global, so the old handle is saved here to be destroyed
    // afterwards.
    HWND old = toolbar;
    build_toolbar(w, index);
    if (old) DestroyWindow(old);
    relayout(w);
}

// The menu band's commands and pop-ups belong to the Explorer, wherever it is docked.
LRESULT menu_band_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    // Fetched before anything else: WM_NCDESTROY takes the subclass off below, and the last
    // message must still reach the original procedure.
    WNDPROC own = reinterpret_cast<WNDPROC>(hwnd_data_find(w, MENU_BAND_SLOT));
    // A menu command has a zero lParam. One with a control's handle there is the band's own
    // business and stays with it.
    if (explorer_window && ((msg == WM_COMMAND && !lp) || msg == WM_INITMENUPOPUP))
        return SendMessageW(explorer_window, msg, wp, lp);
    if (msg == WM_NCDESTROY) window_unsubclass(w, MENU_BAND_SLOT);
    return own ? CallWindowProcW(own, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

HWND make_status_bar(HWND w, int id, uint32_t extra) {
    // A status bar normally places itself along its parent's bottom edge. The two CCS styles stop
    // that, since layout positions it and one of the bars serves as a header at the top.
    uint32_t style = WS_CHILD | CCS_NOPARENTALIGN | CCS_NORESIZE | ((explorer_flags & 0x1) ? WS_VISIBLE : 0) | extra;
    return CreateWindowExW(0, u"msctls_statusbar32", u"", style, 0, 0, 0, BAR_HEIGHT, w, uintptr_t(id),
                           program_instance(), nullptr);
}

void make_bottom_bar(HWND w) {
    // Judged by the window's present style, so reparent must set the new style before it calls
    // this.
    bool top_level = !(GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD);
    status_bar = make_status_bar(w, STATUS_ID, top_level ? SBARS_SIZEGRIP : 0);
    int edges[2] = {STATUS_FIRST_PART, -1};
    SendMessageW(status_bar, SB_SETPARTS, 2, LPARAM(edges));
}

// The content container: hosts the object list or an editor form.
LRESULT CALLBACK_content(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_SIZE:
            // Hidden children are sized as well, so one that is shown later already fits.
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
            // The container decides nothing about these messages; the frame, its parent, gets them
            // unchanged and its answer is returned.
            return SendMessageW(GetParent(w), msg, wp, lp);
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

// The order is fixed: the flags are read before any bar is made, the rebar exists before its
// bands, and the context is filled before the tree receives it. The path is selected last, when
// both panes and the providers are in place.
void create_children(HWND w) {
    header_bar = status_bar = content = rebar = menu_band = toolbar = 0;
    dialog_subclass_install(w, u"Explorer", 512, 16441);
    if (!explorer_menu) explorer_menu = explorer_menu_load();
    bool child = GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD;
    explorer_flags = explorer_read_flags(child);
    rebar = rebar_create(w);
    if (rebar) {
        menu_band = menu_toolbar_create(uintptr_t(explorer_menu), rebar);
        if (menu_band) {
            window_subclass(menu_band, MENU_BAND_SLOT, menu_band_proc);
            rebar_insert_band(rebar, menu_band, RBBS_BREAK | RBBS_VARIABLEHEIGHT, 22, MENU_BAND_ID, -1);
            toolcontrol_autosize(menu_band);
        }
        // the menu lives in the band: the docking layer takes none for the window
        HMENU none = 0;
        // When no docking layer answers the message, the window's own menu is removed directly;
        // otherwise it would show beside the one in the band.
        if (!SendMessageW(w, DKM_HOST_MENU, 0, LPARAM(&none)) && GetMenu(w)) SetMenu(w, 0);
    }
    build_toolbar(w, -1);
    RECT client;
    GetClientRect(w, &client);
    header_bar = make_status_bar(w, HEADER_ID, 0);
    // A provisional split, replaced by align_header_parts as soon as the tree's right edge is
    // known.
    int half = (client.right - client.left) / 2;
    int edges[3] = {half, half + 3, -1};
    SendMessageW(header_bar, SB_SETPARTS, 3, LPARAM(edges));
    copy_to(header_parts[0], STATUS_UNITS, u"Workspace Tree");
    make_bottom_bar(w);
    content = CreateWindowExW((explorer_options & EXPLORER_OPT_PREVIEW) ? 0 : WS_EX_CLIENTEDGE,
                              instance_class_name(u"TavrelNavigatorContainer"), u"",
                              WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, 0, 0, 0, 0, w, 0,
                              program_instance(), nullptr);
    // The reset would lose the font that explorer_create_child stores before it creates the
    // window, so it is carried across.
    HFONT font = explorer_ctx.font;
    explorer_ctx = explorer_context{};
    explorer_ctx.font = font;
    explorer_ctx.container = content;
    explorer_ctx.notify = toolbar;
    explorer_ctx.mode = 3;
    explorer_ctx.options = explorer_options;
    explorer_ctx.status = status_callback;
    explorer_ctx.caption = explorer_set_location;
    HWND tree = wstree_create(w, &explorer_ctx, TREE_ID);
    explorer_tree_host = tree;
    RECT panes = client;
    layout(w);
    usable_rect(w, &panes);
    // Just the starting width, a quarter of the client area: 800 pixels give the tree 200. The
    // splitter holds it from then on.
    int tree_width = (explorer_options & EXPLORER_OPT_PREVIEW) ? 150 : (client.right - client.left) / 4;
    MoveWindow(tree, 0, panes.top, tree_width, panes.bottom - panes.top, 1);
    wstree_add_provider(tree, &workspace_provider, nullptr, &explorer_ctx);
    if (!(explorer_options & EXPLORER_OPT_PREVIEW)) wstree_add_provider(tree, &metadata_provider, nullptr, nullptr);
    ShowWindow(tree, SW_SHOW);
    // the tree and the container share the client area across one bar
    attach_window_data(w);
    splitter_insert_request q{};
    q.flags = SPF_VERTICAL;
    q.thickness = 3;
    q.first = tree;
    q.second = content;
    q.x = tree_width;
    q.y = panes.bottom;
    SendMessageW(w, SPM_INSERT, 0, LPARAM(&q));
    relayout(w);
    char16_t path[1024];
    current_space_name(path, 1024, 0);
    // Without a current space name, the path "#" is selected instead.
    if (!path[0]) copy_to(path, 1024, u"#");
    wstree_select_path(tree, path);
}

// Runs before each pop-up opens, with that pop-up as m. The calls by command do nothing for an
// item the menu does not hold.
void init_menu(HMENU m) {
    CheckMenuItem(m, 27, MF_BYCOMMAND | ((explorer_flags & 0x2) ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(m, 28, MF_BYCOMMAND | ((explorer_flags & 0x1) ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(m, 71, MF_BYCOMMAND | ((explorer_flags & 0x4) ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(m, 30, MF_BYCOMMAND | (explorer_auto_refresh ? MF_CHECKED : MF_UNCHECKED));
    HWND tree = explorer_ctx.tree ? wstree_of(explorer_ctx.tree)->tree : 0;
    HTREEITEM caret = tree ? tree_caret(tree) : 0;
    bool children = caret && SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(caret));
    // Command 72 needs something below the caret item; with no tree or no caret it is grey too.
    EnableMenuItem(m, 72, MF_BYCOMMAND | (children ? MF_ENABLED : MF_GRAYED));
    // what depends on the selection: the caret item's provider enables what applies
    static const unsigned SELECTION[] = {19, 26, 25, 33, 12, 11, 36, 37, 21, 18, 13, 14, 9, 512, 513,
                                         505, 506, 507, 508, 509, 501, 502, 503, 504};
    for (unsigned c : SELECTION) EnableMenuItem(m, c, MF_BYCOMMAND | MF_GRAYED);
    for (int i = 0, n = GetMenuItemCount(m); i < n; i++) {
        HMENU sub = GetSubMenu(m, i);
        if (!sub) continue;
        // GetMenuState gives -1 when the command is not in the submenu. A pop-up is thus
        // recognised by a command it contains and greyed by its position.
        for (unsigned c : {800u, 512u, 505u})
            if (GetMenuState(sub, c, MF_BYCOMMAND) != unsigned(-1)) EnableMenuItem(m, unsigned(i), MF_BYPOSITION | MF_GRAYED);
    }
    marks_menu_checks(m);
    // Has to follow the greying above, which would undo what the provider enables.
    if (explorer_ctx.tree) wstree_menu_init(explorer_ctx.tree, m);
}

// The docking layer moves the Explorer to another parent (or to the top)
// instead of making a new one: the tree and the list keep their state.
LRESULT reparent(HWND w, const dock_create_request* r) {
    ShowWindow(w, SW_HIDE);
    // Read before SetParent, after which the answer would be the new parent.
    HWND old_parent = GetParent(w);
    if (r->style & WS_CHILD) {
        SetParent(w, r->parent);
    } else {
        SetParent(w, 0);
        // The parent that loses the Explorer is told to drop the pane and then to fit its client
        // area to what remains.
        if (old_parent) {
            SendMessageW(old_parent, SPM_REMOVE_PANE, 0, LPARAM(w));
            SendMessageW(old_parent, DKM_FIT_CLIENT, 0, 0);
        }
        // A request with a parent but without WS_CHILD makes a floating window, which is kept
        // topmost; one without a parent is put back among the ordinary windows.
        SetWindowPos(w, r->parent ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    SetWindowLongPtrW(w, GWL_STYLE, intptr_t(r->style | WS_CLIPCHILDREN));
    RECT now;
    GetWindowRect(w, &now);
    // A value left at DOCK_DEFAULT keeps the present one: a request for width 300 alone turns a
    // window of 700 by 400 into 300 by 400.
    int x = r->x != DOCK_DEFAULT ? r->x : now.left, y = r->y != DOCK_DEFAULT ? r->y : now.top;
    int cx = r->width != DOCK_DEFAULT ? r->width : now.right - now.left;
    int cy = r->height != DOCK_DEFAULT ? r->height : now.bottom - now.top;
    MoveWindow(w, x, y, cx, cy, 1);
    // the size grip depends on being top-level
    if (status_bar) DestroyWindow(status_bar);
    make_bottom_bar(w);
    relayout(w);
    // The new bottom bar starts without text, so the kept texts are sent again.
    show_bar_texts();
    return LRESULT(w);
}

LRESULT CALLBACK_frame(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE:
            // Set before the children are made, because CreateWindowExW has not returned yet and
            // tree_right and the menu band already read this handle.
            explorer_window = w;
            create_children(w);
            return 0;
        case WM_SIZE: layout(w); return 0;
        case WM_COMMAND: return explorer_command(int(wp & 0xFFFF), lp);
        case WM_INITMENUPOPUP: init_menu(HMENU(wp)); return 0;
        case WM_NOTIFY: {
            auto* h = reinterpret_cast<NMHDR*>(lp);
            if (h && h->code == TTN_GETDISPINFOW) {
                command_tooltip_text(reinterpret_cast<NMTTDISPINFOW*>(lp));
                return 0;
            }
            return DefWindowProcW(w, msg, wp, lp);
        }
        case WM_MENUCHAR:
            // The menu lives in the band, so the frame has no menu of its own in which the typed
            // letter could be found.
            if (menu_band) return SendMessageW(menu_band, msg, wp, lp);
            return DefWindowProcW(w, msg, wp, lp);
        case SPM_CLIENT_RECT:
            if (lp) usable_rect(w, reinterpret_cast<RECT*>(lp));
            return 1;
        case SPM_DRAGGING:
            if (auto* r = reinterpret_cast<RECT*>(lp)) r->top = top_band_height(w);
            return 1;
        case SPM_MOVED:
            align_header_parts();
            copy_to(header_parts[1], STATUS_UNITS, u"");
            // align_header_parts has just sent all three texts in the plain style. The middle part
            // loses its borders afterwards, or that call would bring them back.
            if (header_bar) SendMessageW(header_bar, SB_SETTEXTW, 1 | SBT_NOBORDERS, LPARAM(header_parts[1]));
            return 0;
        case WM_SYSCOLORCHANGE: rebuild_toolbar(w); return 0;
        case DKM_REPLACEMENT: return lp ? reparent(w, reinterpret_cast<const dock_create_request*>(lp)) : 0;
        case DKM_LEAVING: return explorer_window == w;   // its own replacement stays
        case DKM_SYSCOMMAND:
            // The system uses the low four bits of a system command itself, so they are masked
            // off. explorer_refresh skips a collapsed pane, and the restore is where the missed
            // refresh is made up.
            if ((wp & 0xFFF0) == SC_RESTORE && explorer_window && !explorer_pane_collapsed(0)) {
                wstree_refresh(&explorer_ctx);
                explorer_status_text(explorer_ctx.bytes_used, explorer_ctx.bytes_selected, explorer_ctx.object_count);
            }
            return 0;
        case WM_CLOSE: {
            // The close check may refuse, and the window then stays as it is. It is asked only
            // when the tree has a caret item.
            if (explorer_ctx.tree && tree_caret(wstree_of(explorer_ctx.tree)->tree) &&
                !wstree_close_check(explorer_ctx.tree))
                return 0;
            // The caret is looked up afresh after the check. With a tree but no caret item the
            // close request is ignored.
            if (!explorer_ctx.tree || tree_caret(wstree_of(explorer_ctx.tree)->tree)) {
                ShowWindow(w, SW_HIDE);
                DestroyWindow(w);
            }
            return 0;
        }
        case WM_DESTROY: {
            settings_write_int(u"Explorer\\Flags", int(explorer_flags));
            explorer_window = 0;
            header_bar = status_bar = content = rebar = menu_band = toolbar = 0;
            // Cleared so that calls arriving after the window is gone find no Explorer. The font
            // stays in the context.
            explorer_ctx.tree = explorer_ctx.container = explorer_ctx.notify = 0;
            HMENU none = 0;
            if (!SendMessageW(w, DKM_HOST_MENU, 0, LPARAM(&none)) && GetMenu(w)) SetMenu(w, 0);
            return 0;
        }
        case WM_SETFONT:
        case 2220:
            explorer_ctx.font = HFONT(wp);
            if (explorer_ctx.tree) SendMessageW(explorer_ctx.tree, WM_SETFONT, wp, 1);
            if (header_bar) SendMessageW(header_bar, WM_SETFONT, wp, 1);
            return 0;
        case 2216:
            // Passes false because explorer_post_refresh posts the same message to the search
            // window separately.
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
    // Both ways of creating the Explorer come through here, so a class that already exists is left
    // alone.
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
    // The value is the address of location_value, not the text itself. The field table can
    // therefore stay constant while each caption points it at another string.
    auto* s = static_cast<const char16_t* const*>(value);
    size_t n = 0;
    // Stops at end and writes no terminator; the count returned is the number of units written.
    for (const char16_t* p = *s; p && *p && out + n < end; p++) out[n++] = *p;
    return n;
}
const braced_field location_fields[] = {{u"XLOC", &location_value}, {nullptr, nullptr}};

}  // namespace

uint32_t explorer_read_flags(bool child) {
    const char16_t* v = config_value(u"Explorer\\Flags");
    uint32_t n = 0;
    // Reading stops at the first character that is no digit, and a missing value gives 0. A stored
    // "7" is 7 for a top-level window and 3 for a child, which loses the captions bit.
    for (; v && *v >= u'0' && *v <= u'9'; v++) n = n * 10 + uint32_t(*v - u'0');
    if (child) n &= ~0x4u;   // no toolbar captions in a docked Explorer
    return n;
}

// explorer_list_drop refreshes through the first of these hooks and skips the refresh while it is
// null.
void explorer_install() {
    register_classes();
    explorer_refresh_hook = explorer_refresh;
    explorer_confirm_dialog_hook = explorer_confirm_dialog;
    explorer_gui_drop_install();
}

HWND explorer_create_docked(uint32_t, dock_create_request* request) {
    // There is one Explorer at a time: a second request gets the existing window, and its position
    // and style are not applied.
    if (explorer_window) return explorer_window;
    explorer_install();
    // Must precede CreateWindowExW, during which WM_CREATE already reads the options.
    explorer_options = DOCKED_OPTIONS;
    int x = request && request->x != DOCK_DEFAULT ? request->x : 100;
    int y = request && request->y != DOCK_DEFAULT ? request->y : 100;
    int cx = request && request->width != DOCK_DEFAULT ? request->width : 700;
    int cy = request && request->height != DOCK_DEFAULT ? request->height : 400;
    HWND parent = request ? request->parent : 0;
    uint32_t style = (request ? request->style : WS_OVERLAPPEDWINDOW) | WS_CLIPCHILDREN;
    return CreateWindowExW(0, frame_class(), u"Explorer", style, x, y, cx, cy, parent, 0, program_instance(), nullptr);
}

// Registers the classes but installs none of the hooks. The window is made hidden and with no
// size, so the caller has to size and show it.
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

// A count of -1 means not known now and -2 not known at all. With 1200, 300 and 5 the parts read
// "5 object(s)." and "1200 bytes used (300 bytes selected)".
void explorer_status_text(int32_t bytes_used, int32_t bytes_selected, int32_t object_count) {
    char16_t selected[32];
    char text[64];
    if (bytes_selected == -1) copy_to(selected, 32, u"Unknown");
    else {
        snprintf(text, sizeof text, "%i", bytes_selected);
        ascii_to(selected, 32, text);
    }
    // A -1 repeats the last value given. A -2 is remembered as well, so a -1 after it still reads
    // "Unknown".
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
        // The heap is counted in words of 8 bytes: 1000 words are 8000 bytes. The cast comes first
        // so that the product is formed in 64 bits.
        format_byte_size(int64_t(heap_words_left()) * 8, size, 64, false);
        copy_to(tail, 120, u" ", size, u" free.");
        copy_to(status_parts[0], STATUS_UNITS, status_parts[0], tail);
    }
    show_bar_texts();
}

void explorer_set_location(const char16_t* location, const char16_t* suffix) {
    // The suffix goes into the header alone; the caption's {XLOC} gets the bare location. If the
    // template is empty, the header text becomes the caption.
    if (location) copy_to(header_parts[2], STATUS_UNITS, u"Contents of ", location, suffix);
    else header_parts[2][0] = 0;
    char16_t tmpl[CAPTION_TEMPLATE_CHARS];
    caption_template(u"EXPLORER", u"{WSID} Exploring [{XLOC}]", tmpl);
    char16_t caption[257];
    if (tmpl[0]) {
        // The caller's string is borrowed for the expansion below, so the pointer is set again on
        // each call.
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
    // A collapsed pane is skipped and caught up when it is restored. The search window is
    // refreshed in either case if asked for.
    if (explorer_window && !explorer_pane_collapsed(0)) {
        wstree_refresh(&explorer_ctx);
        explorer_status_text(explorer_ctx.bytes_used, explorer_ctx.bytes_selected, explorer_ctx.object_count);
    }
    if (with_search) find_objects_refresh();
}

// Posted, not sent, so the refresh runs from the message loop after the caller has finished its
// change.
void explorer_post_refresh() {
    if (explorer_window) PostMessageW(explorer_window, 2216, 0, 0);
    if (find_objects_window) PostMessageW(find_objects_window, 2216, 0, 0);
}

// The pointer leads to the live buffer, whose text changes with the next status update; a caller
// that keeps it must copy.
const char16_t* explorer_status_part(int part) { return part >= 0 && part < 2 ? status_parts[part] : u""; }
const char16_t* explorer_header_part(int part) { return part >= 0 && part < 3 ? header_parts[part] : u""; }

intptr_t explorer_command(int command, LPARAM lp) {
    HWND w = explorer_window;
    switch (command) {
        case 2:
            // A window holds the mouse during a drag, and command 2 must not close the Explorer
            // under it. Command 15 closes regardless.
            if (GetCapture()) return 0;
            [[fallthrough]];
        case 15:
            if (w) SendMessageW(w, WM_CLOSE, 0, 0);
            return 0;
        case 22: tree_select_parent(explorer_ctx.tree); return 0;
        case 27:
            explorer_flags ^= 0x2;
            if (w) {
                show_bar(toolbar, TOOLBAR_BAND_ID, explorer_flags & 0x2);
                relayout(w);
            }
            return 0;
        case 28:
            explorer_flags ^= 0x1;
            if (w) {
                show_bar(status_bar, 0, explorer_flags & 0x1);
                show_bar(header_bar, 0, explorer_flags & 0x1);
                relayout(w);
            }
            return 0;
        case 71:
            explorer_flags ^= 0x4;
            // The captions are fixed when the toolbar is built, so switching them takes a new
            // toolbar and not just a relayout.
            if (w) rebuild_toolbar(w);
            return 0;
        case 29: wstree_expand_all(); return 0;
        case 20: find_objects_open(); return 0;
        case 30:
            explorer_auto_refresh = !explorer_auto_refresh;
            // Changes made while the refresh was off went unseen, so everything is brought up to
            // date at once, the search window included.
            if (explorer_auto_refresh) explorer_refresh(true);
            return 0;
        default: return wstree_command(explorer_ctx.tree, WPARAM(command), lp);
    }
}

void explorer_object_delete() {
    if (explorer_window && object_list_of(&explorer_ctx)) explorer_command(12, 0);
}

// Answers 1 for a key the host should have, 2 for a known shortcut and 0 for the rest. A 0 can
// mean that the focus was moved or that the key is of no concern here;
// explorer_preview_pretranslate tells the two apart.
int explorer_preview_key(const MSG* m) {
    if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return 0;
    HWND focus = GetFocus();
    auto within = [focus](HWND w) { return w && focus && (focus == w || IsChild(w, focus)); };
    bool in_tree = within(explorer_ctx.tree), in_content = !in_tree && within(explorer_ctx.container);
    if (!in_tree && !in_content) return 0;
    // Shift counts 1, control 2 and alt 4, so control with shift is 3.
    uint32_t mods = (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
                    (GetKeyState(VK_MENU) < 0 ? 4 : 0);
    if (m->wParam == VK_TAB) {
        if (in_tree) {
            // A plain Tab goes from the tree to the content's first visible child; with a modifier
            // it is left to the host.
            if (mods) return 1;
            for (HWND c = GetWindow(explorer_ctx.container, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (IsWindowVisible(c)) {
                    SetFocus(c);
                    break;
                }
            return 0;
        }
        // From the content, any Tab with shift returns to the tree, control held or not; the
        // others leave for the host.
        if (!(mods & 1)) return 1;
        SetFocus(explorer_ctx.tree);
        return 0;
    }
    return lookup_shortcut(uint32_t(m->wParam), mods) ? 2 : 0;
}

bool (*explorer_preview_host_key)(const MSG* message) = nullptr;

bool explorer_preview_pretranslate(const MSG* m) {
    if (!(explorer_options & EXPLORER_OPT_PREVIEW) || !explorer_window || !IsWindow(explorer_window)) return false;
    // Noted before the key is handled, because a changed focus is the sign that a Tab was used up.
    // If it has not changed, the message goes on to be dispatched as usual.
    HWND focus = GetFocus();
    switch (explorer_preview_key(m)) {
        case 1: return explorer_preview_host_key && explorer_preview_host_key(m);
        case 0: return GetFocus() != focus;
        default: return false;
    }
}
