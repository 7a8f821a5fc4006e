// The atom table: 16384 slots for string atoms; a freed slot is reused, as
// atom numbers are small and an atom is looked up by name, not kept as a key.
#include "atoms.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

// Keeps a fixed table of counted, case-blind names and turns a slot number into an atom by adding
// 0xC000. Add, find, delete and name lookup hold one mutex while they touch the table; "#n" names
// are settled before that and take no slot. A slot is free exactly when its count is 0, which is
// what both the search and the reuse test.
constexpr ATOM FIRST_STRING_ATOM = 0xC000;
constexpr size_t MAX_ATOMS = 0x4000;
constexpr size_t MAX_NAME = 255;

struct atom_entry {
    std::u16string name;
    unsigned count = 0;
};

std::mutex atom_lock;
std::vector<atom_entry> atoms(MAX_ATOMS);

// Only a to z are folded, so accented letters that differ in case name different atoms.
char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool same(const std::u16string& a, const char16_t* b, size_t n) {
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; i++)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// Stops at 256 units at the latest: a 300-character name answers 256, enough for the callers to
// refuse it.
size_t length(const char16_t* s) {
    size_t n = 0;
    while (s[n] && n <= MAX_NAME) n++;
    return n;
}

// "#123": the integer atom 123; -1 when the name is no such number, 0 when
// the number is out of range.
long integer_atom(const char16_t* name, size_t n) {
    if (n < 2 || name[0] != u'#') return -1;
    long v = 0;
    for (size_t i = 1; i < n; i++) {
        if (name[i] < u'0' || name[i] > u'9') return -1;
        v = v * 10 + (name[i] - u'0');
        // Tested after each digit, so v cannot overflow on a long number: "#49152" reaches 0xC000
        // and answers 0, which the callers return as failure.
        if (v >= FIRST_STRING_ATOM) return 0;
    }
    return v;
}

long find_slot(const char16_t* name, size_t n) {
    for (size_t i = 0; i < MAX_ATOMS; i++)
        if (atoms[i].count && same(atoms[i].name, name, n)) return long(i);
    return -1;
}

}  // namespace

ATOM GlobalAddAtomW(const char16_t* name) {
    if (!name) return 0;
    size_t n = length(name);
    if (n == 0 || n > MAX_NAME) return 0;
    if (long v = integer_atom(name, n); v >= 0) return ATOM(v);
    std::lock_guard<std::mutex> hold(atom_lock);
    long slot = find_slot(name, n);
    if (slot < 0) {
        for (size_t i = 0; i < MAX_ATOMS && slot < 0; i++)
            if (!atoms[i].count) slot = long(i);
        if (slot < 0) return 0;
        // The name is stored only for a new slot, so later adds in another case keep the first
        // spelling.
        atoms[size_t(slot)].name.assign(name, n);
    }
    atoms[size_t(slot)].count++;
    return ATOM(FIRST_STRING_ATOM + slot);
}

ATOM GlobalFindAtomW(const char16_t* name) {
    if (!name) return 0;
    size_t n = length(name);
    if (n == 0 || n > MAX_NAME) return 0;
    if (long v = integer_atom(name, n); v >= 0) return ATOM(v);
    std::lock_guard<std::mutex> hold(atom_lock);
    long slot = find_slot(name, n);
    return slot < 0 ? 0 : ATOM(FIRST_STRING_ATOM + slot);
}

ATOM GlobalDeleteAtom(ATOM atom) {
    if (atom < FIRST_STRING_ATOM) return 0;  // integer atoms are not counted
    std::lock_guard<std::mutex> hold(atom_lock);
    // ATOM has 16 bits, so the index is at most 0xFFFF - 0xC000 = 0x3FFF, the last slot.
    atom_entry& e = atoms[atom - FIRST_STRING_ATOM];
    if (!e.count) return atom;
    if (--e.count == 0) e.name.clear();
    return 0;
}

unsigned GlobalGetAtomNameW(ATOM atom, char16_t* buffer, int size) {
    if (size <= 0 || !buffer) return 0;
    std::u16string name;
    if (atom == 0) return 0;
    if (atom < FIRST_STRING_ATOM) {
        std::string digits = "#" + std::to_string(atom);
        name.assign(digits.begin(), digits.end());
    } else {
        std::lock_guard<std::mutex> hold(atom_lock);
        const atom_entry& e = atoms[atom - FIRST_STRING_ATOM];
        if (!e.count) {
            buffer[0] = 0;
            return 0;
        }
        name = e.name;
    }
    // One unit is kept for the terminator: size 4 copies at most 3 characters of a longer name.
    size_t n = name.size() < size_t(size - 1) ? name.size() : size_t(size - 1);
    name.copy(buffer, n);
    buffer[n] = 0;
    return unsigned(n);
}

void atoms_reset() {
    std::lock_guard<std::mutex> hold(atom_lock);
    for (auto& e : atoms) e = atom_entry();
}
