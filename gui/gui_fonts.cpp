// Fonts of GUI objects. A Font object's font is made from its properties and
// read back, so that it shows what the system made; an object whose Font or
// FontObj is a description gets a font of its own made the same way; one that
// names a Font object uses that object's font. The fonts live here, by object
// number and serial, and are made again from the workspace's values when a
// workspace comes in.
#include "gui_fonts.h"

#include <cstring>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "coords.h"
#include "error.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "gui_tables.h"
#include "gui_texts.h"

namespace {

constexpr int GC_FONT = 16;
enum : int {
    ID_PNAME = 7, ID_SIZE = 19, ID_FONT = 151, ID_FONTOBJ = 152, ID_HEIGHT = 155, ID_FIXED = 156, ID_ITALIC = 157,
    ID_UNDERLINE = 158, ID_WEIGHT = 159, ID_ROTATE = 160, ID_CHARSET = 161,
};
constexpr uint32_t FS_ITALIC = 1, FS_UNDERLINE = 2, FS_STRIKE = 4, FS_FIXED = 8;
constexpr uint64_t FACE_MAX = 255;   // the longest face name a description holds
constexpr int FACE_READ = 127;       // a face read back: at most 126 characters

struct font_data {
    int weight = FW_NORMAL, rotate = 0, height = 0, charset = DEFAULT_CHARSET;
    uint32_t flags = 0;
    bool scaled = false;   // heights in ScaledPixel: the DPI percentage applies
    std::u16string face;
};

struct font_slot {
    int32_t serial = 0;
    bool made = false;
    HFONT font = 0;          // made for this object: a Font object's, or its own description's
    font_data data;          // as read back from the font
    int named = 0;           // the Font object its value designates
    int32_t named_serial = 0;
};
std::vector<font_slot> slots;   // by object number

bool is_font_object(int k) {
    int32_t* h = gui_head(k);
    return h && h[H_CLASS] == GC_FONT;
}

bool has_font_property(int cls) { return gui_matrix_cell(ID_FONTOBJ, cls) != 0; }

// Classes that never take their parent's font.
bool keeps_own_font(int cls) {
    switch (cls) {
        case 6: case 7: case 36: case 37: case 39: case 42: case 66: case 67: return true;
        default: return false;
    }
}

bool scaled_for(int n) { return gui_effective_coord(n) == CM_SCALED; }

std::u16string face_of(word v) {
    std::u16string out;
    if (!gui_is_text(v)) return out;
    static char32_t t[FACE_MAX + 1];
    uint64_t n = gui_count(v) <= FACE_MAX ? gui_text(v, t, FACE_MAX + 1) : 0;
    for (uint64_t i = 0; i < n; i++) out.push_back(t[i] > 0xFFFF ? u'?' : char16_t(t[i]));
    return out;
}

int64_t int_or(word v, int64_t otherwise) {
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    return ok ? x : otherwise;
}

// The Rotate property is given and read in radians and kept as the font
// takes it, in tenths of a degree (truncated); a description's item is the
// escapement itself. False for anything but one real number.
constexpr double TWO_PI = 6.283185307179586;

bool rotate_of(word v, int64_t* tenths) {
    if (!is_pocket_word(v) || gui_is_text(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY ||
        gui_count(v) != 1)
        return false;
    pocket* p = as_pocket(v);
    if (!(element_type_table[pocket_type(p)].class_bits & ETC_NUMERIC) || pocket_type(p) == ET_CMPX) return false;
    double t = std::trunc(gui_num_at(v, 0) / TWO_PI * 3600);
    if (!(t >= -2147483647 && t <= 2147483647)) return false;
    *tenths = int64_t(t);
    return true;
}

pocket* rotate_value(int tenths) { return float_scalar(tenths * TWO_PI / 3600); }

// A description's items read into data; false when it gives no font (an
// empty face and nothing else).
bool read_description(word v, font_data* d) {
    *d = font_data{};
    if (gui_is_text(v)) {
        d->face = face_of(v);
        return !d->face.empty();
    }
    uint64_t n = gui_count(v);
    if (n == 0 || (n == 1 && gui_count(gui_items(v)[0]) == 0)) return false;
    for (uint64_t i = 0; i < n; i++) {
        word item = gui_items(v)[i];
        switch (i) {
            case 0: d->face = face_of(item); break;
            case 1: d->height = int(int_or(item, 0)); break;
            case 2: if (int_or(item, 0)) d->flags |= FS_FIXED; break;
            case 3: if (int_or(item, 0)) d->flags |= FS_ITALIC; break;
            case 4: if (int_or(item, 0)) d->flags |= FS_UNDERLINE; break;
            case 5: d->weight = int(int_or(item, FW_NORMAL)); break;
            case 6: d->rotate = int(int_or(item, 0)); break;
            default: d->charset = int(int_or(item, DEFAULT_CHARSET)); break;
        }
    }
    return true;
}

int first_face(const LOGFONTW* lf, const TEXTMETRICW*, uint32_t, intptr_t out) {
    *reinterpret_cast<LOGFONTW*>(out) = *lf;
    return 0;
}

// The system's font for the data; its face is looked up among the installed
// ones, a face not installed left for the system to choose by pitch.
HFONT create_font(const font_data& d) {
    LOGFONTW lf{};
    bool found = false;
    if (!d.face.empty()) {
        HDC dc = CreateCompatibleDC(0);
        found = EnumFontsW(dc, d.face.c_str(), first_face, reinterpret_cast<intptr_t>(&lf)) == 0;
        DeleteDC(dc);
    }
    int height = d.height;
    if (height > 0 && d.scaled) height = dpi_scale_int(height);
    lf.lfHeight = height;
    lf.lfWidth = 0;
    lf.lfEscapement = d.rotate;
    lf.lfOrientation = 0;
    lf.lfWeight = d.weight;
    lf.lfItalic = (d.flags & FS_ITALIC) ? 1 : 0;
    lf.lfUnderline = (d.flags & FS_UNDERLINE) ? 1 : 0;
    lf.lfStrikeOut = (d.flags & FS_STRIKE) ? 1 : 0;
    lf.lfOutPrecision = lf.lfClipPrecision = 0;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = (d.flags & FS_FIXED) ? FIXED_PITCH : VARIABLE_PITCH;
    lf.lfCharSet = uint8_t(d.charset);
    if (!found) lf.lfFaceName[0] = 0;
    return CreateFontIndirectW(&lf);
}

// What the font made really is, in the data's own height units.
void read_back(HFONT f, font_data* d) {
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    char16_t face[FACE_READ];
    int len = GetTextFaceW(dc, FACE_READ, face);
    SelectObject(dc, old);
    DeleteDC(dc);
    LOGFONTW lf{};
    GetObjectW(f, sizeof lf, &lf);
    d->height = d->scaled && dpi_scaling_on() ? int(int64_t(tm.tmHeight) * 100 / dpi_percent()) : tm.tmHeight;
    d->charset = tm.tmCharSet;
    d->weight = lf.lfWeight;
    d->rotate = lf.lfEscapement;
    d->flags = (tm.tmItalic ? FS_ITALIC : 0) | (tm.tmUnderlined ? FS_UNDERLINE : 0) | (tm.tmStruckOut ? FS_STRIKE : 0) |
               ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) ? 0 : FS_FIXED);
    d->face.assign(face, size_t(len > 0 ? len : 0));
}

