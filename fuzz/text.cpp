// Text files: any bytes as the file that APPEND FROM reads in each layout
// (SDF, DELIMITED, WITH BLANK, WITH a character) into a table of every field
// type, what it made written out again by COPY TO in the same layout; and
// the bytes through both UTF-8 conversions.
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "data/memo_file.h"
#include "data/table.h"
#include "data/text_statements.h"
#include "fuzz/harness.h"

using namespace vel;

namespace {

constexpr std::array<const char*, 4> kForms = {"SDF", "DELIMITED", "DELIMITED WITH BLANK",
                                               "DELIMITED WITH \";\""};

// An empty T.DBF of every field type the import fills or passes over.
void MakeTable() {
    data::FileSlots slots(4);
    data::MemoFiles memos(slots);
    auto field = [](const char* name, char letter, uint8_t width, uint8_t decimals) {
        data::FieldLayout f{};
        std::snprintf(f.name, sizeof f.name, "%s", name);
        f.letter = letter;
        f.width = width;
        f.decimals = decimals;
        return f;
    };
    int error = 0;
    std::unique_ptr<data::Table> t = data::Table::Create(
        slots, "T.DBF",
        {field("NAME", 'C', 10, 0), field("AMOUNT", 'N', 8, 2), field("DAY", 'D', 8, 0),
         field("OK", 'L', 1, 0), field("NOTIZ", 'M', 10, 0)},
        0, error, &memos);
    if (t) t->Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::vector<uint8_t>> images = [] {
        std::vector<std::vector<uint8_t>> programs;
        for (const char* form : kForms)
            programs.push_back(fuzz::CompileSource(std::string("USE t\nAPPEND FROM in ") + form +
                                                   "\nCOPY TO out " + form + "\nUSE\n"));
        return programs;
    }();
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    data::TextToUtf8(data::TextFromUtf8(bytes));
    fuzz::WriteFile("IN.TXT", bytes);
    for (const std::vector<uint8_t>& image : images) {
        MakeTable();
        fuzz::RunImage(image);
    }
    return 0;
}
