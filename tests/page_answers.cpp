// The page's answers from its own entry points, built natively, for the
// tests to read with real parsers and hold to nelfp's:
//   page_answers explain 7D002D ...         the answer to each, a line each
//   page_answers encode ROUNDING NUMBER ...  the answer to each, a line each
//   page_answers dump-text FILE              a pasted dump's answer
//   page_answers dump-csv NAME FORMAT FILE   the dump panel's CSV of FILE's bytes, named NAME
#include <neldec/hex_text.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wasm_exports.hpp"

namespace {

bool read_file(const char* path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() && in.is_open();
}

void print(const char* answer) {
    std::fwrite(answer, 1, neldec_answer_size(), stdout);
    std::fputc('\n', stdout);
}

int usage() {
    std::fputs(
        "usage: page_answers explain BYTES... | encode ROUNDING NUMBER... | dump-text FILE | "
        "dump-csv NAME FORMAT FILE\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) {
        return usage();
    }
    const std::string_view command = args[0];
    if (command == "explain") {
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::optional<neldec::Encoding> e = neldec::read_encoding(args[i]);
            if (!e) {
                return usage();
            }
            print(neldec_explain(e->control, e->high, e->low));
        }
        return 0;
    }
    if (command == "encode" && args.size() >= 2) {
        for (std::size_t i = 2; i < args.size(); ++i) {
            print(neldec_encode(args[i].data(), args[i].size(), args[1].data(), args[1].size()));
        }
        return 0;
    }
    std::string bytes;
    if (command == "dump-text" && args.size() == 2 && read_file(argv[2], bytes)) {
        print(neldec_dump_text(bytes.data(), bytes.size(), nullptr, 0));
        return 0;
    }
    if (command == "dump-csv" && args.size() == 4 && read_file(argv[4], bytes)) {
        std::uint8_t* const room = neldec_dump_room(bytes.size(), args[1].data(), args[1].size());
        if (room == nullptr) {
            return 1;
        }
        std::copy(bytes.begin(), bytes.end(), room);
        static_cast<void>(neldec_dump_decode("chl", 3, 0, 3));
        const char* const csv = neldec_dump_csv(0, bytes.size(), args[2].data(), args[2].size());
        std::fwrite(csv, 1, neldec_answer_size(), stdout);
        return 0;
    }
    return usage();
}
