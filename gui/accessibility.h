// The "TavrelHighAccessibility" setting as the window code uses it: labels
// carry their caption as window text for accessibility tools.
#pragma once

// The setting read once as a decimal number (absent or empty: 0) and kept.
int gui_high_accessibility();
void gui_high_accessibility_reset();   // tests: read again on next use
