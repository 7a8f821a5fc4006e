// Key names of the fixed English keyboard layout: what the layout calls a
// key, by its virtual-key code and whether it is the extended key of its pair.
#pragma once

// The name (for example "Page Up", "Num 8", "F1"); nullptr for a key without one.
const char16_t* nls_key_name(int vk, bool extended);
