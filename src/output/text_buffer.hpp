#pragma once

// Bytes built in place, for text formatted ahead of its write and for
// input read ahead of its use: room is asked for, written, and the end
// handed back. The memory is kept from one use to the next, and is not
// cleared when it grows: every byte in use was written first.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace neldec_output {

class TextBuffer {
public:
    // At least `size` bytes of room after the end.
    [[nodiscard]] char* room(std::size_t size) {
        return capacity_ - size_ >= size ? bytes_.get() + size_ : grow(size);
    }
    // The end of what was written in the room.
    void wrote(const char* end) noexcept {
        size_ = static_cast<std::size_t>(end - bytes_.get());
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
        return bytes_.get();
    }
    [[nodiscard]] const char* data() const noexcept {
        return bytes_.get();
    }
    [[nodiscard]] std::size_t size() const noexcept {
        return size_;
    }
    [[nodiscard]] std::string_view view() const noexcept {
        return {bytes_.get(), size_};
    }

private:
    char* grow(std::size_t size) {
        capacity_ = std::max({size_ + size, 2 * capacity_, std::size_t{4096}});
        // NOLINTNEXTLINE(*-avoid-c-arrays): bytes left unset, as no array type leaves them
        auto bytes = std::make_unique_for_overwrite<char[]>(capacity_);
        if (size_ != 0) {
            std::memcpy(bytes.get(), bytes_.get(), size_);
        }
        bytes_ = std::move(bytes);
        return bytes_.get() + size_;
    }

    // NOLINTNEXTLINE(*-avoid-c-arrays): see grow()
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;  // the bytes in use, at the start
    std::size_t capacity_ = 0;
};

}  // namespace neldec_output
