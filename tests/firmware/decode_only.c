/* The least a firmware that shows values links: three bytes decoded and
   written with two decimals. Its input and output are plain memory, so
   that what is measured is the library and the start-up alone. */
#include <neldec/neldec.h>

volatile unsigned char received[3];
volatile char shown[NELDEC_MAX_TEXT_LENGTH + 1];

int main(void) {
    const neldec_encoding encoding = {received[0], received[1], received[2]};
    const neldec_decode_result result = neldec_decode(encoding);
    char text[NELDEC_MAX_TEXT_LENGTH + 1];
    size_t length = 0;
    if (!result.valid || neldec_write_fixed_text(result.value, text, sizeof text, &length) != NELDEC_OK) {
        return 1;
    }
    for (size_t i = 0; i <= length; ++i) {
        shown[i] = text[i];
    }
    return 0;
}
