// .DBF tables: any bytes as a table file, opened by the record layer as a
// work area opens it; records are read and every field loaded and shown,
// then a record is stored back and one appended before the table is closed.
#include <algorithm>

#include "data/table.h"
#include "fuzz/harness.h"

using namespace vel;
using fuzz::Raising;

namespace {

// Enough to pass every record of the seed tables and the end of the file.
constexpr uint32_t kRecordsRead = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("T.DBF", std::string_view(reinterpret_cast<const char*>(data), size));
    Runtime rt;
    data::FileSlots slots(4);
    int error = 0;
    std::unique_ptr<data::Table> table = data::Table::Open(slots, "T.DBF", {}, 1, error);
    if (!table) return 0;
    uint32_t last = std::min(table->RecordCount(), kRecordsRead) + 1;
    for (uint32_t n = 1; n <= last; ++n) {
        if (table->Read(n) != 0) continue;
        for (Descriptor& field : table->Fields()) {
            table->FieldText(rt, field);
            Raising(rt, [&] { table->LoadField(rt, &field); });
        }
    }
    // Every field of the first record takes a value of each type, then of an
    // extreme size; the conversions refuse what a field cannot hold.
    if (table->RecordCount() > 0 && table->Read(1) == 0) {
        Value values[] = {{kCharacter, {}}, {kNumeric, {}}, {kNumeric, {}},
                          {kDate, {}},      {kLogical, {}}, {kInteger, {}}};
        values[0].text = "19991231";
        values[1].num = 1234.5;
        values[2].num = -1e300;
        values[3].date = 730120;
        values[4].i = 1;
        values[5].i = -32768;
        for (Descriptor& field : table->Fields())
            for (const Value& v : values) Raising(rt, [&] { table->StoreField(rt, &field, v); });
    }
    table->StartAppend();
    table->WriteBack(true);
    table->Close();
    return 0;
}
