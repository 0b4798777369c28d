/* decode_only's firmware, and a setpoint typed as a decimal text encoded
   to its three bytes. */
#include <neldec/neldec.h>

volatile unsigned char received[3];
/* May be filled to the last byte with no terminator; the copy below stops at 32 characters either
   way. */
volatile char typed[32];
volatile unsigned char setpoint[3];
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
    char number[sizeof typed];
    size_t size = 0;
    /* The size test comes first, so typed[32] is never read. The encoder is given the length, so
       number needs no terminator. */
    while (size < sizeof number && typed[size] != '\0') {
        number[size] = typed[size];
        ++size;
    }
    neldec_encoding bytes;
    if (neldec_encode_text(number, size, NELDEC_ROUND_NEAREST, &bytes, NULL) != NELDEC_OK) {
        return 1;
    }
    /* Reached only after each call has succeeded, so a failure leaves setpoint as it was. */
    setpoint[0] = bytes.control;
    setpoint[1] = bytes.high;
    setpoint[2] = bytes.low;
    return 0;
}
