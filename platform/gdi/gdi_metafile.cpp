// Metafiles: the recording a metafile DC keeps (records appended by the
// drawing calls, pens, brushes and fonts created in the metafile's object
// table as they are selected), the closed metafile's bits, and playing them.
#include "gdi_metafile.h"

#include <algorithm>
#include <cstring>

#include "gdi_dib.h"
#include "gdi_internal.h"

namespace gdi_in {

// A recording: its records as 16-bit words, the object-table slots in use,
// the slot of the pen, brush and font last selected, and the drawn box.
struct meta_rec {
    // The records back to back, without the header, which CloseMetaFile builds from the totals
    // kept here.
    std::vector<uint16_t> words;
    // Grows but never shrinks, so its size is the greatest number of slots needed at one time,
    // which the header states as the object count.
    std::vector<bool> used;
    // Indexed 0 pen, 1 brush, 2 font; -1 until one of that kind has been selected.
    int slot[3] = {-1, -1, -1};
    // Size in words of the longest record, its three leading words included.
    uint32_t largest = 0;
    // Means something only once drew is set.
    RECT box{0, 0, 0, 0};
    bool drew = false;
};

}  // namespace gdi_in

using namespace gdi_in;

namespace {

// A closed metafile: its bits.
struct metafile_rec {
    std::vector<uint8_t> bits;
};

constexpr size_t HEADER_BYTES = 18;
constexpr unsigned MAX_OBJECTS = 4096;   // object-table slots a recording or player keeps

// Keeps the low 16 bits: -1 becomes 0xFFFF, which playing widens back to -1, while 70000 comes
// back as 4464.
uint16_t low(int v) { return uint16_t(int16_t(v)); }

// The size counts the record's own three leading words (two of size, one of function), so two
// parameters make a size of 5. Every record goes through here, which keeps largest right.
void put_record(meta_rec* m, uint16_t function, const std::vector<uint16_t>& params) {
    uint32_t size = uint32_t(3 + params.size());
    m->words.push_back(uint16_t(size & 0xFFFF));
    m->words.push_back(uint16_t(size >> 16));
    m->words.push_back(function);
    m->words.insert(m->words.end(), params.begin(), params.end());
    m->largest = std::max(m->largest, size);
}

// Edges may come in either order. The first box replaces the empty one instead of joining it, or
// every drawing would seem to reach (0, 0).
void widen(meta_rec* m, int l, int t, int r, int b) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    if (!m->drew) m->box = {l, t, r, b};
    else m->box = {std::min(m->box.left, l), std::min(m->box.top, t), std::max(m->box.right, r), std::max(m->box.bottom, b)};
    m->drew = true;
}

// Takes the lowest free slot, as slot_free does in playing. Creation records carry no slot number,
// so the two searches must agree for the later select and delete records to name the right object.
int new_slot(meta_rec* m) {
    for (size_t i = 0; i < m->used.size(); i++)
        if (!m->used[i]) return m->used[i] = true, int(i);
    m->used.push_back(true);
    return int(m->used.size() - 1);
}

std::vector<uint16_t> colour_words(COLORREF c) { return {uint16_t(c & 0xFFFF), uint16_t(c >> 16)}; }

metafile_rec* metafile_of(HMETAFILE mf) { return static_cast<metafile_rec*>(handle_record(mf, HK_METAFILE)); }

// Put together from bytes, low byte first, so the address need not be aligned.
uint16_t word_at(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t dword_at(const uint8_t* p) { return uint32_t(word_at(p)) | uint32_t(word_at(p + 2)) << 16; }

// The records after the header, each checked to lie inside the bits;
// false at the first record that does not (or at no end record).
template <class F>
bool walk(const std::vector<uint8_t>& bits, F each) {
    if (bits.size() < HEADER_BYTES) return false;
    // The header gives its own length in words: 9 puts the first record at byte 18.
    size_t at = size_t(word_at(&bits[2])) * 2;
    while (at + 6 <= bits.size()) {
        uint32_t words = dword_at(&bits[at]);
        // A size under three could not cover the record's own head, and zero would keep the loop
        // in place. Dividing the bytes left, rather than doubling words, keeps a huge size from
        // wrapping past the check.
        if (words < 3 || words > (bits.size() - at) / 2) return false;
        uint16_t fn = word_at(&bits[at + 4]);
        if (fn == META_EOF) return true;
        // A visitor that asks to stop is no damage in the bits, so the walk still counts as good.
        if (!each(reinterpret_cast<const METARECORD*>(&bits[at]), words)) return true;
        at += size_t(words) * 2;
    }
    return false;
}

}  // namespace

