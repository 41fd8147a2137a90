// NDX index files: real indexes of other programs read, searched and kept
// current; our own trees through splits and deletions against a model; the
// errors of damaged files; changes that fail to be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "data/ndx.h"
#include "data/page_file.h"
#include "exec/errors.h"
#include "exec/runtime.h"
#include "exec_support.h"
#include "lang/collate.h"
#include "lang/daynum.h"
#include "ndx_check.h"

namespace vel::data {
namespace {

namespace fs = std::filesystem;
using namespace ndxcheck;

std::string RealFixtures() {
    return VEL_FIXTURES_DIR;
}

Bytes ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
void WriteBytes(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

class NdxTest : public ::testing::Test {
  protected:
    NdxTest() {
        rt.host = &host;
        rt.err.recoveryPoints = 1;  // raised errors throw RaisedError
        static int serial = 0;
        dir = fs::temp_directory_path() /
              ("vel_ndx_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        fs::create_directories(dir);
    }
    ~NdxTest() override { fs::remove_all(dir); }

    std::unique_ptr<NdxIndex> Open(const fs::path& p) {
        int error = 0;
        auto f = SlotPageFile::Open(slots, p.string(), Access::ReadWrite, 0, &error);
        EXPECT_TRUE(f) << p << " " << error;
        return std::make_unique<NdxIndex>(rt, std::move(f));
    }
    std::unique_ptr<NdxIndex> Create(const std::string& name, const NdxLayout& layout) {
        int error = 0;
        auto f = SlotPageFile::Create(slots, (dir / name).string(), &error);
        EXPECT_TRUE(f) << error;
        CreateNdx(rt, *f, layout);
        return std::make_unique<NdxIndex>(rt, std::move(f));
    }
    // The run-time error a call raises, 0 when none.
    int ErrorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const RaisedError& e) {
            return e.number;
        }
        return 0;
    }

    test::RecordingHost host;
    Runtime rt;
    FileSlots slots{16};
    fs::path dir;
};

// A table's field as raw bytes, read straight from the DBF file.
struct DbfFields {
    explicit DbfFields(const Bytes& f) : file(f) {
        count = Get32(f, 4);
        headerLength = Get16(f, 8);
        recordLength = Get16(f, 10);
        int offset = 1;
        for (size_t d = 32; f[d] != 0x0D; d += 32) {
            std::string name(reinterpret_cast<const char*>(&f[d]));
            fields[name] = {offset, f[d + 16], char(f[d + 11])};
            offset += f[d + 16];
        }
    }
    struct Field {
        int offset, width;
        char type;
    };
    std::string Text(uint32_t record, const std::string& name) const {
        const Field& fl = fields.at(name);
        size_t at = headerLength + size_t(record - 1) * recordLength + size_t(fl.offset);
        return std::string(reinterpret_cast<const char*>(&file[at]), size_t(fl.width));
    }
    const Bytes& file;
    uint32_t count;
    uint16_t headerLength, recordLength;
    std::map<std::string, Field> fields;
};

// The key our index holds for a field text: character text as it stands,
// numbers as their value, dates as Julian day numbers (the real date
// indexes are all Julian).
std::string KeyOfField(char type, const std::string& text, int keyLength) {
    if (type == 'C') return CharacterKey(text, keyLength);
    if (type == 'N') return NumericKey(std::strtod(text.c_str(), nullptr));
    int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(4, 2)),
        d = std::stoi(text.substr(6, 2));
    return NumericKey(JulianFromDayNumber(DayNumber(y, m, d)));
}

std::string FullKeyOf(const NdxIndex& ix, const std::string& key) {
    return ix.KeyType() == NdxKeyType::Numeric ? key : CharacterKey(key, ix.KeyLength());
}

struct RealIndex {
    const char* ndx;
    const char* dbf;
    const char* field;
};
const RealIndex kRealIndexes[] = {
    {"ndx-char.ndx", "ndx-char.dbf", "V1"},
    {"ndx-num.ndx", "ndx-num.dbf", "FIELD1"},
    {"ndx-date.ndx", "ndx-date.dbf", "FIELD1"},
    {"stock/ST_COD.NDX", "stock/STOCK.DBF", "COD_MERC"},
    {"stock/ST_DESC.NDX", "stock/STOCK.DBF", "DESC"},
    {"stock/ST_MIN.NDX", "stock/ST_MIN.DBF", "COD_MERC"},
    {"stock/REP_COD.NDX", "stock/REPONER.DBF", "COD_MERC"},
};

// Every real index opens; walking it gives each record of its table once,
// in key order, with the key of that record; every key is found by seeking
// it, and every record by its key; index_dump reads the same.
TEST_F(NdxTest, RealIndexesReadAsTheirTablesSay) {
    std::string real = RealFixtures();
    if (real.empty()) GTEST_SKIP() << "no real fixtures";
    for (const RealIndex& r : kRealIndexes) {
        SCOPED_TRACE(r.ndx);
        Bytes raw = ReadBytes(fs::path(real) / r.ndx);
        std::vector<Entry> checked;
        ASSERT_EQ(CheckTree(raw, checked), "");
        auto ix = Open(fs::path(real) / r.ndx);
        Bytes dbfBytes = ReadBytes(fs::path(real) / r.dbf);
        DbfFields dbf(dbfBytes);
        const char type = dbf.fields.at(r.field).type;
        if (type == 'D') {
            ix->UseDateKeys();
            EXPECT_EQ(ix->DateForm(), NdxDateForm::Julian);
        }
        std::vector<Entry> walked = Walk(*ix);
        EXPECT_EQ(walked, checked);
        ASSERT_EQ(walked.size(), dbf.count);
        std::set<uint32_t> records;
        for (const Entry& e : walked) {
            records.insert(e.record);
            ASSERT_GE(e.record, 1u);
            ASSERT_LE(e.record, dbf.count);
            EXPECT_EQ(e.key, KeyOfField(type, dbf.Text(e.record, r.field), ix->KeyLength()))
                << "record " << e.record;
        }
        EXPECT_EQ(records.size(), dbf.count);
        for (const Entry& e : walked) {
            uint32_t next = 0;
            ASSERT_EQ(ix->Seek(e.key, &next), 0);
            EXPECT_EQ(ix->Key(), e.key);
            EXPECT_EQ(ix->PositionOnRecord(e.key, e.record), 0) << e.record;
            EXPECT_EQ(ix->Record(), e.record);
        }
        // Backwards as forwards.
        std::vector<Entry> back;
        for (int s = ix->Last(); s == 0; s = ix->Previous())
            back.push_back({ix->Key(), ix->Record()});
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, walked);
        if (auto dumped = IndexDump(fs::path(real) / r.ndx)) {
            EXPECT_EQ(WithoutKeyBlanks(*dumped),
                      WithoutKeyBlanks(AsDumped(Get16(raw, 16), walked)));
        }
    }
}

