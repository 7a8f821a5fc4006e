// The diagnostic message catalogue behind ⎕DMX.Message, ENX and Category, and
// the message the session prints after an error.
#pragma once
#include <cstdint>

constexpr int DMX_CATEGORY_COUNT = 30;
constexpr int DMX_MESSAGE_COUNT = 521;  // ids 1..521; 0 is "no message"

// A category: its name and its message formats, the list ended by u"".
struct dmx_category {
    const char16_t* name;
    const char16_t* const* messages;
};

// Builds the id map (index within category, category) by walking the
// categories in order. Run once at start-up; later calls do nothing.
void dmx_catalogue_init();
// Format, 1-based index within its category and category number of an id;
// 0 (nothing stored) when the id is outside 1..DMX_MESSAGE_COUNT.
int dmx_catalogue_lookup(int32_t id, const char16_t** format, uint32_t* index, uint32_t* category);
// The category's name; u"" for category 0 and for numbers of 30 or more.
const char16_t* dmx_category_name(uint32_t category);
// Rslt := for every id 0..521 a 4-item vector (category, category name,
// index, text), id 0 giving (0 '' 0 '%ls'): the service of the catalogue's
// listing I-beam, which has no number in the I-beam table yet.
void dmx_catalogue_listing();

// Printing after an error: under the "DMXOUTPUTONERROR" setting (bit 1, the
// default 2: ": " and the Message on the session's error line; bit 0: the
// text to the Status window) writes the current record's message; returns
// the record's message index.
uint32_t dmx_output_on_error();
// The setting as read (-1 until the first error report reads it).
extern int dmx_output_setting;
// Filled by a .NET bridge that gives the text of the last exception (the
// stand-in bridge gives none, and leaves it unset); nullptr for none.
extern const char16_t* (*net_exception_text_hook)();

struct pocket;
struct temps_node;
// ⎕SIGNAL's specification: the n-by-2 matrix of (property name, value) rows in
// the node is checked row by row (DOMAIN ERROR for a name that is no property,
// InternalLocation, DM or a name given twice; DOMAIN or RANK ERROR for a value
// of the wrong type or rank); returns the event number of the EN row, or
// EVENT_EMPTY when that is empty or absent. The matrix itself is the value
// the signal carries to the record.
uint64_t dmx_create(temps_node* matrix);
// Releases the thread's record; unless n is -1 a fresh record with EN n
// takes its place.
void dmx_set_error(int32_t n);
// Makes sure the thread has a record and the record a spare, so the next
// error fills one without allocating; quietly does without when the heap has
// no room. For places where the heap is not held up by running code.
void dmx_reserve();
// A new thread's record, made the same way (counted; 0 when there was no room).
uint64_t dmx_thread_record();
// Releases a record that was current until now (counted); when nothing else
// holds it and the current record lacks a spare, it becomes that spare.
void dmx_retire(uint64_t old);

// The help address of the running thread's last error, "" when its message
// has none; the text lives until the next call. Allocates nothing.
const char* dmx_help_url();

// Property row (1 Message, 2 EN, 3 ENX, 4 InternalLocation, 5 HelpURL,
// 6 OSError, 7 DM, 8 Category, 9 Vendor, 10 EM) of the ⎕DMX namespace given
// as value, counted, when it is a simple character array; else nullptr.
// DOMAIN ERROR for a row above 10.
pocket* dmx_property_text(uint64_t value, int row);
// Property row (as above) of the running thread's current record, counted.
pocket* dmx_current_property(int row);
// The value routine of ⎕DMX's system properties: row (1-10) of the owner, a
// snapshot of the record taken when the namespace was built (with no owner,
// the running thread's current record), as ⎕SIGNAL gave it or as recorded;
// counted.
pocket* dmx_owner_property(uint64_t owner, int row);
// Whether a ⎕DMX namespace's names read a snapshot of their own, so that it
// describes its error in any session (one without reads the live record).
// Allocates nothing.
bool dmx_space_has_snapshot(pocket* ns);
// The session's display of the ⎕DMX namespace given as value, counted: a
// 2-column nested matrix of ("EM" EM) ("Message" Message), and ("OSError"
// OSError) when its OS error code is not 0; a 0-by-2 matrix when EN is 0.
pocket* dmx_display_table(uint64_t value);

// The name node of the function a level (a defined-function context frame or
// a dfn frame) runs, or nullptr. Allocates nothing.
pocket* level_name_node(pocket* frame);
