// Drawing pictures in the four modes. Tiles start at multiples of the
// picture's size and run past the rectangle's far edges; an 8 × 8 picture
// tiles as a pattern brush would, cut to the rectangle; a centred picture
// larger than the rectangle shows its middle.
#include "picture_draw.h"

#include <vector>

#include "../platform/imaging/scaler.h"

namespace {

// Draws a DIB or an icon's colour and mask pair into a rectangle. The public functions decode
// their input into a picture, an array of ARGB pixels, then draw picks the part and position for
// the mode, and put paints it. Where a background is wanted it has to be filled before put, since
// blended, keyed and masked pixels let it show through.
struct picture {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    bool alpha = false;   // some pixel translucent: blended
};

// False for a null handle, undecodable data or an empty size, so the modulo and scaling code below
// can count on positive dimensions.
bool picture_of(HGLOBAL dib, picture* p) {
    if (!dib) return false;
    bool ok = dib_to_argb(static_cast<uint8_t*>(GlobalLock(dib)), GlobalSize(dib), &p->px, &p->w, &p->h, &p->alpha);
    GlobalUnlock(dib);
    return ok && p->w > 0 && p->h > 0;
}

// COLORREF keeps red in the low byte and the pixels keep it in the third, so the two swap:
// 0x0000FF becomes 0xFF0000.
uint32_t pixel_of(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// Part of the picture (sx, sy, w × h) at (x, y): blended, keyed or copied.
void put(HDC dc, int x, int y, const picture& p, int sx, int sy, int w, int h, uint32_t rop, COLORREF key,
         const std::vector<uint8_t>* mask = nullptr) {
    if (w <= 0 || h <= 0) return;
    std::vector<uint32_t> part(size_t(w) * size_t(h));
    // Nothing checks the part against the picture here: callers must keep sx + w within p.w and sy
    // + h within p.h.
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) part[size_t(r) * size_t(w) + size_t(c)] = p.px[size_t(sy + r) * size_t(p.w) + size_t(sx + c)];
    if (key != CLR_INVALID || mask) {
        uint32_t k = pixel_of(key);
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++) {
                uint32_t v = part[size_t(r) * size_t(w) + size_t(c)];
                // A mask takes precedence over the key. It is indexed in the whole picture's
                // coordinates, so it needs the picture's size, not the part's.
                bool clear = mask ? (*mask)[size_t(sy + r) * size_t(p.w) + size_t(sx + c)] != 0
                                  : (v & 0xFFFFFF) == k;
                if (!clear) SetPixel(dc, x + c, y + r, RGB(int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)));
            }
        return;
    }
    HBITMAP b = CreateBitmap(w, h, 1, 32, part.data());
    HDC m = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(m, b);
    // Blending is only for plain copies; an inverting draw combines the pixels with the
    // destination instead.
    if (p.alpha && rop == SRCCOPY) AlphaBlend(dc, x, y, w, h, m, 0, 0, w, h, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    else BitBlt(dc, x, y, w, h, m, 0, 0, rop);
    SelectObject(m, old);
    DeleteDC(m);
    DeleteObject(b);
}

void fill(HDC dc, RECT r, HBRUSH brush) {
    if (brush) FillRect(dc, &r, brush);
}

