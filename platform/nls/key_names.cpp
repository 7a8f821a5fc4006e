// The key-name table of the English layout. The navigation keys share their
// keys with the numeric pad: the extended key has the navigation name, the
// other the pad's.
#include "key_names.h"

namespace {

// One row of the name table. A null extended name makes both states of the key share the plain
// one, so plain must be set in every row.
struct named_key {
    int vk;
    const char16_t* plain;      // the key without the extended flag
    const char16_t* extended;   // with it (nullptr: the same name)
};

// Searched from the top by code, and the first match wins, so both names of a code belong in a
// single row. Digits, letters and function keys are answered before the search and have no rows
// here.
const named_key keys[] = {
    {0x08, u"Backspace", nullptr}, {0x09, u"Tab", nullptr},         {0x0C, u"Num 5", nullptr},
    {0x0D, u"Enter", u"Num Enter"}, {0x10, u"Shift", nullptr},       {0x11, u"Ctrl", u"Right Ctrl"},
    {0x12, u"Alt", u"Right Alt"},  {0x13, u"Pause", nullptr},        {0x14, u"Caps Lock", nullptr},
    {0x1B, u"Esc", nullptr},       {0x20, u"Space", nullptr},        {0x21, u"Num 9", u"Page Up"},
    {0x22, u"Num 3", u"Page Down"}, {0x23, u"Num 1", u"End"},        {0x24, u"Num 7", u"Home"},
    {0x25, u"Num 4", u"Left"},     {0x26, u"Num 8", u"Up"},          {0x27, u"Num 6", u"Right"},
    {0x28, u"Num 2", u"Down"},     {0x2C, u"Sys Req", u"Prnt Scrn"}, {0x2D, u"Num 0", u"Insert"},
    {0x2E, u"Num Del", u"Delete"}, {0x5B, u"Left Windows", nullptr}, {0x5C, u"Right Windows", nullptr},
    {0x5D, u"Application", nullptr}, {0x60, u"Num 0", nullptr},      {0x61, u"Num 1", nullptr},
    {0x62, u"Num 2", nullptr},     {0x63, u"Num 3", nullptr},        {0x64, u"Num 4", nullptr},
    {0x65, u"Num 5", nullptr},     {0x66, u"Num 6", nullptr},        {0x67, u"Num 7", nullptr},
    {0x68, u"Num 8", nullptr},     {0x69, u"Num 9", nullptr},        {0x6A, u"Num *", nullptr},
    {0x6B, u"Num +", nullptr},     {0x6D, u"Num -", nullptr},        {0x6E, u"Num Del", nullptr},
    {0x6F, u"Num /", u"Num /"},    {0x90, u"Num Lock", nullptr},     {0x91, u"Scroll Lock", nullptr},
    {0xBA, u";", nullptr},         {0xBB, u"=", nullptr},            {0xBC, u",", nullptr},
    {0xBD, u"-", nullptr},         {0xBE, u".", nullptr},            {0xBF, u"/", nullptr},
    {0xC0, u"`", nullptr},         {0xDB, u"[", nullptr},            {0xDC, u"\\", nullptr},
    {0xDD, u"]", nullptr},         {0xDE, u"'", nullptr},
};

const char16_t* const function_keys[24] = {
    u"F1",  u"F2",  u"F3",  u"F4",  u"F5",  u"F6",  u"F7",  u"F8",  u"F9",  u"F10", u"F11", u"F12",
    u"F13", u"F14", u"F15", u"F16", u"F17", u"F18", u"F19", u"F20", u"F21", u"F22", u"F23", u"F24",
};

// Letters and digits name themselves.
const char16_t* self_name(int vk) {
    // A static slot for each code keeps a returned pointer valid after the call, and a later call
    // for another key does not change it. Code 0x41 fills slot 65 with "A" and its terminator.
    static char16_t one[128][2];
    if (vk < 0 || vk >= 128) return nullptr;
    one[vk][0] = char16_t(vk);
    one[vk][1] = 0;
    return one[vk];
}

}  // namespace

const char16_t* nls_key_name(int vk, bool extended) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return self_name(vk);
    // 0x70 to 0x87 are 24 consecutive codes, one for each array entry: 0x7B gives index 11, which
    // is F12.
    if (vk >= 0x70 && vk <= 0x87) return function_keys[vk - 0x70];
    // Code 0x21 gives "Page Up" when extended and "Num 9" otherwise; 0x1B gives "Esc" either way.
    for (const named_key& k : keys)
        if (k.vk == vk) return extended && k.extended ? k.extended : k.plain;
    return nullptr;
}
