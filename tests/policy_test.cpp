// The page's C++ held to the record policy's table, which nelfp and the
// Python module are held to as well (python/tests/test_policy.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "converter.hpp"
#include "dump.hpp"
#include "stream.hpp"

namespace {

std::vector<std::vector<std::string>> rows(std::string_view kind) {
    std::ifstream table(NELDEC_POLICY_TABLE);
    std::vector<std::vector<std::string>> found;
    for (std::string line; std::getline(table, line);) {
        if (!line.starts_with(std::string(kind) + " |")) {
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream parts(line);
        for (std::string field; std::getline(parts, field, '|');) {
            const std::size_t first = field.find_first_not_of(' ');
            fields.push_back(first == std::string::npos ? ""
                                                        : field.substr(first, field.find_last_not_of(' ') - first + 1));
        }
        if (line.ends_with('|')) {
            fields.emplace_back();
        }
        fields.erase(fields.begin());
        found.push_back(fields);
    }
    return found;
}

std::vector<std::uint8_t> from_hex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(text.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

std::vector<std::string> words(const std::string& text) {
    std::stringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) {
        out.push_back(w);
    }
    return out;
}

TEST(PagePolicy, DecodesEachLayoutAsThePolicySays) {
    const auto layouts = rows("layout");
    ASSERT_FALSE(layouts.empty());
    for (const auto& row : layouts) {
        const std::string& count = row[4];
        if (count != "-") {
            continue;  // the page decodes every record
        }
        neldec_web::Dump dump;
        dump.bytes = from_hex(row[0]);
        dump.form = neldec_web::FileForm::binary;
        const std::string answer = neldec_web::decode_dump(dump, row[1], std::stod(row[2]), std::stod(row[3]));
        const std::string& problem = row[6];
        EXPECT_EQ(answer.find("\"ok\":true") != std::string::npos, problem.empty()) << answer;
        if (!problem.empty() && problem != "refused") {
            EXPECT_NE(answer.find("\"message\":\"" + problem + "\""), std::string::npos) << answer;
        }
        if (problem != "refused") {
            EXPECT_EQ(dump.values.size(), std::stoul(row[5])) << answer;
        }
    }
}

TEST(PagePolicy, TakesTheSameNames) {
    for (const auto& row : rows("names")) {
        for (const bool taken : {true, false}) {
            for (const std::string& name : words(taken ? row[1] : row[2])) {
                bool ok = false;
                if (row[0] == "rounding") {
                    ok = neldec_web::encode_json("1", name).find("\"status\":\"ok\"") != std::string::npos;
                } else if (row[0] == "format") {
                    neldec_web::Dump dump;
                    dump.bytes = {0x40, 0x00, 0x01};
                    dump.form = neldec_web::FileForm::binary;
                    static_cast<void>(neldec_web::decode_dump(dump, "chl", 0, 3));
                    ok = neldec_web::dump_rows_json(dump, 0, 1, name) != "[]";
                } else {
                    neldec_web::Dump dump;
                    dump.form = neldec_web::FileForm::binary;
                    ok = neldec_web::decode_dump(dump, name, 0, 3).find("\"ok\":true") != std::string::npos;
                }
                EXPECT_EQ(ok, taken) << row[0] << " " << name;
            }
        }
    }
}

// A chosen file is told apart: text that reads as a dump is one; anything
// else is packed records, and text that no dump form reads is refused.
TEST(PagePolicy, TellsADumpFromPackedBytes) {
    struct Case {
        std::string bytes;
        std::string form;
        bool ok;
        std::size_t records;
    };
    const std::vector<Case> cases = {
        {"00000000: 7d00 2d40 0001  }.-@..\n", "\"form\":\"hex\"", true, 2},
        {std::string("\x7d\x00\x2d", 3), "\"form\":\"binary\"", true, 1},
        {"7D 00 2D\n40 00 01\n", "\"form\":\"hex\"", true, 2},
        {"0000000 007d 402d\n0000004\n", "\"form\":\"hex\"", false, 0},
    };
    for (const Case& c : cases) {
        neldec_web::Dump dump;
        dump.bytes.assign(c.bytes.begin(), c.bytes.end());
        const std::string read = neldec_web::read_file(dump, "auto");
        EXPECT_NE(read.find(c.form), std::string::npos) << read;
        EXPECT_EQ(read.find("\"ok\":true") != std::string::npos, c.ok) << read;
        if (c.ok) {
            static_cast<void>(neldec_web::decode_dump(dump, "chl", 0, 3));
            EXPECT_EQ(dump.values.size(), c.records) << read;
        }
    }
    // Offsets are the dump's own.
    neldec_web::Dump dump;
    EXPECT_EQ(neldec_web::read_dump_text(dump, "0000006 7d 00 2d\n0000011\n", "o"), "{\"ok\":true}");
    static_cast<void>(neldec_web::decode_dump(dump, "chl", 0, 3));
    EXPECT_EQ(neldec_web::dump_csv(dump, 0, 1, "fixed"),
              "file,line,offset,control,high,low,valid,value\n-,,6,7D,00,2D,true,0.05\n");
}

// A file streamed in blocks of any size, as the page's worker reads it,
// gives the records, the values and the end's message that reading it
// whole does.
TEST(PagePolicy, StreamsAsItReadsWhole) {
    struct Input {
        std::string form;
        std::vector<std::uint8_t> bytes;
        std::string order;
        double skip;
        double stride;
    };
    std::vector<Input> inputs;
    for (const auto& row : rows("layout")) {
        if (row[4] == "-") {
            inputs.push_back({"binary", from_hex(row[0]), row[1], std::stod(row[2]), std::stod(row[3])});
        }
    }
    const std::string dump = "00000010: 7d00 2d40 0001 ffff 8000 0102 03  }.-@.........\n";
    inputs.push_back({"hex", {dump.begin(), dump.end()}, "chl", 1, 4});
    inputs.push_back({"auto", {dump.begin(), dump.end() - 20}, "chl", 0, 3});
    for (const Input& input : inputs) {
        neldec_web::Dump whole;
        whole.bytes = input.bytes;
        const std::string read = neldec_web::read_file(whole, input.form);
        const std::string decoded = neldec_web::decode_dump(whole, input.order, input.skip, input.stride);
        for (const std::size_t block : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
            neldec_web::Stream stream;
            std::string last = neldec_web::start_stream(stream, input.form, "", input.order, input.skip, input.stride);
            const bool started = last.find("\"ok\":false") == std::string::npos;
            std::vector<float> values;
            for (std::size_t at = 0; started && at < input.bytes.size(); at += block) {
                last = neldec_web::feed_stream(
                    stream, std::span(input.bytes).subspan(at, std::min(block, input.bytes.size() - at)));
                values.insert(values.end(), stream.values.begin(), stream.values.end());
            }
            if (started && last.find("\"ok\":false") == std::string::npos) {
                last = neldec_web::finish_stream(stream);
                values.insert(values.end(), stream.values.begin(), stream.values.end());
            }
            const auto message = [](const std::string& json) {
                const std::size_t at = json.find("\"message\":");
                return at == std::string::npos ? std::string() : json.substr(at, json.find('"', at + 11) - at);
            };
            const bool read_ok = read.find("\"ok\":false") == std::string::npos;
            EXPECT_EQ(message(last), message(read_ok ? decoded : read)) << input.order << " block " << block;
            if (read_ok) {
                EXPECT_EQ(values, whole.values) << decoded << " block " << block;
            }
        }
    }
}

}  // namespace
