// ImageList objects: lists of pictures of one size, filled by the Bitmap and
// Icon objects made as their children, for the controls that show them.
#pragma once
#include <cstdint>

#include "../platform/imaging/dib.h"

// The pictures of ImageList n: their number, and picture i as a 32-bit
// packed bitmap with its mask (1-bit, 1 = transparent; 0 when opaque),
// owned by the list. False when there is no such picture.
int imagelist_count(int n);
bool imagelist_picture(int n, int i, HGLOBAL* dib, HGLOBAL* mask);
void imagelist_size(int n, int* width, int* height);
// A child's picture joins the list: a Bitmap as many pictures as its width
// holds (cut at the list's width), an Icon as one picture scaled to the size.
void imagelist_add(int n, HGLOBAL dib, HGLOBAL mask, bool icon);
// An ImageList met without its list (a workspace that came in) has it made
// again from its Size and Bits; nothing for one that has its list.
void imagelist_remake(int n);
// The handle item controls are given for ImageList n (TVM_SETIMAGELIST,
// LVM_SETIMAGELIST, CBEM_SETIMAGELIST): the layer has no image-list objects
// of its own, so the handle names the object itself, its serial in the high
// 32 bits and its number in the low ones. 0 when n is no live ImageList.
// imagelist_of_handle gives the number back, or 0 once that list is gone
// (a later object of the same number has another serial).
uintptr_t imagelist_handle(int n);
int imagelist_of_handle(uintptr_t handle);
void image_lists_install();
// Once every object of a workspace that came in exists again: each ImageList
// is made again with its children's pictures, and each ImageListObj value
// names its lists by reference and is handed to its window anew. Nothing
// happens in a workspace without ImageLists.
void image_lists_relink();
void image_lists_reset();   // the workspace went
