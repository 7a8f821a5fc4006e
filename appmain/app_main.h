// The application main: prepares the process before the interpreter exists
// and hands over to the interpreter start-up; and the clean-up at exit.
#pragma once

// Runs the interpreter on the given command line (less the program name);
// returns 9 when start-up cannot proceed. A normal run ends in leave_interpreter.
int app_main(const char16_t* command_line);
// Runs once; a second call does nothing.
void exit_cleanup();
// Installs the lookup, leave and command-line services into the core's hooks.
void install_process_services();
// Builds the command line from the program's arguments (argv[1..]): UTF-8 to
// UTF-16 without loss, words joined by blanks after a leading blank, a word
// holding blanks quoted so that the command-line parser keeps it whole.
// Returns a malloc'd text, or null.
char16_t* command_line_from_args(int argc, char** argv);
