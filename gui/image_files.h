// The files behind image objects: File resolved into a name and kind, the
// pictures loaded from them and the files FileWrite makes.
#pragma once
#include <cstdint>
#include <vector>

#include "pocket.h"
#include "../platform/imaging/icon_file.h"

// File kinds by extension (".EXE" 8, ".DLL" 2, ".OCX" 3, ".PNG" 4, ".JPG"
// and ".JPEG" 12, ".GIF" 13, ".AVI" 5, ".ICO" 6, ".CUR" and ".ANI" 7, ".BMP"
// 10, ".WMF" 11, an empty name 9, anything else 1).
int image_file_kind(const char* name);
// A File value is a name or a (library, resource) pair.
bool image_file_value_valid(word file);
// Loads the picture File names for an object of the class (25 Bitmap, 26
// Icon, 27 Cursor) into out: 1 or 0 loaded, -1 not found or not readable,
// -2 malformed, -3 no such picture or resource. Icons load at the size given
// (0 0: natural; ICON_LOAD_LARGE both: the large icon of an icon file, the
// natural size of any other picture).
constexpr int ICON_LOAD_LARGE = -1;
int image_file_load(int cls, word file, bool premultiply, int load_w, int load_h, icon_picture* out);
// The bytes of the file File names for an object of class cls, with its
// default extension: 1 read, -1 not found or not readable.
int image_file_bytes(int cls, word file, std::vector<uint8_t>* out);
// FileWrite: the bytes go to File with the class's default extension.
// 0 written; 1 the kind is not the class's own; 2 it could not be written.
int image_file_write(int cls, word file, const uint8_t* bytes, uint64_t n);
