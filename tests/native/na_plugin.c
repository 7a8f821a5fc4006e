/* The plug-in library of the tests. It keeps the service directory the
   interpreter hands it when it is loaded and works through the tables the
   way any plug-in would, by position, after reading their size words; it
   takes array records (PP) and plug-in-form callbacks. Built twice: once
   answering the handshake with 0, once with PLUGIN_ANSWER 11, which refuses
   the load. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#ifndef PLUGIN_ANSWER
#define PLUGIN_ANSWER 0
#endif

static const uint64_t* directory = 0;

int32_t TavrelGetInterpreterFunctions(const uint64_t* table, void* library_handle) {
    (void)library_handle;
    directory = table;
    return PLUGIN_ANSWER;
}
uint64_t directory_size(void) { return directory ? directory[0] : 0; }

/* The entry at position i of table t, or null when the table has none. */
static void* service(int t, unsigned i) {
    if (!directory || t < 1 || t > 5) return 0;
    const uint64_t* table = (const uint64_t*)(uintptr_t)directory[t];
    if (i + 1 >= table[0] / 8) return 0;
    return (void*)(uintptr_t)table[1 + i];
}

enum { ARRAYS = 1, DECIMALS = 2, EXECUTION = 3, ENVIRONMENT = 5 };

/* A slot and a temporaries node, as the interpreter lays them out. */
typedef struct { uint64_t pocket, cursor, accessor; } slot;
typedef struct { slot s; uint64_t spare; void* link; } temps_node;

/* The directory's size and the five table sizes. */
int32_t plugin_table_sizes(int32_t* out) {
    if (!directory) return 0;
    out[0] = (int32_t)directory[0];
    for (int t = 1; t <= 5; t++) out[t] = (int32_t)((const uint64_t*)(uintptr_t)directory[t])[0];
    return 6;
}

/* The six fields of the version record. */
int32_t plugin_version(int32_t* out) {
    uint64_t (*version)(void*) = (uint64_t (*)(void*))service(ENVIRONMENT, 1);
    if (!version) return -1;
    struct { uint64_t size; int32_t fields[6]; } record;
    record.size = sizeof record;
    version(&record);
    memcpy(out, record.fields, sizeof record.fields);
    return 6;
}

/* A decimal read from text and written back in the interpreter's form. */
int32_t plugin_decimal_text(const char* text, char* out, int32_t length) {
    void* (*parse)(void*, const char*) = (void* (*)(void*, const char*))service(DECIMALS, 1);
    char* (*format)(const void*, char*, uint64_t) = (char* (*)(const void*, char*, uint64_t))service(DECIMALS, 0);
    if (!parse || !format || length <= 0) return -1;
    uint8_t value[16];
    parse(value, text);
    format(value, out, (uint64_t)length);
    return (int32_t)strlen(out);
}

/* A primitive applied, trapped, to an array the library makes: the code's
   answer (0, or the number of the error it met) and the result's first
   integer through first. */
int32_t plugin_apply(int32_t code, int32_t n, int32_t* first) {
    void* (*make)(int32_t, uint32_t, const int64_t*, uint64_t*) =
        (void* (*)(int32_t, uint32_t, const int64_t*, uint64_t*))service(ARRAYS, 0);
    uint64_t (*push)(temps_node*) = (uint64_t (*)(temps_node*))service(ARRAYS, 1);
    void (*release_temps)(temps_node*) = (void (*)(temps_node*))service(ARRAYS, 4);
    int32_t (*apply)(uint64_t, int32_t, slot*, slot*, slot*, uint64_t*, uint8_t) =
        (int32_t (*)(uint64_t, int32_t, slot*, slot*, slot*, uint64_t*, uint8_t))service(EXECUTION, 0);
    if (!make || !push || !release_temps || !apply) return -1;
    temps_node argument, result;
    push(&argument);
    push(&result);
    int32_t* data = (int32_t*)((uint64_t*)make(4, 0, 0, &argument.s.pocket) + 3);
    *data = n;
    int32_t answer = apply((uint64_t)code, -1, 0, &argument.s, 0, &result.s.pocket, 1);
    if (answer == 0 && first) {
        /* the result's first element: ⍳ gives an int8 or int32 vector */
        uint64_t* p = (uint64_t*)result.s.pocket;
        unsigned rank = (unsigned)((p[2] >> 4) & 0xF), type = (unsigned)((p[2] >> 8) & 0xF);
        void* d = p + 3 + rank;
        *first = type == 2 ? *(int8_t*)d : type == 3 ? *(int16_t*)d : *(int32_t*)d;
    }
    release_temps(&argument);
    return answer;
}

/* An error with ⎕DMX details: the message given, the library as Vendor. */
void plugin_signal(int32_t en, int32_t enx, const uint16_t* message) {
    static const uint16_t vendor[] = {'T', 'e', 's', 't', 'P', 'l', 'u', 'g', 0};
    struct { int32_t flags, en, enx, gap; const uint16_t *vendor, *message, *category; } details = {
        3, en, enx, 0, vendor, message, 0};
    void (*signal)(const void*) = (void (*)(const void*))service(ARRAYS, 17);
    if (signal) signal(&details);
}

static int freed;

void FreeUsedTavrelResult(void* p) {
    free(p);
    freed++;
}
int32_t freed_count(void) { return freed; }
/* Replaces a Z argument's buffer by a copy of its own. */
void copy_z(void** slot) {
    const uint8_t* h = (const uint8_t*)*slot;
    uint64_t total = ((uint64_t)h[0] << 24 | (uint64_t)h[1] << 16 | (uint64_t)h[2] << 8 | h[3]) |
                     ((uint64_t)((uint32_t)h[4] << 24 | (uint32_t)h[5] << 16 | (uint32_t)h[6] << 8 | h[7]) >> 11) << 32;
    void* copy = malloc(total);
    memcpy(copy, h, total);
    *slot = copy;
}
/* Hands back the array record it was given: one more reference for the
   place it is stored in (the reference count is the record's second word). */
void same_record(uint64_t** in, uint64_t** out) {
    (*in)[1]++;
    *out = *in;
}
/* The number of elements of a simple vector record: its shape word. */
uint64_t record_length(uint64_t** in) { return (*in)[3]; }

/* Plug-in-form callbacks: each takes the place of an array record and a
   place for its result (none given: the result is not wanted). */
typedef void (*record_callback)(void* in, void* out);
void call_twice(record_callback cb, void* in, void* out) {
    cb(in, out);
    cb(out, out);
}
void call_unwanted(record_callback cb, void* in) { cb(in, 0); }
