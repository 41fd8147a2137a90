/*
 * Looks up fixed German texts by number. The sparse rows are spread at compile time into an array
 * indexed by id, so a lookup is just a range check and an index. The views returned refer to
 * string literals and stay valid for the whole run.
 */
#include "resources/string_table.h"

#include <array>

namespace vel {
namespace {

// Ids without a row hold no text: 0, 2-5, 8-17 and 131-141.
struct StringRow {
    int id;
    // Literals are split after a hex escape because the escape takes in every hex digit that
    // follows: unsplit, "\xFC" "ckmeldung" would absorb the "c".
    std::string_view text;
};

// clang-format off
constexpr StringRow kStrings[] = {
    {1, "Zeile ist zu lang oder Hauptspeicher reicht f\xFC" "r"},
    {6, "\nHoppala, innerhalb einer Operation!!, Zeilennummer: %d"},
    {7, "Dieser Drucker gibt keine R\xFC" "ckmeldung."},
    {76, "Datei %s wird komprimiert"},
    {77, "Datei %s wird sortiert"},
    {78, "Index %s nach %s"},
    {79, "EINS "},
    {80, "ZWEI "},
    {81, "DREI "},
    {82, "VIER "},
    {83, "F\xDC" "NF "},
    {84, "SECHS "},
    {85, "SIEBEN "},
    {86, "ACHT "},
    {87, "NEUN "},
    {88, "ZEHN "},
    {89, "ELF "},
    {90, "ZW\xD6" "LF "},
    {91, "DREIZEHN "},
    {92, "VIERZEHN "},
    {93, "F\xDC" "NFZEHN "},
    {94, "SECHSZEHN "},
    {95, "SIEBZEHN "},
    {96, "ACHTZEHN "},
    {97, "NEUNZEHN "},
    {98, "ZWANZIG "},
    {99, "DREISIG "},
    {100, "VIERZIG "},
    {101, "F\xDC" "NFZIG "},
    {102, "SECHZIG "},
    {103, "SIEBZIG "},
    {104, "ACHTZIG "},
    {105, "NEUNZIG "},
    {106, "TAUSEND "},
    {107, "MILLION "},
    {108, "MILLIARDE "},
    {109, "TRILLION "},
    {110, "Sonntag"},
    {111, "Montag"},
    {112, "Dienstag"},
    {113, "Mittwoch"},
    {114, "Donnerstag"},
    {115, "Freitag"},
    {116, "Samstag"},
    {117, "Januar"},
    {118, "Februar"},
    {119, "M\xE4" "rz"},
    {120, "April"},
    {121, "Mai"},
    {122, "Juni"},
    {123, "Juli"},
    {124, "August"},
    {125, "September"},
    {126, "Oktober"},
    {127, "November"},
    {128, "Dezember"},
    {129, "HUNDERT "},
    {130, "NULL "},
};
// clang-format on

constexpr std::array<std::string_view, kRuntimeStringCount> BuildTable() {
    std::array<std::string_view, kRuntimeStringCount> table{};
    // An id outside the array fails to compile, since this runs as a constant expression. A
    // repeated id compiles, and the later row wins.
    for (const StringRow& row : kStrings) table[row.id] = row.text;
    return table;
}

constexpr auto kTable = BuildTable();

}  // namespace

std::string_view RuntimeString(int id) {
    // Ids such as -1 or 142 give the same empty view as a gap like 2, so callers cannot tell them
    // apart.
    return id >= 0 && id < kRuntimeStringCount ? kTable[id] : std::string_view{};
}

}  // namespace vel
