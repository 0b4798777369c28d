#include "record_writer.hpp"

#include <string>
#include <vector>

#include "output/checked_output.hpp"
#include "rendering/json.hpp"
#include "rendering/record_csv.hpp"
#include "rendering/record_json.hpp"

namespace nelfp {

void name_file(RecordOutput& output, std::string_view name) {
    output.file.clear();
    if (output.form == OutputForm::csv) {
        output.file = name;
    } else if (output.form == OutputForm::json) {
        output.file = neldec_rendering::json_string(name);
    }
}

void write_structured_record(const RecordOutput& output, std::uint64_t line, std::uint64_t offset, neldec::Encoding e,
                             neldec::DecodeResult result) {
    if (output.form == OutputForm::csv) {
        static std::string row;
        row.clear();
        neldec_rendering::append_csv_record(row, {output.file, line, offset, e, result}, output.format);
        neldec_output::write_out(row);
        return;
    }
    const neldec_rendering::JsonRecord record{output.file, line, offset, e, result};
    const std::size_t room = output.file.size() + neldec_rendering::json_record_room;
    if (room <= neldec_output::output_room) {
        // In place in the output buffer.
        char* const out = neldec_output::output_space(room);
        neldec_output::output_written(neldec_rendering::write_json_record(out, out + room, record, output.format).ptr);
        return;
    }
    static std::vector<char> row;
    row.resize(room);
    const char* const end =
        neldec_rendering::write_json_record(row.data(), row.data() + room, record, output.format).ptr;
    neldec_output::write_out(std::string_view(row.data(), static_cast<std::size_t>(end - row.data())));
}

}  // namespace nelfp
