// Metafile objects: the drawing their graphical children record, closed
// into a metafile when a picture is wanted and reopened (the old drawing
// replayed first) when more is drawn; .WMF files read and written.
#pragma once
#include "../platform/gdi/gdi_dib.h"
#include "../platform/gdi/gdi_metafile.h"

// The open recording of Metafile n, begun (with its closed metafile
// replayed into it) when none is open; 0 when n is no Metafile.
HDC metafile_recording_dc(int n);
// A new recording that starts with all Metafile n holds, handed to the
// caller; n keeps its own picture. 0 when n is no Metafile.
HDC metafile_copy_recording(int n);
// Closes the recording: the metafile that holds all drawn so far, 0 without one.
HMETAFILE metafile_close(int n);
// The metafile's own extent in pixels: its Size when given, else the box its drawing covers.
bool metafile_extent(int n, int* w, int* h);
// The colours of the metafile's pens and brushes as a palette: black, then
// each colour not yet in it in record order, at most 256 entries.
HPALETTE metafile_palette(HMETAFILE mf);
// Plays the metafile; on a device of more than 16 colours with its palette selected.
void metafile_play(HDC dc, HMETAFILE mf);
// Plays the metafile scaled into r.
void metafile_draw_in_rect(int n, HDC dc, RECT r);
void metafile_objects_install();
void metafile_objects_reset();
