// The scope engine of the bulk statements: which records of a work area a
// statement visits, from its scope kind and count and its FOR and WHILE
// conditions.
//
// Kinds: 0 ALL (from the top), 1 NEXT n (n records from the current one),
// 4 RECORD n, 5 REST (from the current record to the end), 15 WHILE (from
// the current record while the condition holds; a count above 0 limits it
// to that many records, as NEXT does), 90 the current record only.
//
// First() and Next() leave the area on a qualifying record and return 0, or
// return 39 when the scope is exhausted (40 when a kind that starts where it
// stands finds the area at the beginning of the file) and 5 when a condition
// gives no logical value. A record qualifies when it is not hidden as
// deleted (SET DELETED), the WHILE condition holds (false ends the scope)
// and the FOR condition holds (false passes over the record). Conditions
// run through the interpreter and may raise anything; the engine keeps no
// state outside itself, so the area is left on the record where the raise
// happened, any change to it still to be written back.
#pragma once

#include <cstdint>
#include <optional>

#include "data/work_areas.h"

namespace vel {
struct Runtime;
}

namespace vel::data {

inline constexpr int16_t kScopeAll = 0, kScopeNext = 1, kScopeRecord = 4, kScopeRest = 5,
                         kScopeWhile = 15, kScopeCurrent = 90;

struct ScopeClauses {
    int16_t kind = kScopeAll;
    int32_t count = 0;
    const uint16_t* forCondition = nullptr;    // a block (op 10), or none
    const uint16_t* whileCondition = nullptr;  // read for kind 15 only
};

// The scope the running statement's clause registers hold.
ScopeClauses ScopeOfStatement(const Runtime& rt);
// A scope with copies of its conditions, to walk on after its statement, and
// the clauses that walk it (valid while the stored scope lives).
StoredScope StoreScope(Runtime& rt, const ScopeClauses& clauses);
ScopeClauses ClausesOf(const StoredScope& scope);

// Code that runs in the middle of a walk (a condition, an expression, a user
// function) may close the area's table or the area itself: Check() raises 11
// then, before anything of the old table is touched again.
class OpenTable {
  public:
    OpenTable(Runtime& rt, WorkArea& area);
    bool Still() const;
    void Check() const;  // 11 when it is gone

  private:
    Runtime& rt_;
    const WorkArea* area_;
    const Table* table_;
    int number_;
};

// Read buffering pays while a walk goes through the file in record order: on
// a table neither shared (others' writes must be seen) nor indexed (an
// index's order jumps about the file). Ended with the walk, unless the table
// went with it.
class FileOrderBuffering {
  public:
    FileOrderBuffering(Runtime& rt, WorkArea& a, bool wanted = true);
    ~FileOrderBuffering() { End(); }
    FileOrderBuffering(const FileOrderBuffering&) = delete;
    FileOrderBuffering& operator=(const FileOrderBuffering&) = delete;
    void End();

  private:
    OpenTable open_;
    Storage* storage_ = nullptr;
};

class ScopeWalk {
  public:
    ScopeWalk(Runtime& rt, WorkArea& area, const ScopeClauses& clauses);
    int First();
    int Next();
    // Raises 5 for status 5 and passes the others on: whether the walk is on
    // a record.
    bool On(int status);
    WorkArea& Area() { return area_; }
    // The records NEXT (or a counted WHILE) may still visit.
    int32_t Left() const { return left_; }

  private:
    int Qualify();
    int Step();
    // 1 true, 0 false, -1 no logical value.
    int Holds(const uint16_t* block);

    Runtime& rt_;
    WorkAreas& areas_;
    WorkArea& area_;
    OpenTable open_;
    ScopeClauses clauses_;
    int32_t left_ = 0;  // records NEXT may still visit
    bool counted_ = false;
};

// SCAN ... ENDSCAN (WorkAreas::Scan): SCAN takes the statement area and its
// scope and goes to the scope's first record; ENDSCAN (and LOOP) makes the
// loop's area current again and goes to the next one. Between the two the
// body may move the record pointer: the walk goes on from where it stands.
// A loop whose table was closed (or replaced) in the body ends.

// Runs `visit` on every record of the scope; the number of records visited.
template <typename F>
uint32_t ForEachInScope(Runtime& rt, WorkArea& area, const ScopeClauses& clauses, F&& visit) {
    ScopeWalk walk(rt, area, clauses);
    uint32_t visited = 0;
    for (bool on = walk.On(walk.First()); on; on = walk.On(walk.Next())) {
        ++visited;
        visit();
    }
    return visited;
}

}  // namespace vel::data
