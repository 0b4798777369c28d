// The C API against the C++ library it wraps: every decode, the block
// decoder in every order, a table of encodes, texts, canonical encodings
// and names; and what a C caller can get wrong, refused.
#include <neldec/neldec.h>
#include <neldec/neldec.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decodable_values.hpp"

namespace {

std::uint32_t bits_of(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// Copied field by field, so that a C result can be compared with the library's own type by ==.
neldec::Encoding from_c(neldec_encoding e) {
    return {e.control, e.high, e.low};
}

// Nothing is thrown across the boundary, and C++ callers are told so.
static_assert(noexcept(neldec_decode(neldec_encoding{})));
// noexcept only looks at the expression and never runs it, so the null pointers here reach no
// function.
static_assert(noexcept(neldec_encode_double(0, 0, nullptr, nullptr)));
static_assert(noexcept(neldec_write_text(0, 0, nullptr, 0, nullptr)));
static_assert(noexcept(neldec_write_fixed_text(0, nullptr, 0, nullptr)));

TEST(CApi, DecodesEveryEncodingAsTheLibraryDoes) {
    // Each of the 2^24 records once, its control byte on top: 0x7D002D is control 7D, high 00, low
    // 2D.
    for (std::uint32_t bits = 0; bits < 1U << 24U; ++bits) {
        const neldec_encoding e{static_cast<std::uint8_t>(bits >> 16U), static_cast<std::uint8_t>(bits >> 8U),
                                static_cast<std::uint8_t>(bits)};
        const neldec_decode_result c = neldec_decode(e);
        const neldec::DecodeResult cpp = neldec::decode(from_c(e));
        // The floats are compared by their bits, which tells -0 from 0 and lets a NaN equal
        // itself. FAIL leaves the test at the first difference, so a broken decoder does not
        // report millions.
        if (c.valid != (cpp.valid ? 1 : 0) || bits_of(c.value) != bits_of(cpp.value)) {
            FAIL() << std::hex << "encoding " << bits << ": " << c.valid << " " << c.value << " against " << cpp.valid
                   << " " << cpp.value;
        }
    }
}

// Every record in neldec's order, a control byte at a time, and a sixteenth
// of them in every other order and a wider stride.
TEST(CApi, DecodesBlocksOfEveryRecordAsTheLibraryDoes) {
    constexpr std::size_t words = 1 << 16;
    for (int order = NELDEC_ORDER_CHL; order <= NELDEC_ORDER_LCH; ++order) {
        for (const std::size_t stride : {std::size_t{3}, std::size_t{5}}) {
            const neldec::RecordLayout layout{static_cast<neldec::ByteOrder>(order), stride};
            // Only a record's three bytes are rewritten below, so the two left over at a stride of
            // 5 hold 0x5A throughout.
            std::vector<std::uint8_t> bytes(words * stride, 0x5A);
            std::vector<float> values(words);
            std::vector<std::uint8_t> valid(words);
            std::vector<float> cpp_values(words);
            std::vector<std::uint8_t> cpp_valid(words);
            // Where the C++ reading of the order finds each field: the byte
            // orders themselves are the block decoder's own test's.
            const std::uint8_t probe[] = {0, 1, 2};
            // Each probe byte is its own position, so each field read from it says where that
            // field is stored. With low first, then control, then high, this gives control 1, high
            // 2, low 0, which then serve as indexes into a record.
            const neldec::Encoding at = neldec::read_record(probe, layout.order);
            // Steps of 17 visit 0x00, 0x11, 0x22 and so on to 0xFF: 16 of the 256 control bytes,
            // with each value of either hex digit among them.
            const unsigned step = order == NELDEC_ORDER_CHL && stride == 3 ? 1 : 17;
            for (unsigned control = 0; control <= 0xFF; control += step) {
                // One block holds all 65536 words under a single control byte. The buffers are
                // reused for the next control byte, each record's three bytes being written anew.
                for (std::size_t word = 0; word < words; ++word) {
                    std::uint8_t* const record = bytes.data() + word * stride;
                    record[at.control] = static_cast<std::uint8_t>(control);
                    record[at.high] = static_cast<std::uint8_t>(word >> 8U);
                    record[at.low] = static_cast<std::uint8_t>(word);
                }
                std::size_t count = 0;
                // These are ASSERTs because the comparison below reads all the outputs, which mean
                // nothing if either call stopped early.
                ASSERT_EQ(neldec_decode_records(bytes.data(), bytes.size(), {order, stride}, values.data(),
                                                valid.data(), words, &count),
                          NELDEC_OK);
                ASSERT_EQ(count, words);
                ASSERT_EQ(neldec::decode_records(bytes, layout, cpp_values, cpp_valid), words);
                for (std::size_t word = 0; word < words; ++word) {
                    if (valid[word] != cpp_valid[word] || bits_of(values[word]) != bits_of(cpp_values[word])) {
                        FAIL() << neldec::name_of(layout.order) << " stride " << stride << " control " << control
                               << " word " << word;
                    }
                }
            }
        }
    }
}

TEST(CApi, BlocksDecodeWhatFitsAndRefuseWhatIsNoLayout) {
    const std::uint8_t bytes[] = {0x40, 0x00, 0x01, 0x30, 0x00, 0x01, 0x7D, 0x00};
    // The outputs start with marks that decoding these bytes does not give, so a slot that was
    // written can be told from one left alone.
    float values[3] = {-1.0F, -1.0F, -1.0F};
    std::uint8_t valid[3] = {9, 9, 9};
    std::size_t count = 99;
    // Two whole records; the last two bytes are none.
    EXPECT_EQ(neldec_record_count(sizeof bytes, {NELDEC_ORDER_CHL, 3}), 2U);
    ASSERT_EQ(neldec_decode_records(bytes, sizeof bytes, {NELDEC_ORDER_CHL, 3}, values, valid, 3, &count), NELDEC_OK);
    EXPECT_EQ(count, 2U);
    // 40 00 01 decodes to 1; 30 00 01 is invalid, which still fills its slot, with value 0 and
    // flag 0. The third slot has no record and must keep its marks.
    EXPECT_EQ(values[0], 1.0F);
    EXPECT_EQ(valid[0], 1);
    EXPECT_EQ(values[1], 0.0F);
    EXPECT_EQ(valid[1], 0);
    EXPECT_EQ(values[2], -1.0F);
    EXPECT_EQ(valid[2], 9);
    // The smaller of records and room decides.
    ASSERT_EQ(neldec_decode_records(bytes, sizeof bytes, {NELDEC_ORDER_CHL, 3}, values, valid, 1, &count), NELDEC_OK);
    EXPECT_EQ(count, 1U);
    // With no bytes and no room there is nothing to read or write, so null pointers are accepted.
    // The table below has the same nulls refused where sizes stand behind them.
    ASSERT_EQ(neldec_decode_records(nullptr, 0, {NELDEC_ORDER_CHL, 3}, nullptr, nullptr, 0, &count), NELDEC_OK);
    EXPECT_EQ(count, 0U);

    struct Refused {
        const char* what;
        neldec_record_layout layout;
        const std::uint8_t* bytes;
        float* values;
        std::uint8_t* valid;
        std::size_t* count;
    };
    // Each row spoils one argument and leaves the others good, so a refusal can only come from the
    // one it names.
    const Refused refused[] = {
        {"order 6", {6, 3}, bytes, values, valid, &count},
        {"order -1", {-1, 3}, bytes, values, valid, &count},
        {"order 256, which is chl's in a byte", {256, 3}, bytes, values, valid, &count},
        {"stride 0, a zeroed layout", {NELDEC_ORDER_CHL, 0}, bytes, values, valid, &count},
        {"stride 2", {NELDEC_ORDER_CHL, 2}, bytes, values, valid, &count},
        {"no bytes", {NELDEC_ORDER_CHL, 3}, nullptr, values, valid, &count},
        {"no values", {NELDEC_ORDER_CHL, 3}, bytes, nullptr, valid, &count},
        {"no flags", {NELDEC_ORDER_CHL, 3}, bytes, values, nullptr, &count},
        {"no count", {NELDEC_ORDER_CHL, 3}, bytes, values, valid, nullptr},
    };
    for (const Refused& r : refused) {
        // Set again for each row, so that one row's outcome cannot hide the next one's.
        values[0] = -1.0F;
        count = 99;
        EXPECT_EQ(neldec_decode_records(r.bytes, sizeof bytes, r.layout, r.values, r.valid, 3, r.count),
                  NELDEC_INVALID_ARGUMENT)
            << r.what;
        EXPECT_EQ(values[0], -1.0F) << r.what;
        // A refused call sets the count to 0 where it was given one, so a caller who ignores the
        // status finds no records to use. In the row without a count nothing points at this
        // variable, and it keeps its 99.
        EXPECT_EQ(count, r.count == nullptr ? 99U : 0U) << r.what;
    }
    // This call returns no status: a layout that is refused shows as 0 records.
    EXPECT_EQ(neldec_record_count(sizeof bytes, {6, 3}), 0U);
    EXPECT_EQ(neldec_record_count(sizeof bytes, {NELDEC_ORDER_CHL, 2}), 0U);
}

// Each text, each double, under each rounding: the same status, encoding
// and value as the C++ encoder, through both C calls.
TEST(CApi, EncodesAsTheLibraryDoes) {
    // No expected results stand beside these: the C++ encoder's answer is the expectation. The
    // list mixes plain numbers, both signs of zero, very large and very small magnitudes, a text
    // with more digits than a double holds, and texts that are malformed or have something before
    // or after the number.
    const std::string_view texts[] = {"0.045",
                                      "-0.045",
                                      "0",
                                      "-0",
                                      "1",
                                      "65535e15",
                                      "65536e15",
                                      "-32768e15",
                                      "1e30",
                                      "-1e30",
                                      "1e-16",
                                      "1e-17",
                                      "1e-999999999999",
                                      ".5",
                                      "5.",
                                      "0.0450000000000000000000000000000001",
                                      "",
                                      "x",
                                      "0.045;",
                                      " 1",
                                      "1e",
                                      "nan",
                                      "inf"};
    const double doubles[] = {0.045,
                              -0.045,
                              0.0,
                              -0.0,
                              65535e15,
                              1e30,
                              std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    // The C constants are cast straight to the C++ enum, so this also holds the two numberings
    // together. The loop needs the roundings to be consecutive.
    for (int rounding = NELDEC_ROUND_NEAREST; rounding <= NELDEC_ROUND_TOWARD_ZERO; ++rounding) {
        const auto mode = static_cast<neldec::Rounding>(rounding);
        // Failures are compared as fully as successes: whatever encoding and value the C++ result
        // carries beside its status, the C call must have stored. The value goes by its bits, so
        // that -0 does not pass for 0.
        const auto check = [&](const neldec::EncodeResult& cpp, int status, neldec_encoding e, float value,
                               const std::string& what) {
            EXPECT_EQ(status, static_cast<int>(cpp.status)) << what;
            EXPECT_EQ(from_c(e), cpp.encoding) << what;
            EXPECT_EQ(bits_of(value), bits_of(cpp.value)) << what;
        };
        for (const std::string_view text : texts) {
            // Starts as neither zero nor a likely answer, so a call that stores nothing shows up
            // as a difference.
            neldec_encoding e{9, 9, 9};
            float value = -1.0F;
            const int status = neldec_encode_text(text.data(), text.size(), rounding, &e, &value);
            std::string what(text);
            what.append(" under ").append(neldec::name_of(mode));
            check(neldec::encode(text, mode), status, e, value, what);
        }
        for (const double number : doubles) {
            neldec_encoding e{9, 9, 9};
            float value = -1.0F;
            const int status = neldec_encode_double(number, rounding, &e, &value);
            std::string what = std::to_string(number);
            what.append(" under ").append(neldec::name_of(mode));
            check(neldec::encode(number, mode), status, e, value, what);
        }
    }
    // The value is optional; the encoding is not, nor a text with a length.
    neldec_encoding e{9, 9, 9};
    EXPECT_EQ(neldec_encode_text("0.045", 5, NELDEC_ROUND_NEAREST, &e, nullptr), NELDEC_OK);
    // The mantissa 0x002D is 45, and the control byte 0x7D makes it thousandths: 45 * 10^-3 =
    // 0.045.
    EXPECT_EQ(from_c(e), (neldec::Encoding{0x7D, 0x00, 0x2D}));
    // Null with length 0 is an empty text, which is not a number but is no misuse either. Null
    // with length 1, further down, is an invalid argument.
    EXPECT_EQ(neldec_encode_text(nullptr, 0, NELDEC_ROUND_NEAREST, &e, nullptr), NELDEC_NOT_A_NUMBER);
    EXPECT_EQ(neldec_encode_text("0.045", 5, NELDEC_ROUND_NEAREST, nullptr, nullptr), NELDEC_INVALID_ARGUMENT);
    // Numbers on either side of the four roundings, and 256, which would pass for 0 if it were cut
    // to a byte before the check.
    for (const int rounding : {-1, 4, 256}) {
        float value = -1.0F;
        e = {9, 9, 9};
        EXPECT_EQ(neldec_encode_text("0.045", 5, rounding, &e, &value), NELDEC_INVALID_ARGUMENT) << rounding;
        // A refused call clears its outputs instead of leaving them, so the nines must be gone.
        EXPECT_EQ(from_c(e), (neldec::Encoding{0, 0, 0}));
        EXPECT_EQ(value, 0.0F);
        e = {9, 9, 9};
        EXPECT_EQ(neldec_encode_double(0.045, rounding, &e, nullptr), NELDEC_INVALID_ARGUMENT) << rounding;
        EXPECT_EQ(from_c(e), (neldec::Encoding{0, 0, 0}));
    }
    e = {9, 9, 9};
    EXPECT_EQ(neldec_encode_text(nullptr, 1, NELDEC_ROUND_NEAREST, &e, nullptr), NELDEC_INVALID_ARGUMENT);
    EXPECT_EQ(from_c(e), (neldec::Encoding{0, 0, 0}));
}

// Values across the whole range and the floats no encoding gives.
std::vector<float> sample_values() {
    std::vector<float> values;
    const std::vector<float>& all = neldec_test::decodable_values();
    // A step of 997 need not land on the last value, so back() is added outright below. front()
    // and back() need the list not to be empty.
    for (std::size_t i = 0; i < all.size(); i += 997) {
        values.push_back(all[i]);
    }
    values.push_back(all.front());
    values.push_back(all.back());
    // A NaN is among these, so the samples cannot be checked by comparing floats with ==; the
    // tests that use them compare the texts or encodings made from each.
    for (const float other :
         {-0.0F, 0.3F, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
          std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        values.push_back(other);
    }
    return values;
}

// neldec_write_fixed_text as neldec_write_text is called.
int write_fixed_text(float value, int /*format*/, char* buffer, std::size_t size, std::size_t* length) {
    return neldec_write_fixed_text(value, buffer, size, length);
}

TEST(CApi, WritesTheLibrarysTextsWithANul) {
    using Write = int (*)(float, int, char*, std::size_t, std::size_t*);
    // Each writer goes with the last format it is tried in. The fixed writer ignores the format it
    // is handed, so its range must end at fixed: a later one would hold its text against another
    // format's.
    const std::pair<Write, int> writers[] = {{neldec_write_text, NELDEC_TEXT_EXACT},
                                             {write_fixed_text, NELDEC_TEXT_FIXED}};
    for (const float value : sample_values()) {
        for (const auto& [write, last_format] : writers) {
            for (int format = NELDEC_TEXT_FIXED; format <= last_format; ++format) {
                const neldec::NumberText cpp = neldec::text_of(value, static_cast<neldec::TextFormat>(format));
                char buffer[NELDEC_MAX_TEXT_LENGTH + 1];
                std::size_t length = 99;
                ASSERT_EQ(write(value, format, buffer, sizeof buffer, &length), NELDEC_OK) << cpp.view();
                // The view is measured up to the first NUL, so this fails if the NUL is misplaced
                // as well as if the text differs.
                ASSERT_EQ(std::string_view(buffer), cpp.view());
                ASSERT_EQ(length, cpp.size);
                // Just room for the text and its NUL, and one byte less.
                std::vector<char> exact(cpp.size + 1, 'x');
                // The length is optional: null is passed for it here.
                ASSERT_EQ(write(value, format, exact.data(), exact.size(), nullptr), NELDEC_OK);
                ASSERT_EQ(std::string_view(exact.data()), cpp.view());
                std::vector<char> short_by_one(cpp.size, 'x');
                // For a text of 4 characters the call is told of 4 bytes where it needs 5, and
                // this fifth one shows whether it wrote past what it was given.
                short_by_one.push_back('y');  // beyond the size given
                ASSERT_EQ(write(value, format, short_by_one.data(), cpp.size, &length), NELDEC_BUFFER_TOO_SMALL)
                    << cpp.view();
                ASSERT_EQ(length, 0U);
                // A buffer that is too small gets an empty string, not a cut-off text. With a size
                // of 0 there is no byte to put the NUL in, and element 0 is the guard, hence the
                // first half of the condition.
                ASSERT_TRUE(cpp.size == 0 || short_by_one[0] == '\0');
                ASSERT_EQ(short_by_one.back(), 'y');
            }
        }
    }
    // Filled with characters, so that the check for an empty string after the two bad formats can
    // only pass if a refused call wrote the NUL.
    char buffer[8] = "xxxxxxx";
    std::size_t length = 99;
    EXPECT_EQ(neldec_write_text(1.0F, 3, buffer, sizeof buffer, &length), NELDEC_INVALID_ARGUMENT);
    EXPECT_EQ(neldec_write_text(1.0F, -1, buffer, sizeof buffer, &length), NELDEC_INVALID_ARGUMENT);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(length, 0U);
    // A size of 0 is a buffer too small for the NUL, which is a different answer from the null
    // pointer with a size of 8 on the next line.
    EXPECT_EQ(neldec_write_text(1.0F, NELDEC_TEXT_FIXED, buffer, 0, &length), NELDEC_BUFFER_TOO_SMALL);
    EXPECT_EQ(neldec_write_text(1.0F, NELDEC_TEXT_FIXED, nullptr, 8, &length), NELDEC_INVALID_ARGUMENT);
    EXPECT_EQ(neldec_write_fixed_text(1.0F, buffer, 0, &length), NELDEC_BUFFER_TOO_SMALL);
    EXPECT_EQ(neldec_write_fixed_text(1.0F, nullptr, 8, &length), NELDEC_INVALID_ARGUMENT);
}

TEST(CApi, GivesTheLibrarysCanonicalEncodings) {
    for (const float value : sample_values()) {
        const std::optional<neldec::Encoding> cpp = neldec::canonical_encoding(value);
        neldec_encoding e{9, 9, 9};
        // An empty optional from the library must come out as NELDEC_NOT_DECODABLE, and a value
        // that has an encoding as NELDEC_OK.
        ASSERT_EQ(neldec_canonical_encoding(value, &e), cpp ? NELDEC_OK : NELDEC_NOT_DECODABLE) << value;
        // Where there is no encoding, the output must be cleared to zeros and not keep its nines.
        ASSERT_EQ(from_c(e), cpp.value_or(neldec::Encoding{0, 0, 0})) << value;
    }
    EXPECT_EQ(neldec_canonical_encoding(1.0F, nullptr), NELDEC_INVALID_ARGUMENT);
}

// Each C name is the library's, as a C string; the names read back; the
// values beside the choices have none.
template <typename Enum>
void expect_names(const char* (*name_of_c)(int), int (*named_c)(const char*, int*)) {
    // The range runs past a byte at both ends: -1, 0x100 and 0x101 would turn into 255, 0 and 1 if
    // they were cut to one, and so could wrongly find a name.
    for (int value = -1; value <= 0x101; ++value) {
        const char* c = name_of_c(value);
        const std::string_view cpp =
            value >= 0 && value <= 0xFF ? neldec::name_of(static_cast<Enum>(value)) : std::string_view();
        // The library gives an empty name to a value that is none of the choices; the C function
        // must give null for it, and there is nothing to read back.
        if (cpp.empty()) {
            EXPECT_EQ(c, nullptr) << value;
            continue;
        }
        // Must stop here on null, since strlen below would read through it. The ASSERT leaves only
        // this helper; the calling test goes on to the next set of names.
        ASSERT_NE(c, nullptr) << value;
        // Equal lengths mean that the NUL comes right after the name, with nothing of a
        // neighbouring string run into it.
        EXPECT_EQ(std::strlen(c), cpp.size()) << value;
        EXPECT_EQ(std::string_view(c), cpp);
        int read = -1;
        EXPECT_EQ(named_c(c, &read), NELDEC_OK) << c;
        EXPECT_EQ(read, value);
    }
    int untouched = -7;
    // Names match only exactly: another case, a hyphen, a trailing space or an empty text is
    // refused.
    for (const char* name : {"", "CHL", "Nearest", "toward-zero", "fixed ", "x"}) {
        EXPECT_EQ(named_c(name, &untouched), NELDEC_INVALID_ARGUMENT) << name;
    }
    EXPECT_EQ(named_c(nullptr, &untouched), NELDEC_INVALID_ARGUMENT);
    // One check covers all the refusals above, as none of them may write. A failed lookup leaves
    // its output alone, unlike the encoding calls, which zero theirs.
    EXPECT_EQ(untouched, -7);
}

TEST(CApi, NamesTheChoicesAsTheLibraryDoes) {
    // The enum is spelled out because it cannot be deduced from the two function pointers, which
    // know only int.
    expect_names<neldec::ByteOrder>(neldec_byte_order_name, neldec_byte_order_named);
    expect_names<neldec::Rounding>(neldec_rounding_name, neldec_rounding_named);
    expect_names<neldec::TextFormat>(neldec_text_format_name, neldec_text_format_named);
    int order = -7;
    // A good name with nowhere to store the result is still refused.
    EXPECT_EQ(neldec_byte_order_named("chl", nullptr), NELDEC_INVALID_ARGUMENT);
    EXPECT_EQ(neldec_byte_order_named("lhc", &order), NELDEC_OK);
    EXPECT_EQ(order, NELDEC_ORDER_LHC);
}

TEST(CApi, NamesEachStatus) {
    const std::pair<int, std::string_view> statuses[] = {
        {NELDEC_OK, "ok"},
        {NELDEC_NOT_A_NUMBER, "not_a_number"},
        {NELDEC_OUT_OF_RANGE, "out_of_range"},
        {NELDEC_NOT_DECODABLE, "not_decodable"},
        {NELDEC_BUFFER_TOO_SMALL, "buffer_too_small"},
        {NELDEC_INVALID_ARGUMENT, "invalid_argument"},
    };
    for (const auto& [status, name] : statuses) {
        // Null has to be ruled out first: the comparison below builds a string_view from the
        // pointer.
        ASSERT_NE(neldec_status_name(status), nullptr) << status;
        EXPECT_EQ(neldec_status_name(status), name);
    }
    // Numbers that belong to no status give null, so a caller has to check before printing the
    // name.
    EXPECT_EQ(neldec_status_name(-1), nullptr);
    EXPECT_EQ(neldec_status_name(6), nullptr);
}

TEST(CApi, GivesTheLibrarysVersion) {
    EXPECT_EQ(std::string_view(neldec_version()), neldec::version);
}

}  // namespace
