// Enhanced metafiles on the drawing layer: a recording like a metafile's,
// closed with the frame (0.01 mm) and description it was begun with.
#pragma once
#include <cstdint>

#include "gdi.h"
#include "gdi_metafile.h"

typedef HANDLE HENHMETAFILE;

// The header fields callers read: the frame asked for and the box drawn
// (logical units), and the description's length with its terminator.
struct ENHMETAHEADER {
    uint32_t iType, nSize;
    RECT rclBounds, rclFrame;
    uint32_t nDescription;
};
constexpr uint32_t EMR_HEADER = 1;

// A DC that records (file must be null); frame may be null (the drawing's box).
HDC CreateEnhMetaFileW(HDC reference, const char16_t* file, const RECT* frame, const char16_t* description);
// The recording's enhanced metafile; the DC goes. 0 for a DC that is no such recording.
HENHMETAFILE CloseEnhMetaFile(HDC dc);
int DeleteEnhMetaFile(HENHMETAFILE emf);
// The header's size when out is null, else the bytes written (0 when size is short).
unsigned GetEnhMetaFileHeader(HENHMETAFILE emf, unsigned size, ENHMETAHEADER* out);
// The description's length with its terminator when out is null, else the units copied.
unsigned GetEnhMetaFileDescriptionW(HENHMETAFILE emf, unsigned size, char16_t* out);
