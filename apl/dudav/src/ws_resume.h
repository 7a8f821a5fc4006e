// The walk's place at a ⎕SAVE, kept in the image it writes, so that ⎕LOAD of
// that image carries on after the call with the result 0.
#pragma once

// Before a save: with the state indicator (mode 1) the place goes to a root
// slot; without it (mode 0) a mark that the image's state indicator is not
// the workspace's.
void resume_point_keep(int mode);
// After the save (or its failure): the running workspace forgets it.
void resume_point_drop();
// Called by the writer as it starts: true when the slot was filled for this
// save; a place left over from a save an error ended is not written again.
bool resume_point_disarm();
// Just after an image was installed: 2 when it holds a sound place, 1 when
// it was saved without its state indicator, else 0.
int resume_point_present();
// Puts the walk back at the place (registers, cursor, name list, next
// token, evaluator cells) with 0 as the call's result, and answers the state
// code that continues it; the place leaves the root slot.
int resume_point_take();
