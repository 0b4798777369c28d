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

InputResult read_line_blocks(const Input& input, Pipeline& pipeline, std::uint64_t file, std::size_t lines_per_block,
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

void start_packed(PackedReader& reader, Pipeline& pipeline, std::uint64_t file, neldec::RecordLayout layout,
                  std::uint64_t skip, std::uint64_t count, std::size_t per_block) {
    reader.pipeline = &pipeline;
    reader.stride = layout.stride;
    reader.keep = block_layout(layout).stride;
    reader.per_block = per_block;
    reader.skip = skip;
    reader.left = count;
    reader.offset = 0;
    reader.in_block = 0;
    reader.partial = 0;
    Block& block = pipeline.block();
    block.bytes.clear();
    block.file = file;
    block.line = 0;
    block.offset = 0;
}

namespace {

// Records the block being filled still takes.
std::size_t block_room(const PackedReader& reader) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(reader.per_block, reader.left)) - reader.in_block;
}

// Hands over the block's whole records, carrying the bytes of a record
// begun after them into the next block.
void hand_over_whole(PackedReader& reader) {
    Block& block = reader.pipeline->block();
    if (reader.in_block == 0) {
        return;
    }
    const std::uint64_t offset = reader.offset - reader.partial;
    reader.pipeline->submit(block.bytes.size() - reader.partial);
    reader.pipeline->block().offset = offset;
    reader.left -= reader.in_block;
    reader.in_block = 0;
}

// Counts `count` bytes just added to the block.
void took(PackedReader& reader, std::size_t count) {
    reader.offset += count;
    reader.partial += count;
    if (reader.partial == reader.keep) {
        ++reader.in_block;
        reader.partial = 0;
        reader.skip = reader.stride - reader.keep;
    } else if (reader.keep == reader.stride) {
        // Records back to back: a run of them at once.
        reader.in_block += reader.partial / reader.stride;
        reader.partial %= reader.stride;
    }
    if (block_room(reader) == 0) {
        hand_over_whole(reader);
    }
}

// The bytes the block takes next, before any bytes are to be passed over.
std::size_t wanted(const PackedReader& reader) {
    if (reader.keep != reader.stride) {
        return reader.keep - reader.partial;
    }
    return block_room(reader) * reader.stride - reader.partial;
}

template <typename Byte>
void feed(PackedReader& reader, std::span<const Byte> bytes) {
    static_assert(sizeof(Byte) == 1);
    while (!bytes.empty() && reader.left != 0) {
        if (reader.skip != 0) {
            const auto passed = static_cast<std::size_t>(std::min<std::uint64_t>(reader.skip, bytes.size()));
            reader.skip -= passed;
            reader.offset += passed;
            bytes = bytes.subspan(passed);
            continue;
        }
        Block& block = reader.pipeline->block();
        if (block.bytes.size() == 0) {
            block.offset = reader.offset;
        }
        const std::size_t count = std::min(wanted(reader), bytes.size());
        char* const at = block.bytes.room(count);
        std::memcpy(at, bytes.data(), count);
        block.bytes.wrote(at + count);
        bytes = bytes.subspan(count);
        took(reader, count);
    }
}

}  // namespace

void feed_packed(PackedReader& reader, std::span<const std::uint8_t> bytes) {
    feed(reader, bytes);
}

std::span<char> packed_read_space(PackedReader& reader) {
    constexpr std::size_t most = 1 << 16;
    if (reader.skip == 0 && reader.keep == reader.stride) {
        Block& block = reader.pipeline->block();
        if (block.bytes.size() == 0) {
            block.offset = reader.offset;
        }
        const std::size_t count = std::min(wanted(reader), most);
        return {block.bytes.room(count), count};
    }
    reader.staging.resize(most);
    return reader.staging;
}

void packed_read(PackedReader& reader, std::size_t count) {
    if (reader.skip == 0 && reader.keep == reader.stride) {
        Block& block = reader.pipeline->block();
        block.bytes.wrote(block.bytes.data() + block.bytes.size() + count);
        took(reader, count);
        return;
    }
    feed(reader, std::span<const char>(reader.staging.data(), count));
}

void hand_over_packed(PackedReader& reader) {
    // A record with its three bytes counts, though the rest of its stride
    // is still to come; the rest is passed over.
    if (reader.partial >= 3) {
        ++reader.in_block;
        reader.skip = reader.stride - reader.partial;
        reader.partial = 0;
    }
    hand_over_whole(reader);
}

std::size_t finish_packed(PackedReader& reader, std::uint64_t& offset) {
    hand_over_packed(reader);
    offset = reader.offset - reader.partial;
    return reader.left != 0 ? reader.partial : 0;
}

}  // namespace nelfp
