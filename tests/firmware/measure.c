/* How deep into the stack each call of the library goes, and on RISC-V
   how many instructions it retires: figures for the docs, printed, not
   judged. The stack below the caller is painted, the call made, and the
   paint that is left counted. */
#include <neldec/neldec.h>

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

enum { painted = 6144, paint = 0xA5 };

static neldec_encoding encoding = {0x7D, 0x00, 0x2D};
static float value = 0.045F;
static char text[NELDEC_MAX_TEXT_LENGTH + 1];
static const char typed[] = "-1234.5678e-3";
static unsigned char records[16 * 3];
static float values[16];
static uint8_t valid[16];
static volatile int sink;

static void decode(void) {
    sink = neldec_decode(encoding).valid;
}
static void fixed(void) {
    sink = neldec_write_fixed_text(value, text, sizeof text, NULL);
}
static void shortest(void) {
    sink = neldec_write_text(value, NELDEC_TEXT_SHORTEST, text, sizeof text, NULL);
}
static void exact(void) {
    sink = neldec_write_text(value, NELDEC_TEXT_EXACT, text, sizeof text, NULL);
}
static void encode_text(void) {
    sink = neldec_encode_text(typed, sizeof typed - 1, NELDEC_ROUND_NEAREST, &encoding, NULL);
}
static void encode_double(void) {
    sink = neldec_encode_double(-1.2345678, NELDEC_ROUND_NEAREST, &encoding, NULL);
}
static void decode_records(void) {
    const neldec_record_layout layout = {NELDEC_ORDER_CHL, 3};
    size_t count = 0;
    sink = neldec_decode_records(records, sizeof records, layout, values, valid, 16, &count);
}

static uintptr_t stack_pointer(void) {
    uintptr_t sp;
#if defined(__riscv)
    __asm__ volatile("mv %0, sp" : "=r"(sp));
#else
    __asm__ volatile("mov %0, sp" : "=r"(sp));
#endif
    return sp;
}

/* The bytes of stack the call used: nothing lives below the stack pointer
   (no interrupt is taken), so the paint there is the call's to spoil. */
__attribute__((noinline)) static size_t stack_used(void (*call)(void)) {
    volatile unsigned char* const top = (volatile unsigned char*)stack_pointer();
    for (size_t i = 1; i <= painted; ++i) {
        top[-(ptrdiff_t)i] = paint;
    }
    call();
    size_t untouched = 0;
    while (untouched < painted && top[-(ptrdiff_t)(painted - untouched)] == paint) {
        ++untouched;
    }
    return painted - untouched;
}

#if defined(__riscv)
static uint32_t retired(void) {
    uint32_t count;
    __asm__ volatile("rdinstret %0" : "=r"(count));
    return count;
}
#endif

static void measure(const char* name, void (*call)(void)) {
    const size_t stack = stack_used(call);
#if defined(__riscv)
    const uint32_t before = retired();
    for (int i = 0; i < 100; ++i) {
        call();
    }
    const uint32_t instructions = (retired() - before) / 100U;
    printf("%-15s stack %4u bytes, %6lu instructions\n", name, (unsigned)stack, (unsigned long)instructions);
#else
    printf("%-15s stack %4u bytes\n", name, (unsigned)stack);
#endif
}

int main(void) {
    for (size_t i = 0; i < sizeof records; i += 3) {
        records[i] = (unsigned char)(0x40 + i);
        records[i + 1] = (unsigned char)(i * 7);
        records[i + 2] = (unsigned char)(i * 13);
    }
    measure("decode", decode);
    measure("fixed text", fixed);
    measure("shortest text", shortest);
    measure("exact text", exact);
    measure("encode text", encode_text);
    measure("encode double", encode_double);
    measure("decode 16", decode_records);
    return 0;
}
