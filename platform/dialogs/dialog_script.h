// The dialog script of a run: "TAVREL_DIALOG_SCRIPT" holds answers separated
// by "|", taken in turn by the dialogs and questions as they are asked, so
// that a script run can answer them without anyone at a terminal.
//   message boxes   a button's word ("Yes", "No", "OK", "Cancel", "Abort",
//                   "Retry", "Ignore", ...; any case) or its number
//   numbers, texts  the number or text typed ("" or "Cancel" cancels a number)
//   file dialogs    a path, or several quoted paths for a multiple choice
//                   ("/d/a.txt" "b.txt"); "" or "Cancel" cancels
//                   then, for a dialog with check boxes, "[x]" or "[ ]" for
//                   each box in turn (a box without one stays as it is)
//   folder dialogs  a folder's path; "" or "Cancel" cancels
#pragma once
#include <string>

// The next answer, or false when there is none left.
bool dialog_script_take(std::u16string* entry);
// The next answer when it fits (it stays for the next question otherwise).
bool dialog_script_take_if(bool (*fits)(const std::u16string&), std::u16string* entry);
// A script was given for this run (even if all its answers are taken).
bool dialog_script_given();
// Whether an answer means Cancel.
bool dialog_script_cancels(const std::u16string& entry);

// ---- tests ----
// Reads the variable again on the next use.
void dialog_script_reload();
