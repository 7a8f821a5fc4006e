// The questions, notes and error boxes of linked script files, asked through
// the platform layer's message boxes and dialogs like every other question
// (scripted, the terminal's asker, or the default with its text on standard
// error).
#pragma once

// Fills the links' question, note and error hooks; every mode of the session.
// Notes go to the session's status field.
void link_questions_install();
