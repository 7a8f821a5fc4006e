// The session's look at key presses of windows that are no GUI objects,
// before the pump dispatches them: keys of its command table become
// session commands there.
#pragma once
#include "../platform/windows/winapi.h"

// The private messages a window answers non-zero to keep a key for itself.
constexpr unsigned KEY_KEEP_QUERY = 9226, KEY_KEEP_SELECT = 2260;

// True when the key was taken (queued as the session's command); false
// when the message is dispatched as usual.
bool key_pretranslate(const MSG* m);
// Puts key_pretranslate behind the pump's other pre-translations.
void key_pretranslate_install();
