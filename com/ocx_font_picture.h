// Fonts and pictures as control properties travel between APL values and
// the OLE font and picture objects.
#pragma once
#include "../platform/com/com_types.h"
#include "pocket.h"

// An OLE font (IFontDisp, one reference) for a Font object, its name or a
// font description; false when the value is none of them.
bool ocx_font_from_value(word v, IDispatch** out);
// The 8-item font description of an OLE font (counted); the empty numeric
// vector without IFont or a font handle.
pocket* ocx_font_to_value(IUnknown* font);
// The picture of a Bitmap, Icon or Metafile object, a copy the caller owns;
// false for any other object. The caller fills the size field.
struct PICTDESC;
bool ocx_picture_from_object(int n, PICTDESC* out);
