// What a window tells about itself: its syntax mode, the decoration of its
// title, the AutoFormatScripts switch and the small queries by window key.
#include "editor.h"
#include <ctime>
#include "config_lookup.h"
#include "find_lines.h"
#include "../apl/dudav/src/frameview.h"
#include "../apl/dudav/src/quad_ed.h"

// Picks the starting mode: 0 plain, 1 for functions, scripts and sessions, 2 JSON, 3 XML.
int editor_initial_syntax(uint32_t kind, int read_only, const std::vector<std::u32string>& lines) {
    if (read_only) return 0;  // a picture of a value is not coloured
    if (kind & (EK_FUNCTION | EK_NAMESPACE | EK_CLASS | EK_INTERFACE | EK_SESSION | EK_MULTIPLE)) return 1;
    // Unlike the test above, this compares the whole kind, so EK_NESTED with a further bit set is
    // not looked into.
    if (kind != EK_NESTED || lines.empty()) return 0;
    // Only the first line is judged and only spaces are skipped: one starting "  {" gives 2, while
    // a blank line or a leading tab gives 0.
    size_t at = lines[0].find_first_not_of(U' ');
    if (at == std::u32string::npos) return 0;
    return lines[0][at] == U'{' ? 2 : lines[0][at] == U'<' ? 3 : 0;
}

void editor_set_syntax(edit_window* w, int mode) {
    if (w && mode >= 0 && mode <= 3) w->syntax_mode = mode;
}

std::u32string editor_title_decoration(const edit_window* w) {
    // The note about a wrapped search stands in for the whole decoration while it is set.
    if (find_wrapped_note) return U"  Search wrapped";
    std::u32string d = U" ";
    if (w->text.window_kind != WK_TRACE && !w->file && w->info.name_class == 0) d += U"New ";
    else if (w->info.unscripted && (w->info.name_class == 3 || w->info.name_class == 4)) d += U"Unscripted ";
    // Modified wins over Readonly, so the two are not shown together.
    if (w->text.modified) d += U"Modified ";
    else if (w->text.read_only && w->info.kind != EK_SIGNATURE) d += U"Readonly ";
    const char16_t* name = edit_type_table[edit_type_row_of(w->info.kind)].name;
    for (; name && *name; name++) d += char32_t(*name);
    if (w->syntax_mode == 2) d += U" ( coloured as JSON )";
    if (w->syntax_mode == 3) d += U" ( coloured as XML )";
    return d;
}

// Returns the setting as it was before the request: -2 flips it, 0 or 1 sets it, another number
// only asks. With 0 in force, -2 returns 0 and leaves 1. The value is shared by all windows and is
// not written back to the configuration here.
int auto_format_scripts(int request) {
    static int value = -1;  // read once, on first use
    if (value < 0) value = config_int_default(u"AutoFormatScripts", 0);
    int was = value;
    if (request == -2) value = !value;
    else if (request == 0 || request == 1) value = request;
    return was;
}

uint32_t window_edit_kind(int key) {
    const edit_window* w = editor_window_by_key(key);
    return w ? w->info.kind : 0;
}

int window_is_read_only(int key) {
    const edit_window* w = editor_window_by_key(key);
    if (!w) return 0;
    if (w->text.window_kind == WK_TRACE) {
        pocket* f = window_frame(word(key));
        // A trace window can be changed only while its function is suspended; with no frame found
        // it counts as read-only.
        return !f || !frame_is_suspended(f);
    }
    // These are the flags themselves, so callers should test for nonzero, not for 1.
    return w->text.read_only;
}

bool editor_can_fix_kind(int key) {
    const edit_window* w = editor_window_by_key(key);
    if (!w) return false;
    bool kind_ok = w->text.window_kind == WK_TRACE || (w->info.kind & (EK_FUNCTION | EK_NAMESPACE | EK_CLASS));
    int c = w->info.name_class;
    // A trace window is excused the test of its kind, but not that of its name class.
    return kind_ok && (c == 0 || c == 3 || c == 4 || c == 9);
}

namespace {
std::u32string decimal(uint64_t v) {
    std::string s = std::to_string(v);
    return std::u32string(s.begin(), s.end());
}
}  // namespace

std::u32string status_position_text(const edit_window* w) {
    const edit_text* t = &w->text;
    return U" Pos: " + decimal(uint64_t(t->cursor_row)) + U"/" + decimal(uint64_t(edit_line_count(t))) + U"," +
           decimal(uint64_t(t->cursor_column));
}

// Flag 1 asks for the shape, 2 for its label, 4 for the depth and 8 for the depth's label. A 3 by
// 4 value of depth 1 with all four gives "Shape: 3x4 (Depth: 1)".
std::u32string status_shape_text(const edit_window* w, int flags) {
    if (w->text.modified || w->info.rank < 0 || w->text.window_kind != WK_EDIT || w->file) return U"";
    std::u32string s = flags & 2 ? U"Shape:" : U"";
    s += U" ";
    if (flags & 1) {
        if (w->info.rank == 0) s += U"(scalar)1";
        // At most 15 axes are written, whatever the rank.
        for (int i = 0; i < w->info.rank && i < 15; i++) s += (i ? U"x" : U"") + decimal(w->info.shape[i]);
    }
    if (flags & 4) {
        s += U" (";
        if (flags & 8) s += U"Depth: ";
        int64_t d = w->info.depth;
        // decimal takes unsigned numbers, so the sign is written apart.
        s += d < 0 ? U"-" + decimal(uint64_t(-d)) : decimal(uint64_t(d));
        s += U")";
    }
    return s;
}

namespace {
std::u32string two(int v) { return v < 10 ? U"0" + decimal(uint64_t(v)) : decimal(uint64_t(v)); }
}  // namespace

// Parts are added whole or left out, so the text is never cut in the middle of a name or time to
// fit the room.
std::u32string status_last_saved_text(const edit_window* w, int flags, size_t room) {
    if (!w->info.saved || w->text.window_kind != WK_EDIT || w->file) return U"";
    if (room > 255) room = 255;
    std::u32string s;
    // The label is 16 characters long; it goes in only when at least one more is left for the
    // name.
    if ((flags & 2) && room > 16) s = U" Last saved by: ";
    std::u32string by(w->info.saved_by, w->info.saved_by_length);
    if (s.size() + by.size() <= room) s += by;
    tm local{};
    time_t t = time_t(w->info.saved_at);
    // Without a time, without flag 1 or 4, or when the conversion fails, the name stands alone.
    if (!w->info.saved_at || !(flags & 5) || !localtime_r(&t, &local)) return s;
    std::u32string when;
    if (flags & 4)
        when = decimal(uint64_t(local.tm_year + 1900)) + U"-" + two(local.tm_mon + 1) + U"-" + two(local.tm_mday);
    if (flags & 1) when += (when.empty() ? U"" : U" ") + two(local.tm_hour) + U":" + two(local.tm_min) + U":" + two(local.tm_sec);
    // The 2 is for the colon and space: date and time together are 19 characters with a four-digit
    // year, so 21 must be left.
    if (s.size() + 2 + when.size() <= room) s += U": " + when;
    return s;
}