// Makes the data's font and reads it back; the slot keeps both. A font that
// cannot be made leaves the old one and the new values.
bool make_into(font_slot* s, font_data d) {
    HFONT f = create_font(d);
    if (!f) {
        s->data = d;
        return false;
    }
    read_back(f, &d);
    if (s->font) DeleteObject(s->font);
    s->font = f;
    s->data = d;
    return true;
}

font_slot* slot_of(int n) {
    if (n < 1) return nullptr;
    if (slots.size() <= size_t(n)) slots.resize(size_t(n) + 16);
    return &slots[size_t(n)];
}

void slot_clear(font_slot* s) {
    if (s->font) DeleteObject(s->font);
    *s = font_slot{};
}

// A Font object's values as its record holds them.
font_data font_object_data(int n) {
    font_data d;
    d.scaled = scaled_for(n);
    if (word v = gui_other_value(n, ID_PNAME)) d.face = face_of(v);
    if (word v = gui_other_value(n, ID_SIZE)) d.height = int(int_or(v, 0));
    if (word v = gui_other_value(n, ID_HEIGHT)) d.height = int(int_or(v, 0));
    struct bit {
        int id;
        uint32_t flag;
    };
    for (bit b : {bit{ID_FIXED, FS_FIXED}, bit{ID_ITALIC, FS_ITALIC}, bit{ID_UNDERLINE, FS_UNDERLINE}})
        if (word v = gui_other_value(n, b.id)) d.flags = int_or(v, 0) ? d.flags | b.flag : d.flags & ~b.flag;
    if (word v = gui_other_value(n, ID_WEIGHT)) d.weight = int(int_or(v, FW_NORMAL));
    int64_t tenths;
    if (word v = gui_other_value(n, ID_ROTATE); v && rotate_of(v, &tenths)) d.rotate = int(tenths);
    if (word v = gui_other_value(n, ID_CHARSET)) d.charset = int(int_or(v, DEFAULT_CHARSET));
    return d;
}

