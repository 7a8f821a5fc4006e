// The picture of a GUI object in a preview window (the properties window's):
// drawn by class into the preview's device context, and the link that has
// the preview repaint whenever the object's window does.
#include "object_preview.h"

#include <cstring>

#include "gui_fonts.h"
#include "gui_model.h"
#include "hwnd_data.h"
#include "image_list.h"
#include "image_object.h"
#include "image_objects.h"
#include "menu_objects.h"
#include "metafile_object.h"
#include "owner_draw_buttons.h"
#include "picture_draw.h"
#include "status_bar.h"
#include "visual_styles.h"
#include "../platform/gdi/gdi_dib.h"
#include "../platform/gdi/gdi_icons.h"
#include "../platform/gdi/gdi_shapes.h"
#include "../platform/windows/menu.h"
#include "../platform/windows/print_messages.h"

namespace {

// Draws an object by its class into the device context of a preview window, and lets the object's
// window remember that preview so that it can be repainted. object_draw_preview turns away objects
// that object_previewable refuses, then picks a drawing routine; classes without one of their own
// print their window through WM_PRINT. The link is a separate path: object_preview_link stores the
// preview's handle with the object's window, and object_preview_invalidate looks it up there.
constexpr int32_t HWD_PREVIEW = 36;   // the object's window: the preview linked to it
constexpr int C_BUTTON = 2, C_MENU = 7, C_MENUITEM = 8, C_SEPARATOR = 9, C_FONT = 16, C_BITMAP = 25, C_ICON = 26,
              C_CURSOR = 27, C_METAFILE = 32, C_CLASS = 34, C_STATUSFIELD = 38, C_IMAGELIST = 54, C_OCXCLASS = 58,
              C_OCXCONTROL = 59, C_VBXCONTROL = 60;
constexpr int ID_CHECKED = 149;
constexpr int PREVIEW_MARGIN = 20;       // pixels the items of a menu or image list keep from the far edges
constexpr int STATUS_FIELD_MARGIN = 10;  // pixels around a previewed status field
constexpr unsigned PRINT_ALL = 30;       // WM_PRINT: client, non-client, children, erase background

RECT client_of(HWND preview) {
    RECT r{0, 0, 0, 0};
    if (preview) GetClientRect(preview, &r);
    return r;
}

void draw_font(int n, HDC dc) {
    char16_t text[256 + 16 * 2];
    int k = 0;
    // 256 characters and 15 line breaks of two units make 286 of the buffer's 288. Character 0 is
    // among them, so the text is drawn by its length k and not up to a terminator.
    for (int c = 0; c < 256; c++) {
        text[k++] = char16_t(c);
        if (c % 16 == 15 && c != 255) text[k++] = u'\r', text[k++] = u'\n';
    }
    HGDIOBJ old = SelectObject(dc, object_font(n));
    int mode = SetBkMode(dc, TRANSPARENT);
    RECT r{0, 0, 32767, 32767};
    DrawTextW(dc, text, k, &r, DT_LEFT | DT_NOCLIP);
    SetBkMode(dc, mode);
    SelectObject(dc, old);
}

// Images left to right, a new row when x passes the width less the margin.
void draw_image_list(int n, HDC dc, const RECT& room) {
    int w = 0, h = 0;
    imagelist_size(n, &w, &h);
    int x = 0, y = 0;
    for (int i = 0; i < imagelist_count(n) && y < room.bottom - PREVIEW_MARGIN; i++) {
        HGLOBAL dib = 0, mask = 0;
        // An image without a picture is skipped before x moves, so it leaves no gap.
        if (!imagelist_picture(n, i, &dib, &mask) || !dib) continue;
        const auto* info = static_cast<const BITMAPINFO*>(GlobalLock(dib));
        if (info) {
            // The pixels are taken to follow the header directly, with no colour table between.
            const uint8_t* bits = reinterpret_cast<const uint8_t*>(info) + info->bmiHeader.biSize;
            StretchDIBits(dc, x, y, w, h, 0, 0, w, h, bits, info, DIB_RGB_COLORS, SRCCOPY);
            GlobalUnlock(dib);
        }
        x += w;
        // In a room 100 wide with images 32 wide, x becomes 32, 64 and 96; 96 is past 80, so the
        // fourth image starts a new row.
        if (x > room.right - PREVIEW_MARGIN) x = 0, y += h;
    }
}

// Each entry measured and drawn by the menu's form, one below the other.
void draw_menu(int n, HDC dc, const RECT& room) {
    // The entries are drawn by the window that answers their owner-draw messages: the nearest
    // ancestor that has one. With none up to the root, nothing is drawn.
    int form = gui_parent_of(n);
    while (form > 1 && !gui_window_handle(form)) form = gui_parent_of(form);
    HWND owner = HWND(gui_window_handle(form));
    if (!owner) return;
    int y = 0;
    for (int k = 2; k < gui_object_limit(); k++) {
        int cls = gui_class_of(k);
        if (gui_parent_of(k) != n || (cls != C_MENUITEM && cls != C_SEPARATOR && cls != C_MENU)) continue;
        // The answer comes back in itemHeight, which starts at 0, so an entry that nobody measures
        // moves y by nothing. The object number goes along as both item id and item data.
        MEASUREITEMSTRUCT m{ODT_MENU, 0, unsigned(k), 0, 0, uintptr_t(k)};
        SendMessageW(owner, WM_MEASUREITEM, 0, LPARAM(&m));
        DRAWITEMSTRUCT d{};
        d.CtlType = ODT_MENU;
        d.itemID = unsigned(k);
        d.itemAction = ODA_DRAWENTIRE;
        word checked = gui_other_value(k, ID_CHECKED);
        d.itemState = checked && is_pocket_word(checked) && gui_count(checked) && gui_num_at(checked, 0) ? ODS_CHECKED : 0;
        d.hwndItem = HANDLE(gui_menu_handle(n));
        d.hDC = dc;
        d.rcItem = RECT{0, y, room.right - PREVIEW_MARGIN, y + int(m.itemHeight)};
        d.itemData = uintptr_t(k);
        SendMessageW(owner, WM_DRAWITEM, 0, LPARAM(&d));
        y += int(m.itemHeight);
    }
    // Drawn last, because the height of the frame is the sum of the entries' heights.
    RECT frame{0, 0, room.right - PREVIEW_MARGIN, y};
    if (y) flat_frame(dc, &frame, false);
}

void draw_button(int n, HDC dc, const RECT& room) {
    HWND w = HWND(gui_window_handle(n));
    bool enabled = !w || IsWindowEnabled(w);
    if (!button_owner_drawn(n)) {
        static char16_t text[256];
        text[0] = 0;
        if (w) GetWindowTextW(w, text, 256);
        // When no themed button could be drawn, the plain frame is drawn instead.
        if (!theme_draw_push_button(w, dc, false, false, room, text, object_font(n), false)) {
            RECT r = room;
            button_draw_frame(dc, &r, n, false);
        }
        return;
    }
    int state = 3;
    // A disabled button takes face 3 whatever its State. Otherwise State 0 to 3 gives face 1 to 4,
    // and a button with no State given takes face 1.
    if (!enabled) state = 3;
    else if (gui_given(n, PX_STATE)) state = (int(gui_num_at(gui_value(n, REC_PROPS + PX_STATE), 0)) & 3) + 1;
    else state = 1;
    button_paint_face(dc, state, n);
}

}  // namespace

