// A metafile read as drawing records: it is played record by record into a
// scratch DC, and its lines, polygons, rectangles, ellipses, arcs, pies and
// texts become ("cN" (keyword values... pairs...)) items like the arguments
// of ⎕WC for graphical objects, with the pen, brush and font last selected.
#include "metafile_records.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gui_fonts.h"
#include "gui_model.h"

namespace {

// The description built first, then made into arrays: a value is a
// nested list, a text of some width, or numbers (a vector, a scalar or an
// n × 2 matrix). Kept outside the frames an error can cross.
struct value {
    enum kind_t { NESTED, TEXT8, TEXT16, TEXT32, INT16, INT32, FLOAT, FONT } kind;
    std::u32string text;
    LOGFONTW font{};   // FONT: the font whose description it stands for
    std::vector<double> nums;
    int shape = 1;   // 0 scalar, 1 vector, 2 matrix of pairs
    std::vector<size_t> items;
};
std::vector<value> store;
constexpr size_t STORE_LIMIT = size_t(1) << 24;   // values one metafile's records may make

size_t add(value v) {
    if (store.size() >= STORE_LIMIT) return 0;
    store.push_back(std::move(v));
    return store.size() - 1;
}
size_t text(value::kind_t k, const std::u32string& s) { return add({k, s, {}, {}, 1, {}}); }
size_t numbers(value::kind_t k, std::vector<double> n, int shape = 1) { return add({k, U"", {}, std::move(n), shape, {}}); }
size_t nested(std::vector<size_t> items) { return add({value::NESTED, U"", {}, {}, 1, std::move(items)}); }
size_t pair(const char* key, size_t v) {
    std::u32string k;
    for (const char* c = key; *c; c++) k += char32_t(*c);
    return nested({text(value::TEXT8, k), v});
}
size_t rgb(COLORREF c) { return numbers(value::INT16, {double(c & 255), double(c >> 8 & 255), double(c >> 16 & 255)}); }

// What the creation records of the table's slots made, by slot.
struct made_object {
    int kind = -1;   // 0 pen, 1 brush, 2 font
    int style = 0, width = 0, hatch = 0;
    COLORREF colour = 0;
    HFONT font = 0;
};

struct walk_state {
    std::vector<made_object> table;
    made_object pen, brush, font;   // the last selected of each kind
    bool has_pen = false, has_brush = false, has_font = false;
    std::vector<size_t> records;
};
walk_state* state = nullptr;

void pen_pairs(std::vector<size_t>* d) {
    if (!state->has_pen) return;
    if (state->pen.style != 0) d->push_back(pair("LSTYLE", numbers(value::INT16, {double(state->pen.style)}, 0)));
    d->push_back(pair("FCOL", rgb(state->pen.colour)));
    // the scratch DC maps one to one: the width in pixels, negated
    d->push_back(pair("LWIDTH", numbers(value::INT16, {-double(state->pen.width)}, 0)));
}

void brush_pairs(std::vector<size_t>* d) {
    if (!state->has_brush || state->brush.style == 1 /* hollow */ || state->brush.style > 2) return;
    int s = state->brush.style == 2 ? state->brush.hatch + 1 : 0;
    d->push_back(pair("FSTYLE", numbers(value::INT16, {double(s)}, 0)));
    d->push_back(pair("FILLCOL", rgb(state->brush.colour)));
}

void background_pair(HDC dc, std::vector<size_t>* d) {
    int mode = SetBkMode(dc, OPAQUE);
    SetBkMode(dc, mode);
    if (mode == TRANSPARENT) return;
    COLORREF bk = SetBkColor(dc, 0);
    SetBkColor(dc, bk);
    d->push_back(pair("BCOL", rgb(bk)));
}

void append(std::vector<size_t> description) {
    std::u32string name = U"c" + std::u32string();
    for (char c : std::to_string(state->records.size() + 1)) name += char32_t(c);
    state->records.push_back(nested({text(value::TEXT16, name), nested(std::move(description))}));
}

size_t keyword(const char* k) { return text(value::TEXT8, std::u32string(k, k + strlen(k))); }
size_t yx(double a, double b) { return numbers(value::INT16, {a, b}); }

// The angle of a point seen from the middle of a box, as an Ellipse's Start
// and End give its points (the middle of an even side a pixel before its half).
double angle_of(int x, int y, int l, int t, int r, int b) {
    double W = r - l, H = b - t, cx = l + W / 2 - ((r - l) % 2 == 0), cy = t + H / 2 - ((b - t) % 2 == 0);
    double rx = W / 2, ry = H / 2;
    if (rx == 0 || ry == 0) return 0;
    double a = std::atan2(-(y - cy) / ry, (x - cx) / rx);
    return a < 0 ? a + 2 * 3.14159265358979323846 : a;
}

int record_step(HDC dc, HANDLETABLE* table, METARECORD* r, int objects, intptr_t) {
    uint32_t n = r->rdSize > 3 ? r->rdSize - 3 : 0;
    const uint16_t* p = r->rdParm;
    auto s = [&](uint32_t i) { return i < n ? double(int16_t(p[i])) : 0.0; };
    std::vector<size_t> d;
    switch (r->rdFunction) {
        case META_CREATEPENINDIRECT: case META_CREATEBRUSHINDIRECT: case META_CREATEFONTINDIRECT: {
            int slot = -1;
            for (int i = 0; i < objects && slot < 0; i++)
                if (!table->objectHandle[i]) slot = i;
            PlayMetaFileRecord(dc, table, r, unsigned(objects));
            if (slot < 0) return 1;
            if (state->table.size() < size_t(objects)) state->table.resize(size_t(objects));
            made_object& m = state->table[size_t(slot)];
            m = made_object{};
            if (r->rdFunction == META_CREATEPENINDIRECT && n >= 5) {
                m.kind = 0, m.style = p[0] & 0xFF, m.width = int16_t(p[1]), m.colour = p[3] | uint32_t(p[4]) << 16;
                if (m.width < 1) m.width = 1;
            } else if (r->rdFunction == META_CREATEBRUSHINDIRECT && n >= 4) {
                m.kind = 1, m.style = p[0], m.colour = p[1] | uint32_t(p[2]) << 16, m.hatch = p[3];
            } else if (r->rdFunction == META_CREATEFONTINDIRECT) {
                m.kind = 2, m.font = HFONT(table->objectHandle[slot]);
            }
            return 1;
        }
        case META_SELECTOBJECT: {
            auto k = size_t(p[0]);
            if (n >= 1 && k < state->table.size()) {
                const made_object& m = state->table[k];
                if (m.kind == 0) state->pen = m, state->has_pen = true;
                if (m.kind == 1) state->brush = m, state->has_brush = true;
                if (m.kind == 2) state->font = m, state->has_font = true;
            }
            PlayMetaFileRecord(dc, table, r, unsigned(objects));
            return 1;
        }
        case META_LINETO: {
            POINT from;
            MoveToEx(dc, int(s(1)), int(s(0)), &from);
            d = {keyword("POLY"), numbers(value::INT16, {double(from.y), double(from.x), s(0), s(1)}, 2)};
            pen_pairs(&d);
            break;
        }
        case META_POLYGON: case META_POLYLINE: {
            int count = int(s(0));
            if (count < 0 || uint32_t(count) * 2 + 1 > n) return 1;
            std::vector<double> pts;
            for (int i = 0; i < count; i++) pts.push_back(s(2 + 2 * uint32_t(i))), pts.push_back(s(1 + 2 * uint32_t(i)));
            d = {keyword("POLY"), numbers(value::INT16, pts, 2)};
            if (r->rdFunction == META_POLYGON) brush_pairs(&d);
            pen_pairs(&d);
            if (state->has_pen && state->pen.style != 0) background_pair(dc, &d);
            break;
        }
        case META_ELLIPSE: case META_RECTANGLE:
            d = {keyword(r->rdFunction == META_ELLIPSE ? "ELLIPSE" : "RECT"), yx(s(2), s(3)), yx(s(0) - s(2), s(1) - s(3))};
            brush_pairs(&d);
            pen_pairs(&d);
            break;
        case META_ROUNDRECT:
            d = {keyword("RECT"), yx(s(4), s(5)), yx(s(2) - s(4), s(3) - s(5)), yx(s(0), s(1))};
            brush_pairs(&d);
            pen_pairs(&d);
            break;
        case META_ARC: case META_PIE: {
            int l = int(s(7)), t = int(s(6)), rr = int(s(5)), b = int(s(4));
            d = {keyword("ELLIPSE"), yx(t, l), yx(b - t, rr - l)};
            d.push_back(pair("START", numbers(value::FLOAT, {angle_of(int(s(3)), int(s(2)), l, t, rr, b)}, 0)));
            d.push_back(pair("END", numbers(value::FLOAT, {angle_of(int(s(1)), int(s(0)), l, t, rr, b)}, 0)));
            brush_pairs(&d);
            pen_pairs(&d);
            break;
        }
        case META_TEXTOUT: case META_EXTTEXTOUT: {
            int count;
            double y, x;
            const uint8_t* bytes;
            if (r->rdFunction == META_TEXTOUT) {
                count = int(s(0));
                uint32_t words = uint32_t(count + 1) / 2;
                if (count < 0 || 1 + words + 2 > n) return 1;
                bytes = reinterpret_cast<const uint8_t*>(p + 1), y = s(1 + words), x = s(2 + words);
            } else {
                count = int(s(2));
                uint32_t at = 4 + ((int(s(3)) & 6) ? 4 : 0);
                if (count < 0 || at + uint32_t(count + 1) / 2 > n) return 1;
                bytes = reinterpret_cast<const uint8_t*>(p + at), y = s(0), x = s(1);
            }
            std::u32string t;
            for (int i = 0; i < count; i++) t += char32_t(bytes[i]);
            size_t font_name = 0;
            bool font = state->has_font && state->font.font;
            if (font) {
                // the font's own record first, named before the text's
                value f{value::FONT, U"", {}, {}, 1, {}};
                GetObjectW(state->font.font, sizeof f.font, &f.font);
                append({keyword("FONT"), add(f)});
                font_name = state->records.size();
            }
            d = {keyword("TEXT"), text(value::TEXT32, t), numbers(value::INT32, {y, x})};
            if (font) {
                std::u32string name = U"c";
                for (char c : std::to_string(font_name)) name += char32_t(c);
                d.push_back(pair("FONT", text(value::TEXT16, name)));
            }
            COLORREF fc = SetTextColor(dc, 0);
            SetTextColor(dc, fc);
            d.push_back(pair("FCOL", rgb(fc)));
            background_pair(dc, &d);
            break;
        }
        default: PlayMetaFileRecord(dc, table, r, unsigned(objects)); return 1;
    }
    append(std::move(d));
    return 1;
}

}  // namespace

