// The full-screen record editor: EDIT and CHANGE page through the records
// of the statement area, APPEND edits new blank records at the end; each
// record screen is a status line and one GET per field (or the GETs of the
// SET FORMAT procedure), edited by READ.
//
// States of the editor loop: on a record (editing it) -> on a pending new
// record (append mode: the record is not in the file until it is written)
// -> ended (the work area on the record edited last; a new record that was
// given up leaves the area on the record before it). While the loop runs
// READ does not wrap from the last GET to the first, so that leaving a
// record's first or last field moves between records.
#pragma once

#include <cstdint>
#include <vector>

namespace vel {
struct Runtime;
struct Descriptor;
class StatementTable;
}  // namespace vel

namespace vel::data {
struct WorkArea;
}

namespace vel::screens {

inline constexpr int kMaxEditFields = 128;
inline constexpr int kEditGetColumn = 12;
inline constexpr uint8_t kEditAttr = 15;

// How one record screen ended: the key (0 for none) and the event kind.
struct ScreenEnd {
    int key = 0;
    int kind = 1;
};

// One record screen, page by page (a page holds the fields that fit every
// second row from row 2).
ScreenEnd EditOneRecord(Runtime& rt, data::WorkArea& area, const std::vector<Descriptor*>& fields,
                        bool appending);

// EDIT / CHANGE (ops 162 and 173) and APPEND with modifier 2 (op 90, which
// without it stays APPEND BLANK).
void RegisterRecordEditorStatements(StatementTable& table);

}  // namespace vel::screens
