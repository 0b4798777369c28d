#include "record_writer.hpp"

#include <cstddef>
#include <string_view>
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

namespace {

// Writes a row in place in the output buffer, or, for a row too long for
// its room there, through a buffer of its own.
template <typename Record, typename Writer>
void write_row(const Record& record, std::size_t room, neldec::TextFormat format, Writer write) {
    if (room <= neldec_output::output_room) {
        char* const out = neldec_output::output_space(room);
        neldec_output::output_written(write(out, out + room, record, format).ptr);
        return;
    }
    static std::vector<char> row;
    row.resize(room);
    const char* const end = write(row.data(), row.data() + room, record, format).ptr;
    neldec_output::write_out(std::string_view(row.data(), static_cast<std::size_t>(end - row.data())));
}

}  // namespace

void write_structured_record(const RecordOutput& output, std::uint64_t line, std::uint64_t offset, neldec::Encoding e,
                             neldec::DecodeResult result) {
    if (output.form == OutputForm::csv) {
        write_row(neldec_rendering::CsvRecord{output.file, line, offset, e, result},
                  neldec_rendering::csv_record_room(output.file), output.format, neldec_rendering::write_csv_record);
    } else {
        write_row(neldec_rendering::JsonRecord{output.file, line, offset, e, result},
                  output.file.size() + neldec_rendering::json_record_room, output.format,
                  neldec_rendering::write_json_record);
    }
}

}  // namespace nelfp
