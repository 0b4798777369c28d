#pragma once

// The one JSON writer of the programs, the page and their tests: strings
// escaped so that every line parses as UTF-8 JSON whatever the bytes,
// numbers that read back as the same value, and objects and arrays written
// member by member straight into the caller's string.
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace neldec_rendering {

// Appends `text` as a quoted JSON string. ", \ and control bytes are
// escaped (DEL too); bytes that are not UTF-8 are written as \u00XX (their
// Latin-1 reading), so the text always parses.
void append_json_string(std::string& out, std::string_view text);

// Appends a JSON number: the shortest text that reads back as the same
// float or double ("0.045", "6.5535e+19"), by std::to_chars; null for NaN
// and infinities, which JSON has no numbers for.
void append_json_number(std::string& out, float value);
void append_json_number(std::string& out, double value);
void append_json_number(std::string& out, std::int64_t value);
void append_json_number(std::string& out, std::uint64_t value);

template <std::integral Integer>
requires(!std::same_as<Integer, bool> && !std::same_as<Integer, std::int64_t> &&
         !std::same_as<Integer, std::uint64_t>) void append_json_number(std::string& out, Integer value) {
    if constexpr (std::is_signed_v<Integer>) {
        append_json_number(out, static_cast<std::int64_t>(value));
    } else {
        append_json_number(out, static_cast<std::uint64_t>(value));
    }
}

// The members of one object, in the order they are added:
//   JsonObject o(out);
//   o.text("file", name).number("offset", 12).boolean("valid", true);
//   JsonObject(o.key("below")).number("value", 0.044F).close();
//   o.close();
// key() writes a member's name for a value the caller appends itself.
struct JsonObject {
    std::string& out;
    bool first = true;

    explicit JsonObject(std::string& text) : out(text) {
        out += '{';
    }
    std::string& key(std::string_view name) {
        if (!first) {
            out += ',';
        }
        first = false;
        append_json_string(out, name);
        out += ':';
        return out;
    }
    JsonObject& text(std::string_view name, std::string_view value) {
        append_json_string(key(name), value);
        return *this;
    }
    template <typename Number>
    JsonObject& number(std::string_view name, Number value) {
        append_json_number(key(name), value);
        return *this;
    }
    JsonObject& boolean(std::string_view name, bool value) {
        key(name) += value ? "true" : "false";
        return *this;
    }
    JsonObject& null(std::string_view name) {
        key(name) += "null";
        return *this;
    }
    // A member whose value is JSON already.
    JsonObject& json(std::string_view name, std::string_view value) {
        key(name) += value;
        return *this;
    }
    void close() const {
        out += '}';
    }
};

// The elements of one array, in order, as JsonObject's members.
struct JsonArray {
    std::string& out;
    bool first = true;

    explicit JsonArray(std::string& text) : out(text) {
        out += '[';
    }
    std::string& item() {
        if (!first) {
            out += ',';
        }
        first = false;
        return out;
    }
    JsonArray& text(std::string_view value) {
        append_json_string(item(), value);
        return *this;
    }
    template <typename Number>
    JsonArray& number(Number value) {
        append_json_number(item(), value);
        return *this;
    }
    JsonArray& boolean(bool value) {
        item() += value ? "true" : "false";
        return *this;
    }
    void close() const {
        out += ']';
    }
};

// A whole JSON string of `text`, for a member or an element built apart.
[[nodiscard]] std::string json_string(std::string_view text);

}  // namespace neldec_rendering
