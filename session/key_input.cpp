// Input codes from the session's key queue.
#include "key_input.h"
#include "../apl/dudav/src/keychars.h"
#include "../apl/dudav/src/keycodes.h"
#include "key_queue.h"
#include "shortcuts.h"

bool input_code_block = false;

namespace {

constexpr uint32_t MOD_SHIFT = 1, MOD_ALT = 4;

bool selecting_move(int32_t code) { return (code <= -66 && code >= -79 && code != -68 && code != -69); }

// A key without a command of its own: Alt with a selecting move selects a block.
int32_t code_for_key(uint32_t key, uint32_t mods) {
    int32_t c = shortcut_code_for_key(key, mods);
    if (c == INPUT_NO_CODE && (mods & MOD_ALT) && (mods & MOD_SHIFT)) {
        int32_t plain = shortcut_code_for_key(key, mods & ~MOD_ALT);
        if (selecting_move(plain)) {
            input_code_block = true;
            return plain;
        }
    }
    return c;
}

}  // namespace

bool session_next_input_code(int32_t* out) {
    input_code_block = false;
    // a whole code needs its marker or modifier entries and the entry they
    // belong to: see that they are all there before taking any
    int i = 0;
    while (i < key_queue_count && (key_queue[i].aux == -1 || key_queue[i].code == INPUT_CHAR_FOLLOWS ||
                                   key_queue[i].code == INPUT_TAKE_NEXT)) {
        if (key_queue[i].aux != -1) {
            i++;  // a marker: the next entry is taken as it stands
            break;
        }
        i++;
    }
    if (i >= key_queue_count) return false;
    int32_t code, aux, mods = 0;
    key_queue_take(&code, &aux);
    if (code == INPUT_TAKE_NEXT) {
        key_queue_take(out, &aux);
        return true;
    }
    if (code == INPUT_CHAR_FOLLOWS) {
        key_queue_take(&code, &aux);
        // private-use characters are commands (BK, FD and the rest)
        *out = code == ' ' ? -26 : char_map_translate(uint32_t(code));
        return true;
    }
    while (aux == -1) {
        mods = code;
        key_queue_take(&code, &aux);
        if (aux == -1) continue;
        if (code < 0) {
            *out = code < -512 ? INPUT_NO_CODE : code;
            return true;
        }
    }
    *out = aux != 0 ? aux : code_for_key(uint32_t(code), uint32_t(mods));
    return true;
}
