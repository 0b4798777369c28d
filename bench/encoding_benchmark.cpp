// Time per value of the encoder: typical setpoint texts beside
// std::from_chars of the same texts to a double, in one run, and blocks of
// random doubles and floats in every rounding mode.
#include <neldec/neldec.h>
#include <neldec/neldec.hpp>

#include "decimal_number.hpp"
#include "double_encoder.hpp"
#include "kernels.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#if defined(__cpp_lib_to_chars)
#include <charconv>
#endif

namespace {

void per_value(benchmark::State& state, std::size_t values) {
    state.counters["per_value"] = benchmark::Counter(
        static_cast<double>(values), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Setpoints as people write them: 1 to 8 significant digits, magnitudes from
// 1e-6 to 1e6, plainly, a few negative.
const std::vector<std::string>& typical_texts() {
    static const std::vector<std::string> texts = [] {
        std::mt19937_64 random(7);
        std::vector<std::string> all;
        for (int i = 0; i < 4096; ++i) {
            const int digits = std::uniform_int_distribution<int>(1, 8)(random);
            const int magnitude = std::uniform_int_distribution<int>(-6, 5)(random);  // of the first digit
            const int places = std::max(0, digits - 1 - magnitude);
            std::uint64_t mantissa = std::uniform_int_distribution<std::uint64_t>(1, 9)(random);
            for (int d = 1; d < digits; ++d) {
                mantissa = mantissa * 10 + std::uniform_int_distribution<std::uint64_t>(0, 9)(random);
            }
            const double value = static_cast<double>(mantissa) * std::pow(10.0, magnitude - digits + 1);
            std::array<char, 64> text{};
            const bool negative = std::uniform_int_distribution<int>(0, 9)(random) == 0;
            std::snprintf(text.data(), text.size(), "%s%.*f", negative ? "-" : "", places, value);
            all.emplace_back(text.data());
        }
        return all;
    }();
    return texts;
}

// Both on the same texts, interleaved in each iteration, so the ratio holds
// within one run whatever the machine does meanwhile. The time reported is
// the encoder's. Beside them, the encoder's two halves on their own: the
// reading of each text into its digits, and encode(double) of the double
// std::from_chars made of it, whose bracket and choice a text's rounding
// shares.
void encode_text_against_from_chars(benchmark::State& state) {
    const std::vector<std::string>& texts = typical_texts();
    const auto rounding = static_cast<neldec::Rounding>(state.range(0));
    std::vector<double> doubles;
    for (const std::string& text : texts) {
        doubles.push_back(std::strtod(text.c_str(), nullptr));
    }
    double encode_seconds = 0;
    double from_chars_seconds = 0;
    double reading_seconds = 0;
    double double_seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& text : texts) {
            benchmark::DoNotOptimize(neldec::encode(text, rounding));
        }
        const auto middle = std::chrono::steady_clock::now();
#if defined(__cpp_lib_to_chars)
        for (const std::string& text : texts) {
            double d = 0;
            benchmark::DoNotOptimize(std::from_chars(text.data(), text.data() + text.size(), d));
            benchmark::DoNotOptimize(d);
        }
#endif
        const auto end = std::chrono::steady_clock::now();
        for (const std::string& text : texts) {
            neldec::detail::DecimalNumber number;
            benchmark::DoNotOptimize(neldec::detail::parse_decimal_number(text, number));
            benchmark::DoNotOptimize(number);
        }
        const auto read = std::chrono::steady_clock::now();
        for (const double d : doubles) {
            benchmark::DoNotOptimize(neldec::encode(d, rounding));
        }
        const auto encoded = std::chrono::steady_clock::now();
        const double encoding = std::chrono::duration<double>(middle - start).count();
        encode_seconds += encoding;
        from_chars_seconds += std::chrono::duration<double>(end - middle).count();
        reading_seconds += std::chrono::duration<double>(read - end).count();
        double_seconds += std::chrono::duration<double>(encoded - read).count();
        state.SetIterationTime(encoding);
    }
    per_value(state, texts.size());
    const double values = static_cast<double>(texts.size()) * static_cast<double>(state.iterations());
    state.counters["from_chars"] = from_chars_seconds * 1e9 / values;
    state.counters["ratio"] = from_chars_seconds > 0 ? encode_seconds / from_chars_seconds : 0;
    state.counters["reading"] = reading_seconds * 1e9 / values;
    state.counters["as_double"] = double_seconds * 1e9 / values;
}
BENCHMARK(encode_text_against_from_chars)->DenseRange(0, 3)->ArgName("rounding")->UseManualTime();

// Random numbers over the whole range and a little beyond: a random sign,
// and magnitudes spread evenly in the logarithm from 1e-18 to 1e21. Or the
// doubles of the file that NELDEC_BENCH_DOUBLES names, as
// numpy_encode_compare.py passes them, so both time the same numbers.
template <typename Number>
std::vector<Number> random_numbers(std::size_t count) {
    if (const char* path = std::getenv("NELDEC_BENCH_DOUBLES")) {
        std::vector<double> doubles(count);
        std::FILE* file = std::fopen(path, "rb");
        if (file == nullptr || std::fread(doubles.data(), sizeof(double), count, file) != count) {
            std::fprintf(stderr, "%s: cannot read %zu doubles\n", path, count);
            std::exit(2);
        }
        std::fclose(file);
        return {doubles.begin(), doubles.end()};
    }
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> exponent(-18, 21);
    std::vector<Number> all(count);
    for (Number& n : all) {
        const double magnitude = std::pow(10.0, exponent(random));
        n = static_cast<Number>((random() & 1U) != 0 ? -magnitude : magnitude);
    }
    return all;
}

using neldec::detail::Kernel;

// A block of random numbers through one kernel, in one mode.
template <typename Number>
void encode_block(benchmark::State& state, Kernel kernel) {
    const auto count = static_cast<std::size_t>(state.range(1));
    const std::vector<Number> numbers = random_numbers<Number>(count);
    std::vector<neldec::Encoding> encodings(count);
    std::vector<neldec::EncodeStatus> statuses(count);
    const auto rounding = static_cast<neldec::Rounding>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(neldec::detail::encode_values_with(kernel, numbers, encodings, statuses, rounding));
        benchmark::ClobberMemory();
    }
    per_value(state, count);
}

