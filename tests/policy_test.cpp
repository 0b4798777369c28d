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
#include <tuple>
#include <vector>

#include "converter.hpp"
#include "dump.hpp"
#include "rendering/json.hpp"
#include "stream.hpp"

namespace {

// Reads the policy table afresh on each call and keeps the lines that begin with the kind, one
// space and a bar, so a longer kind with the same beginning is not taken too. The kind is dropped
// from the row, which makes row[0] the column after it. A table that cannot be opened gives no
// rows at all, since the first getline fails.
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
            // Spaces are trimmed at both ends and kept inside, for words() to split later. A
            // column of nothing but spaces has no first character to find and becomes an empty
            // string, where substr from npos would throw.
            const std::size_t first = field.find_first_not_of(' ');
            fields.push_back(first == std::string::npos ? ""
                                                        : field.substr(first, field.find_last_not_of(' ') - first + 1));
        }
        // getline gives no field after a bar that ends the line: "a | b |" comes out as "a" and
        // "b". The empty last column is added here, so that a test can index it, as the layout
        // test does with row[6].
        if (line.ends_with('|')) {
            fields.emplace_back();
        }
        fields.erase(fields.begin());
        found.push_back(fields);
    }
    return found;
}

// Takes two digits at a time with nothing between them, so "7D002D" gives 7D, 00 and 2D. An odd
// digit at the end is dropped, and a pair that does not begin as a number makes stoul throw, which
// fails the test.
std::vector<std::uint8_t> from_hex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(text.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// Splits at whitespace of any length, so no word is empty. Blank text gives an empty list, on
// which back() must not be called.
std::vector<std::string> words(const std::string& text) {
    std::stringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) {
        out.push_back(w);
    }
    return out;
}

// Whether decode_dump's answer says that `records` were decoded, with no
// trouble.
bool decoded(const std::string& answer, std::size_t records) {
    // The comma after the count is part of what is looked for: without it, 1 record would also
    // match an answer that says 12.
    return answer.starts_with("{\"ok\":true,") &&
           answer.find("\"records\":" + std::to_string(records) + ",") != std::string::npos;
}

// The columns of a layout row, as they are used here: the bytes in hex, the byte order, the skip,
// the stride, a limit on the records or "-", the number of records decoded, and the problem, which
// is empty when there is none.
TEST(PagePolicy, DecodesEachLayoutAsThePolicySays) {
    const auto layouts = rows("layout");
    ASSERT_FALSE(layouts.empty());
    for (const auto& row : layouts) {
        const std::string& count = row[4];
        if (count != "-") {
            continue;  // the page decodes every record
        }
        // The bytes are put in place by hand, without read_file, so the form has to be set by hand
        // as well for them to be taken as packed records.
        neldec_web::Dump dump;
        dump.bytes = from_hex(row[0]);
        dump.form = neldec_web::FileForm::binary;
        const std::string answer = neldec_web::decode_dump(dump, row[1], std::stod(row[2]), std::stod(row[3]));
        const std::string& problem = row[6];
        EXPECT_EQ(answer.find("\"ok\":true") != std::string::npos, problem.empty()) << answer;
        // "refused" in the table stands for a setting that is turned down, whatever the words; any
        // other problem is the exact message the page must give.
        if (!problem.empty() && problem != "refused") {
            EXPECT_NE(answer.find("\"message\":\"" + problem + "\""), std::string::npos) << answer;
        }
        // A problem met while reading still leaves the records before it, so the count is checked
        // for those rows too. A refused row is left out, as nothing was decoded for it.
        if (problem != "refused") {
            EXPECT_EQ(dump.values.size(), std::stoul(row[5])) << answer;
        }
    }
}