// A searched value shorter than the key finds the first key that begins
// with it, in any case; a value past every key is not found.
TEST_F(NdxTest, SeekByLeadingPartAndCase) {
    auto ix =
        Create("S.NDX", {.type = NdxKeyType::Character, .keyLength = 10, .expression = "NAME"});
    const char* names[] = {"SMITH", "Adams", "smyth", "Baker", "SMALL", "Zorn"};
    uint32_t rec = 0;
    for (const char* n : names) ASSERT_TRUE(ix->Insert(CharacterKey(n, 10), ++rec));
    struct Case {
        const char* searched;
        int status;
        uint32_t record;  // positioned on (the next greater one when not found)
    };
    const Case cases[] = {
        {"SM", 0, 5},  {"sm", 0, 5}, {"SMI", 0, 1},        {"smy", 0, 3},
        {"Sn", 85, 6}, {"", 0, 2},   {"ADAMS     ", 0, 2}, {"Zz", 85, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.searched);
        uint32_t next = 99;
        EXPECT_EQ(ix->Seek(c.searched, &next), c.status);
        EXPECT_EQ(next, c.record);
    }
    EXPECT_EQ(ix->Position(), NdxIndex::At::AfterLast);
    EXPECT_EQ(ix->Next(), 39);
    EXPECT_EQ(ix->Previous(), 0);
    EXPECT_EQ(ix->Record(), 6u);
}

