// Conversions of GUI object records saved in the older layouts: object
// pockets (kind-5 records 0x5085: word 3 next sibling, word 4 the link
// count, links from word 5 - previous sibling, owner, parent, property
// record, first child, handler list - then the data area) and their
// property records (0x50E5: six slots, then a byte area).
#pragma once
#include <cstdint>
#include "pocket.h"
#include "../platform/windows/winapi.h"

uint8_t* old_record_data(pocket* p);        // the data area's first byte
uint64_t old_record_data_words(pocket* p);
bool is_old_object_pocket(pocket* p);

// Object i's entry gets a pocket of the current sizes for its kind and
// class: links, property slots, the next-sibling word and the data come
// over (the shorter length of each), the neighbours name the new pocket,
// and with repoint set the frames of record type 0 holding only the old
// pocket hold the new one.
void gui_object_rebuild(int i, int repoint);
// Colour slots of mode 0xFF (RGB in the older layouts) become mode 1.
void colour_modes_upgrade(uint8_t* record);
// A Metafile record takes the size of the rectangle of the object holding it.
int metafile_size_upgrade(int i);
// A Grid gets the current number of link words.
int grid_links_upgrade(int i);
// Handlers of action 101 whose value is a function value get the value as a
// pair: the array without its first item, and the namespace's path.
int handler_values_upgrade(int i);
// An object of an older layout owned by a class instance is dropped; 0.
int instance_objects_release(int i, int unused);
// An ImageList record's flag bits 2-3 take bit 0's value; the pocket.
pocket* image_list_flags_upgrade(pocket* p);
// The property record's byte area of the old pocket comes to object i's.
void property_area_copy(int i, pocket* old);
// A saved object revived into the table, brought to the current layout:
// its record (rebuilt when its data area is short, colour modes, the
// property area), then each child by the same sequence, then its fixups
// (Metafile size, Grid links, handler values).
void gui_record_upgrade(int i);
void revived_object_fixups(int i);
void gui_object_revive(int i);
// The rectangle of an object (0 for none), as the metafile size reads it.
extern void (*old_layout_object_rect)(int object, RECT* out);

void gui_old_layouts_install();
