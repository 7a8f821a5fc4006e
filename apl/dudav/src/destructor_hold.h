// Holding back destructors: while held, an instance whose last reference
// goes is freed without queueing its destructor, because it lives on as a
// copy (the session namespace taken out of a saved image and put back).
#pragma once

extern int destructors_held;

// Called by the error path when an interrupt is taken, before any trap: the
// destructor run, if one is under way, stops with its queue.
extern void (*destructors_interrupted_hook)();
