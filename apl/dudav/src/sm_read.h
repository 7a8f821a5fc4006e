// ⎕SR's read of keys in the form window, once its arguments are checked.
#pragma once
#include <cstdint>
#include "pocket.h"

// The reason bit of a read that a GUI event ended.
constexpr int64_t SR_REASON_EVENT = 131072;

// One round of reading: the fields of the field list in Rarg (all of them
// rows of ⎕SM or paths into its sub-forms) with the exit keys of the left
// argument in Larg (or none). The context is the left argument's second item,
// or, when `resumed` is given, the result of the round a GUI event ended
// (then the read goes on as it was: insert mode, a number being typed).
// The result goes to the result register; the reason word is returned. The
// form window stays open after a round an event ended.
struct temps_node;
int64_t sr_read_round(temps_node* resumed);
// Closes the form window after the last round.
void sr_read_close();

// Checks the field identifiers of Rarg against ⎕SM as it is now (INDEX,
// LENGTH, DOMAIN ERROR); NONCE ERROR when every field has behaviour 64.
void sr_check_fields();

// What ⎕SR asks of the GUI while it reads; empty without the GUI.
struct sr_gui_services {
    // Checks the objects named by the simple character items of the vector
    // (VALUE ERROR for a name that is no object, as ⎕DQ checks its list).
    void (*check_objects)(pocket* names);
    // Queues the events of the timers due. 0 when no event waits for this
    // thread, 1 when the first one is served and the read goes on, 2 when its
    // action ends the read. *next_due: the monotonic time of the next timer
    // (0 when none).
    int (*event_waiting)(uint64_t* next_due);
    // Serves the events waiting, as ⎕DQ would, with ⎕SR's frame on top: 1
    // when one of them ends ⎕SR, 0 when the read goes on. A callback runs on
    // the state indicator and this does not return: when it has returned the
    // GUI goes on serving and then calls sr_events_served.
    int (*serve_events)();
};
extern sr_gui_services sr_gui;
// The events a round ended for are served (end: ⎕SR ends with the result of
// that round); ⎕SR's value is left in the result register.
void sr_events_served(int end);

// The read, its arguments checked in Larg and Rarg (the field list): rounds
// of reading until one ends ⎕SR. A round a GUI event ends pushes ⎕SR's frame
// on the state indicator, which holds the read while the events are served.
void sr_start();
