// A metafile read back as drawing records ("c1" ("RECT" (y x) (h w) pairs ...)
// and the like), the form the Clipboard's Metafile property answers.
#pragma once
#include "pocket.h"
#include "../platform/gdi/gdi_metafile.h"

// The records of the metafile's drawing (counted): a vector of (name description) pairs.
pocket* metafile_to_records(HMETAFILE mf);
