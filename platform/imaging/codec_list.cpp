// The encoder lookup and the decoder chosen by a file's signature.
#include <cstring>

#include "bmp_file.h"
#include "codec.h"

// Records which encoders are present and turns an image file's bytes into a packed bitmap. The
// signature picks the decoder; .BMP bytes go to bmp_read, which builds the block itself, while the
// others give pixels that dib_from_argb packs.
image_encoder_record image_encoder_png{false}, image_encoder_gif{false};

namespace {
bool looked_up = false;
int lookups = 0;
}  // namespace

void image_encoder_lookup() {
    if (looked_up) return;
    looked_up = true;
    lookups++;
    image_encoder_png.found = png_codec_present();
    image_encoder_gif.found = gif_codec_present();
}

int image_encoder_lookups() { return lookups; }

HGLOBAL dib_from_image_bytes(const uint8_t* p, size_t n, bool premultiply) {
    // Four bytes cover the shortest tests below; the longer signatures check n themselves.
    if (!p || n < 4) return 0;
    if (p[0] == 'B' && p[1] == 'M') {
        HGLOBAL h;
        return bmp_read(p, n, &h) == 1 ? h : 0;
    }
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    static const uint8_t png_sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    bool ok = false;
    if (n >= 8 && !memcmp(p, png_sig, 8)) ok = png_decode(p, n, &px, &w, &h);
    else if (p[0] == 0xFF && p[1] == 0xD8) ok = jpeg_decode(p, n, &px, &w, &h);
    else if (n >= 6 && !memcmp(p, "GIF8", 4)) ok = gif_decode(p, n, &px, &w, &h);
    if (!ok || w <= 0 || h <= 0) return 0;
    // One pixel with alpha below 255 is enough to choose 32 bits.
    bool alpha = false;
    for (uint32_t v : px) alpha |= (v >> 24) != 0xFF;
    if (!alpha) return dib_from_argb(px.data(), w, h, 24);
    if (premultiply)
        for (uint32_t& v : px) {
            uint32_t a = v >> 24;
            // Division rounds down: colour 200 at alpha 128 becomes 100.
            uint32_t r = (v >> 16 & 255) * a / 255, g = (v >> 8 & 255) * a / 255, b = (v & 255) * a / 255;
            v = a << 24 | r << 16 | g << 8 | b;
        }
    return dib_from_argb(px.data(), w, h, 32);
}
