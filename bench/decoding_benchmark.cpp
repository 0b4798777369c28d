// Time per value of the decoding library: the one-value decoder over every
// input, the block decoder over records held in memory, the argument reader
// and the encoder on typical texts.
#include <neldec/neldec.hpp>

#include "block_decoder.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

void per_value(benchmark::State& state, std::size_t values) {
    state.counters["per_value"] = benchmark::Counter(
        static_cast<double>(values), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// All 2^24 pairs of control byte and mantissa word, the invalid half included.
void decode_every_input(benchmark::State& state) {
    for (auto _ : state) {
        for (unsigned control = 0; control <= 0xFF; ++control) {
            for (unsigned word = 0; word <= 0xFFFF; ++word) {
                benchmark::DoNotOptimize(neldec::decode_three_byte_value(static_cast<std::uint16_t>(control),
                                                                         static_cast<std::uint16_t>(word >> 8),
                                                                         static_cast<std::uint16_t>(word & 0xFF)));
            }
        }
    }
    per_value(state, std::size_t{1} << 24);
}
BENCHMARK(decode_every_input)->Unit(benchmark::kMillisecond);

// Records from the file that NELDEC_BENCH_RECORDS names (bench/numpy_compare.py
// writes it, so that numpy decodes the very same bytes), else random ones.
std::vector<std::uint8_t> records(std::size_t count) {
    std::vector<std::uint8_t> bytes(3 * count);
    if (const char* path = std::getenv("NELDEC_BENCH_RECORDS"); path != nullptr && count == 1'000'000) {
        std::FILE* file = std::fopen(path, "rb");
        const bool read = file != nullptr && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file != nullptr) {
            std::fclose(file);
        }
        if (read) {
            return bytes;
        }
        std::fprintf(stderr, "cannot read 1M records from %s\n", path);
        std::exit(2);
    }
    // Eight random bytes a draw, so that 100M records are made quickly.
    std::mt19937_64 random(1);
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t bits = random();
        std::memcpy(bytes.data() + i, &bits, std::min<std::size_t>(8, bytes.size() - i));
    }
    return bytes;
}

// Records as a logger dumps them: a few channels, each with its own control
// byte, repeating record after record (the last one's sensor sometimes
// fails), and readings that vary.
std::vector<std::uint8_t> sensor_records(std::size_t count) {
    // Signed in hundredths, unsigned in tenths, unsigned in thousandths,
    // a plain counter, signed in units of 2^-4.
    constexpr std::array<std::uint8_t, 5> channels{0xFE, 0x7F, 0x7D, 0x40, 0xDC};
    std::vector<std::uint8_t> bytes(3 * count);
    std::mt19937_64 random(1);
    for (std::size_t i = 0; i < count; ++i) {
        const auto bits = random();
        const std::uint8_t control = channels[i % channels.size()];
        bytes[3 * i] = i % channels.size() == 4 && (bits >> 32) % 64 == 0 ? std::uint8_t{0x1C} : control;
        bytes[3 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
        bytes[3 * i + 2] = static_cast<std::uint8_t>(bits);
    }
    return bytes;
}

void bytes_moved(benchmark::State& state, std::size_t count, std::size_t bytes_per_record) {
    per_value(state, count);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(count * bytes_per_record));
}

using neldec::detail::Kernel;

// Records decoded into a results array, through one kernel.
void decode_into_results(benchmark::State& state, Kernel kernel, const std::vector<std::uint8_t>& bytes) {
    const std::size_t count = bytes.size() / 3;
    std::vector<neldec::DecodeResult> results(count);
    for (auto _ : state) {
        benchmark::DoNotOptimize(neldec::detail::decode_records_with(kernel, bytes, {}, results));
        benchmark::ClobberMemory();
    }
    bytes_moved(state, count, 3 + sizeof(neldec::DecodeResult));
}

// The same records into an array of values and one of valid flags.
void decode_into_arrays(benchmark::State& state, Kernel kernel, const std::vector<std::uint8_t>& bytes) {
    const std::size_t count = bytes.size() / 3;
    std::vector<float> values(count);
    std::vector<std::uint8_t> valid(count);
    for (auto _ : state) {
        benchmark::DoNotOptimize(neldec::detail::decode_records_with(kernel, bytes, {}, values, valid));
        benchmark::ClobberMemory();
    }
    bytes_moved(state, count, 3 + sizeof(float) + 1);
}