// The same numbers one call at a time, as a caller with one number has to.
void encode_one_by_one(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(1));
    const std::vector<double> numbers = random_numbers<double>(count);
    const auto rounding = static_cast<neldec::Rounding>(state.range(0));
    for (auto _ : state) {
        for (const double x : numbers) {
            benchmark::DoNotOptimize(neldec::encode(x, rounding));
        }
    }
    per_value(state, count);
}
BENCHMARK(encode_one_by_one)
    ->ArgsProduct({{0, 1, 2, 3}, {1'000'000}})
    ->ArgNames({"rounding", "values"})
    ->Unit(benchmark::kMillisecond);

// The same through the C API's single call, whose rounding numbers are the
// C++ modes' own, beside the C++ call on the same numbers: the two take
// turns a few thousand numbers at a time, so that the ratio holds within
// one run whatever the machine does meanwhile. The time reported is the C
// call's.
void encode_one_by_one_c(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(1));
    const std::vector<double> numbers = random_numbers<double>(count);
    const auto rounding = static_cast<int>(state.range(0));
    constexpr std::size_t turn = 4096;
    // Written by every call, as the C++ call's result is returned by each,
    // and taken as read: the loop adds no copies of its own.
    neldec_encoding encoding{};
    float value = 0;
    double c_seconds = 0;
    double cpp_seconds = 0;
    for (auto _ : state) {
        double iteration = 0;
        for (std::size_t first = 0; first < count; first += turn) {
            const std::size_t last = std::min(count, first + turn);
            const auto start = std::chrono::steady_clock::now();
            for (std::size_t i = first; i < last; ++i) {
                benchmark::DoNotOptimize(neldec_encode_double(numbers[i], rounding, &encoding, &value));
                benchmark::ClobberMemory();
            }
            const auto middle = std::chrono::steady_clock::now();
            for (std::size_t i = first; i < last; ++i) {
                benchmark::DoNotOptimize(neldec::encode(numbers[i], static_cast<neldec::Rounding>(rounding)));
            }
            const auto end = std::chrono::steady_clock::now();
            iteration += std::chrono::duration<double>(middle - start).count();
            cpp_seconds += std::chrono::duration<double>(end - middle).count();
        }
        c_seconds += iteration;
        state.SetIterationTime(iteration);
    }
    per_value(state, count);
    const double values = static_cast<double>(count) * static_cast<double>(state.iterations());
    state.counters["cpp"] = cpp_seconds * 1e9 / values;
    state.counters["ratio"] = cpp_seconds > 0 ? c_seconds / cpp_seconds : 0;
}
BENCHMARK(encode_one_by_one_c)
    ->ArgsProduct({{0, 1, 2, 3}, {1'000'000}})
    ->ArgNames({"rounding", "values"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// "/avx512" and the like, or nothing for the library's choice.
std::string kernel_suffix(Kernel kernel, bool chosen) {
    std::string suffix;
    if (!chosen) {
        suffix.push_back('/');
        suffix.append(neldec::detail::name_of(kernel));
    }
    return suffix;
}

// Each block case through each kernel with an encoder of its own that this
// machine runs (named after the kernel), and through the library's choice.
void register_block_cases() {
    for (std::size_t k = 0; k <= neldec::detail::encoder_kernels.size(); ++k) {
        const bool chosen = k == neldec::detail::encoder_kernels.size();
        const Kernel kernel = chosen ? neldec::detail::fastest_kernel() : neldec::detail::encoder_kernels[k];
        if (!neldec::detail::runs_here(kernel)) {
            continue;
        }
        const std::string name = kernel_suffix(kernel, chosen);
        benchmark::RegisterBenchmark(("encode_block<double>" + name).c_str(), encode_block<double>, kernel)
            ->ArgsProduct({{0, 1, 2, 3}, {1'000'000}})
            ->ArgNames({"rounding", "values"})
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("encode_block<float>" + name).c_str(), encode_block<float>, kernel)
            ->ArgsProduct({{0, 1, 2, 3}, {1'000'000}})
            ->ArgNames({"rounding", "values"})
            ->Unit(benchmark::kMillisecond);
    }
}

void canonical_and_neighbours(benchmark::State& state) {
    const std::vector<float> values = {0.045F, 1.0F, -2.5F, 1013.25F, 6.5535e19F, 1e-16F, 0.1F, 32768.0F};
    for (auto _ : state) {
        for (const float value : values) {
            benchmark::DoNotOptimize(neldec::canonical_encoding(value));
            benchmark::DoNotOptimize(neldec::next_decodable_below(value));
            benchmark::DoNotOptimize(neldec::next_decodable_above(value));
        }
    }
    per_value(state, values.size());
}
BENCHMARK(canonical_and_neighbours);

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
