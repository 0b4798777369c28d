#include "blocks.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "progress.hpp"

namespace nelfp {
namespace {

// LFs in a stretch short enough to count in bytes, which compilers turn
// into vector compares.
std::size_t count_short(const char* data, std::size_t size) noexcept {
    unsigned char count = 0;
    for (std::size_t i = 0; i < size; ++i) {
        count = static_cast<unsigned char>(count + (data[i] == '\n' ? 1 : 0));
    }
    return count;
}

struct LinesFound {
    std::size_t count;  // LFs found, at most the number wanted
    std::size_t end;    // the position after the last of them; 0 if none
};

// Finds up to `wanted` LFs in [data, data + size).
LinesFound find_lines(const char* data, std::size_t size, std::size_t wanted) noexcept {
    constexpr std::size_t stretch = 128;
    std::size_t found = 0;
    std::size_t at = 0;
    while (size - at >= stretch) {
        const std::size_t here = count_short(data + at, stretch);
        if (found + here >= wanted) {
            break;
        }
        found += here;
        at += stretch;
    }
    for (; at < size; ++at) {
        if (data[at] == '\n' && ++found == wanted) {
            return {found, at + 1};
        }
    }
    if (found == 0) {
        return {0, 0};
    }
    return {found, std::string_view(data, size).rfind('\n') + 1};
}

}  // namespace

InputResult read_line_blocks(const InputFile& input, Pipeline& pipeline, std::size_t file, std::size_t lines_per_block,
                             std::size_t longest) {
    Block* block = &pipeline.block();
    block->bytes.clear();
    block->file = file;
    block->line = 0;
    block->offset = 0;
    std::size_t lines = 0;     // whole lines in the block
    std::size_t complete = 0;  // the bytes of those lines
    // Reads small enough that a block of few lines does not copy much of
    // one read into the next block.
    const std::size_t chunk = std::clamp<std::size_t>(lines_per_block * 64, 4096, 65536);
    const auto hand_over = [&] {
        const std::uint64_t line = block->line + lines;
        pipeline.submit(complete);
        block = &pipeline.block();
        block->line = line;
        lines = 0;
        complete = 0;
    };
    for (;;) {
        if (pipeline.file_done(file)) {
            return {InputEnd::stopped};
        }
        // Before a read that would wait, what is read is written out.
        const bool waits = !input.regular && (lines != 0 || pipeline.pending()) && input_would_wait(input);
        if (waits) {
            if (lines != 0) {
                hand_over();
            }
            pipeline.input_waits();
        }
        char* const at = block->bytes.room(chunk);
        const std::ptrdiff_t got = read_input(input, at, chunk);
        if (waits) {
            pipeline.input_came();
        }
        if (got < 0) {
            const int error = errno;
            if (lines != 0) {
                hand_over();
            }
            return {InputEnd::read_error, 0, error};
        }
        if (got == 0) {
            const std::string_view last = block->bytes.view().substr(complete);
            if (line_too_long(last, longest)) {
                const std::uint64_t number = block->line + lines + 1;
                if (lines != 0) {
                    hand_over();
                }
                return {InputEnd::too_long, number};
            }
            if (block->bytes.size() != 0) {
                pipeline.submit(block->bytes.size());
            }
            return {InputEnd::done};
        }
        progress_bytes(static_cast<std::size_t>(got));
        std::size_t scanned = block->bytes.size();
        block->bytes.wrote(at + got);
        for (;;) {
            const std::string_view rest = block->bytes.view().substr(scanned);
            const LinesFound found = find_lines(rest.data(), rest.size(), lines_per_block - lines);
            lines += found.count;
            complete = found.count != 0 ? scanned + found.end : complete;
            if (lines < lines_per_block) {
                break;
            }
            hand_over();
            scanned = 0;
        }
        // A line still without its end, longer than a line may be even
        // with a CR to come: the lines before it are all there is.
        if (block->bytes.size() - complete > longest + 1) {
            const std::uint64_t number = block->line + lines + 1;
            if (lines != 0) {
                hand_over();
            }
            return {InputEnd::too_long, number};
        }
        if (block->bytes.size() >= block_bytes && lines != 0) {
            hand_over();
        }
    }
}

}  // namespace nelfp
