// The Metafile class: a recording that its graphical children draw into,
// closed into a metafile whenever the picture is wanted and reopened with
// the old picture replayed first, so that drawing accumulates; .WMF files
// behind File, FileRead and FileWrite.
#include "metafile_object.h"

#include <algorithm>
#include <vector>

#include "error.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "image_files.h"
#include "image_object.h"
#include "util.h"
#include "../platform/gdi/gdi_dib.h"
#include "../platform/imaging/wmf_file.h"

namespace {

constexpr int GC_METAFILE = 32;
enum : int { ID_FILE = 46, EV_FILEREAD = 90, EV_FILEWRITE = 91 };
constexpr size_t PALETTE_LIMIT = 256;   // entries of a metafile's palette

struct metafile_slot {
    int32_t serial = 0;
    bool live = false;
    HMETAFILE closed = 0;
    HDC recording = 0;
    int px_w = 0, px_h = 0;   // the size a file gave, 0 when none
};
std::vector<metafile_slot> slots;   // by object number
word staged_file = 0;
metafile_slot made;                 // what a creation read, for its object

void slot_free(metafile_slot* s) {
    if (s->recording) DeleteMetaFile(CloseMetaFile(s->recording));
    if (s->closed) DeleteMetaFile(s->closed);
    *s = metafile_slot{};
}

metafile_slot* slot_of(int n) {
    int32_t* h = gui_head(n);
    if (!h || h[H_CLASS] != GC_METAFILE || n < 1) return nullptr;
    if (size_t(n) >= slots.size()) slots.resize(size_t(n) + 1);
    metafile_slot* s = &slots[size_t(n)];
    if (!s->live || s->serial != h[H_SERIAL]) {
        slot_free(s);
        s->live = true, s->serial = h[H_SERIAL];
    }
    return s;
}

// The picture of a .WMF file: 1 read, -1 not found, -2 malformed.
int read_file(word file, metafile_slot* into) {
    std::vector<uint8_t> bytes;
    if (image_file_bytes(GC_METAFILE, file, &bytes) < 0) return -1;
    wmf_picture p;
    if (wmf_parse(bytes.data(), bytes.size(), &p) < 0) return -2;
    HMETAFILE mf = SetMetaFileBitsEx(unsigned(p.bits.size()), p.bits.data());
    if (!mf) return -2;
    into->closed = mf;
    into->px_w = p.px_width, into->px_h = p.px_height;
    return 1;
}

void stage(int id, word v) {
    if (id < 0) staged_file = 0;
    else if (id == ID_FILE) staged_file = v;
}

void commit(int n) {
    if (n || !staged_file) return;
    slot_free(&made);
    if (!image_file_value_valid(staged_file)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (read_file(staged_file, &made) < 0) signal_not_found();
}

void created(int n) {
    metafile_slot* s = slot_of(n);
    if (!s) return;
    int32_t serial = s->serial;
    *s = made;
    s->serial = serial, s->live = true;
    made = metafile_slot{};
}

void destroyed(int n) {
    if (n > 0 && size_t(n) < slots.size()) slot_free(&slots[size_t(n)]);
}

// Writes the closed metafile as a placeable .WMF file: image_file_write's code.
// The byte buffers live here, so they are gone before any error is signalled.
int write_file(int n, word file, HMETAFILE mf) {
    std::vector<uint8_t> bits(GetMetaFileBitsEx(mf, 0, nullptr));
    GetMetaFileBitsEx(mf, unsigned(bits.size()), bits.data());
    int w = 0, h = 0;
    metafile_extent(n, &w, &h);
    // the size in 0.01 mm
    std::vector<uint8_t> bytes = wmf_file_bytes(bits.data(), bits.size(), w * 2540 / WMF_SCREEN_DPI, h * 2540 / WMF_SCREEN_DPI);
    return image_file_write(GC_METAFILE, file, bytes.data(), bytes.size());
}

void file_write(int n) {
    word file = gui_other_value(n, ID_FILE);
    HMETAFILE mf = metafile_close(n);
    if (!file || !mf) signal_error(ERR_DOMAIN, 0, 0, "bitmaps", __LINE__);
    int r = write_file(n, file, mf);
    if (r == 1)
        signal_error(ERR_DOMAIN, 37, 0, "bitmaps", __LINE__, u"This object cannot be saved to this type of file");
    if (r) signal_error(ERR_DOMAIN, 0, 0, "bitmaps", __LINE__);
}

// FileRead: the old picture stays unless the file gave a new one.
void file_read(int n) {
    word file = gui_other_value(n, ID_FILE);
    metafile_slot got;
    if (!file || read_file(file, &got) < 0) signal_not_found();
    metafile_slot* s = slot_of(n);
    int32_t serial = s->serial;
    slot_free(s);
    *s = got;
    s->serial = serial, s->live = true;
}

pocket* method(int n, int event, word, int* handled) {
    switch (event) {
        case EV_FILEREAD: *handled = 1; file_read(n); return nullptr;
        case EV_FILEWRITE: *handled = 1; file_write(n); return nullptr;
        default: return nullptr;
    }
}

const gui_class_hook metafile_row = {stage, commit, created, nullptr, method, destroyed, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr};

}  // namespace

HDC metafile_recording_dc(int n) {
    metafile_slot* s = slot_of(n);
    if (!s) return 0;
    if (s->recording) return s->recording;
    s->recording = CreateMetaFileW(nullptr);
    if (s->closed) {
        // what was drawn before is drawn again first
        PlayMetaFile(s->recording, s->closed);
        DeleteMetaFile(s->closed);
        s->closed = 0;
    }
    return s->recording;
}

HDC metafile_copy_recording(int n) {
    if (!slot_of(n)) return 0;
    // the object keeps its picture: the copy starts from the closed metafile
    HMETAFILE mf = metafile_close(n);
    HDC dc = CreateMetaFileW(nullptr);
    if (mf) PlayMetaFile(dc, mf);
    return dc;
}

HMETAFILE metafile_close(int n) {
    metafile_slot* s = slot_of(n);
    if (!s) return 0;
    if (s->recording) {
        s->closed = CloseMetaFile(s->recording);
        s->recording = 0;
    }
    return s->closed;
}

bool metafile_extent(int n, int* w, int* h) {
    *w = *h = 0;
    HMETAFILE mf = metafile_close(n);
    if (!mf) return false;
    if (gui_given(n, PX_SIZE) && gui_count(gui_value(n, REC_PROPS + PX_SIZE)) == 2) {
        word v = gui_value(n, REC_PROPS + PX_SIZE);
        *h = int(gui_num_at(v, 0)), *w = int(gui_num_at(v, 1));
        if (*w > 0 && *h > 0) return true;
    }
    metafile_slot* s = slot_of(n);
    if (s->px_w > 0 && s->px_h > 0) return *w = s->px_w, *h = s->px_h, true;
    RECT box;
    if (!gdi_metafile_bounds(mf, &box) || box.right <= 0 || box.bottom <= 0) return false;
    *w = box.right, *h = box.bottom;
    return true;
}

namespace {

std::vector<COLORREF>* palette_colours = nullptr;

int collect_colour(HDC, HANDLETABLE*, METARECORD* r, int, intptr_t) {
    // a pen's colour in bytes 12 to 15 of its record, a brush's in bytes 8 to 11
    uint32_t at = r->rdFunction == META_CREATEPENINDIRECT ? 3 : r->rdFunction == META_CREATEBRUSHINDIRECT ? 1 : 0;
    if (!at || r->rdSize < 3 + at + 2) return 1;
    COLORREF c = (r->rdParm[at] | uint32_t(r->rdParm[at + 1]) << 16) & 0xFFFFFF;
    std::vector<COLORREF>& v = *palette_colours;
    if (v.size() < PALETTE_LIMIT && std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
    return 1;
}

}  // namespace

HPALETTE metafile_palette(HMETAFILE mf) {
    static std::vector<COLORREF> colours;
    colours.assign(1, RGB(0, 0, 0));
    palette_colours = &colours;
    HDC scratch = CreateCompatibleDC(0);
    EnumMetaFile(scratch, mf, collect_colour, 0);
    DeleteDC(scratch);
    struct {
        uint16_t version, count;
        PALETTEENTRY e[PALETTE_LIMIT];
    } lp{0x300, uint16_t(colours.size()), {}};
    for (size_t i = 0; i < colours.size(); i++)
        lp.e[i] = {uint8_t(colours[i] & 255), uint8_t(colours[i] >> 8 & 255), uint8_t(colours[i] >> 16 & 255), 0};
    return CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
}

void metafile_play(HDC dc, HMETAFILE mf) {
    int bits = GetDeviceCaps(dc, BITSPIXEL);
    if (bits <= 4) {
        PlayMetaFile(dc, mf);
        return;
    }
    // a device of more than 16 colours gets the pens' and brushes' colours as a palette
    HPALETTE pal = metafile_palette(mf);
    HPALETTE old = SelectPalette(dc, pal, 0);
    RealizePalette(dc);
    PlayMetaFile(dc, mf);
    SelectPalette(dc, old, 0);
    DeleteObject(pal);
}

void metafile_draw_in_rect(int n, HDC dc, RECT r) {
    int w, h;
    if (!metafile_extent(n, &w, &h)) return;
    HMETAFILE mf = metafile_close(n);
    // the metafile's extent mapped onto the rectangle
    int mode = SetMapMode(dc, MM_ANISOTROPIC);
    SIZE we, ve;
    POINT wo, vo;
    SetWindowOrgEx(dc, 0, 0, &wo);
    SetWindowExtEx(dc, w, h, &we);
    SetViewportOrgEx(dc, r.left, r.top, &vo);
    SetViewportExtEx(dc, r.right - r.left, r.bottom - r.top, &ve);
    metafile_play(dc, mf);
    SetViewportExtEx(dc, ve.cx, ve.cy, nullptr);
    SetViewportOrgEx(dc, vo.x, vo.y, nullptr);
    SetWindowExtEx(dc, we.cx, we.cy, nullptr);
    SetWindowOrgEx(dc, wo.x, wo.y, nullptr);
    SetMapMode(dc, mode);
}

void metafile_objects_reset() {
    for (metafile_slot& s : slots) slot_free(&s);
    slots.clear();
    slot_free(&made);
}

void metafile_objects_install() {
    gui_class_hook_set(GC_METAFILE, &metafile_row);
    metafile_draw_in_rect_hook = metafile_draw_in_rect;
}
