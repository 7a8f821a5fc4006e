// The cached "TavrelHighAccessibility" setting.
#include "accessibility.h"
#include "config.h"

namespace {

int cached = -1;

}  // namespace

int gui_high_accessibility() {
    if (cached >= 0) return cached;
    const char16_t* v = config_value(u"TavrelHighAccessibility");
    long long x = 0;
    bool negative = v && *v == u'-';
    for (const char16_t* s = v ? v + negative : nullptr; s && *s >= u'0' && *s <= u'9' && x < 1000000000; s++)
        x = x * 10 + (*s - u'0');
    cached = int(negative ? -x : x) != 0 ? 1 : 0;
    return cached;
}

void gui_high_accessibility_reset() { cached = -1; }
