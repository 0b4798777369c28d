// The npm package's entry points, built for the host (and so under the
// sanitizers): a stream fed in blocks of every size from 1 to 17 gives the
// records, offsets and faults that decoding the whole input at once gives,
// for packed bytes, hex pairs and text records.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "package_exports.hpp"

namespace {

// Runs the same input through the package's whole-input calls and through its stream calls, and
// checks that both give the same result. decode_whole makes the expected Decoded and decode_stream
// the streamed one. In both, values, valid and offsets run in parallel, one entry to a record, and
// fault stays empty unless a call reported failure. The fault text comes from one call that takes
// no stream, so each helper copies it right after the failing call.
struct Decoded {
    std::vector<float> values;
    std::vector<std::uint8_t> valid;
    std::vector<double> offsets;
    std::string fault;
};

std::string_view name(const char* text) {
    return text;
}

// The records decode takes at once; where the bytes end inside a record,
// its fault, and the records before it, as a stream gives them.
Decoded decode_whole(const std::vector<std::uint8_t>& bytes, double skip, double stride, double count = -1) {
    Decoded out;
    // Enough for the closest packing of records, three bytes apart: 1001 bytes give room for 334,
    // and at most 333 fit.
    const std::size_t room = bytes.size() / 3 + 1;
    out.values.resize(room);
    out.valid.resize(room);
    const double n = neldec_npm_decode_plan(bytes.size(), "lch", 3, skip, stride, count);
    if (n > 0) {
        // Neither this call nor the run is given the skip, stride or order, so both must follow
        // the plan that was.
        const auto from = static_cast<std::size_t>(neldec_npm_record_start(0));
        neldec_npm_decode_run(bytes.data() + from, bytes.size() - from, static_cast<std::size_t>(n), out.values.data(),
                              out.valid.data());
    }
    if (n < 0 && count < 0) {
        const std::string fault = neldec_npm_fault();
        // Counts the records that end inside the input. With 1001 bytes, skip 5 and stride 7,
        // floor(993 / 7) + 1 is 142: the last starts at 992, and one at 999 would need a byte too
        // many.
        const double whole = std::floor((static_cast<double>(bytes.size()) - skip - 3) / stride) + 1;
        // The count passed is zero or more, so the inner call can't come back here. The fault was
        // copied first because this plans again.
        out = decode_whole(bytes, skip, stride, std::max(whole, 0.0));
        out.fault = fault;
        return out;
    }
    if (n < 0) {
        out.fault = neldec_npm_fault();
        out.values.clear();
        out.valid.clear();
        return out;
    }
    out.values.resize(static_cast<std::size_t>(n));
    out.valid.resize(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < out.values.size(); ++i) {
        // Worked out here, not asked of the library, so the stream's offsets are checked against
        // separate arithmetic.
        out.offsets.push_back(skip + static_cast<double>(i) * stride);
    }
    return out;
}

Decoded decode_stream(std::string_view input, const std::string& data, std::size_t block, double skip, double stride,
                      const char* order = "lch") {
    Decoded out;
    const int s = neldec_npm_stream_start(input.data(), input.size(), order, 3, skip, stride, -1, "", 0);
    EXPECT_GE(s, 0) << neldec_npm_fault();
    // The blocks, then an empty one for the input's end.
    for (std::size_t at = 0; neldec_npm_stream_wants(s) != 0; at += block) {
        // The check on at matters because substr throws past the end: 1001 bytes in blocks of 17
        // step from 986 to 1003.
        const std::string part = at < data.size() ? data.substr(at, block) : std::string();
        const std::vector<std::uint8_t> bytes(part.begin(), part.end());
        neldec_npm_stream_feed(s, bytes.data(), bytes.size());
        // Drains each block before the next is fed: a positive n is a batch of records, zero means
        // feed more, and a negative one is a fault. Records gathered before a fault are kept.
        for (double n = 0; (n = neldec_npm_stream_next(s)) != 0;) {
            if (n < 0) {
                out.fault = neldec_npm_fault();
                neldec_npm_stream_end(s);
                return out;
            }
            const double first = neldec_npm_stream_offset(s);
            for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
                out.values.push_back(neldec_npm_stream_values(s)[i]);
                out.valid.push_back(neldec_npm_stream_valid(s)[i]);
                out.offsets.push_back(first + static_cast<double>(i) * stride);
            }
        }
        if (part.empty()) {
            break;
        }
    }
    neldec_npm_stream_end(s);
    return out;
}

