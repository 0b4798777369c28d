// nelfp decode on a file of more than 4 GiB, where a 32-bit size_t does
// not reach: the file streams through, and every offset and byte count
// beyond 4 GiB is right. The file is sparse, a few records in 4 GiB of
// holes; where the file system keeps no holes the tests are skipped.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "child_process.hpp"

namespace {

using test_support::run_child;

constexpr std::uint64_t gib = std::uint64_t{1} << 30U;
constexpr std::uint64_t records = 5;  // record k, the value k + 1, at k GiB: 4 GiB and 3 bytes

class LargeFile : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::error_code error;
        path_ = std::filesystem::temp_directory_path(error) / ("nelfp_large_file_test." + std::to_string(::getpid()));
        { const std::ofstream file(path_, std::ios::binary); }
        std::filesystem::resize_file(path_, (records - 1) * gib + 3, error);
        if (error) {
            skip_reason_ = "no file of 4 GiB here: " + error.message();
            return;
        }
        std::fstream file(path_, std::ios::binary | std::ios::in | std::ios::out);
        for (std::uint64_t k = 0; k < records && file; ++k) {
            const char record[] = {0x40, 0x00, static_cast<char>(k + 1)};
            file.seekp(static_cast<std::streamoff>(k * gib));
            file.write(record, sizeof record);
        }
        file.close();
        struct stat info {};
        if (!file || ::stat(path_.c_str(), &info) != 0) {
            skip_reason_ = "the records could not be written into the file";
        } else if (static_cast<std::uint64_t>(info.st_blocks) * 512 > (std::uint64_t{64} << 20U)) {
            skip_reason_ = "the file system keeps no holes: the file would fill 4 GiB";
        }
    }

    static void TearDownTestSuite() {
        std::error_code error;
        std::filesystem::remove(path_, error);
    }

    void SetUp() override {
        if (!skip_reason_.empty()) {
            GTEST_SKIP() << skip_reason_;
        }
    }

    static inline std::filesystem::path path_;
    static inline std::string skip_reason_;
};

// Every record, one a GiB, read through the holes between them.
TEST_F(LargeFile, StreamsThroughWithOffsetsBeyondFourGiB) {
    const std::string path = path_.string();
    const auto result = run_child(NELFP_EXECUTABLE,
                                  {"nelfp", "decode", "--binary", "--stride=1073741824", "--csv", "--progress", path});
    std::string expected = "file,line,offset,control,high,low,valid,value\n";
    for (std::uint64_t k = 0; k < records; ++k) {
        expected += path + ",," + std::to_string(k * gib) + ",40,00,0" + std::to_string(k + 1) + ",true," +
                    std::to_string(k + 1) + ".00\n";
    }
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // The closing line counts every byte; a line on the way shows a share
    // of the whole size, which is never past it.
    EXPECT_NE(result.err.find("nelfp: 5 records, 4295.0 MB read, "), std::string::npos) << result.err;
    for (std::size_t at = result.err.find('%'); at != std::string::npos; at = result.err.find('%', at + 1)) {
        const std::size_t start = result.err.rfind(' ', at) + 1;
        EXPECT_LE(std::stoi(result.err.substr(start, at - start)), 100) << result.err;
    }
}

// A skip past 4 GiB lands where it says.
TEST_F(LargeFile, SkipsPastFourGiB) {
    const std::string path = path_.string();
    const auto result = run_child(
        NELFP_EXECUTABLE, {"nelfp", "decode", "--binary", "--skip=4294967296", "--stride=1073741824", "--json", path});
    EXPECT_EQ(result.out, "{\"file\":\"" + path +
                              "\",\"line\":null,\"offset\":4294967296,\"bytes\":\"400005\",\"valid\":true,"
                              "\"value\":5,\"text\":\"5.00\"}\n");
    EXPECT_EQ(result.exit_status, 0) << result.err;
}

}  // namespace
