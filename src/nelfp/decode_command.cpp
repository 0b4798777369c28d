// nelfp decode [--binary] [--format=FORMAT] [--csv] [FILE]...
#include <neldec/number_text.hpp>
#include <neldec/three_byte_value.hpp>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "command_line.hpp"
#include "commands.hpp"
#include "output.hpp"
#include "record_reader.hpp"

namespace nelfp {
namespace {

constexpr std::string_view decode_usage =
    "Usage: nelfp decode [OPTION]... [FILE]...\n"
    "Decode the records of each FILE in turn, or of standard input when there is\n"
    "no FILE or FILE is -, and write one line for each.\n"
    "\n"
    "A text record is a line of three hex bytes (7D 00 2D, 0x allowed) or six hex\n"
    "digits (7D002D). Blank lines and lines starting with # are skipped.\n"
    "\n"
    "  -b, --binary         read packed three-byte records, control byte first\n"
    "  -f, --format=FORMAT  fixed: two decimals, as neldec prints (the default);\n"
    "                       shortest: the shortest text that reads back the same;\n"
    "                       exact: every digit of the stored value\n"
    "      --csv            write position,control,high,low,valid,value rows\n"
    "  -h, --help           show this help\n"
    "\n"
    "A record whose valid bit is clear gives 'invalid'. Exit status: 0 when every\n"
    "record was valid, 1 when one was not, 2 for trouble; the first malformed\n"
    "record stops the run.\n";

enum class Format { fixed, shortest, exact };

struct Settings {
    bool binary = false;
    bool csv = false;
    Format format = Format::fixed;
};

// What a run has met so far.
struct Tally {
    bool invalid = false;
    bool trouble = false;
};

constexpr std::size_t longest_line = 4096;

void write_number(std::uint64_t n) {
    std::array<char, 24> digits{};
    auto* const end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
    write_out(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
}

void write_value(float value, Format format) {
    switch (format) {
    case Format::fixed:
        write_out(neldec::fixed_text(value).view());
        break;
    case Format::shortest:
        write_out(neldec::shortest_text(value).view());
        break;
    case Format::exact:
        write_out(neldec::exact_text(value).view());
        break;
    }
}

void write_record(const Settings& settings, std::uint64_t position, const std::uint8_t* bytes,
                  const neldec::DecodeResult& result) {
    if (settings.csv) {
        write_number(position);
        for (int i = 0; i < 3; ++i) {
            write_out(',');
            write_hex_byte(bytes[i]);
        }
        write_out(result.valid ? ",true," : ",false,");
        if (result.valid) {
            write_value(result.value, settings.format);
        }
    } else if (result.valid) {
        write_value(result.value, settings.format);
    } else {
        write_out("invalid");
    }
    write_out('\n');
}

std::string position_text(std::string_view name, std::uint64_t position) {
    return std::string(name) + ":" + std::to_string(position);
}

// A file that cannot be read to its end is trouble, but the run goes on
// with the next.
bool complain_about_reading(std::string_view name, Tally& tally) {
    complain({name, ": read error: ", std::strerror(errno)});
    tally.trouble = true;
    return true;
}

// Each reader returns false when malformed input stops the run.
bool decode_line(const Settings& settings, std::string_view name, std::uint64_t number, std::string_view line,
                 Tally& tally) {
    const RecordLine record = read_record_line(line);
    if (record.kind == LineKind::skipped) {
        return true;
    }
    if (record.kind == LineKind::malformed) {
        if (record.token.empty()) {
            complain({position_text(name, number), ": ", record.problem});
        } else {
            complain({position_text(name, number), ": '", record.token, "': ", record.problem});
        }
        tally.trouble = true;
        return false;
    }
    std::array<neldec::DecodeResult, 1> result{};
    static_cast<void>(neldec::decode_three_byte_values(record.bytes, result));
    tally.invalid = tally.invalid || !result[0].valid;
    write_record(settings, number, record.bytes.data(), result[0]);
    return true;
}

bool decode_text(const Settings& settings, std::FILE* file, std::string_view name, Tally& tally) {
    std::array<char, 1 << 16> chunk{};
    std::string partial;
    std::uint64_t number = 0;
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
        std::string_view data(chunk.data(), got);
        while (!data.empty()) {
            const std::size_t end = data.find('\n');
            if (partial.size() + std::min(end, data.size()) > longest_line) {
                complain({position_text(name, number + 1), ": line longer than 4096 bytes"});
                tally.trouble = true;
                return false;
            }
            if (end == std::string_view::npos) {
                partial.append(data);
                break;
            }
            ++number;
            bool go_on = true;
            if (partial.empty()) {
                go_on = decode_line(settings, name, number, data.substr(0, end), tally);
            } else {
                partial.append(data.substr(0, end));
                go_on = decode_line(settings, name, number, partial, tally);
                partial.clear();
            }
            if (!go_on) {
                return false;
            }
            data.remove_prefix(end + 1);
        }
    }
    if (std::ferror(file) != 0) {
        return complain_about_reading(name, tally);
    }
    return partial.empty() || decode_line(settings, name, number + 1, partial, tally);
}

bool decode_binary(const Settings& settings, std::FILE* file, std::string_view name, Tally& tally) {
    constexpr std::size_t records_at_once = 1 << 14;
    std::array<std::uint8_t, 3 * records_at_once> bytes{};
    std::array<neldec::DecodeResult, records_at_once> results{};
    std::size_t held = 0;  // bytes of a record not yet whole
    std::uint64_t index = 0;
    std::size_t got = 0;
    while ((got = std::fread(bytes.data() + held, 1, bytes.size() - held, file)) > 0) {
        held += got;
        const std::size_t count = neldec::decode_three_byte_values(std::span(bytes.data(), held), results);
        for (std::size_t i = 0; i < count; ++i) {
            tally.invalid = tally.invalid || !results[i].valid;
            write_record(settings, index + i, bytes.data() + 3 * i, results[i]);
        }
        index += count;
        const std::size_t rest = held - 3 * count;
        std::memmove(bytes.data(), bytes.data() + 3 * count, rest);
        held = rest;
    }
    if (std::ferror(file) != 0) {
        return complain_about_reading(name, tally);
    }
    if (held != 0) {
        complain(
            {position_text(name, 3 * index), ": partial record of ", held == 1 ? "1 byte" : "2 bytes", " at the end"});
        tally.trouble = true;
        return false;
    }
    return true;
}

bool parse_format(std::string_view text, Format& format) {
    if (text == "fixed") {
        format = Format::fixed;
    } else if (text == "shortest") {
        format = Format::shortest;
    } else if (text == "exact") {
        format = Format::exact;
    } else {
        usage_error("decode", {"invalid format '", text, "' (fixed, shortest or exact)"});
        return false;
    }
    return true;
}

}  // namespace

int decode_command(int argc, char** argv) {
    static constexpr std::array<option, 5> long_options = {{
        {"binary", no_argument, nullptr, 'b'},
        {"format", required_argument, nullptr, 'f'},
        {"csv", no_argument, nullptr, 'c'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    }};
    Settings settings;
    bool help = false;
    std::vector<const char*> files;
    const CommandLine line{argc, argv, "+:bf:h", long_options.data(), false};
    const bool parsed = parse_command_line(
        line,
        [&](int code, const char* argument) {
            switch (code) {
            case 'b':
                settings.binary = true;
                return true;
            case 'f':
                return parse_format(argument, settings.format);
            case 'c':
                settings.csv = true;
                return true;
            default:
                help = true;
                return true;
            }
        },
        files);
    if (!parsed) {
        return status_trouble;
    }
    if (help) {
        write_out(decode_usage);
        return finish_output(0);
    }
    if (files.empty()) {
        files.push_back("-");
    }

    if (settings.csv) {
        write_out("position,control,high,low,valid,value\n");
    }
    Tally tally;
    for (const char* path : files) {
        const bool is_stdin = std::strcmp(path, "-") == 0;
        std::FILE* file = is_stdin ? stdin : std::fopen(path, "rb");
        if (file == nullptr) {
            complain({path, ": ", std::strerror(errno)});
            tally.trouble = true;
            continue;
        }
#ifdef _WIN32
        if (is_stdin) {
            _setmode(_fileno(stdin), _O_BINARY);
        }
#endif
        const bool go_on =
            settings.binary ? decode_binary(settings, file, path, tally) : decode_text(settings, file, path, tally);
        if (!is_stdin) {
            std::fclose(file);  // NOLINT(cppcoreguidelines-owning-memory)
        }
        if (!go_on) {
            break;
        }
    }
    return finish_output(tally.trouble ? status_trouble : (tally.invalid ? 1 : 0));
}

}  // namespace nelfp
