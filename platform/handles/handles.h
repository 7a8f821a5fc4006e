// One table for the handles of windows and drawing objects. Numbers start
// above 512, stay below 2^31 and are never given out twice in a process:
// records found by handle must never reach a new object through an old one.
#pragma once
#include <cstdint>

typedef uintptr_t HANDLE;

enum handle_kind : uint8_t {
    HK_NONE = 0,
    HK_WINDOW,
    HK_DC,
    HK_PEN,
    HK_BRUSH,
    HK_BITMAP,
    HK_REGION,
    HK_FONT,
    HK_DEFER,
    HK_CURSOR,
    HK_ICON,
    HK_MENU,
    HK_PALETTE,
    HK_METAFILE,
    HK_IMAGELIST,
    HK_ENHMETAFILE,
};

// A new handle for record; 0 when the numbers are used up.
HANDLE handle_new(handle_kind kind, void* record);
// The record of a live handle of this kind (HK_NONE: any kind), else null.
void* handle_record(HANDLE h, handle_kind kind = HK_NONE);
handle_kind handle_kind_of(HANDLE h);
// Forgets the handle; its number is not used again.
void handle_free(HANDLE h);
