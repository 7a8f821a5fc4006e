/* Functions the native-call transcripts bind: output arrays, packed
   structures, 64-bit values, many arguments and text in and out. */
#include <stdint.h>
#include <string.h>

#pragma pack(push, 1)
struct pair { int8_t a; int32_t b; };
struct record { int16_t id; struct pair p[2]; double weight; };
#pragma pack(pop)

int squares(int32_t* out, int32_t n) {
    for (int32_t i = 0; i < n; i++) out[i] = i * i;
    return n;
}
void swap_ints(int32_t* a, int32_t* b) {
    int32_t t = *a;
    *a = *b;
    *b = t;
}
int32_t pair_sum(const struct pair* p) { return p->a + p->b; }
void pair_make(struct pair* out, int32_t a, int32_t b) {
    out->a = (int8_t)a;
    out->b = b;
}
double record_total(const struct record* r) {
    return r->id + r->p[0].a + r->p[0].b + r->p[1].a + r->p[1].b + r->weight;
}
void record_scale(struct record* r) {
    r->id *= 2;
    r->p[1].b *= 10;
    r->weight /= 2;
}
int64_t lowest(void) { return INT64_MIN; }
uint64_t all_ones(void) { return UINT64_MAX; }
void* address_of(uintptr_t v) { return (void*)v; }
uint64_t echo_u8(uint64_t v) { return v; }
int64_t echo_i8(int64_t v) { return v; }
double mixed(float a, double b, int8_t c, uint16_t d) { return a + b + c + d; }
int64_t eight(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, int64_t f, int64_t g, int64_t h) {
    return a + 10 * b + 100 * c + 1000 * d + 10000 * e + 100000 * f + 1000000 * g + 10000000 * h;
}
double ten_floats(double a, double b, double c, double d, double e, double f, double g, double h, double i,
                  double j) {
    return a + b + c + d + e + f + g + h + i + 10 * j;
}
int32_t counted_sum(const int16_t* p) {
    int32_t s = 0;
    for (int i = 1; i <= p[0]; i++) s += p[i];
    return s;
}
void counted_out(int16_t* p) {
    p[0] = 3;
    p[1] = 7;
    p[2] = 8;
    p[3] = 9;
}
int32_t byte_length(const char* s) { return (int32_t)strlen(s); }
void utf8_text(char* out, int32_t which) {
    static const char* texts[] = {"caf\xC3\xA9 \xF0\x9F\x98\x80", "bad \xC0\x80", "bad \xF4\x90\x80\x80",
                                  "bad \xED\xA0\x80"};
    strcpy(out, texts[which]);
}
void utf16_text(uint16_t* out) {
    static const uint16_t t[] = {'a', 0xD83D, 0xDE00, 'b', 0xD83D, 'c', 0};
    memcpy(out, t, sizeof t);
}
int32_t utf16_units(const uint16_t* s) {
    int32_t n = 0;
    while (s[n]) n++;
    return n;
}
void upper_in_place(char* s) {
    for (; *s; s++)
        if (*s >= 'a' && *s <= 'z') *s -= 32;
}
int32_t divide(int32_t a, int32_t b) { return a / b; }
void keep_array(void** slot) { (void)slot; }
/* The length an 8-byte Z header gives, or -1 when its architecture byte is
   not the interpreter's. */
int64_t z_length(void** slot) {
    const uint8_t* h = (const uint8_t*)*slot;
    uint32_t low = (uint32_t)h[0] << 24 | (uint32_t)h[1] << 16 | (uint32_t)h[2] << 8 | h[3];
    uint32_t high = (uint32_t)h[4] << 24 | (uint32_t)h[5] << 16 | (uint32_t)h[6] << 8 | h[7];
    if ((high & 0xFF) != 0xA4) return -1;
    return (int64_t)low | (int64_t)(high >> 11) << 32;
}

#include <pthread.h>

int32_t enumerate(void (*cb)(int64_t, int64_t), int32_t n) {
    for (int32_t i = 0; i < n; i++) cb(i, (int64_t)i * i);
    return n;
}
void call_ones(void (*cb)(uint64_t)) { cb(UINT64_MAX); }
int64_t apply_fn(int64_t (*fn)(int64_t), int64_t v) { return fn(v); }

static void (*kept)(int64_t);
void keep_callback(void (*cb)(int64_t)) { kept = cb; }
int32_t call_kept(void) {
    if (kept) kept(5);
    return 1;
}
static void* thread_body(void* cb) {
    ((void (*)(int64_t))cb)(7);
    return 0;
}
int32_t call_from_thread(void (*cb)(int64_t)) {
    pthread_t t;
    if (pthread_create(&t, 0, thread_body, (void*)cb)) return -1;
    pthread_join(t, 0);
    return 1;
}

#include <time.h>

/* Each caller counts itself in and waits (five seconds at most) until the
   count reaches n: 1 when it did, 0 when the callers never overlapped. */
static int arrived;
static pthread_mutex_t arrival_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t arrival = PTHREAD_COND_INITIALIZER;
int32_t rendezvous(int32_t n) {
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 5;
    pthread_mutex_lock(&arrival_lock);
    arrived++;
    pthread_cond_broadcast(&arrival);
    int ok = 1;
    while (arrived < n && ok) ok = pthread_cond_timedwait(&arrival, &arrival_lock, &until) == 0;
    int met = arrived >= n;
    pthread_mutex_unlock(&arrival_lock);
    return met;
}
