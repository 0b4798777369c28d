// Time per value of the decoding library, over every input it can meet.
#include <neldec/hex_argument.hpp>
#include <neldec/three_byte_value.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// All 2^24 pairs of control byte and mantissa word, the invalid half included.
void decode_every_input(benchmark::State& state) {
    for (auto _ : state) {
        for (unsigned control = 0; control <= 0xFF; ++control) {
            for (unsigned word = 0; word <= 0xFFFF; ++word) {
                benchmark::DoNotOptimize(neldec::decode_three_byte_value(
                    static_cast<std::uint16_t>(control), static_cast<std::uint16_t>(word >> 8),
                    static_cast<std::uint16_t>(word & 0xFF)));
            }
        }
    }
    state.counters["per_value"] = benchmark::Counter(
        1 << 24, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(decode_every_input)->Unit(benchmark::kMillisecond);

// Arguments as users type them, and the odd ones scripts produce.
void parse_typical_arguments(benchmark::State& state) {
    static const char* const texts[] = {"40", "00", "01", "7D", "ff", "1FF", "0x40", "7fz9", "", "DEADBEEF"};
    for (auto _ : state) {
        for (const char* text : texts) {
            benchmark::DoNotOptimize(neldec::parse_hex_argument(text));
        }
    }
    state.counters["per_value"] = benchmark::Counter(
        std::size(texts), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(parse_typical_arguments);

}  // namespace

BENCHMARK_MAIN();