namespace gdi_in {

// Parameters come in the record's order, the call's last argument first: a rectangle is bottom,
// right, top, left. The box is widened from the full values, before they are cut to 16 bits. The
// list must be as long as its case reads: four for a rectangle, six for a rounded one, eight for
// an arc.
void meta_put(dc_rec* d, uint16_t function, std::initializer_list<int> params) {
    std::vector<uint16_t> w;
    for (int p : params) w.push_back(low(p));
    put_record(d->meta, function, w);
    switch (function) {
        case META_RECTANGLE: case META_ELLIPSE: {
            auto it = params.begin();
            int b = it[0], r = it[1], t = it[2], l = it[3];
            widen(d->meta, l, t, r, b);
            break;
        }
        case META_ROUNDRECT: {
            auto it = params.begin();
            widen(d->meta, it[5], it[4], it[3], it[2]);
            break;
        }
        // The last four values are the rectangle of the whole ellipse, so the box may be larger
        // than the part drawn. The first four, the end points, do not count.
        case META_ARC: case META_PIE: case META_CHORD: {
            auto it = params.begin();
            widen(d->meta, it[7], it[6], it[5], it[4]);
            break;
        }
        case META_LINETO: case META_SETPIXEL: {
            auto it = params.begin();
            // A pixel's record starts with the two words of its colour, so y and x stand at 2 and
            // 3 instead of 0 and 1.
            int y = function == META_LINETO ? it[0] : it[2], x = function == META_LINETO ? it[1] : it[3];
            widen(d->meta, x, y, x + 1, y + 1);
            // The line's start is the DC's current position, so the call must be recorded before
            // that position moves to the line's end.
            if (function == META_LINETO) widen(d->meta, d->pos.x, d->pos.y, d->pos.x + 1, d->pos.y + 1);
            break;
        }
        default: break;
    }
}

void meta_pixels(dc_rec* d, int x, int y, int w, int h, const uint32_t* px, int pw, int ph, int sx, int sy, int sw,
                 int sh, uint32_t rop) {
    if (pw <= 0 || ph <= 0) return;
    // a 32-bit bottom-up bitmap after its header, as the record carries it
    std::vector<uint16_t> words{uint16_t(rop & 0xFFFF), uint16_t(rop >> 16), 0, low(sh), low(sw), low(sy), low(sx),
                                low(h), low(w), low(y), low(x)};
    // Forty bytes, twenty words, which with the eleven before them put the pixels where
    // PlayMetaFileRecord looks. The fourth value packs two 16-bit fields, one plane and 32 bits a
    // pixel.
    uint32_t header[10] = {40, uint32_t(pw), uint32_t(ph), 1 | 32u << 16, 0, uint32_t(pw * ph * 4), 0, 0, 0, 0};
    for (uint32_t v : header) words.push_back(uint16_t(v)), words.push_back(uint16_t(v >> 16));
    // The positive height in the header means bottom row first, so the rows are written from the
    // last to the first: for ph = 3 they go 2, 1, 0.
    for (int r = ph; r-- > 0;)
        for (int c = 0; c < pw; c++) {
            uint32_t v = px[size_t(r) * size_t(pw) + size_t(c)] & 0xFFFFFF;
            words.push_back(uint16_t(v)), words.push_back(uint16_t(v >> 16));
        }
    put_record(d->meta, META_STRETCHDIB, words);
    widen(d->meta, x, y, x + w, y + h);
}

void meta_points(dc_rec* d, uint16_t function, const POINT* p, int n) {
    std::vector<uint16_t> w{low(n)};
    // Unlike the records of single calls, the points keep x before y, after their count.
    for (int i = 0; i < n; i++) {
        w.push_back(low(p[i].x)), w.push_back(low(p[i].y));
        widen(d->meta, p[i].x, p[i].y, p[i].x + 1, p[i].y + 1);
    }
    put_record(d->meta, function, w);
}

void meta_text(dc_rec* d, int x, int y, const char16_t* t, int n) {
    // one byte a character, as the format keeps text
    std::vector<uint16_t> w{low(n)};
    // Two characters share a word, the first in the low byte, and an odd count is filled up with
    // zero: "ABC" gives 3, 0x4241, 0x0043, then y and x. Characters above 0xFF become question
    // marks.
    for (int i = 0; i < n; i += 2) {
        auto a = uint8_t(t[i] > 0xFF ? '?' : t[i]), b = uint8_t(i + 1 < n ? (t[i + 1] > 0xFF ? '?' : t[i + 1]) : 0);
        w.push_back(uint16_t(a | b << 8));
    }
    w.push_back(low(y)), w.push_back(low(x));
    put_record(d->meta, META_TEXTOUT, w);
    widen(d->meta, x, y, x + 1, y + 1);
}

// A pen, brush or font selected: made in the table, selected, and the one
// it replaces deleted.
void meta_select(dc_rec* d, HGDIOBJ obj) {
    meta_rec* m = d->meta;
    int kind;
    std::vector<uint16_t> w;
    uint16_t fn;
    switch (handle_kind_of(obj)) {
        case HK_PEN: {
            const pen_rec* p = rec<pen_rec>(obj, HK_PEN);
            kind = 0, fn = META_CREATEPENINDIRECT;
            // Style, width, an unused second width, then the colour's two words: the five that
            // playing asks for, with the colour at index 3.
            w = {uint16_t(p->style & 0xFFFF), low(p->width), 0};
            for (uint16_t c : colour_words(p->color)) w.push_back(c);
            break;
        }
        case HK_BRUSH: {
            const brush_rec* b = rec<brush_rec>(obj, HK_BRUSH);
            kind = 1, fn = META_CREATEBRUSHINDIRECT;
            // A null brush is tested first, so its hatch and colour do not matter to the style.
            // The record is four words: style, two of colour, hatch.
            w = {uint16_t(b->null ? BS_NULL : b->hatch >= 0 ? BS_HATCHED : BS_SOLID)};
            for (uint16_t c : colour_words(b->color)) w.push_back(c);
            w.push_back(uint16_t(b->hatch >= 0 ? b->hatch : 0));
            break;
        }
        case HK_FONT: {
            LOGFONTW lf{};
            GetObjectW(obj, sizeof lf, &lf);
            kind = 2, fn = META_CREATEFONTINDIRECT;
            // Nine words, the byte-sized fields packed two to a word with the first in the low
            // byte; the face name follows as sixteen more.
            w = {low(lf.lfHeight), low(lf.lfWidth), low(lf.lfEscapement), low(lf.lfOrientation), low(lf.lfWeight),
                 uint16_t(lf.lfItalic | lf.lfUnderline << 8), uint16_t(lf.lfStrikeOut | lf.lfCharSet << 8),
                 uint16_t(lf.lfOutPrecision | lf.lfClipPrecision << 8), uint16_t(lf.lfQuality | lf.lfPitchAndFamily << 8)};
            uint8_t face[32] = {};
            // Stops at 31 characters so that the last byte stays zero and ends the name.
            for (int i = 0; i < 31 && lf.lfFaceName[i]; i++) face[i] = uint8_t(lf.lfFaceName[i] > 0xFF ? '?' : lf.lfFaceName[i]);
            for (int i = 0; i < 32; i += 2) w.push_back(uint16_t(face[i] | face[i + 1] << 8));
            break;
        }
        default: return;
    }
    if (m->used.size() >= MAX_OBJECTS && m->slot[kind] < 0) return;
    // The new object takes its slot before the old one gives up its own, since the old one is
    // still selected until the select record is played. With pen, brush and font in 0, 1 and 2, a
    // second pen goes to slot 3 and frees 0, and a third goes to 0.
    int slot = new_slot(m);
    put_record(m, fn, w);
    put_record(m, META_SELECTOBJECT, {uint16_t(slot)});
    if (m->slot[kind] >= 0) {
        put_record(m, META_DELETEOBJECT, {uint16_t(m->slot[kind])});
        m->used[size_t(m->slot[kind])] = false;
    }
    m->slot[kind] = slot;
}

}  // namespace gdi_in