// The object's slot, its font made from the record when it has none yet.
font_slot* realise(int n) {
    int32_t* h = gui_head(n);
    font_slot* s = h ? slot_of(n) : nullptr;
    if (!s) return nullptr;
    if (s->made && s->serial == h[H_SERIAL]) return s;
    slot_clear(s);
    s->serial = h[H_SERIAL];
    s->made = true;
    if (h[H_CLASS] == GC_FONT) {
        make_into(s, font_object_data(n));
        return s;
    }
    word v = gui_other_value(n, ID_FONTOBJ);
    if (!v) return s;
    if (int k = gui_object_of_value(v)) {
        s->named = k;
        s->named_serial = gui_head(k) ? gui_head(k)[H_SERIAL] : 0;
        return s;
    }
    font_data d;
    v = gui_other_value(n, ID_FONTOBJ);
    if (read_description(v, &d)) {
        d.scaled = scaled_for(n);
        make_into(s, d);
    }
    return s;
}

HFONT font_object_handle(int k) {
    font_slot* s = is_font_object(k) ? realise(k) : nullptr;
    return s ? s->font : 0;
}

HFONT stock_font() { return HFONT(GetStockObject(DEFAULT_GUI_FONT)); }

// ---- values ----

pocket* face_value(const std::u16string& face) {
    return face.empty() ? add_ref(shared_empty_char()) : gui_text_value(face.c_str());
}

// The 8 items of a description: face, height, fixed, italic, underline, weight, rotate, charset.
pocket* description_value(const font_data& d) {
    // each item is made before the vector: nothing moves under it
    temps_node items[8];
    int64_t numbers[7] = {d.height, (d.flags & FS_FIXED) ? 1 : 0, (d.flags & FS_ITALIC) ? 1 : 0,
                          (d.flags & FS_UNDERLINE) ? 1 : 0, d.weight, d.rotate, d.charset};
    temps_push(&items[0], face_value(d.face));
    for (int i = 0; i < 7; i++) temps_push(&items[i + 1], int_scalar_from_i64(numbers[i]));
    pocket* v = pocket_alloc(ET_NESTED, 1, 8);
    for (int i = 7; i >= 0; i--) temps_pop(&items[i]);
    for (int i = 0; i < 8; i++) gui_items(as_word(v))[i] = items[i].pocket;
    return v;
}

// ---- the Font class ----

struct staged_values {
    uint64_t given;   // bit i: property i of STAGED_IDS
    std::u16string face;
    int64_t value[9];
} staged;
const int STAGED_IDS[9] = {ID_PNAME, ID_SIZE, ID_HEIGHT, ID_FIXED, ID_ITALIC, ID_UNDERLINE, ID_WEIGHT, ID_ROTATE, ID_CHARSET};

int staged_index(int id) {
    for (int i = 0; i < 9; i++)
        if (STAGED_IDS[i] == id) return i;
    return -1;
}

void font_stage(int id, word v) {
    if (id < 0) {
        staged.given = 0;
        staged.face.clear();
        return;
    }
    int i = staged_index(id);
    if (i < 0) return;
    staged.given |= uint64_t(1) << i;
    if (id == ID_PNAME) staged.face = face_of(v);
    else if (id == ID_ROTATE && rotate_of(v, &staged.value[i])) return;
    else staged.value[i] = int_or(v, 0);
}

