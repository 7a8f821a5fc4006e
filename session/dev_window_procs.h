// Gives the development window classes registered at start-up the
// procedures of the modules that own them, and the frame's Close the exit
// question.
#pragma once

// Called before the classes are registered.
void dev_window_procs_install();