// Clearing the pointer also makes the DC stop counting as a metafile DC.
void gdi_in::meta_drop(dc_rec* d) {
    delete d->meta;
    d->meta = nullptr;
}

// Recordings are kept in memory alone, so a file name is refused. The DC is an ordinary memory DC;
// its meta pointer is what makes it a metafile's.
HDC CreateMetaFileW(const char16_t* file) {
    if (file) return 0;
    HDC dc = CreateCompatibleDC(0);
    if (dc_rec* d = dc_of(dc)) d->meta = new meta_rec;
    return dc;
}

bool gdi_is_metafile_dc(HDC dc) {
    dc_rec* d = dc_of(dc);
    return d && d->meta;
}

// Uses up the DC: on success both the recording and the DC are gone and just the metafile's handle
// remains.
HMETAFILE CloseMetaFile(HDC dc) {
    dc_rec* d = dc_of(dc);
    if (!d || !d->meta) return 0;
    meta_rec* m = d->meta;
    // Detached before DeleteDC below, so that the DC goes without a recording and this function
    // alone frees it.
    d->meta = nullptr;
    put_record(m, META_EOF, {});
    auto* mf = new metafile_rec;
    // Counted in words, header and end record included: a recording with no calls has 9 + 3 = 12
    // words, 24 bytes.
    uint32_t total = uint32_t(HEADER_BYTES / 2 + m->words.size());
    uint16_t header[9] = {1, 9, 0x300, uint16_t(total & 0xFFFF), uint16_t(total >> 16), uint16_t(m->used.size()),
                          uint16_t(m->largest & 0xFFFF), uint16_t(m->largest >> 16), 0};
    for (uint16_t h : header) mf->bits.push_back(uint8_t(h)), mf->bits.push_back(uint8_t(h >> 8));
    for (uint16_t w : m->words) mf->bits.push_back(uint8_t(w)), mf->bits.push_back(uint8_t(w >> 8));
    delete m;
    DeleteDC(dc);
    return handle_new(HK_METAFILE, mf);
}

