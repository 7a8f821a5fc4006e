// The start-up greeting: a bitmap in a topmost pop-up window centred on the
// screen, shown while the session starts and removed when it is shown.
#pragma once
#include <cstdint>
#include <string>

typedef uintptr_t HWND;

// show non-zero: shows the bitmap (name null: the "GREET_BITMAP"
// parameter); nothing while one is shown. show zero: removes it. Every
// failure leaves no greeting and says nothing.
void show_greeting(int show, const char16_t* name);
// The greeting's window, 0 when none is shown.
HWND greeting_window();
// The file a name stands for: a name with a folder separator as given, else
// in the installation folder ("TAVREL") with one separator between.
std::u16string greeting_file(const char16_t* name);
