// Session fonts: the base font and its variants, the interface fonts, the
// cell metrics, and the fallbacks when a font reports no usable size.
#include "session_fonts.h"
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include "config_lookup.h"
#include "session_frame.h"
#include "../apl/dudav/src/startup.h"
#include "../gui/coords.h"
#include "../gui/confirm_replace.h"
#include "../gui/rebuild_errors.h"
#include "../gui/window_classes.h"
#include "../platform/dialogs/questions.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/thread_windows.h"
#include "find_replace_dialog.h"

// Builds the session's fonts from one base font and derives the character cell from it. The base
// comes from the configuration or is handed in; the old derived fonts are deleted, and new
// variants and interface fonts are created and measured. Windows are told afterwards, when the new
// handles exist. The fonts are held in these globals, which own them until they are replaced or
// the program exits.
HFONT session_font_set[4] = {};
HFONT ui_font = 0, ui_font_vertical = 0, ui_font_bold = 0, ui_font_bold_vertical = 0;
TEXTMETRICW session_metrics{}, sm_metrics{};
int session_cell_width = 8, session_row_height = 16;

namespace {

// LOGFONTW holds 32 units for the face, the last one for the terminating 0.
constexpr int FACE_UNITS = 31;
constexpr int FALLBACK_WIDTH = 8, FALLBACK_HEIGHT = 16;
char16_t font_file[256];
bool font_file_read = false, font_file_exists = false, release_at_exit = false;

// Lists each slot that owns a font, so that deletion reaches them all; a new font variable has to
// be added here.
HFONT* all_fonts[] = {&session_font_set[0], &session_font_set[1], &session_font_set[2], &session_font_set[3],
                      &ui_font, &ui_font_vertical, &ui_font_bold, &ui_font_bold_vertical};

// The answer is kept until a caller asks to read again. A path that can't be converted, or that is
// not a regular file, counts as not found, though its text remains available.
void read_font_file(bool again) {
    if (font_file_read && !again) return;
    font_file_read = true;
    font_file_exists = false;
    const char16_t* v = config_value_lookup(u"LoadFontFrom");
    int n = 0;
    for (; v && v[n] && n < 255; n++) font_file[n] = v[n];
    font_file[n] = 0;
    if (!n) return;
    char narrow[1024];
    if (utf16_to_utf8_lossless(font_file, narrow, sizeof narrow) < 0) return;
    struct stat st;
    font_file_exists = stat(narrow, &st) == 0 && S_ISREG(st.st_mode);
}

void show_text(const char* fmt, bool twice) {
    char narrow[400];
    if (twice) snprintf(narrow, sizeof narrow, fmt, "Tavrel APL-64", "Tavrel APL-64");
    else snprintf(narrow, sizeof narrow, fmt, "Tavrel APL-64");
    char16_t text[400];
    int n = 0;
    // Each byte is widened by itself, which holds for ASCII messages.
    for (; narrow[n] && n < 399; n++) text[n] = char16_t(narrow[n]);
    text[n] = 0;
    MessageBoxW(0, text, u"Tavrel APL-64", MB_OK | MB_ICONHAND);
}

HFONT variant(const LOGFONTW& base, int escapement, int weight, bool italic, int height) {
    LOGFONTW lf = base;
    lf.lfEscapement = escapement;
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Width 0 lets the font mapper choose one to suit the new height; the base's width would
    // distort the letters. Height 0 keeps the base's size.
    if (height) lf.lfHeight = height, lf.lfWidth = 0;
    return CreateFontIndirectW(&lf);
}

// The height of "X" in the system font, scaled by the screen's percentage.
int system_letter_height() {
    HDC dc = GetDC(0);
    SIZE s{0, 0};
    GetTextExtentPoint32W(dc, u"X", 1, &s);
    ReleaseDC(0, dc);
    return dpi_scale_int(s.cy);
}

int frame_changed(HWND w, LPARAM) {
    // Nothing is moved or resized; the flag makes the window work out its frame again with the new
    // fonts.
    if (is_own_window_class(w)) SetWindowPos(w, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    return 1;
}

int tell_font(HWND w, LPARAM) {
    if (is_own_window_class(w)) send_message_recursive(w, SESSION_FONT_MESSAGE, WPARAM(ui_font), LPARAM(session_font_set[0]));
    return 1;
}

// Expects the base in slot 0 and the other slots already emptied, since it overwrites them without
// deleting. In the slot number, 1 stands for italic and 2 for bold, so slot 3 is both.
void rebuild() {
    LOGFONTW base{};
    GetObjectW(session_font_set[0], sizeof base, &base);
    session_font_set[1] = variant(base, 0, FW_NORMAL, true, 0);
    session_font_set[2] = variant(base, 0, FW_BOLD, false, 0);
    session_font_set[3] = variant(base, 0, FW_BOLD, true, 0);
    int h = system_letter_height();
    bool italic = base.lfItalic != 0;
    ui_font = variant(base, 0, FW_NORMAL, italic, h);
    // Escapement counts tenths of a degree, so 900 turns the text upright by 90 degrees.
    ui_font_vertical = variant(base, 900, FW_NORMAL, italic, h);
    ui_font_bold = variant(base, 0, FW_BOLD, italic, h);
    ui_font_bold_vertical = variant(base, 900, FW_BOLD, italic, h);
    measure_font(session_font_set[0], &session_metrics);
    measure_font(ui_font, &sm_metrics);
    session_cell_width = session_metrics.tmMaxCharWidth;
    session_row_height = session_metrics.tmHeight + session_metrics.tmExternalLeading;
    if (session_frame) EnumThreadWindows(GetCurrentThreadId(), frame_changed, 0);
    // atexit gives 0 on success, so the release is registered once and tried again at the next
    // rebuild if that failed.
    if (!release_at_exit) release_at_exit = !atexit(session_fonts_release);
    // The hooks read the variable when called, so they return the current font after a later
    // change.
    rebuild_errors_font_hook = [] { return session_font_set[0]; };
    confirm_dialog_font_hook = [] { return ui_font; };
}

// The kept font's slot is zeroed too; the caller must hold the handle and store it again.
void delete_all_but(HFONT keep) {
    for (HFONT* f : all_fonts) {
        if (*f && *f != keep) DeleteObject(*f);
        *f = 0;
    }
}

}  // namespace

const char16_t* private_font_file() {
    read_font_file(false);
    return font_file;
}

bool private_font_found() {
    read_font_file(false);
    return font_file_exists;
}

HFONT create_base_font() {
    LOGFONTW lf{};
    lf.lfHeight = 16;
    lf.lfWidth = 8;
    lf.lfWeight = FW_NORMAL;
    lf.lfPitchAndFamily = FIXED_PITCH;
    const char16_t* face = config_value_lookup(u"apl_font");
    if (!face || !*face) face = u"Tavrel Mono";
    for (int i = 0; face[i] && i < FACE_UNITS; i++) lf.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&lf);
}