int DeleteMetaFile(HMETAFILE h) {
    metafile_rec* mf = metafile_of(h);
    if (!mf) return 0;
    handle_free(h);
    delete mf;
    return 1;
}

// The copy has bits of its own, so either metafile can be deleted without touching the other. As
// in CreateMetaFileW, a file name is refused.
HMETAFILE CopyMetaFileW(HMETAFILE h, const char16_t* file) {
    metafile_rec* mf = metafile_of(h);
    if (!mf || file) return 0;
    return handle_new(HK_METAFILE, new metafile_rec{mf->bits});
}

// A null buffer asks for the size in bytes. A buffer that is too small gets nothing, not a part,
// and the result is 0.
unsigned GetMetaFileBitsEx(HMETAFILE h, unsigned size, void* out) {
    metafile_rec* mf = metafile_of(h);
    if (!mf) return 0;
    if (!out) return unsigned(mf->bits.size());
    if (size < mf->bits.size()) return 0;
    memcpy(out, mf->bits.data(), mf->bits.size());
    return unsigned(mf->bits.size());
}

HMETAFILE SetMetaFileBitsEx(unsigned size, const uint8_t* bits) {
    if (!bits || size < HEADER_BYTES) return 0;
    std::vector<uint8_t> b(bits, bits + size);
    // the header: type 1 or 2, nine words, its total within the bits
    uint16_t type = word_at(&b[0]), header = word_at(&b[2]);
    if (type < 1 || type > 2 || header != 9) return 0;
    uint32_t total = dword_at(&b[6]);
    // Doubled in 64 bits, so a huge total cannot wrap round to a small one and pass.
    if (uint64_t(total) * 2 > size) return 0;
    // Bytes after the stated total are dropped: a total of 12 words in 40 bytes keeps 24. A total
    // smaller than the header itself is ignored and all the bytes are kept.
    b.resize(size_t(total) * 2 < HEADER_BYTES ? size : size_t(total) * 2);
    // The visitor goes through every record, so a handle is made only when the chain reaches its
    // end record inside the bits.
    if (!walk(b, [](const METARECORD*, uint32_t) { return true; })) return 0;
    return handle_new(HK_METAFILE, new metafile_rec{b});
}