// A key of 10 characters gives 28 keys per page; the 29th key splits the
// root leaf into pages 1 and 2 under a new root 3. Deleting every key
// again leaves the empty index of a new file.
TEST_F(NdxTest, RootSplitAndEmptyingAgain) {
    auto ix = Create("R.NDX", {.type = NdxKeyType::Character, .keyLength = 10, .expression = "K"});
    EXPECT_EQ(ix->KeysPerPage(), 28);
    EXPECT_EQ(ix->EntrySize(), 18);
    for (uint32_t r = 1; r <= 29; ++r)
        ASSERT_TRUE(ix->Insert(CharacterKey(std::to_string(100 + r), 10), r));
    EXPECT_EQ(ix->RootPage(), 3u);
    EXPECT_EQ(ix->PageCount(), 4u);
    Bytes f = ReadBytes(dir / "R.NDX");
    EXPECT_EQ(Get32(f, 0), 3u);
    EXPECT_EQ(Get32(f, 4), 4u);
    EXPECT_EQ(f[512] + f[1024], 29);  // the two leaves share the keys
    EXPECT_EQ(f[3 * 512], 1);         // the root: one separator and the final pointer
    std::vector<Entry> entries;
    EXPECT_EQ(CheckTree(f, entries), "");
    EXPECT_EQ(entries.size(), 29u);
    EXPECT_EQ(ix->Ordinal(), 29u);  // on the entry just inserted
    for (uint32_t r = 29; r >= 1; --r)
        ASSERT_EQ(ix->Delete(CharacterKey(std::to_string(100 + r), 10), r), 0);
    f = ReadBytes(dir / "R.NDX");
    EXPECT_EQ(Get32(f, 0), 1u);
    EXPECT_EQ(Get32(f, 4), 2u);
    EXPECT_EQ(ix->First(), 85);
    EXPECT_EQ(ix->Delete(CharacterKey("101", 10), 1), 101);
}

// Equal keys of a unique index get one entry; the same key and record are
// never entered twice; a record number of 0 is refused.
TEST_F(NdxTest, UniqueAndRepeatedEntries) {
    auto u = Create("U.NDX", {.type = NdxKeyType::Numeric, .expression = "N", .unique = true});
    EXPECT_TRUE(u->Insert(NumericKey(5), 1));
    EXPECT_FALSE(u->Insert(NumericKey(5), 2));
    EXPECT_EQ(u->Record(), 1u);
    auto d = Create("D.NDX", {.type = NdxKeyType::Numeric, .expression = "N"});
    EXPECT_TRUE(d->Insert(NumericKey(5), 1));
    EXPECT_TRUE(d->Insert(NumericKey(5), 2));
    EXPECT_FALSE(d->Insert(NumericKey(5), 1));
    EXPECT_EQ(Walk(*d), (std::vector<Entry>{{NumericKey(5), 1}, {NumericKey(5), 2}}));
    EXPECT_EQ(ErrorOf([&] { d->Insert(NumericKey(1), 0); }), 104);
    EXPECT_TRUE(Open(dir / "U.NDX")->Unique());
}

// Creating: the header as written, and the expressions refused.
TEST_F(NdxTest, CreatedHeader) {
    auto ix = Create("H.NDX", {.type = NdxKeyType::Character,
                               .keyLength = 7,
                               .expression = "UPPER(NAME)",
                               .forText = "AMOUNT > 0",
                               .optionFlag = true});
    Bytes f = ReadBytes(dir / "H.NDX");
    ASSERT_EQ(f.size(), 1024u);
    EXPECT_EQ(Get16(f, 12), 8);   // rounded up to even
    EXPECT_EQ(Get16(f, 14), 31);  // 504 / 16
    EXPECT_EQ(Get16(f, 18), 16);
    EXPECT_EQ(f[23], 0x30);
    EXPECT_EQ(ix->Expression(), "UPPER(NAME)");
    EXPECT_EQ(ix->ForText(), "AMOUNT > 0");
    EXPECT_TRUE(ix->OptionFlag());
    int error = 0;
    auto file = SlotPageFile::Create(slots, (dir / "X.NDX").string(), &error);
    for (std::string expr : {std::string(), std::string(128, 'A')})
        EXPECT_EQ(ErrorOf([&] { CreateNdx(rt, *file, {.keyLength = 4, .expression = expr}); }), 92);
    EXPECT_EQ(ErrorOf([&] {
                  CreateNdx(rt, *file, {.keyLength = 4, .expression = std::string(127, 'A')});
              }),
              0);
}

