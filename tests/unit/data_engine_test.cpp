// Name resolution against the work areas: a fake data engine with one open
// table (area 0, alias KUNDEN, fields NAME, BETRAG and the memo NOTIZ) records
// what the interpreter asks of it, while velc-compiled programs read and
// store names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exec/data_engine.h"
#include "tests/unit/exec_support.h"

namespace vel::test {
namespace {

class OneTable : public DataEngine {
  public:
    OneTable() {
        std::memcpy(record, "Meier          12.50", 20);
        Field(name, "NAME", kCharacter, 10, 0, record);
        Field(betrag, "BETRAG", kNumeric, 10, 2, record + 10);
        Field(notiz, "NOTIZ", kMemo, 10, 0, nullptr);
    }

    int AreaOfAlias(Runtime&, std::string_view alias) override {
        log.push_back("alias " + std::string(alias));
        return alias == "KUNDEN" ? 0 : -1;
    }
    Descriptor* FindField(Runtime&, int area, std::string_view field) override {
        log.push_back("find " + std::to_string(area) + " " + std::string(field));
        if (area != 0) return nullptr;
        if (field == "NAME") return &name;
        if (field == "BETRAG") return &betrag;
        if (field == "NOTIZ") return &notiz;
        return nullptr;
    }
    void LoadField(Runtime&, Descriptor* d) override {
        log.push_back("load " + std::string(d->Name()));
        if (d->type == kMemo) {
            d->data = memo.data();
            return;
        }
        d->value.num = std::atof(std::string(static_cast<char*>(d->data), d->length).c_str());
    }
    void StoreField(Runtime& rt, Descriptor* d, const Value& v) override {
        std::string text = v.type == kCharacter ? v.text : "";
        if (v.type == kNumeric) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%*.*f", d->length, d->decimals, v.num);
            text = buf;
        }
        log.push_back("store " + std::string(d->Name()) + " " + std::to_string(v.type) + ":" +
                      text);
        if (text.empty()) RaiseError(rt, 38);
        text.resize(d->length, ' ');
        std::memcpy(d->data, text.data(), d->length);
    }
    bool Scan(Runtime&, bool, uint16_t) override { return false; }

    std::vector<std::string> log;
    char record[20];
    std::string memo = "Erster Kunde";
    Descriptor name{}, betrag{}, notiz{};

  private:
    static void Field(Descriptor& d, const char* n, uint8_t type, uint16_t length, uint8_t decimals,
                      char* place) {
        std::strncpy(d.name, n, sizeof d.name - 1);
        d.type = type;
        d.length = length;
        d.decimals = decimals;
        d.area = 0;
        d.owner = -1;
        d.data = place;
    }
};

class EngineFixture : public ExecFixture {
  public:
    EngineFixture() {
        rt.data = &engine;
        rt.defaultDirectory = dir.string() + "/";
    }

    std::string Record() const { return std::string(engine.record, sizeof engine.record); }
    // The memory variables by name and value text.
    std::vector<std::string> Variables() {
        std::vector<std::string> out;
        for (int i = 0; i < rt.vars.Count(); ++i) {
            const Descriptor& d = rt.vars.Slot(i);
            if (!d.name[0]) continue;
            std::string text = ValueText(rt, d);
            text.erase(0, text.find_first_not_of(' '));
            out.push_back(std::string(d.Name()) + "=" + text);
        }
        return out;
    }

