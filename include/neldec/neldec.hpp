#pragma once

// Every public part of the three-byte floating-point library.
#include <neldec/explanation.hpp>          // IWYU pragma: export
#include <neldec/hex_argument.hpp>         // IWYU pragma: export
#include <neldec/hex_text.hpp>             // IWYU pragma: export
#include <neldec/number_text.hpp>          // IWYU pragma: export
#include <neldec/three_byte_encoding.hpp>  // IWYU pragma: export
#include <neldec/three_byte_value.hpp>     // IWYU pragma: export
#include <neldec/version.hpp>              // IWYU pragma: export