// Date keys: our day numbers in our indexes, Julian day numbers in the
// indexes of other programs, recognised from their keys.
TEST_F(NdxTest, DateKeysInBothForms) {
    const int32_t day = DayNumber(1997, 9, 9);
    EXPECT_EQ(JulianFromDayNumber(day), 2450701.0);
    struct Case {
        int y, m, d;
        double julian;
    };
    const Case cases[] = {{1970, 1, 1, 2440588},
                          {2000, 2, 29, 2451604},
                          {1899, 12, 31, 2415020},
                          {2100, 3, 1, 2488129},
                          {1600, 3, 1, 2305508}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(JulianFromDayNumber(DayNumber(c.y, c.m, c.d)), c.julian);
        EXPECT_EQ(DayNumberFromJulian(c.julian), DayNumber(c.y, c.m, c.d));
    }
    auto ours = Create("O.NDX", {.type = NdxKeyType::Numeric, .expression = "BORN"});
    ours->UseDateKeys();
    EXPECT_EQ(ours->DateForm(), NdxDateForm::DayNumber);
    ours->Insert(ours->DateKey(day), 1);
    ours->UseDateKeys();
    EXPECT_EQ(ours->DateForm(), NdxDateForm::DayNumber);
    EXPECT_EQ(ours->Seek(NumericKey(day)), 0);

    std::string real = RealFixtures();
    if (real.empty()) GTEST_SKIP() << "no real fixtures";
    fs::copy_file(fs::path(real) / "ndx-date.ndx", dir / "D.NDX");
    auto theirs = Open(dir / "D.NDX");
    theirs->UseDateKeys();
    ASSERT_EQ(theirs->DateForm(), NdxDateForm::Julian);
    EXPECT_EQ(theirs->Seek(theirs->DateKey(day)), 0);
    EXPECT_EQ(theirs->Record(), 1u);
    uint32_t next = 0;
    EXPECT_EQ(theirs->Seek(theirs->DateKey(DayNumber(1997, 9, 8)), &next), 85);
    EXPECT_EQ(next, 1u);
    // A new date goes in as a Julian day number, after its equals.
    ASSERT_TRUE(theirs->Insert(theirs->DateKey(DayNumber(1997, 9, 10)), 298));
    ASSERT_EQ(theirs->Seek(NumericKey(2450702.0)), 0);
    int same = 0;
    while (theirs->Key() == NumericKey(2450702.0) && ++same && theirs->Next() == 0) {
    }
    EXPECT_EQ(same, 4);
}

// Inserting into copies of real indexes keeps them in their own layout
// (entry size and keys per page) and valid, through page splits; the file
// reopens, and index_dump reads what we read.
TEST_F(NdxTest, RealIndexesKeptCurrentInTheirLayout) {
    std::string real = RealFixtures();
    if (real.empty()) GTEST_SKIP() << "no real fixtures";
    struct Case {
        const char* ndx;
        int inserts;
    };
    const Case cases[] = {{"ndx-char.ndx", 60},
                          {"ndx-num.ndx", 400},
                          {"stock/ST_DESC.NDX", 40},
                          {"stock/ST_COD.NDX", 70}};
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ndx);
        fs::path copy = dir / fs::path(c.ndx).filename();
        fs::copy_file(fs::path(real) / c.ndx, copy, fs::copy_options::overwrite_existing);
        Bytes before = ReadBytes(copy);
        std::vector<Entry> model;
        ASSERT_EQ(CheckTree(before, model), "");
        {
            auto ix = Open(copy);
            const int es = ix->EntrySize(), kpp = ix->KeysPerPage();
            uint32_t rec = 10000;
            for (int i = 0; i < c.inserts; ++i) {
                std::string key = ix->KeyType() == NdxKeyType::Numeric
                                      ? NumericKey(double(rng() % 1200))
                                      : CharacterKey(std::to_string(rng() % 90), ix->KeyLength());
                ASSERT_TRUE(ix->Insert(key, ++rec));
                EXPECT_EQ(ix->Record(), rec);
                EXPECT_EQ(ix->Key(), key);
                // The model: behind the last equal key.
                auto at = std::upper_bound(model.begin(), model.end(), key,
                                           [&](const std::string& k, const Entry& e) {
                                               return KeyOrder(int(ix->KeyType()), k, e.key) < 0;
                                           });
                model.insert(at, {key, rec});
            }
            EXPECT_EQ(ix->EntrySize(), es);
            EXPECT_EQ(ix->KeysPerPage(), kpp);
        }
        Bytes after = ReadBytes(copy);
        EXPECT_EQ(Get16(after, 14), Get16(before, 14));
        EXPECT_EQ(Get16(after, 18), Get16(before, 18));
        std::vector<Entry> entries;
        ASSERT_EQ(CheckTree(after, entries), "");
        EXPECT_EQ(entries, model);
        EXPECT_EQ(Walk(*Open(copy)), model);
        if (auto dumped = IndexDump(copy)) {
            EXPECT_EQ(WithoutKeyBlanks(*dumped),
                      WithoutKeyBlanks(AsDumped(Get16(after, 16), entries)));
        }
    }
}

