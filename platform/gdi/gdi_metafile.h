// Windows metafiles (the 16-bit format) on the drawing layer: a metafile DC
// that records what is drawn on it as records, the closed metafile's bits,
// playing them on a DC (scaled by its mapping) and walking them record by record.
#pragma once
#include <cstdint>
#include <vector>

#include "gdi.h"
#include "gdi_shapes.h"

typedef HANDLE HMETAFILE;

// Record functions of the format.
enum : uint16_t {
    META_EOF = 0x0000, META_SETBKMODE = 0x0102, META_SETROP2 = 0x0104, META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209, META_MOVETO = 0x0214, META_LINETO = 0x0213, META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325, META_ELLIPSE = 0x0418, META_RECTANGLE = 0x041B, META_SETPIXEL = 0x041F,
    META_TEXTOUT = 0x0521, META_ROUNDRECT = 0x061C, META_ARC = 0x0817, META_PIE = 0x081A, META_CHORD = 0x0830,
    META_EXTTEXTOUT = 0x0A32, META_SELECTOBJECT = 0x012D, META_DELETEOBJECT = 0x01F0,
    META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC,
    META_STRETCHDIB = 0x0F43,
};

// Records lie at any even offset of the bits: the layout is read unaligned.
struct __attribute__((packed, aligned(2))) METARECORD {
    uint32_t rdSize;          // in 16-bit words, the header's three with it
    uint16_t rdFunction;
    uint16_t rdParm[1];
};
struct HANDLETABLE {
    HGDIOBJ objectHandle[1];
};
// A metafile on the clipboard: its mapping mode, extent (0.01 mm in
// MM_ANISOTROPIC) and handle.
struct METAFILEPICT {
    int mm, xExt, yExt;
    HMETAFILE hMF;
};


// A DC that records (file must be null: memory metafiles only).
HDC CreateMetaFileW(const char16_t* file);
// The recording's metafile; the DC goes. 0 for no metafile DC.
HMETAFILE CloseMetaFile(HDC dc);
int DeleteMetaFile(HMETAFILE mf);
HMETAFILE CopyMetaFileW(HMETAFILE mf, const char16_t* file);
// The metafile's bits (header, records, end record): their size when out
// is null, else the bytes copied (0 when size is too small).
unsigned GetMetaFileBitsEx(HMETAFILE mf, unsigned size, void* out);
// A metafile from bits, checked record by record against their size; 0
// for bits that are no metafile.
HMETAFILE SetMetaFileBitsEx(unsigned size, const uint8_t* bits);
int PlayMetaFile(HDC dc, HMETAFILE mf);
typedef int (*MFENUMPROC)(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, intptr_t data);
// Calls fn for every record but the end, until it answers 0.
int EnumMetaFile(HDC dc, HMETAFILE mf, MFENUMPROC fn, intptr_t data);
int PlayMetaFileRecord(HDC dc, HANDLETABLE* table, const METARECORD* record, unsigned objects);
// Whether a DC records into a metafile.
bool gdi_is_metafile_dc(HDC dc);
// The box the metafile's drawing records cover (logical units); false when it draws nothing.
bool gdi_metafile_bounds(HMETAFILE mf, RECT* box);
