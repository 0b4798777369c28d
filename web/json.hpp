#pragma once

// JSON texts built member by member, for the page's answers.
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace neldec_web::json {

// A JSON string, quoted, with whatever the user typed escaped.
inline std::string quoted(std::string_view text) {
    std::string json = "\"";
    json.reserve(text.size() + 2);
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            std::array<char, 8> escape{};
            std::snprintf(escape.data(), escape.size(), "\\u%04x", static_cast<unsigned char>(c));
            json += escape.data();
        } else {
            json += c;
        }
    }
    return json + "\"";
}

// Members of one JSON object, in order.
struct Object {
    std::string json = "{";

    Object& add(std::string_view name, std::string_view value_json) {
        if (json.size() > 1) {
            json += ',';
        }
        json.append(quoted(name)).append(":").append(value_json);
        return *this;
    }
    Object& raw(std::string_view name, std::string_view value_json) {
        return add(name, value_json);
    }
    Object& text(std::string_view name, std::string_view value) {
        return add(name, quoted(value));
    }
    Object& number(std::string_view name, long long value) {
        return add(name, std::to_string(value));
    }
    Object& real(std::string_view name, double value) {
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), "%.17g", value);
        return add(name, text.data());
    }
    Object& boolean(std::string_view name, bool value) {
        return add(name, value ? "true" : "false");
    }
    std::string done() {
        return json + "}";
    }
};

// Elements of one JSON array, in order.
struct Array {
    std::string json = "[";

    Array& add(std::string_view value_json) {
        if (json.size() > 1) {
            json += ',';
        }
        json.append(value_json);
        return *this;
    }
    std::string done() {
        return json + "]";
    }
};

}  // namespace neldec_web::json