// Random inserts and deletes on small pages against a model: the file stays
// a valid tree holding exactly the model's entries in the model's order, and
// seeks agree with it; also after reopening.
TEST_F(NdxTest, RandomChangesAgainstModel) {
    struct Case {
        NdxKeyType type;
        int keyLength;  // 60: 7 keys per page, deep trees soon
        bool unique;
    };
    const Case cases[] = {{NdxKeyType::Character, 60, false},
                          {NdxKeyType::Character, 240, false},  // 2 keys per page
                          {NdxKeyType::Numeric, 8, false},
                          {NdxKeyType::Character, 60, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        std::string name = "M" + std::to_string(n++) + ".NDX";
        auto ix = Create(
            name,
            {.type = c.type, .keyLength = c.keyLength, .expression = "K", .unique = c.unique});
        const int type = int(c.type);
        auto less = [&](const std::string& a, const std::string& b) {
            return KeyOrder(type, a, b) < 0;
        };
        std::multimap<std::string, uint32_t, decltype(less)> model(less);
        std::mt19937 rng(uint32_t(1234 + n));
        static const char* words[] = {"alpha",     "Beta",    "GAMMA", "delta",
                                      "m\xFCller", "Mueller", "zulu",  "m"};
        auto randomKey = [&] {
            if (c.type == NdxKeyType::Numeric)
                return NumericKey(double(int(rng() % 200) - 100) / 4);
            std::string s = std::string(words[rng() % 8]) + std::to_string(rng() % 40);
            return CharacterKey(s, ix->KeyLength());
        };
        auto check = [&](NdxIndex& index) {
            std::vector<Entry> expected;
            for (auto& [k, r] : model) expected.push_back({k, r});
            std::vector<Entry> inFile;
            ASSERT_EQ(CheckTree(ReadBytes(dir / name), inFile), "");
            ASSERT_EQ(inFile, expected);
            ASSERT_EQ(Walk(index), expected);
        };
        uint32_t rec = 0;
        for (int step = 0; step < 3000; ++step) {
            if (model.empty() || rng() % 3 != 0) {
                std::string k = randomKey();
                bool dup = model.count(k) > 0;
                bool added = ix->Insert(k, ++rec);
                ASSERT_EQ(added, !(c.unique && dup));
                if (added) model.emplace(k, rec);
            } else {
                auto it = model.begin();
                std::advance(it, rng() % model.size());
                const std::string old = it->first;
                const uint32_t r = it->second;
                model.erase(it);
                if (rng() % 2) {
                    ASSERT_EQ(ix->Delete(old, r), 0);
                } else {
                    // A changed key: out at the old place, in behind its new equals.
                    std::string k = randomKey();
                    bool added = ix->Replace(old, k, r);
                    ASSERT_EQ(added, !(c.unique && model.count(k) > 0));
                    if (added) model.emplace(k, r);
                }
            }
            if (step % 97 == 0) {
                std::string k = randomKey();
                uint32_t next = 0;
                int s = ix->Seek(k, &next);
                auto lb = model.lower_bound(k);
                ASSERT_EQ(s, lb != model.end() && !less(k, lb->first) ? 0 : 85);
                ASSERT_EQ(next, lb == model.end() ? 0 : lb->second);
                ASSERT_EQ(ix->Ordinal(),
                          lb == model.end() ? 0 : std::distance(model.begin(), lb) + 1);
            }
            if (step % 500 == 499) {
                check(*ix);
                ix = Open(dir / name);
            }
        }
        check(*ix);
        while (!model.empty()) {
            ASSERT_EQ(ix->Delete(model.begin()->first, model.begin()->second), 0);
            model.erase(model.begin());
        }
        check(*ix);
        EXPECT_EQ(ix->RootPage(), 1u);
        EXPECT_EQ(ix->PageCount(), 2u);
    }
}

// Damaged files: the header and pages of a real index spoiled one way at a
// time; the error comes at open or when the damage is reached.
TEST_F(NdxTest, DamagedFiles) {
    // A small tree of our own: root 3 over leaves 1 and 2.
    {
        auto ix =
            Create("G.NDX", {.type = NdxKeyType::Character, .keyLength = 10, .expression = "K"});
        for (uint32_t r = 1; r <= 29; ++r) ix->Insert(CharacterKey(std::to_string(100 + r), 10), r);
    }
    const Bytes good = ReadBytes(dir / "G.NDX");
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        int atOpen;  // error of the open, or 0
        int atWalk;  // error of First/Last/Seek after opening
    };
    const Case cases[] = {
        {"short file", [](Bytes& f) { f.resize(100); }, 92, 0},
        {"key type 2", [](Bytes& f) { Put16(f, 16, 2); }, 80, 0},
        {"key length 0", [](Bytes& f) { Put16(f, 12, 0); }, 92, 0},
        {"key length over the page",
         [](Bytes& f) {
             Put16(f, 12, 600);
             Put16(f, 18, 608);
         },
         92, 0},
        {"entries over the page", [](Bytes& f) { Put16(f, 14, 40); }, 92, 0},
        {"entry size times count past 32 bits",
         [](Bytes& f) {
             Put16(f, 14, 0xFFFF);
             Put16(f, 18, 0xFFFF);
         },
         92, 0},
        {"root outside the file", [](Bytes& f) { Put32(f, 0, 9); }, 92, 0},
        {"page count past the file", [](Bytes& f) { Put32(f, 4, 5); }, 92, 0},
        {"page past the page count", [](Bytes& f) { Put32(f, 3 * 512 + 4, 4); }, 0, 92},
        {"final pointer 0", [](Bytes& f) { Put32(f, 3 * 512 + 4 + 18, 0); }, 0, 92},
        {"child pointer past the file", [](Bytes& f) { Put32(f, 3 * 512 + 4, 70000); }, 0, 92},
        {"count over keys per page", [](Bytes& f) { f[512] = 29; }, 0, 92},
        {"empty leaf below the root",
         [](Bytes& f) { std::fill(f.begin() + 512, f.begin() + 1024, 0); }, 0, 43},
        {"expression without end",
         [](Bytes& f) { std::fill(f.begin() + 24, f.begin() + 160, 'A'); }, 92, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes f = good;
        c.damage(f);
        WriteBytes(dir / "BAD.NDX", f);
        std::unique_ptr<NdxIndex> ix;
        EXPECT_EQ(ErrorOf([&] { ix = Open(dir / "BAD.NDX"); }), c.atOpen);
        if (!ix) continue;
        int walk = ErrorOf([&] {
            ix->First();
            ix->Last();
            ix->Seek(CharacterKey("100", 10));
        });
        EXPECT_EQ(walk, c.atWalk);
    }
}

// Real indexes with random bytes spoiled: opening, walking both ways,
// seeking and inserting either work or raise an error of the index or file
// layer; nothing else happens (no crash, no other exception, under the
// sanitizers no bad access).
TEST_F(NdxTest, RandomlyDamagedRealIndexes) {
    std::string real = RealFixtures();
    if (real.empty()) GTEST_SKIP() << "no real fixtures";
    const std::set<int> allowed = {92, 80, 43, 31, 39, 62};
    std::mt19937 rng(99);
    for (const RealIndex& r : kRealIndexes) {
        SCOPED_TRACE(r.ndx);
        const Bytes good = ReadBytes(fs::path(real) / r.ndx);
        for (int round = 0; round < 150; ++round) {
            Bytes f = good;
            for (int flips = 1 + int(rng() % 4); flips > 0; --flips) {
                // Mostly the header's numbers and the pages' counts and pointers.
                size_t at = rng() % 2 ? rng() % 24 : (rng() % (f.size() / 512)) * 512 + rng() % 12;
                f[at] = uint8_t(rng());
            }
            WriteBytes(dir / "DMG.NDX", f);
            int error = ErrorOf([&] {
                auto ix = Open(dir / "DMG.NDX");
                int steps = 0;
                for (int s = ix->First(); s == 0 && steps < 2000; s = ix->Next()) ++steps;
                for (int s = ix->Last(); s == 0 && steps < 4000; s = ix->Previous()) ++steps;
                std::string key =
                    ix->KeyType() == NdxKeyType::Numeric ? NumericKey(1001) : CharacterKey("2", 4);
                ix->Seek(key);
                ix->Insert(FullKeyOf(*ix, key), 9999);
                ix->Delete(FullKeyOf(*ix, key), 9999);
            });
            EXPECT_TRUE(error == 0 || allowed.count(error)) << "error " << error;
        }
    }
}

// A page file whose writes fail: from the k-th append on (a full disk), or
// the k-th write once (a passing fault).
class FailingFile final : public PageFile {
  public:
    FailingFile(std::unique_ptr<PageFile> f, int k, bool diskFull)
        : file_(std::move(f)), left_(k), diskFull_(diskFull) {}
    int ReadPage(uint32_t n, uint8_t* p) override { return file_->ReadPage(n, p); }
    int WritePage(uint32_t n, const uint8_t* p) override {
        bool append = int64_t(n) * kPageSize >= file_->Size();
        if (Fails(append)) return 26;
        return file_->WritePage(n, p);
    }
    int WriteBytes(uint64_t o, const uint8_t* d, size_t c) override {
        if (Fails(false)) return 26;
        return file_->WriteBytes(o, d, c);
    }
    int64_t Size() override { return file_->Size(); }
    bool armed = false;

  private:
    bool Fails(bool append) {
        if (!armed || (diskFull_ && !append)) return false;
        if (diskFull_) return left_-- <= 0;
        return left_-- == 0;
    }
    std::unique_ptr<PageFile> file_;
    int left_;
    bool diskFull_;
};

// An insertion whose writes fail, at any of them, leaves the file as it was
// (but for new pages behind the page count, which nothing reaches), and the
// index goes on working once the writes succeed again.
TEST_F(NdxTest, FailedSplitLeavesFileUnchanged) {
    for (int k = 0; k < 6; ++k) {
        for (bool diskFull : {true, false}) {
            SCOPED_TRACE(k * 2 + diskFull);
            {
                auto ix = Create(
                    "F.NDX", {.type = NdxKeyType::Character, .keyLength = 100, .expression = "K"});
                for (uint32_t r = 1; r <= 40; ++r)
                    ix->Insert(CharacterKey(std::to_string(r * 7 % 40), 100), r);
            }
            int error = 0;
            auto failing = std::make_unique<FailingFile>(
                SlotPageFile::Open(slots, (dir / "F.NDX").string(), Access::ReadWrite, 0, &error),
                k, diskFull);
            FailingFile* ff = failing.get();
            NdxIndex ix(rt, std::move(failing));
            ff->armed = true;
            int raised = 0;
            uint32_t r = 40;
            Bytes snapshot;
            while (raised == 0 && r < 80) {
                snapshot = ReadBytes(dir / "F.NDX");
                raised = ErrorOf([&] { ix.Insert(CharacterKey("1", 100), ++r); });
            }
            ASSERT_EQ(raised, 26);
            Bytes now = ReadBytes(dir / "F.NDX");
            ASSERT_GE(now.size(), snapshot.size());
            now.resize(snapshot.size());
            EXPECT_EQ(now, snapshot);
            std::vector<Entry> e1, e2;
            ASSERT_EQ(CheckTree(now, e1), "");
            EXPECT_EQ(Walk(ix), e1);
            ff->armed = false;
            ASSERT_TRUE(ix.Insert(CharacterKey("1", 100), r));
            ASSERT_EQ(CheckTree(ReadBytes(dir / "F.NDX"), e2), "");
            EXPECT_EQ(e2.size(), e1.size() + 1);
        }
    }
}

// A shared index notices another station's change by the change counter and
// reads the tree again.
TEST_F(NdxTest, SharedIndexFollowsTheChangeCounter) {
    auto a = Create("N.NDX", {.type = NdxKeyType::Numeric, .expression = "N"});
    a->SetShared(true);
    auto b = Open(dir / "N.NDX");
    b->SetShared(true);
    for (int i = 1; i <= 40; ++i) ASSERT_TRUE(a->Insert(NumericKey(i), uint32_t(i)));
    EXPECT_EQ(a->ChangeCounter(), 40);
    EXPECT_EQ(Get16(ReadBytes(dir / "N.NDX"), 10), 40);
    EXPECT_EQ(b->Seek(NumericKey(35)), 0);
    EXPECT_EQ(b->Record(), 35u);
    ASSERT_EQ(a->Delete(NumericKey(36), 36), 0);
    EXPECT_EQ(b->Next(), 0);
    EXPECT_EQ(b->Record(), 37u);
}

}  // namespace
}  // namespace vel::data
