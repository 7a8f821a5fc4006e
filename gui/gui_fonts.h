// Fonts of GUI objects: the Font class's native part, the font each object
// shows its text in (its own, a named Font object's or its parent's), the
// values of Font and FontObj, and text measured in an object's font.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "../platform/windows/controls.h"

// The font the object's text is shown and measured in: its own, the Font
// object it names, its nearest ancestor's, else the font the container of
// an exported control around it gives, else the stock GUI font.
HFONT object_font(int n);
// Filled by the COM code: the ambient font of the live exported control
// around object n (kept by that code), 0 when none.
extern HFONT (*gui_container_font_hook)(int n);
// A Font or FontObj value as given to ⎕WC or ⎕WS: a reference to or the name
// of a Font object, or a font description. The error code, 0 when valid.
int font_value_check(word v);
// One property of a Font object as given: the error code, 0 when valid.
int font_property_check(int id, word v);
// Font or FontObj of object n was stored: its font is made and shown by its
// window and by the windows that inherit it.
void object_font_applied(int n);
// ⎕WG of Font and FontObj (counted): a Font object as it was named, a
// description as the 8 items of the font made; nullptr when none is given.
pocket* object_font_value(int n);
// Every window shows the font its object now has.
void fonts_show_all();
// The extent of a text in the object's units as (height, width) (counted).
// text 0: the object's own caption or text; font 0: the object's font, else
// the value names a Font object. lines: a vector of texts is one a line.
pocket* text_size_value(int n, word text, word font, bool lines);
// ⎕WG of a query item with arguments ('TextSize' text [font]); nullptr for
// an item that is no such query.
pocket* query_with_arguments(int n, word item);
bool is_query_with_arguments(word item);
// GetTextSize's default processing on its message (object, event, text [, font]).
pocket* get_text_size_method(int n, word message);
// The font a Font or FontObj value stands for (a Font object it names or
// refers to, or a description) as made; false when it is neither. Finding
// the object may move the heap: v is read before that, not after.
bool font_value_logfont(word v, LOGFONTW* out);
// The 8-item description of a font made, in object n's height units (counted).
pocket* font_description_of_handle(int n, HFONT f);
// Object n takes a font made elsewhere (the font dialog's): a Font object's
// values become the font's, any other object's FontObj its description.
void object_font_take(int n, HFONT f);
// FontList: the installed typefaces as descriptions (counted).
pocket* font_list_value(int n);
// ChooseFont's default processing on its message (object, event, printer,
// apply, -, TrueType only, fixed pitch only, colour): 1 chosen, 0 cancelled.
pocket* choose_font_method(int n, word message);
void gui_fonts_install();
void gui_fonts_reset();   // the workspace went: its fonts go with it
