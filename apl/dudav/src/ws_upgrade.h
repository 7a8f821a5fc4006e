// The upgrade chain of a loaded image: one stage per format revision whose
// records changed, run for the images older than that revision.
#pragma once
#include <cstdint>
#include "pocket.h"

// Whether images were ever written with this format revision: the current
// one and each revision the chain has a stage up to.
bool image_revision_known(uint16_t revision);
// The format revision in an image's header.
uint16_t image_header_revision(const uint8_t* header);
// Brings the records of an image of the revision, read and relocated into
// the workspace heap, to the current layout, oldest stage first. An image
// of the current revision runs nothing.
void image_upgrade(uint16_t revision);
// The revisions whose stages ran at the last image_upgrade (a bit per row of
// the chain's table, oldest first), for the tests.
extern uint64_t image_upgrade_stages_run;
// The word of a namespace record of any layout that holds what word `index`
// of today's layout holds (the flag word follows the record's own payloads);
// nullptr when the record has no such word. Read before the chain has run.
word* space_record_word(pocket* ns, int index);
