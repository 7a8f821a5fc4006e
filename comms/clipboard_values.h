// APL values on the clipboard: one value offered in every format of the
// table with delayed rendering, rendered on request, and the clipboard
// read back into a value in the table's order of preference.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "sv_formats.h"
#include "../platform/globalmem/globalmem.h"

// The value (counted here) becomes the clipboard's, every writable format
// announced without data. 0, or the number of an error that stopped it.
int clipboard_offer_value(word value);
// The offered value in that format as a new block; 0 when no value is
// offered. Errors of the conversion are signalled after the block is freed.
HGLOBAL clipboard_render(const sv_format* format);
// The clipboard's contents as a counted array, or null: the first format
// present decides; any error while converting gives null.
pocket* clipboard_read_value();
// clipboard_read_value with its errors caught: 0 with the value in *out,
// the error's number, or 16 (NONCE) when nothing could be read.
int clipboard_read_trapped(word* out);
// 1 when the clipboard holds a format of the table.
int clipboard_has_known_format();

// Registers the formats, puts the module's event routine in place and fills
// the window layer's and the plug-ins' clipboard services. Safe to call again.
void clipboard_values_install();
// The module's reaction to interpreter events.
void clipboard_module_event(uint32_t code);