void expect_same(const Decoded& streamed, const Decoded& whole, const std::string& what) {
    ASSERT_EQ(streamed.values.size(), whole.values.size()) << what;
    for (std::size_t i = 0; i < whole.values.size(); ++i) {
        // Values may differ where both sides call the record invalid. If only one does, the
        // comparison of valid below fails.
        ASSERT_TRUE(streamed.values[i] == whole.values[i] || (streamed.valid[i] == 0 && whole.valid[i] == 0))
            << what << " record " << i;
    }
    EXPECT_EQ(streamed.valid, whole.valid) << what;
    EXPECT_EQ(streamed.offsets, whole.offsets) << what;
    EXPECT_EQ(streamed.fault.find("partial_record") != std::string::npos,
              whole.fault.find("partial_record") != std::string::npos)
        << what;
}

TEST(NpmExports, StreamsInBlocksOfAnySizeGiveWhatDecodingAllAtOnceGives) {
    std::vector<std::uint8_t> bytes(1001);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Keeps bits 24 to 31 of the product, so the bytes are scattered but the same in every
        // run: 00, 9E, 3C and so on.
        bytes[i] = static_cast<std::uint8_t>((i * 2654435761U) >> 24U);
    }
    // Hex pairs, 13 to a line, and the same bytes packed.
    std::string pairs;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::array<char, 4> pair{};
        std::snprintf(pair.data(), pair.size(), "%02x", bytes[i]);
        // Thirteen is no multiple of three, so line ends also fall inside records.
        pairs.append(pair.data()).append(i % 13 == 12 ? "\n" : " ");
    }
    const std::string packed(bytes.begin(), bytes.end());
    for (const auto& [skip, stride] : {std::pair{0.0, 3.0}, {2.0, 4.0}, {5.0, 7.0}, {0.0, 1001.0}}) {
        const Decoded whole = decode_whole(bytes, skip, stride);
        for (std::size_t block = 1; block <= 17; ++block) {
            const std::string what = std::to_string(block) + " " + std::to_string(stride);
            expect_same(decode_stream("binary", packed, block, skip, stride), whole, "binary " + what);
            expect_same(decode_stream("hex", pairs, block, skip, stride), whole, "hex " + what);
        }
    }
}

TEST(NpmExports, TextRecordsInBlocksOfAnySize) {
    // The last line has no newline, so its record is complete only when the empty block marks the
    // end.
    const std::string text = "7D 00 2D\r\n# a note\n\n30 00 01  # invalid\n0x40 0x0 0x1\nC0FFFF";
    for (std::size_t block = 1; block <= 17; ++block) {
        const Decoded d = decode_stream("text", text, block, 0, 3, "chl");
        EXPECT_EQ(d.fault, "");
        EXPECT_EQ(d.values.size(), 4U);
        EXPECT_EQ(d.valid, (std::vector<std::uint8_t>{1, 0, 1, 1}));
        // EXPECT_EQ doesn't stop the test, so this keeps the index in range when the count is
        // wrong.
        if (d.values.size() == 4) {
            EXPECT_EQ(d.values[3], -1.0F);
        }
        const Decoded bad = decode_stream("text", "7D 00 2D\nzz\n", block, 0, 3, "chl");
        EXPECT_EQ(bad.values.size(), 1U);
        EXPECT_NE(bad.fault.find("\"malformed_record\""), std::string::npos) << bad.fault;
        const Decoded long_line = decode_stream("text", std::string(5000, '0'), block, 0, 3, "chl");
        EXPECT_NE(long_line.fault.find("\"line_too_long\""), std::string::npos) << long_line.fault;
    }
    EXPECT_EQ(name(neldec_npm_fault()).find("line 1: line longer than 4096 bytes") != std::string_view::npos, true);
}

}  // namespace