// A names row holds what is named, then the names to be taken, then the names to be refused. Both
// lists go through the same calls, so a name that the page wrongly takes fails as surely as one it
// wrongly refuses.
TEST(PagePolicy, TakesTheSameNames) {
    for (const auto& row : rows("names")) {
        for (const bool taken : {true, false}) {
            for (const std::string& name : words(taken ? row[1] : row[2])) {
                bool ok = false;
                if (row[0] == "rounding") {
                    ok = neldec_web::encode_json("1", name).find("\"status\":\"ok\"") != std::string::npos;
                } else if (row[0] == "format") {
                    // A format shows only in the rows it writes, so one good record is decoded
                    // first. With that record there, "[]" can mean only that the name was not
                    // taken.
                    neldec_web::Dump dump;
                    dump.bytes = {0x40, 0x00, 0x01};
                    dump.form = neldec_web::FileForm::binary;
                    ASSERT_TRUE(decoded(neldec_web::decode_dump(dump, "chl", 0, 3), 1));
                    ok = neldec_web::dump_rows_json(dump, 0, 1, name) != "[]";
                } else {
                    // No bytes are needed for a byte order: with an empty dump the name alone
                    // decides whether the answer is ok.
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
    // The packed record is built with its length, as its 00 byte would end a plain literal after
    // 7D. The last case is a dump of two-byte words: it is recognised as hex and then refused,
    // which is why its form is still "hex" while ok is false.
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
            EXPECT_TRUE(decoded(neldec_web::decode_dump(dump, "chl", 0, 3), c.records)) << read;
            EXPECT_EQ(dump.values.size(), c.records) << read;
        }
    }
    // Offsets are the dump's own.
    neldec_web::Dump dump;
    // The offsets are octal: 6 and 11 are 6 and 9, three bytes apart, which is the one record's
    // length. The CSV line below must therefore say offset 6, not 0, and the fixed format shows
    // 0.045 as 0.05.
    EXPECT_EQ(neldec_web::read_dump_text(dump, "0000006 7d 00 2d\n0000011\n", "o"), "{\"ok\":true}");
    EXPECT_TRUE(decoded(neldec_web::decode_dump(dump, "chl", 0, 3), 1));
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
    // Thirteen bytes in the dump: a skip of 1 leaves twelve, which are three strides of 4, so
    // records and gaps both fall across the blocks.
    const std::string dump = "00000010: 7d00 2d40 0001 ffff 8000 0102 03  }.-@.........\n";
    inputs.push_back({"hex", {dump.begin(), dump.end()}, "chl", 1, 4});
    // Leaving off the last 20 characters ends the text at "8000 010", in the middle of a byte pair
    // and without a newline, so the end of the input has to be dealt with by finish_stream.
    inputs.push_back({"auto", {dump.begin(), dump.end() - 20}, "chl", 0, 3});
    for (const Input& input : inputs) {
        neldec_web::Dump whole;
        whole.bytes = input.bytes;
        const std::string read = neldec_web::read_file(whole, input.form);
        const std::string decoded = neldec_web::decode_dump(whole, input.order, input.skip, input.stride);
        // Blocks of 1 split every record and every hex pair, blocks of 5 cut at a different place
        // in a record each time, and 4096 takes the dump line above in one piece.
        for (const std::size_t block : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
            neldec_web::Stream stream;
            std::string last = neldec_web::start_stream(stream, input.form, "", input.order, input.skip, input.stride);
            const bool started = last.find("\"ok\":false") == std::string::npos;
            std::vector<float> values;
            for (std::size_t at = 0; started && at < input.bytes.size(); at += block) {
                last = neldec_web::feed_stream(
                    stream, std::span(input.bytes).subspan(at, std::min(block, input.bytes.size() - at)));
                // stream.values is taken after each call and added up here: a block's answer
                // leaves just the records that block completed, and the sum must equal the whole
                // reading's values.
                values.insert(values.end(), stream.values.begin(), stream.values.end());
            }
            if (started && last.find("\"ok\":false") == std::string::npos) {
                last = neldec_web::finish_stream(stream);
                values.insert(values.end(), stream.values.begin(), stream.values.end());
            }
            // The key with its colon is 10 characters and the opening quote one more, so the
            // search for the closing quote starts at 11. A message with an escaped quote is cut
            // short there, on both sides of the comparison alike.
            const auto message = [](const std::string& json) {
                const std::size_t at = json.find("\"message\":");
                return at == std::string::npos ? std::string() : json.substr(at, json.find('"', at + 11) - at);
            };
            const bool read_ok = read.find("\"ok\":false") == std::string::npos;
            // When the whole reading fails in read_file, that is the message to match, since the
            // decoding after it says nothing about the input.
            EXPECT_EQ(message(last), message(read_ok ? decoded : read)) << input.order << " block " << block;
            if (read_ok) {
                EXPECT_EQ(values, whole.values) << decoded << " block " << block;
            }
        }
    }
}

// The troubles the page can meet stop it as they stop nelfp: the records
// before the trouble are decoded and shown, none after it, the trouble the
// message under them.
TEST(PagePolicy, StopsAtTroubleAsThePolicySays) {
    struct Case {
        std::string_view kind;
        std::string_view dump;  // a pasted dump, or packed records
        bool pasted;
        std::size_t records;
        std::string_view message;
    };
    const std::vector<Case> cases = {
        {"a malformed record", "7d 00 2d\nzz\n40 00 01\n", true, 1, "line 2: \"zz\": not hex byte pairs"},
        {"a malformed record", "00000000: 7d00 2d40 0001  }.-@..\nzz\n", true, 2,
         "line 2: \"zz\": not a line of xxd's dump"},
        {"a partial record at the end", std::string_view("\x7d\x00\x2d\x40", 4), false, 1,
         "partial record of 1 byte at offset 3, at the end"},
        {"a partial record at the end", "7d 00 2d 40\n", true, 1, "partial record of 1 byte at offset 3, at the end"},
    };
    std::vector<std::string> met;
    // The last word of the third column tells whether the page can meet the trouble; that column
    // must not be blank, as back() is taken.
    for (const auto& row : rows("trouble")) {
        if (words(row[2]).back() != "page") {
            continue;
        }
        met.push_back(row[0]);
        EXPECT_EQ(row[1], "the file");  // the page's one input
    }
    // Ties the cases to the table: a trouble added there for the page fails here until it is given
    // a case above.
    ASSERT_EQ(met, (std::vector<std::string>{"a malformed record", "a partial record at the end"}));
    for (const Case& c : cases) {
        neldec_web::Dump dump;
        if (c.pasted) {
            // The answer is dropped on purpose, as a trouble found while reading the text must
            // come back in decode_dump's answer, which is what is checked.
            static_cast<void>(neldec_web::read_dump_text(dump, c.dump));
        } else {
            dump.bytes.assign(c.dump.begin(), c.dump.end());
        }
        const std::string answer = neldec_web::decode_dump(dump, "chl", 0, 3);
        // The message goes through json_string because those about "zz" hold quotes, which the
        // answer has escaped.
        EXPECT_TRUE(answer.starts_with("{\"ok\":false,\"message\":" + neldec_rendering::json_string(c.message) + ","))
            << c.kind << ": " << answer;
        EXPECT_NE(answer.find("\"records\":" + std::to_string(c.records) + ","), std::string::npos) << answer;
        EXPECT_EQ(dump.values.size(), c.records) << c.kind;
    }
}

// A setting that cannot be used leaves the records and their rows as they
// were, and says why.
TEST(PagePolicy, KeepsTheLastTableForASettingItCannotUse) {
    neldec_web::Dump dump;
    dump.bytes = {0x7D, 0x00, 0x2D, 0x40, 0x00, 0x01};
    ASSERT_TRUE(decoded(neldec_web::decode_dump(dump, "chl", 0, 3), 2));
    const std::string rows_before = neldec_web::dump_rows_json(dump, 0, 2, "fixed");
    for (const auto& [order, stride, why] :
         {std::tuple{"chl", 2.0, "the stride is at least 3, the bytes of one record"},
          std::tuple{"chl", 3.5, "the skip and the stride are whole numbers of bytes"},
          std::tuple{"CHL", 3.0, "unknown byte order 'CHL' (chl, clh, hlc, lhc, hcl or lch)"}}) {
        // "kept" tells the page that its table still stands; the whole answer is compared, so a
        // further field would fail too.
        const std::string refused = "{\"ok\":false,\"message\":\"" + std::string(why) + "\",\"kept\":true}";
        EXPECT_EQ(neldec_web::decode_dump(dump, order, 0, stride), refused);
        // The page asks before it reads again: the same answer.
        EXPECT_EQ(neldec_web::layout_json(order, 0, stride), refused);
        EXPECT_EQ(neldec_web::dump_rows_json(dump, 0, 2, "fixed"), rows_before);
    }
    // A skip larger than the stride is a usable setting.
    EXPECT_EQ(neldec_web::layout_json("lhc", 5, 4), "{\"ok\":true}");
}

// A dump whose '*' stands for more than the page can hold at once stops
// the reading with a message, where holding it would end the page.
TEST(PagePolicy, RefusesARepeatTooLongToHold) {
    // od -tx1 of 1 GiB of zeros: a line, a '*', the end's offset.
    const std::string dump = "0000000 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n*\n10000000000\n";
    // The end's offset 10000000000 is octal, 8 to the 10th, which is 2^30 bytes.
    neldec_web::Stream stream;
    ASSERT_EQ(neldec_web::start_stream(stream, "hex", "o", "chl", 0, 3), R"({"ok":true})");
    const auto* const bytes = static_cast<const std::uint8_t*>(static_cast<const void*>(dump.data()));
    std::string last = neldec_web::feed_stream(stream, std::span(bytes, dump.size()));
    // Either call may report the trouble, but a failed stream is not finished, so that its message
    // is not replaced.
    if (last.find("\"ok\":false") == std::string::npos) {
        last = neldec_web::finish_stream(stream);
    }
    EXPECT_NE(last.find("more than 64 MiB of bytes at once"), std::string::npos) << last;
    // 2^27 is 128 MiB, twice the limit in the message, which leaves a vector room to grow while
    // still proving that the 1 GiB was not allocated.
    EXPECT_LT(stream.bytes.capacity(), std::size_t{1} << 27U);
}

// Text records read in blocks of any size give what one block gives: the
// same records, the same offsets and lines, the same stop.
TEST(PagePolicy, StreamsTextRecordsInAnyBlocks) {
    struct Case {
        std::string text;
        std::vector<double> places;  // offset and line of each record
        std::string message;
    };
    const std::vector<Case> cases = {
        {"# c\r\n7D 0 2D\r\n\n40 FF FF  # n\n30 00 01", {5, 2, 15, 4, 29, 5}, ""},
        {"7D 00 2D\nzz\n40 FF FF\n", {0, 1}, R"(line 2: \"zz\": not three hex bytes or six hex digits)"},
        {"7D 00 2D\n" + std::string(5000, '7') + "\n", {0, 1}, "line 2: line longer than 4096 bytes"},
    };
    const auto failed = [](const std::string& json) { return json.find("\"ok\":false") != std::string::npos; };
    for (const Case& c : cases) {
        for (const std::size_t block : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
            neldec_web::Stream stream;
            ASSERT_EQ(neldec_web::start_stream(stream, "auto", "", "chl", 0, 3), R"({"ok":true})");
            std::string last;
            std::vector<double> places;
            std::size_t records = 0;
            // Must run once after each feed and after the finish: places and values hold what the
            // latest call gave, as the sums below require.
            const auto keep = [&] {
                places.insert(places.end(), stream.places.begin(), stream.places.end());
                records += stream.values.size();
            };
            const auto* const bytes = static_cast<const std::uint8_t*>(static_cast<const void*>(c.text.data()));
            for (std::size_t at = 0; at < c.text.size() && !failed(last); at += block) {
                last = neldec_web::feed_stream(stream, std::span(bytes + at, std::min(block, c.text.size() - at)));
                keep();
            }
            if (!failed(last)) {
                last = neldec_web::finish_stream(stream);
                keep();
                EXPECT_NE(last.find("\"form\":\"text\""), std::string::npos) << last;
            }
            EXPECT_EQ(places, c.places) << c.text.substr(0, 20) << " block " << block;
            EXPECT_EQ(records, c.places.size() / 2);
            EXPECT_EQ(failed(last), !c.message.empty()) << last;
            // An empty message is found in any answer, so for the first case the line above is the
            // real check.
            EXPECT_NE(last.find(c.message), std::string::npos) << last << " block " << block;
        }
    }
}

}  // namespace
