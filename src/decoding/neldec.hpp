#pragma once

// Every public part of the three-byte floating-point library.
#include "hex_argument.hpp"        // IWYU pragma: export
#include "three_byte_encoding.hpp"  // IWYU pragma: export
#include "three_byte_value.hpp"     // IWYU pragma: export
