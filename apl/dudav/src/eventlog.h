// The event log: what the interpreter records for an administrator (service
// messages, system errors) goes to syslog.
#pragma once

// Kinds: 1 information, 2 assertion, 3 warning, 4 error, 5 system error.
enum event_kind : int { EV_INFORMATION = 1, EV_ASSERTION = 2, EV_WARNING = 3, EV_ERROR = 4, EV_SYSERROR = 5 };

// "TAVREL_EVENTLOGGINGLEVEL" from the environment (at most 3 characters),
// else the parameter of that name, as a decimal number; 0 when unset.
int event_log_level();
// Writes text (UTF-8) when the level is above 0.
void event_log_write(int kind, const char* text);
void event_log_open();
void event_log_close();
// Where the entries go (syslog by default): the syslog priority, the source
// name and the text. Replaceable, so that a host or a test can take them.
extern void (*event_log_sink)(int priority, const char* source, const char* text);
