// The Event Viewer's feed from the event code: whether the viewer wants an
// event of a kind, the ten texts of one event's row, and the queue listing.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pocket.h"
#include "root.h"

// Kinds of note: listed from the queue, noted as the GUI code builds the
// event, queued, and made directly (either of the last two).
enum : int { EVK_LISTED = 1, EVK_NOTED = 2, EVK_QUEUED = 4, EVK_MADE = 6 };

// A row as the feed hands it over; the texts live for the call only. What
// is cheap to keep comes raw, so that only the rows shown are ever formatted.
struct event_viewer_line {
    const char16_t* object_name;
    const char16_t* object_type;
    int event;
    const char16_t* event_name;
    const char16_t* action;
    const char16_t* timestamp;    // null: made from seconds and milliseconds
    const char16_t* parameters;   // display lines split by '\n'; null: the integers, or "N/A" without them
    uint32_t thread;
    int32_t sequence;
    int given;                    // the message was given as an array (⎕NQ)
    // not 0: a line with the same number has the same four texts above
    uint32_t texts;
    // the arguments when all are integer scalars (⍕ of them is the text)
    const int64_t* integers;
    int integer_count;
    int64_t seconds;              // the time (the epoch's) and its milliseconds
    int milliseconds;
};
constexpr int EVENT_VIEWER_INTEGERS = 16;   // tuned: arguments kept raw; more are displayed
constexpr size_t EVENT_VIEWER_STAMP_UNITS = 48;

// The line's parameters as text (into out when they are integers); null for "N/A".
const char16_t* event_viewer_parameters_text(const event_viewer_line& line, char16_t* out, size_t room);
// The time as ⎕TS formatted with "%4i %2i %2i %2i %2i %2i %3i".
void event_viewer_stamp_text(int64_t seconds, int milliseconds, char16_t* out);

// What the viewer offers while it is open; all null when it is closed.
struct event_viewer_service {
    bool (*wants)(int object, int event, int kind);
    void (*add)(const event_viewer_line& line);
    // The queue changed: a viewer that shows the queues lists them again.
    void (*queue_changed)();
};
extern event_viewer_service event_viewer;

// The one test the event path makes: set only while a viewer records.
extern bool event_viewer_recording;

// Filled by the COM code: the name of COM event number event (600 to 799) in
// object n's type library into out (room units, ended by 0); false when none.
extern bool (*event_viewer_object_event_name_hook)(int n, int event, char16_t* out, size_t room);

bool event_viewer_wants(int object, int event, int kind);
// Writes one event as a row: the message is held in a node (it may move);
// an object without a name adds no row.
void event_viewer_write(int object, int event, temps_node* message, int given, int32_t sequence);
// Asks with the kind and writes the row when wanted.
void event_viewer_note(int object, int event, temps_node* message, int kind, int given, int32_t sequence);
// The live queued events the viewer wants with kind 1, each as a row.
void event_viewer_list_queue();
// The next event sequence number (process-wide).
int32_t event_sequence_next();

// The queue's own walk (event_queue.cpp): every slot whose object lives, in
// queue order, with its message (not counted), sequence and given flag.
void gui_queue_walk(void (*fn)(int object, int event, word message, int32_t sequence, int given, void* context),
                    void* context);
// The queued event of that sequence number is dropped where it stands;
// false when no live one has it.
bool gui_queue_cancel(int32_t sequence);
