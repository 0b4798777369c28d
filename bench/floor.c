/*
 * The floor for one run of neldec: a static C program that makes the same
 * six printf calls and the same arithmetic, and nothing else. The ratio of
 * neldec's cost to this program's is what the benchmarks report.
 */
#include <math.h>
#include <stdio.h>

static unsigned parse(const char *text) {
    unsigned value = 0;
    for (;; ++text) {
        unsigned c = (unsigned char)*text;
        unsigned digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else return value;
        value = ((value << 4) | digit) & 0xFFFF;
    }
}

int main(int argc, char **argv) {
    printf("\u2554\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550"
           "\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2557\n");
    printf("\u2551NELVAK Floating Point Decoder\u2551\n");
    printf("\u2551Version 1.00         10/06/95\u2551\n");
    printf("\u255A\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550"
           "\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u255D\n");
    printf("\n");
    if (argc != 4) return 1;

    unsigned control = parse(argv[1]) & 0xFF;
    unsigned word = (parse(argv[2]) * 256 + parse(argv[3])) & 0xFFFF;
    int exponent = (int)(control & 0x0F) - ((control & 0x10) ? 16 : 0);
    double mantissa = (control & 0x80) && word >= 0x8000 ? (double)word - 65536.0 : (double)word;
    float value = (float)(pow((control & 0x20) ? 10.0 : 2.0, exponent) * mantissa);
    printf("The answer is %2.2f\n", (double)value);
    return 0;
}