// Random records, half of them invalid, and a logger's, each in both forms.
void decode_block(benchmark::State& state, Kernel kernel) {
    decode_into_results(state, kernel, records(static_cast<std::size_t>(state.range(0))));
}

void decode_block_arrays(benchmark::State& state, Kernel kernel) {
    decode_into_arrays(state, kernel, records(static_cast<std::size_t>(state.range(0))));
}

void decode_sensor_block(benchmark::State& state, Kernel kernel) {
    decode_into_results(state, kernel, sensor_records(static_cast<std::size_t>(state.range(0))));
}

void decode_sensor_block_arrays(benchmark::State& state, Kernel kernel) {
    decode_into_arrays(state, kernel, sensor_records(static_cast<std::size_t>(state.range(0))));
}

// Other layouts: four-byte records with the control byte last (the vector
// kernel's other stride), and eight-byte ones (the portable loop).
void decode_other_layout(benchmark::State& state) {
    const neldec::RecordLayout layout{neldec::ByteOrder::low_high_control, static_cast<std::size_t>(state.range(1))};
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint8_t> bytes = records(count * layout.stride / 3);
    std::vector<neldec::DecodeResult> results(count);
    for (auto _ : state) {
        benchmark::DoNotOptimize(neldec::decode_records(bytes, layout, results));
        benchmark::ClobberMemory();
    }
    bytes_moved(state, count, layout.stride + sizeof(neldec::DecodeResult));
}

// The floors: the same bytes read and written, with no decoding, as fast as
// memory moves them: the records copied into the output, the rest of it
// filled. The C library's memcpy and memset write a large block past the
// caches (non-temporal stores), which plain stores cannot match.
void copy_same_bytes(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out) {
    std::memcpy(out.data(), in.data(), in.size());
    std::memset(out.data() + in.size(), 0, out.size() - in.size());
}

void move_same_bytes(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint8_t> bytes = records(count);
    std::vector<std::uint8_t> results(count * sizeof(neldec::DecodeResult));
    for (auto _ : state) {
        copy_same_bytes(bytes, results);
        benchmark::ClobberMemory();
    }
    bytes_moved(state, count, 3 + sizeof(neldec::DecodeResult));
}

void move_same_bytes_arrays(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint8_t> bytes = records(count);
    std::vector<std::uint8_t> values_and_flags(count * (sizeof(float) + 1));
    for (auto _ : state) {
        copy_same_bytes(bytes, values_and_flags);
        benchmark::ClobberMemory();
    }
    bytes_moved(state, count, 3 + sizeof(float) + 1);
}

