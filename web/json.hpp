#pragma once

// JSON texts built member by member, for the page's answers, with the
// programs' own JSON strings and numbers.
#include <cstdint>
#include <string>
#include <string_view>

#include "rendering/json.hpp"

namespace neldec_web::json {

inline std::string quoted(std::string_view text) {
    std::string json;
    json.reserve(text.size() + 2);
    neldec_rendering::append_json_string(json, text);
    return json;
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
    Object& text(std::string_view name, std::string_view value) {
        return add(name, quoted(value));
    }
    Object& number(std::string_view name, std::int64_t value) {
        std::string text;
        neldec_rendering::append_json_number(text, value);
        return add(name, text);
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
