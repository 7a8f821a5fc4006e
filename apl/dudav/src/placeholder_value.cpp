// Values fetched on use (shared variables, properties, futures): a placeholder
// yields a value only where its owner has installed the fetch; else the
// accessor reports it.
#include "accessor.h"

void (*resolve_placeholder_hook)(word* slot, int mode, int flag) = nullptr;

void resolve_value_pocket(word* slot, int mode, int flag) {
    if (resolve_placeholder_hook) resolve_placeholder_hook(slot, mode, flag);
}
