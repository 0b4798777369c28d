#pragma once

// Bytes built in place, for text formatted ahead of its write and for
// input read ahead of its use: room is asked for, written, and the end
// handed back. The memory is kept from one use to the next, so that it is
// set up only once, when it grows.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace neldec_output {

class TextBuffer {
public:
    // At least `size` bytes of room after the end.
    [[nodiscard]] char* room(std::size_t size) {
        return bytes_.size() - size_ >= size ? bytes_.data() + size_ : grow(size);
    }
    // The end of what was written in the room.
    void wrote(const char* end) noexcept {
        size_ = static_cast<std::size_t>(end - bytes_.data());
    }
    void append(std::string_view text) {
        if (text.empty()) {
            return;
        }
        char* const at = room(text.size());
        std::memcpy(at, text.data(), text.size());
        size_ += text.size();
    }
    void append(char c) {
        *room(1) = c;
        ++size_;
    }
    // Keeps the first `size` bytes, at most all there are.
    void shrink(std::size_t size) noexcept {
        size_ = std::min(size, size_);
    }
    void clear() noexcept {
        size_ = 0;
    }
    [[nodiscard]] char* data() noexcept {
        return bytes_.data();
    }
    [[nodiscard]] const char* data() const noexcept {
        return bytes_.data();
    }
    [[nodiscard]] std::size_t size() const noexcept {
        return size_;
    }
    [[nodiscard]] std::string_view view() const noexcept {
        return {bytes_.data(), size_};
    }

private:
    char* grow(std::size_t size) {
        bytes_.resize(std::max({size_ + size, 2 * bytes_.size(), std::size_t{4096}}));
        return bytes_.data() + size_;
    }

    std::vector<char> bytes_;  // all of it room; the first size_ bytes in use
    std::size_t size_ = 0;
};

}  // namespace neldec_output
