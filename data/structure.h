// The text of DISPLAY STRUCTURE for an open table, in the pieces the
// statement writes: the heading (file, count, date, column titles), one line
// per field, and the total. The statement writes them to the console or the
// printer and pauses between field lines.
#pragma once

#include <string>
#include <vector>

namespace vel {
struct Runtime;
}

namespace vel::data {

class Table;

struct StructureListing {
    std::string heading;
    std::vector<std::string> fieldLines;
    std::string total;
};

// The count includes a pending append; the date shows in the current SET
// DATE format.
StructureListing ListStructure(const Runtime& rt, const Table& table);

}  // namespace vel::data