namespace {

pocket* make(size_t i);

// A nested value: placeholders first, each item made and put in its place.
pocket* make_nested(size_t i) {
    uint64_t n = store[i].items.size();
    temps_node out;
    temps_push(&out, pocket_alloc(ET_NESTED, 1, n));
    for (uint64_t k = 0; k < n; k++) gui_items(out.pocket)[k] = as_word(add_ref(shared_zero()));
    if (!n) {
        // no records: the prototype is a record's shape, (a blank, an empty vector)
        gui_items(out.pocket)[0] = as_word(add_ref(shared_zero()));
        temps_node proto;
        temps_push(&proto, pocket_alloc(ET_NESTED, 1, 2));
        gui_items(proto.pocket)[0] = as_word(add_ref(shared_empty_numeric()));
        gui_items(proto.pocket)[1] = as_word(add_ref(shared_empty_numeric()));
        pocket* blank = pocket_alloc(ET_CHAR8, 0, 1);
        static_cast<uint8_t*>(pocket_data(blank))[0] = ' ';
        word* cell = &gui_items(proto.pocket)[0];
        release_slot(cell);
        *cell = as_word(blank);
        temps_pop(&proto);
        cell = &gui_items(out.pocket)[0];
        release_slot(cell);
        *cell = proto.pocket;
    }
    for (uint64_t k = 0; k < n; k++) {
        pocket* item = make(store[i].items[size_t(k)]);
        word* cell = &gui_items(out.pocket)[k];
        release_slot(cell);
        *cell = as_word(item);
    }
    temps_pop(&out);
    return as_pocket(out.pocket);
}

pocket* make(size_t i) {
    const value& v = store[i];
    switch (v.kind) {
        case value::NESTED: return make_nested(i);
        case value::FONT: {
            HFONT f = CreateFontIndirectW(&v.font);
            pocket* d = font_description_of_handle(1, f);
            DeleteObject(f);
            return d;
        }
        case value::TEXT8: case value::TEXT16: case value::TEXT32: {
            unsigned type = v.kind == value::TEXT8 ? ET_CHAR8 : v.kind == value::TEXT16 ? ET_WCHAR16 : ET_WCHAR32;
            pocket* p = pocket_alloc(type, 1, v.text.size());
            void* d = pocket_data(p);
            for (size_t k = 0; k < v.text.size(); k++) {
                if (type == ET_CHAR8) static_cast<uint8_t*>(d)[k] = uint8_t(v.text[k]);
                else if (type == ET_WCHAR16) static_cast<char16_t*>(d)[k] = char16_t(v.text[k]);
                else static_cast<char32_t*>(d)[k] = v.text[k];
            }
            return p;
        }
        default: {
            if (v.shape == 0) return v.kind == value::FLOAT ? float_scalar(v.nums[0]) : int_scalar_from_i64(int64_t(v.nums[0]));
            unsigned type = v.kind == value::FLOAT ? ET_FLOAT64 : v.kind == value::INT32 ? ET_INT32 : ET_INT16;
            pocket* p = v.shape == 2 ? pocket_alloc_matrix(type, v.nums.size() / 2, 2) : pocket_alloc(type, 1, v.nums.size());
            void* d = pocket_data(p);
            for (size_t k = 0; k < v.nums.size(); k++) {
                if (type == ET_FLOAT64) static_cast<double*>(d)[k] = v.nums[k];
                else if (type == ET_INT32) static_cast<int32_t*>(d)[k] = int32_t(v.nums[k]);
                else static_cast<int16_t*>(d)[k] = int16_t(v.nums[k]);
            }
            return p;
        }
    }
}

}  // namespace

pocket* metafile_to_records(HMETAFILE mf) {
    store.clear();
    static walk_state w;
    w = walk_state{};
    state = &w;
    HDC dc = CreateCompatibleDC(0);
    EnumMetaFile(dc, mf, record_step, 0);
    DeleteDC(dc);
    size_t top = nested(w.records);
    state = nullptr;
    w = walk_state{};
    pocket* out = make(top);
    store.clear();
    store.shrink_to_fit();
    return out;
}
