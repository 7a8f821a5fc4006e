// Image codecs: PNG through libpng, JPEG through libjpeg, GIF through giflib,
// each present when the build found its library. Decoders give 0xAARRGGBB
// pixels, top row first; encoders take packed bitmaps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dib.h"

// The encoders found, looked up once per process.
struct image_encoder_record {
    bool found;
};
extern image_encoder_record image_encoder_png, image_encoder_gif;
void image_encoder_lookup();
int image_encoder_lookups();   // tests: how many lookups ran

bool png_codec_present();
bool jpeg_codec_present();
bool gif_codec_present();

// The file's bytes, empty when the picture cannot be encoded.
std::vector<uint8_t> png_encode_dib(const uint8_t* dib, size_t n);
std::vector<uint8_t> gif_encode_dib(const uint8_t* dib, size_t n);

// false when the bytes are not a picture of the format (or it is absent).
bool png_decode(const uint8_t* p, size_t n, std::vector<uint32_t>* pixels, int* width, int* height);
bool jpeg_decode(const uint8_t* p, size_t n, std::vector<uint32_t>* pixels, int* width, int* height);
bool gif_decode(const uint8_t* p, size_t n, std::vector<uint32_t>* pixels, int* width, int* height);

// A packed bitmap of an image file's bytes (BMP, PNG, JPEG or GIF, by their
// signatures): 32 bits when any pixel is translucent (colours premultiplied
// by alpha when asked), else 24. 0 when the bytes are no picture.
HGLOBAL dib_from_image_bytes(const uint8_t* p, size_t n, bool premultiply);