// 1M records fit in the last-level cache; 100M are far larger than any
// cache, the bytes read and written per second against what memory can move.
// Each block case runs through each kernel this machine has (named after
// the kernel), and through the one the library chooses (not named).
void register_block_cases() {
    using Case = void (*)(benchmark::State&, Kernel);
    const std::pair<const char*, Case> cases[] = {{"decode_block", decode_block},
                                                  {"decode_block_arrays", decode_block_arrays},
                                                  {"decode_sensor_block", decode_sensor_block},
                                                  {"decode_sensor_block_arrays", decode_sensor_block_arrays}};
    for (const auto& [name, run] : cases) {
        for (const long count : {10'000L, 1'000'000L, 100'000'000L}) {
            for (std::size_t k = 0; k <= neldec::detail::every_kernel.size(); ++k) {
                const bool chosen = k == neldec::detail::every_kernel.size();
                const Kernel kernel = chosen ? neldec::detail::fastest_kernel() : neldec::detail::every_kernel[k];
                if (!neldec::detail::runs_here(kernel)) {
                    continue;
                }
                std::string full(name);
                if (!chosen) {
                    full.push_back('/');
                    full.append(neldec::detail::name_of(kernel));
                }
                auto* b = benchmark::RegisterBenchmark(full.c_str(), run, kernel)->Arg(count);
                if (count == 100'000'000L) {
                    b->Unit(benchmark::kMillisecond)->Iterations(5);
                } else {
                    b->Unit(benchmark::kMicrosecond);
                }
            }
        }
    }
}

BENCHMARK(move_same_bytes)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(move_same_bytes_arrays)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(decode_other_layout)->Args({1'000'000, 4})->Args({1'000'000, 8})->Unit(benchmark::kMicrosecond);
BENCHMARK(move_same_bytes)->Arg(100'000'000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(move_same_bytes_arrays)->Arg(100'000'000)->Unit(benchmark::kMillisecond)->Iterations(5);

// neldec's two decimals of each valid value, written one after another as
// a dump's lines are: random records, whose texts range from "0.00" to 20
// digits at random, and a logger's, whose channels repeat.
void write_fixed_texts(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    std::vector<neldec::DecodeResult> results(bytes.size() / 3);
    static_cast<void>(neldec::decode_records(bytes, {}, results));
    std::vector<float> values;
    for (const neldec::DecodeResult r : results) {
        if (r.valid) {
            values.push_back(r.value);
        }
    }
    constexpr std::size_t room = 64;
    std::vector<char> text(room * values.size());
    for (auto _ : state) {
        char* out = text.data();
        for (const float value : values) {
            out = neldec::to_chars(out, out + room, value, neldec::TextFormat::fixed).ptr;
            *out++ = '\n';
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    per_value(state, values.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            (std::find(text.rbegin(), text.rend(), '\n').base() - text.begin()));
}

void fixed_texts(benchmark::State& state) {
    write_fixed_texts(state, records(static_cast<std::size_t>(state.range(0))));
}

void fixed_texts_sensor(benchmark::State& state) {
    write_fixed_texts(state, sensor_records(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(fixed_texts)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(fixed_texts_sensor)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The lines of a dump, a block of results at a time, as nelfp decode writes
// them: random records, half of them invalid at random, and a logger's.
void write_fixed_lines(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    std::vector<neldec::DecodeResult> results(bytes.size() / 3);
    static_cast<void>(neldec::decode_records(bytes, {}, results));
    constexpr std::size_t block = 4096;
    std::vector<char> text(neldec::fixed_line_room * block);
    std::size_t written = 0;
    for (auto _ : state) {
        written = 0;
        for (std::size_t first = 0; first < results.size(); first += block) {
            const std::span<const neldec::DecodeResult> these(results.data() + first,
                                                              std::min(block, results.size() - first));
            const char* const end = neldec::fixed_lines(text.data(), text.data() + text.size(), these, "invalid").ptr;
            written += static_cast<std::size_t>(end - text.data());
            benchmark::DoNotOptimize(end);
            benchmark::ClobberMemory();
        }
    }
    per_value(state, results.size());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(written));
}

void fixed_lines(benchmark::State& state) {
    write_fixed_lines(state, records(static_cast<std::size_t>(state.range(0))));
}

void fixed_lines_sensor(benchmark::State& state) {
    write_fixed_lines(state, sensor_records(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(fixed_lines)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(fixed_lines_sensor)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Arguments as users type them, and the odd ones scripts produce.
void parse_typical_arguments(benchmark::State& state) {
    static const char* const texts[] = {"40", "00", "01", "7D", "ff", "1FF", "0x40", "7fz9", "", "DEADBEEF"};
    for (auto _ : state) {
        for (const char* text : texts) {
            benchmark::DoNotOptimize(neldec::parse_hex_argument(text));
        }
    }
    per_value(state, std::size(texts));
}
BENCHMARK(parse_typical_arguments);

// Setpoints as people write them, one exactly decodable, and a long one.
void encode_typical_numbers(benchmark::State& state) {
    static const char* const texts[] = {"0.045", "12.5", "-3.75", "1013.25", "0.001",
                                        "250",   "1e-6", "-40.2", "6.02e19", "3.14159265358979323846"};
    const auto rounding = static_cast<neldec::Rounding>(state.range(0));
    for (auto _ : state) {
        for (const char* text : texts) {
            benchmark::DoNotOptimize(neldec::encode(text, rounding));
        }
    }
    per_value(state, std::size(texts));
}
BENCHMARK(encode_typical_numbers)->DenseRange(0, 3)->ArgName("rounding");

void list_encodings(benchmark::State& state) {
    std::array<neldec::Encoding, neldec::max_encodings> out{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(neldec::encodings_of(0.045F, out));
        benchmark::DoNotOptimize(neldec::encodings_of(1.0F, out));
    }
    per_value(state, 2);
}
BENCHMARK(list_encodings);

}  // namespace

int main(int argc, char** argv) {
    register_block_cases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
