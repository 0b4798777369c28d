#pragma once

// Lines of text input: the names nelfp takes from the shared line reader.
#include "records/record_line.hpp"

namespace nelfp {

using neldec_records::longest_line;
using neldec_records::without_comment;

}  // namespace nelfp