bool staged_given(int id, int64_t* value) {
    int i = staged_index(id);
    if (i < 0 || !((staged.given >> i) & 1)) return false;
    *value = staged.value[i];
    return true;
}

// ⎕WS on a Font object: the given values over what the font is now, made and
// read back; its users show the new font.
void font_commit(int n) {
    if (n < 1) return;
    font_slot* s = realise(n);
    if (!s) return;
    font_data d = s->data;
    d.scaled = scaled_for(n);
    int64_t x;
    if ((staged.given >> staged_index(ID_PNAME)) & 1) d.face = staged.face;
    if (staged_given(ID_SIZE, &x)) d.height = int(x);
    if (staged_given(ID_HEIGHT, &x)) d.height = int(x);
    if (staged_given(ID_FIXED, &x)) d.flags = x ? d.flags | FS_FIXED : d.flags & ~FS_FIXED;
    if (staged_given(ID_ITALIC, &x)) d.flags = x ? d.flags | FS_ITALIC : d.flags & ~FS_ITALIC;
    if (staged_given(ID_UNDERLINE, &x)) d.flags = x ? d.flags | FS_UNDERLINE : d.flags & ~FS_UNDERLINE;
    if (staged_given(ID_WEIGHT, &x)) d.weight = int(x);
    if (staged_given(ID_ROTATE, &x)) d.rotate = int(x);
    if (staged_given(ID_CHARSET, &x)) d.charset = int(x);
    make_into(s, d);
    fonts_show_all();
}

void font_created(int n) {
    if (font_slot* s = slot_of(n)) slot_clear(s);
    realise(n);
    fonts_show_all();
}

pocket* font_get(int n, int id) {
    font_slot* s = realise(n);
    if (!s) return nullptr;
    const font_data& d = s->data;
    switch (id) {
        case ID_PNAME: return face_value(d.face);
        case ID_SIZE: case ID_HEIGHT: return int_scalar_from_i64(d.height);
        case ID_FIXED: return int_scalar_from_i64((d.flags & FS_FIXED) ? 1 : 0);
        case ID_ITALIC: return int_scalar_from_i64((d.flags & FS_ITALIC) ? 1 : 0);
        case ID_UNDERLINE: return int_scalar_from_i64((d.flags & FS_UNDERLINE) ? 1 : 0);
        case ID_WEIGHT: return int_scalar_from_i64(d.weight);
        case ID_ROTATE: return rotate_value(d.rotate);
        case ID_CHARSET: return int_scalar_from_i64(d.charset);
        default: return nullptr;
    }
}

void font_destroyed(int n) {
    if (n > 0 && size_t(n) < slots.size()) slot_clear(&slots[size_t(n)]);
}

const gui_class_hook font_row = {font_stage, font_commit, font_created, font_get, nullptr, font_destroyed,
                                 nullptr, nullptr, nullptr};

// ---- measuring ----

SIZE measure(HFONT f, const char16_t* text, uint64_t len, bool lines) {
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, f ? f : stock_font());
    SIZE s{0, 0};
    int n = int(len < 0x7FFFFFFF ? len : 0x7FFFFFFF);
    if (lines) {
        RECT r{0, 0, 32767, 32767};
        DrawTextW(dc, text, n, &r, DT_CALCRECT);
        s = SIZE{r.right - r.left, r.bottom - r.top};
    } else {
        GetTextExtentPoint32W(dc, text, n, &s);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return s;
}

bool is_char_value(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY &&
           (gui_is_text(v) || (pocket_element_count(as_pocket(v)) == 0 && pocket_type(as_pocket(v)) != ET_NESTED));
}

bool is_text_lines(word v) {
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY || pocket_rank(as_pocket(v)) > 1)
        return false;
    for (uint64_t i = 0; i < gui_count(v); i++)
        if (!is_char_value(gui_items(v)[i]) || pocket_rank(as_pocket(gui_items(v)[i])) > 1) return false;
    return true;
}

}  // namespace

HFONT (*gui_container_font_hook)(int n) = nullptr;

