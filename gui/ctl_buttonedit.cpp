// ButtonEdit objects: an edit field and a button in one container window.
#include "bar_objects.h"

void buttonedit_made(int n, HWND w) { (void)n, (void)w; }
void buttonedit_other_sync(int n, int id) { (void)n, (void)id; }
