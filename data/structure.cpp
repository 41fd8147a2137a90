/*
 * Formats a table's header data and field descriptors into display text, without reading a record
 * or changing the table. It needs an open table, because the layout comes from the storage.
 */
#include "data/structure.h"

#include <fmt/format.h>

#include "data/table.h"
#include "exec/value.h"
#include "lang/date_text.h"
#include "lang/daynum.h"

namespace vel::data {

StructureListing ListStructure(const Runtime& rt, const Table& table) {
    StructureListing out;
    const TableLayout& layout = table.Layout();
    int year = LastUpdateYear(layout.year);
    // A stored date that is no calendar day becomes day 0, the blank date, instead of an error.
    int32_t day =
        IsValidDate(year, layout.month, layout.day) ? DayNumber(year, layout.month, layout.day) : 0;
    char date[kDateTextSize];
    FormatDate(rt, day, date);
    long count = long(table.RecordCount()) + (table.AppendPending() ? 1 : 0);
    out.heading = fmt::format(
        "\r\nStruktur f\xFCr Bestandsdatei: {}\r\nAnzahl der Datens\xE4tze: {}\r\nDatum der "
        "letzten \xC4nderung: {}\nFeld   Feldname  Typ            Breite   Dez",
        table.FileName(), count, date);
    int sum = 0;
    int number = 0;
    for (const Descriptor& d : table.Fields()) {
        out.fieldLines.push_back(fmt::format("\r\n{:<6}  {:<11} {:<10}   {:>8}  {:>4}", ++number,
                                             d.Name(), TypeName(d.type), d.length, d.decimals));
        sum += d.length;
    }
    // The extra byte is the deletion flag: fields of 10 and 8 give 19, the record length.
    out.total = fmt::format("\r\n**Gesamt**                            {:>4}\n", sum + 1);
    return out;
}

}  // namespace vel::data
