// What name resolution asks of the work areas. exec/ knows no table: the data
// engine implements this interface and the host sets it in the runtime; until
// then only memory variables answer (NoTables).
//
// A field is described by a Descriptor owned by its work area (area 0..26,
// never 12), the same record a memory variable uses: a Character field's data
// points at its place in the record buffer, every other field keeps its value
// in the descriptor, refreshed by LoadField before it is read.
//
// The order in which the interpreter asks:
// - a plain name (no alias): FindField in the current work area, then the
//   memory variables;
// - M->name and the symbols bound to area 12: the memory variables only;
// - alias->name: a letter or number names its area by itself (as velc binds
//   it), any other alias is asked of AreaOfAlias; then FindField in that
//   area, never the memory variables;
// - a field read (push, the target of a statement, a reference list): LoadField
//   first, except for Character fields, which read the record buffer directly;
// - a store into a field (assignment, STORE, INC, DEC): StoreField with the
//   value, an Integer widened to Numeric first.
// Creating a variable never asks: new variables are memory variables.
//
// SCAN ... ENDSCAN asks as well (ops 580 and 581): the loop's scope lives in
// the engine, one per SCAN statement and procedure call.
//
// Names stay bound to what they found while the scope's generation holds
// (exec/variables.h): the engine calls rt.scope.Changed() whenever a name
// could find something else (SELECT, USE, CLOSE, a new alias), and keeps a
// field's descriptor at its address while its table is open.
#pragma once

#include <cstdint>
#include <string_view>

#include "exec/errors.h"

namespace vel {

struct Descriptor;
struct Runtime;
struct Value;

class DataEngine {
  public:
    virtual ~DataEngine() = default;
    // The work area whose open table carries this alias (upper case, as
    // written), or -1 when none does.
    virtual int AreaOfAlias(Runtime& rt, std::string_view alias) = 0;
    // The field of that name (upper case, at most 10 characters) in the table
    // open in the area, or null when the area has no table or no such field.
    virtual Descriptor* FindField(Runtime& rt, int area, std::string_view name) = 0;
    // Converts the field's text in the record buffer into the descriptor's
    // value (Logical, Date, Numeric); a Memo field's data is pointed at its
    // memo text, NUL-terminated, at most 2046 characters of it read.
    virtual void LoadField(Runtime& rt, Descriptor* field) = 0;
    // Writes the value into the record buffer (raising the data engine's
    // errors, e.g. 39 at the beginning or end of the file).
    virtual void StoreField(Runtime& rt, Descriptor* field, const Value& v) = 0;
    // SCAN (first) and ENDSCAN (not first) of the SCAN statement at word
    // `at`: whether the statement area (first) or the loop's own area stands
    // on the next record of the loop's scope. The first takes the scope and
    // conditions from the clause registers.
    virtual bool Scan(Runtime& rt, bool first, uint16_t at) = 0;
};

// No table is ever open: no alias, no field. No field descriptor exists, so
// the load and store are never asked for.
class NoTables final : public DataEngine {
  public:
    int AreaOfAlias(Runtime&, std::string_view) override { return -1; }
    Descriptor* FindField(Runtime&, int, std::string_view) override { return nullptr; }
    void LoadField(Runtime&, Descriptor*) override {}
    void StoreField(Runtime&, Descriptor*, const Value&) override {}
    bool Scan(Runtime& rt, bool, uint16_t) override { RaiseError(rt, 11); }
};

}  // namespace vel
