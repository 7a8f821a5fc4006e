// The select-window entries of the keystroke queue: a window named by its
// key takes the command that follows, as if it had the keyboard.
#include "window_keys.h"
#include "key_queue.h"
#include "../apl/dudav/src/keycodes.h"

namespace {
int state = 0;      // 0 none, 1 the key comes next, 2 the command comes next
int32_t target = 0;
}  // namespace

int session_queue_window_command(int32_t key, int32_t code) {
    // the six go in together or not at all: a half sequence would aim the
    // user's next key at a window
    if (key_queue_count > KEY_QUEUE_SIZE - 6) {
        session_beep_hook();
        return 0;
    }
    session_queue_key(INPUT_TAKE_NEXT);
    session_queue_key(KEY_SELECT_WINDOW);
    session_queue_key(INPUT_TAKE_NEXT);
    session_queue_key(key);
    session_queue_key(INPUT_TAKE_NEXT);
    session_queue_key(code);
    return 1;
}

int session_window_route(int32_t code, int32_t* key) {
    if (state == 1) {
        target = code;
        state = 2;
        return 1;
    }
    if (state == 2) {
        state = 0;
        *key = target;
        return 2;
    }
    if (code == KEY_SELECT_WINDOW) {
        state = 1;
        return 1;
    }
    return 0;
}

void session_window_route_reset() { state = 0; }