HFONT object_font(int n) {
    int k = n;
    for (int guard = 0; guard < 1 << 20; guard++) {
        int32_t* h = gui_head(k);
        if (!h) break;
        int cls = h[H_CLASS];
        if (cls == GC_FONT) return font_object_handle(k) ? font_object_handle(k) : stock_font();
        if (has_font_property(cls) && gui_other_value(k, ID_FONTOBJ)) {
            font_slot* s = realise(k);
            if (s && s->named) {
                // a Font object that went gives no font
                int32_t* fh = gui_head(s->named);
                HFONT f = fh && fh[H_SERIAL] == s->named_serial ? font_object_handle(s->named) : 0;
                return f ? f : stock_font();
            }
            if (s && s->font) return s->font;
        }
        if (keeps_own_font(cls) || cls == GC_ROOT || h[H_PARENT] < 1 || h[H_PARENT] == k) break;
        k = h[H_PARENT];
    }
    if (gui_container_font_hook)
        if (HFONT f = gui_container_font_hook(n)) return f;
    return stock_font();
}

int font_property_check(int id, word v) {
    switch (id) {
        case ID_PNAME:
            if (!is_pocket_word(v)) return ERR_DOMAIN;
            if (gui_count(v) == 0 && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY) return 0;
            if (!gui_is_text(v)) return ERR_DOMAIN;
            if (pocket_rank(as_pocket(v)) > 1) return ERR_RANK;
            return gui_count(v) > FACE_MAX ? int(ERR_LENGTH) : 0;
        case ID_FIXED: case ID_ITALIC: case ID_UNDERLINE: {
            bool ok;
            int64_t x = gui_int_of(v, &ok);
            return ok && (x == 0 || x == 1) ? 0 : int(ERR_DOMAIN);
        }
        case ID_ROTATE: {
            int64_t t;
            if (rotate_of(v, &t)) return 0;
            return is_pocket_word(v) && gui_count(v) != 1 && !gui_is_text(v) ? int(ERR_LENGTH) : int(ERR_DOMAIN);
        }
        case ID_SIZE: case ID_HEIGHT: case ID_WEIGHT: case ID_CHARSET: {
            bool ok;
            int64_t x = gui_int_of(v, &ok);
            if (!ok) return is_pocket_word(v) && gui_count(v) != 1 && !gui_is_text(v) ? int(ERR_LENGTH) : int(ERR_DOMAIN);
            if (id == ID_CHARSET) return x >= 0 && x <= 255 ? 0 : int(ERR_DOMAIN);
            return x >= -2147483647 && x <= 2147483647 ? 0 : int(ERR_DOMAIN);
        }
        default: return 0;
    }
}

int font_value_check(word v) {
    if (!is_pocket_word(v)) return ERR_DOMAIN;
    pocket* p = as_pocket(v);
    bool text = gui_is_text(v) && pocket_rank(p) <= 1;
    if (pocket_kind_of(p) == KIND_INTERP_RECORD || pocket_kind_of(p) == KIND_PLACEHOLDER || text) {
        // a reference to, or the name of, an object: it must be a Font object
        int k = gui_object_of_value(v);
        if (k) return is_font_object(k) ? 0 : int(ERR_DOMAIN);
        if (!text) return ERR_DOMAIN;
        return gui_count(v) > FACE_MAX ? int(ERR_LENGTH) : 0;
    }
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY) return gui_count(v) == 0 ? 0 : int(ERR_DOMAIN);
    if (pocket_rank(p) > 1) return ERR_RANK;
    uint64_t n = pocket_element_count(p);
    if (n > 8) return ERR_LENGTH;
    for (uint64_t i = 0; i < n; i++) {
        word item = gui_items(v)[i];
        int e;
        switch (i) {
            case 0: e = font_property_check(ID_PNAME, item); break;
            case 1: e = font_property_check(ID_HEIGHT, item); break;
            case 2: case 3: case 4: e = font_property_check(ID_FIXED, item); break;
            case 5: e = font_property_check(ID_WEIGHT, item); break;
            case 6: e = font_property_check(ID_WEIGHT, item); break;   // the escapement itself
            default: e = font_property_check(ID_CHARSET, item); break;
        }
        if (e) return e;
    }
    return 0;
}