bool object_previewable(int n) {
    int cls = n > 0 ? gui_class_of(n) : -1;
    if (cls < 0 || cls == C_CLASS || cls == C_OCXCLASS || cls == C_VBXCONTROL) return false;
    if (cls == C_OCXCONTROL) return gui_window_handle(n) != 0;
    return true;
}

void object_preview_link(int n, HWND preview) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return;
    if (preview) hwnd_slot_set(w, HWD_PREVIEW, uintptr_t(preview), nullptr);
    else hwnd_slot_remove(w, HWD_PREVIEW);
}

void object_preview_invalidate(HWND w) {
    // The preview may have been destroyed while its handle was still stored, hence the IsWindow
    // test.
    if (HWND preview = w ? HWND(hwnd_data_find(w, HWD_PREVIEW)) : 0; preview && IsWindow(preview))
        InvalidateRect(preview, nullptr, 1);
}

int object_draw_preview(int n, HWND preview, HDC dc) {
    if (!object_previewable(n)) return 0;
    RECT room = client_of(preview);
    switch (gui_class_of(n)) {
        case C_BUTTON: draw_button(n, dc, room); break;
        case C_MENU: draw_menu(n, dc, room); break;
        case C_FONT: draw_font(n, dc); break;
        case C_BITMAP: case C_METAFILE: {
            // a bitmap at its own size, a metafile over the whole room
            RECT r = room;
            if (gui_class_of(n) == C_METAFILE) metafile_draw_in_rect(n, dc, r);
            else gfx_draw_picture(dc, r, n, PICTURE_NORMAL, 0, false);
            break;
        }
        case C_ICON: case C_CURSOR:
            // With zero sizes and no DI_DEFAULTSIZE, DrawIconEx draws the icon at its own size.
            if (HICON icon = image_object_icon(n)) DrawIconEx(dc, 0, 0, icon, 0, 0, 0, 0, DI_NORMAL);
            break;
        case C_STATUSFIELD: {
            RECT r;
            if (!statusfield_rect(n, &r)) break;
            int mode = SetBkMode(dc, TRANSPARENT);
            POINT old;
            // The field paints at its place in the status bar, so the origin is shifted to bring
            // it near the preview's corner: a field at left 200, top 3 sets the origin to -190, 7
            // and lands at 10, 10.
            SetViewportOrgEx(dc, STATUS_FIELD_MARGIN - r.left, STATUS_FIELD_MARGIN - r.top, &old);
            statusfield_paint(n, dc);
            SetViewportOrgEx(dc, old.x, old.y, nullptr);
            SetBkMode(dc, mode);
            break;
        }
        case C_IMAGELIST: draw_image_list(n, dc, room); break;
        default:
            // An object without a window leaves the preview as it is.
            if (HWND w = HWND(gui_window_handle(n))) SendMessageW(w, WM_PRINT, WPARAM(dc), LPARAM(PRINT_ALL));
            break;
    }
    return 0;
}
