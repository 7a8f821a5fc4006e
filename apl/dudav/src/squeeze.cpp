// Element-type squeezing: giving a simple array its narrowest element type.
// This form only records that an array has been looked at; the narrowing
// itself comes with the squeezer table.
#include "pocket.h"
#include "root.h"

// An array whose data a register or a temporaries node is walking with a
// cursor must keep its layout until that walk is over.
static bool cursor_held(pocket* p) {
    word a = as_word(p);
    for (int i = 1; i <= 11; i++)
        if (reg(i).pocket == a && reg(i).cursor) return true;
    for (temps_node* t = g_temps_head; t; t = t->link)
        if (t->pocket == a && t->cursor) return true;
    return false;
}

int squeeze_array(pocket* p) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return 0;
    if (p->flags & (FLAG_NO_SQUEEZE | FLAG_SQUEEZED)) return 0;
    if (cursor_held(p)) return 0;
    p->flags |= FLAG_SQUEEZED;
    return 0;
}
