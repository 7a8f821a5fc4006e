// The decimal128 services of plug-in libraries, in the calling thread's
// decimal context, and the arithmetic status they take and clear.
#include <cstdio>
#include <cstring>
#include "arith.h"
#include "decquad.h"
#include "plugin_entries.h"

namespace {
decQuad read_value(const void* value) {
    decQuad v;
    memcpy(&v, value, sizeof v);
    return v;
}
}  // namespace

extern "C" {

char* plugin_decimal_format(const void* value, char* buffer, uint64_t length) {
    if (!buffer || !length) return buffer;
    decQuad v = read_value(value);
    char text[64];
    if (dq_is_finite(v)) {
        char digits[40] = {};
        int point = 0;
        bool negative = false;
        dec_to_digits34(v, &point, &negative, digits);
        digits[34] = 0;
        // a zero has no first digit to place: its exponent is 0
        int exponent = dq_is_zero(v) ? 0 : point - 1;
        snprintf(text, sizeof text, "%c%c.%sE%d", negative ? '-' : '+', digits[0], digits + 1, exponent);
    } else {
        dq_to_string(v, text);
    }
    size_t n = strlen(text);
    size_t k = n < length ? n : size_t(length);
    memcpy(buffer, text, k);
    if (k < length) buffer[k] = 0;
    buffer[length - 1] = 0;
    return buffer;
}

void* plugin_decimal_parse(void* result, const char* text) {
    decQuad v = dq_from_string(text);
    memcpy(result, &v, sizeof v);
    return result;
}

int32_t plugin_decimal_to_int(const void* value) { return dq_to_int32_round_down(read_value(value)); }

void* plugin_decimal_from_int(void* result, int32_t n) {
    decQuad v = dq_from_int32(n);
    memcpy(result, &v, sizeof v);
    return result;
}

int32_t plugin_decimal_is_nan(const void* value) { return dq_is_nan(read_value(value)) ? 1 : 0; }

uint32_t plugin_take_status() {
    uint32_t r = fp_flags_take() ? 0x1 : 0;
    if (dec_take_status()) r |= 0x100;
    return r;
}

}  // extern "C"
