// The Event Viewer's feed from the event code: whether the viewer wants an
// event of a kind, the ten texts of one event's row, and the queue listing.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "root.h"

// Kinds of note: listed from the queue, noted as the GUI code builds the
// event, queued, and made directly (either of the last two).
enum : int { EVK_LISTED = 1, EVK_NOTED = 2, EVK_QUEUED = 4, EVK_MADE = 6 };

// A row as the feed hands it over; the texts live for the call only.
struct event_viewer_line {
    const char16_t* object_name;
    const char16_t* object_type;
    int event;
    const char16_t* event_name;
    const char16_t* action;
    const char16_t* timestamp;
    const char16_t* parameters;   // display lines split by '\n'; null when none was made ("N/A")
    uint32_t thread;
    int32_t sequence;
    int given;                    // the message was given as an array (⎕NQ)
};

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

// The queue's own walk (gui_events.cpp): every slot whose object lives, in
// queue order, with its message (not counted), sequence and given flag.
void gui_queue_walk(void (*fn)(int object, int event, word message, int32_t sequence, int given, void* context),
                    void* context);
// The queued event of that sequence number is dropped where it stands;
// false when no live one has it.
bool gui_queue_cancel(int32_t sequence);
