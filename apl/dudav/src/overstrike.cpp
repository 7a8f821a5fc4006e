// The table of overstruck pairs and their composition, shared by the display
// of text with backspaces and the console's line renderer.
#include <cstdlib>
#include "overstrike.h"

namespace {

// Turns two characters struck in one position into the single character they form. A fixed list of
// pairs is packed into 32-bit keys, sorted on the first lookup and then searched by halving.
// Composing tries a pair in both orders, so its callers need not know which one the list holds. No
// composition is answered with 0, except by the striking step, which then keeps the newer
// character.
struct overstrike_row {
    uint32_t key;  // first × 65536 + second
    uint16_t composed;
};

// {first, second, composed}; the order inside a pair is the table's own.
const uint16_t pairs[68][3] = {
    {'\'', '.', u'!'},  {'\'', u'⎕', u'⍞'}, {':', u'⎕', u'⍠'},  {u'⎕', '=', u'⌸'},  {u'∘', u'¨', u'⍤'},
    {'_', 'A', u'Ⓐ'},   {'_', 'B', u'Ⓑ'},   {'_', 'C', u'Ⓒ'},   {'_', 'D', u'Ⓓ'},   {'_', 'E', u'Ⓔ'},
    {'_', 'F', u'Ⓕ'},   {'_', 'G', u'Ⓖ'},   {'_', 'H', u'Ⓗ'},   {'_', 'I', u'Ⓘ'},   {'_', 'J', u'Ⓙ'},
    {'_', 'K', u'Ⓚ'},   {'_', 'L', u'Ⓛ'},   {'_', 'M', u'Ⓜ'},   {'_', 'N', u'Ⓝ'},   {'_', 'O', u'Ⓞ'},
    {'_', 'P', u'Ⓟ'},   {'_', 'Q', u'Ⓠ'},   {'_', 'R', u'Ⓡ'},   {'_', 'S', u'Ⓢ'},   {'_', 'T', u'Ⓣ'},
    {'_', 'U', u'Ⓤ'},   {'_', 'V', u'Ⓥ'},   {'_', 'W', u'Ⓦ'},   {'_', 'X', u'Ⓧ'},   {'_', 'Y', u'Ⓨ'},
    {'_', 'Z', u'Ⓩ'},   {'_', u'∆', u'⍙'},  {'_', '=', u'≡'},   {'_', u'≠', u'≢'},  {'_', u'∊', u'⍷'},
    {'0', '~', u'⍬'},   {'L', '-', u'£'},   {'S', '|', u'$'},   {u'∆', '|', u'⍋'},  {u'¨', '~', u'⍨'},
    {u'¨', '*', u'⍣'},  {'[', u'∘', u'{'},  {'[', ']', u'⌷'},   {'/', '-', u'⌿'},   {'\\', '-', u'⍀'},
    {'\\', u'○', u'⍉'}, {'<', '>', u'⋄'},   {u'∨', u'∧', u'⋄'}, {u'∨', '~', u'⍱'},  {u'∧', '~', u'⍲'},
    {'-', u'○', u'⊖'},  {'-', '|', u'ɫ'},   {'-', ',', u'⍪'},   {'-', '(', u'⊢'},   {'-', ')', u'⊣'},
    {'-', 'E', u'€'},   {u'÷', u'⎕', u'⌹'}, {'~', u'∇', u'⍫'},  {u'○', '*', u'⍟'},  {u'○', '|', u'⌽'},
    {u'∇', '|', u'⍒'},  {u'∘', u'∩', u'⍝'}, {u'∘', u'⊥', u'⍎'}, {u'∘', u'⊤', u'⍕'}, {u'∘', ']', u'}'},
    {u'⊂', '|', u'¢'},  {u'⊥', u'⊤', u'⌶'}, {u'⌸', u'⊤', u'⌶'},
};

overstrike_row sorted[68];
bool sorted_ready = false;  // interpreter thread only

int row_order(const void* a, const void* b) {
    // Compared rather than subtracted, since a difference of unsigned keys would wrap.
    uint32_t x = static_cast<const overstrike_row*>(a)->key, y = static_cast<const overstrike_row*>(b)->key;
    return x < y ? -1 : x > y;
}

void sort_table() {
    for (int i = 0; i < 68; i++) sorted[i] = overstrike_row{uint32_t(pairs[i][0]) << 16 | pairs[i][1], pairs[i][2]};
    qsort(sorted, 68, sizeof sorted[0], row_order);
    sorted_ready = true;
}

}  // namespace

uint32_t overstrike_pair_lookup(uint32_t first, uint32_t second) {
    // Each half of the key has 16 bits; a larger first character would lose its high bits in the
    // shift and could match a wrong pair.
    if (first > 0xFFFF || second > 0xFFFF) return 0;
    if (!sorted_ready) sort_table();
    const uint32_t key = first << 16 | second;
    int lo = 0, hi = 67;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (sorted[mid].key == key) return sorted[mid].composed;
        if (sorted[mid].key < key) lo = mid + 1;
        else hi = mid - 1;
    }
    return 0;
}

uint32_t overstrike_compose(uint32_t a, uint32_t b) {
    if (a == b) return a;
    if (a == ' ') return b;
    if (b == ' ') return a;
    // The lower code goes first, then the reverse: for '_' and 'A' the lookup of 'A', '_' fails
    // and that of '_', 'A' finds Ⓐ.
    uint32_t lo = a < b ? a : b, hi = a < b ? b : a;
    uint32_t r = overstrike_pair_lookup(lo, hi);
    return r ? r : overstrike_pair_lookup(hi, lo);
}

// An old value of 0 is an empty position. 'B' over 'A' has no composition and gives 'B', while a
// blank over 'A' leaves 'A'.
uint32_t overstrike_strike(uint32_t old, uint32_t ch) {
    if (old == 0) return ch;
    uint32_t r = overstrike_compose(old, ch);
    return r ? r : ch;
}
