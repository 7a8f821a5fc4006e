// Bitmap, Icon and Cursor objects: their pictures, kept here by object number
// and serial, and what other parts of the object model take from them.
#pragma once
#include <cstdint>

#include "../platform/gdi/gdi.h"
#include "../platform/windows/window_extras.h"
#include "../platform/imaging/dib.h"

// The packed bitmap of a Bitmap (the colour picture of an Icon or Cursor),
// 0 when it has none. Owned by the object.
HGLOBAL image_object_dib(int n);
// The transparency mask of an Icon or Cursor (1-bit, 1 = transparent), 0 when opaque.
HGLOBAL image_object_mask(int n);
// The icon or cursor handle of an Icon or Cursor object (made from its
// picture and mask when first asked, owned by the object), 0 without a picture.
HICON image_object_icon(int n);
// Drawing on a Bitmap: a new 32-bit device bitmap holding its picture (the
// caller deletes it), 0 when it has none; after drawing, the Bitmap takes the
// drawn pixels as a 32-bit picture when it had 32 bits, else 24.
HBITMAP bitmap_object_surface(int n);
void bitmap_store_drawn(int n, HBITMAP drawn);
// A Bitmap's picture as the bytes of a PNG or GIF file, in a block from
// malloc that the caller frees; nullptr when the object is no Bitmap, has no
// picture or the encoder is missing.
uint8_t* bitmap_object_encode(int n, bool gif, uint64_t* count);
void image_objects_install();
// The workspace went: every picture goes with it.
void image_objects_reset();