// Plays one record, reading no parameter beyond rdSize; the caller must see that rdSize lies
// within its data, as walk does, and that table has objects slots. An unknown or too short record
// is skipped and the result is still 1, so the playing goes on.
int PlayMetaFileRecord(HDC dc, HANDLETABLE* table, const METARECORD* r, unsigned objects) {
    uint32_t n = r->rdSize > 3 ? r->rdSize - 3 : 0;   // parameter words
    const uint16_t* p = r->rdParm;
    // Sign-extends the word, 0xFFFF being -1, and gives 0 for a parameter the record does not
    // have.
    auto s = [&](uint32_t i) { return i < n ? int(int16_t(p[i])) : 0; };
    auto colour = [&](uint32_t i) { return COLORREF(i + 1 < n ? p[i] | uint32_t(p[i + 1]) << 16 : 0); };
    // With no slot left the result is -1 and the creation record is passed over.
    auto slot_free = [&]() -> int {
        for (unsigned i = 0; i < objects; i++)
            if (!table->objectHandle[i]) return int(i);
        return -1;
    };
    switch (r->rdFunction) {
        case META_SETBKMODE: SetBkMode(dc, s(0)); break;
        case META_SETROP2: SetROP2(dc, s(0)); break;
        case META_SETBKCOLOR: SetBkColor(dc, colour(0)); break;
        case META_SETTEXTCOLOR: SetTextColor(dc, colour(0)); break;
        case META_MOVETO: MoveToEx(dc, s(1), s(0), nullptr); break;
        case META_LINETO: LineTo(dc, s(1), s(0)); break;
        case META_RECTANGLE: Rectangle(dc, s(3), s(2), s(1), s(0)); break;
        case META_ELLIPSE: Ellipse(dc, s(3), s(2), s(1), s(0)); break;
        case META_ROUNDRECT: RoundRect(dc, s(5), s(4), s(3), s(2), s(1), s(0)); break;
        case META_ARC: Arc(dc, s(7), s(6), s(5), s(4), s(3), s(2), s(1), s(0)); break;
        case META_PIE: Pie(dc, s(7), s(6), s(5), s(4), s(3), s(2), s(1), s(0)); break;
        case META_CHORD: Chord(dc, s(7), s(6), s(5), s(4), s(3), s(2), s(1), s(0)); break;
        case META_SETPIXEL: SetPixel(dc, s(3), s(2), colour(0)); break;
        case META_POLYLINE: case META_POLYGON: {
            int count = s(0);
            // The sign is tested before the cast, which would turn a negative count into a huge
            // one. Three points need 1 + 6 = 7 words.
            if (count < 0 || uint32_t(count) * 2 + 1 > n) break;
            std::vector<POINT> pts(static_cast<size_t>(count));
            for (int i = 0; i < count; i++) pts[size_t(i)] = {s(1 + 2 * uint32_t(i)), s(2 + 2 * uint32_t(i))};
            if (r->rdFunction == META_POLYLINE) Polyline(dc, pts.data(), count);
            else Polygon(dc, pts.data(), count);
            break;
        }
        case META_TEXTOUT: {
            int count = s(0);
            // Rounded up to whole words: three characters take two, so y is at index 3 and x at 4,
            // and the record must have five parameters.
            uint32_t text_words = uint32_t(count + 1) / 2;
            if (count < 0 || 1 + text_words + 2 > n) break;
            const auto* bytes = reinterpret_cast<const uint8_t*>(p + 1);
            std::u16string t;
            for (int i = 0; i < count; i++) t += char16_t(bytes[i]);
            TextOutW(dc, s(2 + text_words), s(1 + text_words), t.data(), count);
            break;
        }
        case META_EXTTEXTOUT: {
            int count = s(2), options = s(3);
            // Either of the option bits 2 and 4 means that a rectangle of four words stands before
            // the text, which then begins at word 8 instead of 4.
            uint32_t at = 4 + ((options & 6) ? 4 : 0), text_words = uint32_t(count + 1) / 2;
            if (count < 0 || at + text_words > n) break;
            const auto* bytes = reinterpret_cast<const uint8_t*>(p + at);
            std::u16string t;
            for (int i = 0; i < count; i++) t += char16_t(bytes[i]);
            TextOutW(dc, s(1), s(0), t.data(), count);
            break;
        }
        case META_CREATEPENINDIRECT: {
            int k = slot_free();
            if (k >= 0 && n >= 5) table->objectHandle[k] = CreatePen(s(0) & 0xFF, s(1), colour(3));
            break;
        }
        case META_CREATEBRUSHINDIRECT: {
            int k = slot_free();
            if (k < 0 || n < 4) break;
            int style = s(0);
            // A null brush is a stock object but fills a slot all the same, so that the slots of
            // later objects match the recording's.
            table->objectHandle[k] = style == int(BS_NULL)      ? GetStockObject(NULL_BRUSH)
                                     : style == int(BS_HATCHED) ? HGDIOBJ(CreateHatchBrush(s(3), colour(1)))
                                                                : HGDIOBJ(CreateSolidBrush(colour(1)));
            break;
        }
        case META_CREATEFONTINDIRECT: {
            int k = slot_free();
            if (k < 0 || n < 9) break;
            LOGFONTW lf{};
            lf.lfHeight = s(0), lf.lfWidth = s(1), lf.lfEscapement = s(2), lf.lfOrientation = s(3), lf.lfWeight = s(4);
            lf.lfItalic = uint8_t(p[5]), lf.lfUnderline = uint8_t(p[5] >> 8), lf.lfStrikeOut = uint8_t(p[6]);
            lf.lfCharSet = uint8_t(p[6] >> 8);
            const auto* face = reinterpret_cast<const uint8_t*>(p + 9);
            // Bounded by the name's 31 characters and by the record's own end: with 11 parameters
            // there are (11 - 9) * 2 = 4 bytes to read. lf starts zeroed, so the name is ended
            // wherever the loop stops.
            for (uint32_t i = 0; i < 31 && i < (n - 9) * 2 && face[i]; i++) lf.lfFaceName[i] = face[i];
            table->objectHandle[k] = CreateFontIndirectW(&lf);
            break;
        }
        case META_STRETCHDIB: {
            // the bitmap after its eleven words must be whole before it is drawn
            if (n < 11 + 20) break;
            const uint8_t* at = reinterpret_cast<const uint8_t*>(p + 11);
            BITMAPINFOHEADER hd;
            // Copied out because the record is aligned to words at best, not to the header's
            // 32-bit fields.
            memcpy(&hd, at, sizeof hd);
            // Negative for a top-down bitmap. Widened before the sign is turned, as the lowest
            // 32-bit value has no positive twin.
            int64_t ih = hd.biHeight < 0 ? -int64_t(hd.biHeight) : hd.biHeight;
            // Rows of 32-bit pixels need no padding, so a 2 × 2 bitmap takes 40 + 16 = 56 bytes,
            // 28 words after the eleven. The size is used for the copy only after the test below
            // has held it against the record's length.
            uint64_t need = 40 + uint64_t(hd.biWidth > 0 ? hd.biWidth : 0) * uint64_t(ih) * 4;
            if (hd.biSize != 40 || hd.biWidth <= 0 || ih <= 0 || hd.biBitCount != 32 || hd.biCompression != BI_RGB ||
                need > uint64_t(n - 11) * 2)
                break;
            std::vector<uint8_t> dib(at, at + need);   // the record's bytes lie unaligned
            uint32_t rop = uint32_t(p[0]) | uint32_t(p[1]) << 16;
            StretchDIBits(dc, s(10), s(9), s(8), s(7), s(6), s(5), s(4), s(3), dib.data() + 40,
                          reinterpret_cast<const BITMAPINFO*>(dib.data()), unsigned(s(2)), rop);
            break;
        }
        case META_SELECTOBJECT:
            // As unsigned, a negative index becomes a huge one, so a single comparison covers both
            // ends. An empty slot leaves the current object selected.
            if (unsigned(s(0)) < objects && table->objectHandle[s(0)]) SelectObject(dc, table->objectHandle[s(0)]);
            break;
        case META_DELETEOBJECT:
            // a selected object stays in its slot until the playing ends
            if (unsigned(s(0)) < objects && table->objectHandle[s(0)] && DeleteObject(table->objectHandle[s(0)]))
                table->objectHandle[s(0)] = 0;
            break;
        default: break;
    }
    return 1;
}