    OneTable engine;
};

using Log = std::vector<std::string>;

TEST(DataEngine, ReadsResolveFieldsFirstAndAliasesToTheirArea) {
    struct Case {
        std::string source;
        std::string said;
        int error;
    };
    const Case cases[] = {
        // A field shadows a memory variable of its name; M-> reaches the variable.
        {"m->name = 'mem'\n?? name, m->name, betrag", "9:Meier     |9:mem|8:12.50", 0},
        // An alias, a letter or a number names the table's area.
        {"?? kunden->name, a->betrag, 1->name", "9:Meier     |8:12.50|9:Meier     ", 0},
        // Only that area: another area's table or an unknown alias has no field there.
        {"m->name = 'mem'\n?? b->name", "", 2},
        {"m->name = 'mem'\n?? lager->name", "", 2},
        {"?? m->betrag", "", 2},
        // A variable that is no field is found behind the fields.
        {"x = 3\n?? x * betrag", "8:37.50", 0},
        // A memo field pushes its memo text.
        {"?? notiz, LEN(notiz)", "11:Erster Kunde|5:12", 0},
        // Names computed at run time resolve the same way.
        {"m->name = 'mem'\nc = 'name'\nd = 'm->name'\ne = 'kunden->betrag'\n"
         "?? &c, &d, &e, TYPE('betrag'), TYPE('d')",
         "9:Meier     |9:mem|8:12.50|9:N|9:C", 0},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        EXPECT_EQ(f.RunSource(c.source), c.error) << c.source;
        EXPECT_EQ(f.Said(), c.said) << c.source;
    }
}

TEST(DataEngine, TheEngineIsAskedInTheOrderOfResolution) {
    struct Case {
        std::string source;
        Log log;
        int error = 0;
    };
    const Case cases[] = {
        // Found once, then cached; a non-Character field is refreshed at every read.
        {"?? betrag\n?? betrag", {"find 0 BETRAG", "load BETRAG", "load BETRAG"}},
        // A Character field is read in its record place: no load.
        {"?? name", {"find 0 NAME"}},
        {"?? notiz", {"find 0 NOTIZ", "load NOTIZ"}},
        // M-> and the variables' own area never ask.
        {"m->x = 1\n?? m->x", {}},
        // A plain name not a field: the current area first, then the variables.
        {"x = 1\n?? x", {"find 0 X"}},
        // An alias other than a letter or number is the engine's to resolve.
        {"?? kunden->betrag", {"alias KUNDEN", "find 0 BETRAG", "load BETRAG"}},
        {"?? c->name", {"find 2 NAME"}, 2},
        // A field read by the statement cache's loops is still refreshed each time.
        {"t = 0\ni = 0\nDO WHILE i < 3\ni = i + 1\nt = t + betrag\nENDDO",
         {"find 0 T", "find 0 I", "find 0 BETRAG", "load BETRAG", "load BETRAG", "load BETRAG"}},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        EXPECT_EQ(f.RunSource(c.source), c.error) << c.source;
        // A name that resolves to nothing is not bound: the fast path and the
        // general path after it may both look, which says nothing of the order.
        Log log;
        for (const std::string& line : f.engine.log)
            if (log.empty() || line != log.back() || !line.starts_with("find "))
                log.push_back(line);
        EXPECT_EQ(log, c.log) << c.source;
    }
}

TEST(DataEngine, StoresIntoAFieldGoToTheEngine) {
    struct Case {
        std::string source;
        Log stores;  // the engine's store calls
        std::string record;
        std::vector<std::string> variables;
        int error;
    };
    const Case cases[] = {
        // Assignment and STORE; an Integer reaches the field as Numeric.
        {"name = 'Schulz'\nbetrag = 5",
         {"store NAME 9:Schulz", "store BETRAG 8:      5.00"},
         "Schulz          5.00",
         {},
         0},
        {"STORE 7 TO betrag, m->betrag",
         {"store BETRAG 8:      7.00"},
         "Meier           7.00",
         {"BETRAG=7"},
         0},
        // M-> stores into a memory variable even where a field has the name.
        {"m->name = 'mem'", {}, "Meier          12.50", {"NAME=mem"}, 0},
        {"kunden->name = 'Kurz'", {"store NAME 9:Kurz"}, "Kurz           12.50", {}, 0},
        // INC reads the field fresh and stores the sum back.
        {"INC betrag", {"store BETRAG 8:     13.50"}, "Meier          13.50", {}, 0},
        // A field passed by reference is changed through the parameter.
        {"DO p WITH betrag\nRETURN\nPROCEDURE p\nPARAMETERS x\nx = x * 2\nRETURN",
         {"store BETRAG 8:     25.00"},
         "Meier          25.00",
         {},
         0},
        // The engine's own errors reach the program.
        {"name = .T.", {"store NAME 6:"}, "Meier          12.50", {}, 38},
        // A new name never becomes a field: the variable is created in area 12.
        {"b->name = 1", {}, "Meier          12.50", {}, 166},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        EXPECT_EQ(f.RunSource(c.source), c.error) << c.source;
        Log stores;
        for (const std::string& line : f.engine.log)
            if (line.starts_with("store ")) stores.push_back(line);
        EXPECT_EQ(stores, c.stores) << c.source;
        EXPECT_EQ(f.Record(), c.record) << c.source;
        EXPECT_EQ(f.Variables(), c.variables) << c.source;
    }
}

TEST(DataEngine, MemoryStatementsWorkBehindTheFields) {
    struct Case {
        std::string source;
        std::string said;
        std::vector<std::string> variables;
        int error;
    };
    const Case cases[] = {
        // PUBLIC and PRIVATE declare variables; the field still comes first.
        {"PUBLIC name\n?? name, m->name", "9:Meier     |6:.F.", {"NAME=F"}, 0},
        {"PRIVATE betrag\n?? betrag, m->betrag", "8:12.50|6:.F.", {"BETRAG=F"}, 0},
        {"m->name = 'x'\nPUBLIC name\n?? m->name", "6:.F.", {"NAME=F"}, 0},
        // RELEASE and DECLARE take the variable behind the field, or none.
        {"m->name = 'x'\nRELEASE name\n?? name", "9:Meier     ", {}, 0},
        {"RELEASE name, kunden->betrag\n?? name", "9:Meier     ", {}, 0},
        {"DECLARE betrag[2]\n?? betrag", "8:12.50", {"BETRAG="}, 0},
        {"DECLARE kunden->betrag[2]", "", {}, 166},
        // RESTORE fills the variables, never a field of the name.
        {"m->name = 'mem'\nSAVE TO t\nm->name = 'y'\nRESTORE FROM t\n?? name, m->name",
         "9:Meier     |9:mem",
         {"NAME=mem"},
         0},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        EXPECT_EQ(f.RunSource(c.source), c.error) << c.source;
        EXPECT_EQ(f.Said(), c.said) << c.source;
        EXPECT_EQ(f.Variables(), c.variables) << c.source;
        EXPECT_EQ(f.Record(), "Meier          12.50") << c.source;
        EXPECT_EQ(f.engine.name.area, 0) << c.source;
        EXPECT_EQ(f.engine.name.type, kCharacter) << c.source;
        EXPECT_EQ(f.engine.betrag.type, kNumeric) << c.source;
    }
}

TEST(DataEngine, WithoutTablesOnlyMemoryVariablesAnswer) {
    ExecFixture f;
    EXPECT_EQ(f.rt.data->AreaOfAlias(f.rt, "KUNDEN"), -1);
    EXPECT_EQ(f.rt.data->FindField(f.rt, 0, "NAME"), nullptr);
    EXPECT_EQ(AreaOfAlias(f.rt, "kunden"), -1);
    EXPECT_EQ(AreaOfAlias(f.rt, "m"), kMemVarArea);
    EXPECT_EQ(AreaOfAlias(f.rt, "25"), 24);
}

}  // namespace
}  // namespace vel::test