// With load, the font file and face are read again and every old font goes. Without it the base
// stays, or is created if there is none, and the rest is rebuilt around it.
void session_fonts_init(bool load) {
    if (load) {
        // a missing file leaves the face to the layer's substitute
        read_font_file(true);
        HFONT base = create_base_font();
        delete_all_but(0);
        session_font_set[0] = base;
    } else {
        HFONT base = session_font_set[0];
        delete_all_but(base);
        session_font_set[0] = base ? base : create_base_font();
    }
    rebuild();
}

// The font passed in now belongs to the session, which deletes it later. Null rebuilds around the
// present base. The windows are told last, because the message carries the newly built handles.
void session_font_change(HFONT font) {
    if (font) {
        delete_all_but(font);
        session_font_set[0] = font;
    }
    session_fonts_init(false);
    if (session_pane_window) InvalidateRect(session_pane_window, nullptr, 1);
    EnumThreadWindows(GetCurrentThreadId(), tell_font, 0);
    find_dialog_set_font();
}

// Zeroed slots make a second call do nothing.
void session_fonts_release() {
    delete_all_but(0);
}

// Fills tm with the font's metrics, then corrects them. When the device reports no size, the
// font's own description is used, and after that 8 by 16.
void measure_font(HFONT font, TEXTMETRICW* tm) {
    HDC dc = GetDC(0);
    HGDIOBJ old = font ? SelectObject(dc, font) : 0;
    *tm = TEXTMETRICW{};
    GetTextMetricsW(dc, tm);
    if (!tm->tmMaxCharWidth || !(tm->tmHeight + tm->tmExternalLeading)) {
        if (!font) {
            if (old) SelectObject(dc, old);
            ReleaseDC(0, dc);
            show_text("There is a problem with the installed fonts. %s cannot start.\r\nYou may need to reboot your "
                      "system if you have just installed %s.", true);
            frame_services.leave(1);
            return;
        }
        LOGFONTW lf{};
        GetObjectW(font, sizeof lf, &lf);
        // A negative height in LOGFONTW asks for the letter height without internal leading; the
        // size itself is the absolute value.
        tm->tmHeight = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
        tm->tmMaxCharWidth = lf.lfWidth;
        tm->tmExternalLeading = 0;
        if (!tm->tmHeight || !tm->tmMaxCharWidth) {
            show_text("There is a problem with fonts. %s will try to continue with default font size values.", false);
            tm->tmMaxCharWidth = FALLBACK_WIDTH;
            tm->tmHeight = FALLBACK_HEIGHT;
        }
    }
    // the widest printable character, so that no character overlaps the next
    int widest = 0;
    for (char16_t c = 32; c <= 255; c++) {
        // Jumps over 128 to 159, which are control codes.
        if (c == 128) c = 160;
        SIZE s{0, 0};
        if (GetTextExtentPoint32W(dc, &c, 1, &s) && s.cx > widest) widest = s.cx;
    }
    // The measured width replaces the font's own maximum, even when that is larger; if nothing
    // could be measured, the earlier value stays.
    if (widest > 0) tm->tmMaxCharWidth = widest;
    // The old font goes back before the release, because a font still selected in a device context
    // can't properly be deleted.
    if (old) SelectObject(dc, old);
    ReleaseDC(0, dc);
}