int draw(HDC dc, RECT r, picture& p, int mode, HBRUSH brush, COLORREF key, const std::vector<uint8_t>* mask) {
    uint32_t rop = (mode & PICTURE_INVERT) ? SRCINVERT : SRCCOPY;
    int rw = r.right - r.left, rh = r.bottom - r.top;
    bool smaller = p.w < rw && p.h < rh;
    switch (mode & 0x3F) {
        case PICTURE_NORMAL:
            if (smaller || key != CLR_INVALID || mask) fill(dc, r, brush);
            put(dc, r.left, r.top, p, 0, 0, p.w, p.h, rop, key, mask);
            return 1;
        case PICTURE_TILE: {
            if (key != CLR_INVALID || mask) fill(dc, r, brush);
            bool pattern = p.w == 8 && p.h == 8 && key == CLR_INVALID && !mask;
            // The double modulo rounds down for negative coordinates too: with a height of 16, a
            // top of -5 starts at -16 and a top of 20 at 16.
            for (int y = r.top - ((r.top % p.h) + p.h) % p.h; y < r.bottom; y += p.h)
                for (int x = r.left - ((r.left % p.w) + p.w) % p.w; x < r.right; x += p.w) {
                    if (!pattern) {
                        put(dc, x, y, p, 0, 0, p.w, p.h, rop, key, mask);
                        continue;
                    }
                    // a pattern brush's fill: the tile cut to the rectangle
                    int x0 = x < r.left ? r.left : x, y0 = y < r.top ? r.top : y;
                    int x1 = x + 8 > r.right ? r.right : x + 8, y1 = y + 8 > r.bottom ? r.bottom : y + 8;
                    // A tile at x = 16 in a rectangle from 20 to 100 is drawn at 20 from its
                    // column 4, 4 pixels wide.
                    put(dc, x0, y0, p, x0 - x, y0 - y, x1 - x0, y1 - y0, rop, key, mask);
                }
            return 1;
        }
        case PICTURE_SCALE: {
            // At equal size nothing is stretched, so the normal mode takes over and the
            // transparent colour still works.
            if (rw == p.w && rh == p.h) return draw(dc, r, p, (mode & PICTURE_INVERT) | PICTURE_NORMAL, brush, key, mask);
            if (rw <= 0 || rh <= 0) return 1;
            if (mask) fill(dc, r, brush);
            picture s;
            s.w = rw, s.h = rh, s.alpha = p.alpha;
            s.px.resize(size_t(rw) * size_t(rh));
            argb_scale(p.px.data(), p.w, p.h, s.px.data(), rw, rh);
            std::vector<uint8_t> smask;
            if (mask) {
                // the mask stretched the same way
                std::vector<uint32_t> m(mask->begin(), mask->end()), sm(s.px.size());
                argb_scale(m.data(), p.w, p.h, sm.data(), rw, rh);
                // Any nonzero value in the stretched mask makes the pixel clear.
                smask.assign(sm.begin(), sm.end());
            }
            // a transparent colour is not kept when stretching
            put(dc, r.left, r.top, s, 0, 0, rw, rh, rop, CLR_INVALID, mask ? &smask : nullptr);
            return 1;
        }
        case PICTURE_CENTRE: {
            if (smaller || key != CLR_INVALID || mask) fill(dc, r, brush);
            int x = r.left + (rw - p.w) / 2, y = r.top + (rh - p.h) / 2;
            int sx = 0, sy = 0, w = p.w, h = p.h;
            // A picture 16 wide in a rectangle 10 wide gets x three left of the edge, so columns 3
            // to 12 are drawn from the edge on.
            if (x < r.left) sx = r.left - x, w = rw, x = r.left;
            if (y < r.top) sy = r.top - y, h = rh, y = r.top;
            put(dc, x, y, p, sx, sy, w, h, rop, key, mask);
            return 1;
        }
        default: return 1;
    }
}

}  // namespace

int picture_draw_bitmap(HDC dc, RECT r, HGLOBAL dib, int mode, HBRUSH brush, COLORREF transparent) {
    if (!dc) return 0;
    if (mode & PICTURE_NOTHING) return 1;
    picture p;
    if (!picture_of(dib, &p)) return 0;
    // Translucent pixels need the background under them in every mode, and draw fills it only in
    // some cases.
    if (p.alpha && brush) fill(dc, r, brush);
    return draw(dc, r, p, mode, brush, transparent, nullptr);
}

int picture_draw_icon(HDC dc, RECT r, HGLOBAL colour, HGLOBAL mask, int mode, HBRUSH brush) {
    if (mode & PICTURE_NOTHING) return 1;
    picture p;
    if (!dc || !picture_of(colour, &p)) return 1;
    // The whole rectangle is filled here, which is why draw gets no brush below.
    fill(dc, r, brush);
    std::vector<uint8_t> m;
    picture mp;
    if (mask && picture_of(mask, &mp) && mp.w == p.w && mp.h == p.h) {
        m.resize(mp.px.size());
        // A nonblack mask pixel means the background shows. A mask of another size is ignored and
        // the icon drawn whole.
        for (size_t i = 0; i < m.size(); i++) m[i] = (mp.px[i] & 0xFFFFFF) != 0;
    }
    draw(dc, r, p, mode, 0, CLR_INVALID, m.empty() ? nullptr : &m);
    return 1;
}

// Gives the first two colour table entries, or 0 for both when the DIB has fewer than two. Entries
// are four bytes, stored blue, green, red, so the second begins at t[4].
void dib_pair_colours(HGLOBAL dib, COLORREF* first, COLORREF* second) {
    *first = *second = 0;
    if (!dib) return;
    auto* d = static_cast<uint8_t*>(GlobalLock(dib));
    dib_layout l;
    if (dib_layout_of(d, GlobalSize(dib), &l) && l.colours >= 2) {
        const uint8_t* t = d + l.header;
        *first = RGB(t[2], t[1], t[0]);
        *second = RGB(t[6], t[5], t[4]);
    }
    GlobalUnlock(dib);
}