void object_font_applied(int n) {
    // no items, or only an empty face, is no font: the object reads as one never given one
    if (word v = gui_other_value(n, ID_FONTOBJ); v && is_pocket_word(v) && pocket_is_array(as_pocket(v)))
        if (!gui_count(v) || (pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY && gui_count(v) == 1 &&
                              is_pocket_word(gui_items(v)[0]) && !gui_count(gui_items(v)[0])))
            gui_other_drop(n, ID_FONTOBJ);
    if (font_slot* s = slot_of(n)) slot_clear(s);
    if (!realise(n)) return;
    fonts_show_all();
    // hosted controls below take the font as their ambient one
    if (gui_ambient_font_hook) gui_ambient_font_hook(n);
}

pocket* object_font_value(int n) {
    word v = gui_other_value(n, ID_FONTOBJ);
    if (!v) return nullptr;
    font_slot* s = realise(n);
    if (!s || s->named || !s->font) return add_ref(as_pocket(gui_other_value(n, ID_FONTOBJ)));
    return description_value(s->data);
}

void fonts_show_all() {
    int limit = gui_object_limit();
    for (int k = 2; k < limit; k++) {
        HWND w = HWND(gui_window_handle(k));
        if (!w) continue;
        HFONT f = object_font(k);
        if (HFONT(SendMessageW(w, WM_GETFONT, 0, 0)) != f) SendMessageW(w, WM_SETFONT, WPARAM(f), 1);
    }
}

pocket* text_size_value(int n, word text_word, word font_word, bool lines) {
    // the font's name is looked up first: the text is held where it may move
    temps_node text, font;
    temps_push(&text, is_pocket_word(text_word) ? add_ref(as_pocket(text_word)) : nullptr);
    temps_push(&font, is_pocket_word(font_word) ? add_ref(as_pocket(font_word)) : nullptr);
    HFONT f = 0;
    if (font.pocket) {
        int k = gui_object_of_value(font.pocket);
        if (!k || !is_font_object(k)) signal_error(ERR_DOMAIN, 0, 0, "textsize", __LINE__);
        f = font_object_handle(k);
    } else {
        f = object_font(n);
    }
    temps_pop(&font);
    temps_pop(&text);
    release_slot(&font.pocket);
    // the caller holds the text: from here nothing moves it
    word v = text.pocket;
    release_slot(&text.pocket);
    bool many = false;
    uint64_t len = 0;
    char16_t* t = nullptr;
    if (v) {
        bool rows = lines && is_text_lines(v);
        if (!rows && !is_char_value(v)) signal_error(ERR_DOMAIN, 0, 0, "textsize", __LINE__);
        if (pocket_rank(as_pocket(v)) > 2) signal_error(ERR_RANK, 0, 0, "textsize", __LINE__);
        // an empty text has no extent
        if (gui_count(v) == 0) return gui_float_pair(0.0, 0.0);
        many = rows || pocket_rank(as_pocket(v)) == 2;
        t = gui_text16_alloc(v, &len);
    } else {
        int cls = gui_head(n)[H_CLASS];
        int prop = gui_class_has_property(cls, PX_CAPTION) ? PX_CAPTION : PX_TEXT;
        if (gui_class_has_property(cls, prop) && gui_given(n, prop)) {
            word own = gui_value(n, REC_PROPS + prop);
            many = pocket_kind_of(as_pocket(own)) == KIND_NESTED_ARRAY || pocket_rank(as_pocket(own)) == 2;
            t = gui_text16_alloc(own, &len);
        }
    }
    SIZE s = measure(f, t ? t : u"", len, many);
    free(t);
    double xe = 0, ye = 0;
    gui_pixel_size_to_object(n, s.cx, s.cy, &xe, &ye);
    // extents are sizes: no sign, and no negative zero
    xe = xe < 0 ? -xe : xe;
    ye = ye < 0 ? -ye : ye;
    return gui_float_pair(ye + 0.0, xe + 0.0);
}

bool is_query_with_arguments(word item) {
    return is_pocket_word(item) && pocket_kind_of(as_pocket(item)) == KIND_NESTED_ARRAY &&
           pocket_rank(as_pocket(item)) == 1 && gui_count(item) >= 2 && gui_is_text(gui_items(item)[0]) &&
           gui_text_equals(gui_items(item)[0], "TextSize");
}