namespace {

// The table of a playing: as many slots as the header says (bounded).
struct play_table {
    std::vector<HGDIOBJ> slots;
    // The vector's own storage is the table, so slots must not be resized while a playing holds
    // this pointer.
    HANDLETABLE* table() { return reinterpret_cast<HANDLETABLE*>(slots.data()); }
};

// The header's object count is at byte 10. At least one slot is made even when it says none, so
// the table is never empty.
unsigned table_size(const metafile_rec* mf) {
    unsigned objects = mf->bits.size() >= HEADER_BYTES ? word_at(&mf->bits[10]) : 0;
    return std::min(std::max(objects, 1u), MAX_OBJECTS);
}

}  // namespace

int EnumMetaFile(HDC dc, HMETAFILE h, MFENUMPROC fn, intptr_t data) {
    metafile_rec* mf = metafile_of(h);
    if (!mf || !fn) return 0;
    play_table t;
    t.slots.assign(table_size(mf), HGDIOBJ(0));
    // the DC's own objects and settings come back at the end
    dc_rec* d = dc_of(dc);
    if (!d) return 0;
    // Taken as values, since the records played change these very fields of d.
    HGDIOBJ pen = d->pen, brush = d->brush, font = d->font;
    COLORREF text = d->text, bk = d->bk;
    int bk_mode = d->bk_mode, rop2 = d->rop2;
    POINT pos = d->pos;
    int objects = int(t.slots.size());
    // A zero from fn ends the playing early; the restoring and deleting below still run.
    walk(mf->bits, [&](const METARECORD* r, uint32_t) { return fn(dc, t.table(), const_cast<METARECORD*>(r), objects, data) != 0; });
    // Looked up again because fn is the caller's code and may have deleted the DC.
    if ((d = dc_of(dc))) {
        SelectObject(dc, pen), SelectObject(dc, brush), SelectObject(dc, font);
        SetTextColor(dc, text), SetBkColor(dc, bk), SetBkMode(dc, bk_mode), SetROP2(dc, rop2);
        MoveToEx(dc, pos.x, pos.y, nullptr);
    }
    // Comes after the DC's own objects are back, so that what the metafile left selected is no
    // longer in use when it is deleted.
    for (HGDIOBJ o : t.slots)
        if (o) DeleteObject(o);
    return 1;
}

// Playing is an enumeration whose callback performs each record, so the DC's state is restored and
// the objects are deleted there.
int PlayMetaFile(HDC dc, HMETAFILE h) {
    return EnumMetaFile(dc, h, [](HDC d, HANDLETABLE* t, METARECORD* r, int n, intptr_t) {
        return PlayMetaFileRecord(d, t, r, unsigned(n));
    }, 0);
}

// Replays the metafile into a new recording and takes the box which that recording's drawing calls
// widened; nothing is painted for the caller. When nothing was drawn the result is false and box
// is all zeros.
bool gdi_metafile_bounds(HMETAFILE h, RECT* box) {
    metafile_rec* mf = metafile_of(h);
    if (!mf) return false;
    HDC dc = CreateMetaFileW(nullptr);
    PlayMetaFile(dc, h);
    dc_rec* d = dc_of(dc);
    bool drew = d->meta->drew;
    *box = d->meta->box;
    // Closing frees the DC and its recording, so drew and box had to be read first; the metafile
    // that closing returns is not needed and is deleted at once.
    DeleteMetaFile(CloseMetaFile(dc));
    return drew;
}