pocket* query_with_arguments(int n, word item) {
    if (!is_query_with_arguments(item)) return nullptr;
    uint64_t m = gui_count(item);
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(item)));
    word arg = m == 2 ? gui_items(item)[1] : item;
    word text = arg, font = 0;
    if (m > 2 || (is_pocket_word(arg) && pocket_kind_of(as_pocket(arg)) == KIND_NESTED_ARRAY)) {
        // (text font): the items after the name, or the one nested argument
        uint64_t first = m > 2 ? 1 : 0;
        uint64_t k = gui_count(arg) - first;
        if (pocket_rank(as_pocket(arg)) > 1) signal_error(ERR_RANK, 0, 0, "textsize", __LINE__);
        if (k == 0 || k > 2) signal_error(ERR_LENGTH, 0, 0, "textsize", __LINE__);
        text = gui_items(arg)[first];
        font = k == 2 ? gui_items(arg)[first + 1] : 0;
    }
    pocket* v = text_size_value(n, text, font, false);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return v;
}

pocket* get_text_size_method(int n, word message) {
    uint64_t m = gui_count(message);
    if (m < 3) signal_error(ERR_LENGTH, 0, 0, "textsize", __LINE__);
    if (m > 4) signal_error(ERR_LENGTH, 0, 0, "textsize", __LINE__);
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(message)));
    pocket* v = text_size_value(n, gui_items(message)[2], m == 4 ? gui_items(message)[3] : 0, true);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return v;
}

bool font_value_logfont(word v, LOGFONTW* out) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    bool named = gui_is_text(v) || pocket_kind_of(p) == KIND_INTERP_RECORD || pocket_kind_of(p) == KIND_PLACEHOLDER;
    // read before the lookup: a text is a face, a nested vector a checked description
    font_data d;
    bool described = false;
    if (gui_is_text(v)) described = pocket_rank(p) <= 1 && read_description(v, &d);
    else if (pocket_kind_of(p) == KIND_NESTED_ARRAY) described = font_value_check(v) == 0 && read_description(v, &d);
    int k = named ? gui_object_of_value(v) : 0;
    HFONT f = 0;
    bool made = false;
    if (k && is_font_object(k)) {
        f = font_object_handle(k) ? font_object_handle(k) : stock_font();
    } else if (described) {
        f = create_font(d);
        made = true;
    }
    if (!f) return false;
    memset(out, 0, sizeof *out);
    bool ok = GetObjectW(f, sizeof *out, out) > 0;
    if (made) DeleteObject(f);
    return ok;
}

pocket* font_description_of_handle(int n, HFONT f) {
    font_data d;
    d.scaled = scaled_for(n);
    read_back(f, &d);
    return description_value(d);
}

void object_font_take(int n, HFONT f) {
    font_data d;
    d.scaled = scaled_for(n);
    read_back(f, &d);
    if (is_font_object(n)) {
        // the Font object's own values become the font's, so that its users follow
        struct item {
            int id;
            int64_t value;
        };
        gui_other_store(n, ID_PNAME, face_value(d.face));
        for (item i : {item{ID_HEIGHT, d.height}, item{ID_FIXED, (d.flags & FS_FIXED) ? 1 : 0},
                       item{ID_ITALIC, (d.flags & FS_ITALIC) ? 1 : 0}, item{ID_UNDERLINE, (d.flags & FS_UNDERLINE) ? 1 : 0},
                       item{ID_WEIGHT, d.weight}, item{ID_CHARSET, d.charset}})
            gui_other_store(n, i.id, int_scalar_from_i64(i.value));
        gui_other_store(n, ID_ROTATE, rotate_value(d.rotate));
        if (gui_other_value(n, ID_SIZE)) gui_other_store(n, ID_SIZE, int_scalar_from_i64(d.height));
    } else {
        if (!has_font_property(gui_head(n)[H_CLASS])) return;
        gui_other_store(n, ID_FONTOBJ, description_value(d));
    }
    object_font_applied(n);
}

void gui_fonts_install() { gui_class_hook_set(GC_FONT, &font_row); }

void gui_fonts_reset() {
    for (font_slot& s : slots) slot_clear(&s);
    slots.clear();
}
