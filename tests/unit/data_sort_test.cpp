// The sort engine: work buffer sizes, run file names, SORT keys of numeric
// fields by value, sorts larger than the buffer against a stable reference,
// temporary files removed after success and failure, and NDX trees written
// bottom-up, from real indexes' keys too.
#include "data/sort.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "data/ndx.h"
#include "data/page_file.h"
#include "exec/errors.h"
#include "exec/runtime.h"
#include "exec_support.h"
#include "lang/collate.h"
#include "ndx_check.h"

namespace vel::data {
namespace {

namespace fs = std::filesystem;
using namespace ndxcheck;

class SortTest : public ::testing::Test {
  protected:
    SortTest() {
        rt.host = &host;
        rt.err.recoveryPoints = 1;  // raised errors throw RaisedError
        static int serial = 0;
        dir = fs::temp_directory_path() /
              ("vel_sort_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        fs::create_directories(dir);
        options.workDirectory = dir.string();
    }
    ~SortTest() override { fs::remove_all(dir); }

    std::vector<std::string> Files(const std::string& except = "") const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != except) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<uint32_t> Sort(const std::vector<std::string>& keys, int keyLength,
                               bool descending) {
        size_t i = 0;
        std::vector<uint32_t> out;
        SortRecords(
            rt, slots, options, keyLength, descending,
            [&](uint32_t& r, std::string& k) {
                if (i == keys.size()) return false;
                k = keys[i++];
                r = uint32_t(i);
                return true;
            },
            [&](uint32_t r) { out.push_back(r); });
        return out;
    }

    test::RecordingHost host;
    Runtime rt;
    FileSlots slots{16};
    fs::path dir;
    SortOptions options;
};

TEST_F(SortTest, WorkBufferAndRunFileNames) {
    struct Case {
        uint32_t ask, largestGiven, expected;  // expected 0: error 9
    } cases[] = {{32768, 32768, 32768}, {32768, 4000, 3584}, {32768, 2559, 2048},
                 {32768, 2047, 0},      {2100, 32768, 2100}, {1000, 32768, 0}};
    for (const Case& c : cases) {
        options.bufferSize = c.ask;
        options.canAllocate = [&](uint32_t s) { return s <= c.largestGiven; };
        try {
            EXPECT_EQ(WorkBufferSize(rt, options), c.expected) << c.largestGiven;
        } catch (const RaisedError& e) {
            EXPECT_EQ(c.expected, 0u) << c.largestGiven;
            EXPECT_EQ(e.number, 9);
        }
    }
    EXPECT_EQ(RunFileName({}, "t1$", 1), "t1$.001");
    SortOptions net{.workDirectory = "w", .station = 7};
    EXPECT_EQ(RunFileName(net, "ot$", 12), (fs::path("w") / "007ot$.012").string());
}

// SORT keys of numeric fields order by value at every width and number of
// decimals, negatives too; equal values keep record order, also descending.
TEST_F(SortTest, NumericFieldsSortByValue) {
    const double values[] = {-25,   -15,  -5,    0,  5,  3,   -100.5, -2.5, -2.25,
                             -0.75, 0.75, 12.25, -5, 99, -99, 3,      -1.5, -10};
    struct Field {
        int width, decimals;
    } fields[] = {{3, 0}, {4, 0}, {6, 2}, {8, 3}};
    for (const Field& f : fields) {
        std::vector<std::string> keys;
        std::vector<double> held;
        for (double v : values) {
            char text[32];
            std::snprintf(text, sizeof text, "%*.*f", f.width, f.decimals, v);
            if (int(std::strlen(text)) != f.width) continue;
            held.push_back(std::stod(text));
            keys.push_back(SortFieldKey(text, true));
        }
        ASSERT_GE(held.size(), 8u);
        for (bool descending : {false, true}) {
            std::vector<uint32_t> expected(held.size());
            for (size_t i = 0; i < held.size(); ++i) expected[i] = uint32_t(i + 1);
            std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
                return descending ? held[a - 1] > held[b - 1] : held[a - 1] < held[b - 1];
            });
            EXPECT_EQ(Sort(keys, SortKeyLength(f.width), descending), expected)
                << f.width << "." << f.decimals << (descending ? " descending" : "");
        }
    }
    // Other fields keep their bytes; character keys ignore case.
    EXPECT_EQ(SortFieldKey(" -5", false), " -5");
    EXPECT_EQ(SortFieldKey("-12.5", true),
              "\x1F"
              "87.4");
    EXPECT_EQ(Sort({"b", "A", "a", "B"}, SortKeyLength(1), false),
              (std::vector<uint32_t>{2, 3, 1, 4}));
}

// More entries than one buffer holds: runs, merges over one or more
// generations, buffered or not; the order is the stable reference's, and
// the files exist only while the sort runs.
TEST_F(SortTest, LargeSortsMatchStableReference) {
    struct Case {
        uint32_t buffer;
        int count;
        bool descending;
    } cases[] = {{2048, 50, false},       // fits: no file
                 {2048, 5 * 51, false},   // 5 runs: two passes
                 {2048, 3000, true},      // 59 runs: three passes
                 {32768, 20000, false}};  // merge with transfer buffers
    const int keyLength = 20;
    std::mt19937 random(3);
    for (const Case& c : cases) {
        options.bufferSize = c.buffer;
        std::vector<std::string> keys;
        for (int i = 0; i < c.count; ++i) {
            // Letters that collate as two (\xFC as "UE"); half of the keys
            // begin alike for longer than the sort's integer prefixes.
            std::string k = i % 2 ? "aBCDEFGHIJKLMn" : "";
            for (int j = 0; j < 3; ++j) k += "aBcDuE\xFC"[random() % 7];
            keys.push_back(k);
        }
        std::vector<uint32_t> expected(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) expected[i] = uint32_t(i + 1);
        std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
            int r = CollateCompare(keys[a - 1].c_str(), keys[b - 1].c_str(), keyLength, false);
            return c.descending ? r > 0 : r < 0;
        });
        // An entry and its 16-byte sort item share the buffer.
        const int perRun = int(c.buffer) / (4 + keyLength + 16);
        const int runs = (c.count + perRun - 1) / perRun;
        size_t i = 0;
        std::vector<uint32_t> out;
        std::vector<std::string> atEnd, whileOut;
        SortRecords(
            rt, slots, options, keyLength, c.descending,
            [&](uint32_t& r, std::string& k) {
                if (i == keys.size()) return atEnd = Files(), false;
                k = keys[i++];
                r = uint32_t(i);
                return true;
            },
            [&](uint32_t r) {
                if (out.empty()) whileOut = Files();
                out.push_back(r);
            });
        EXPECT_EQ(out, expected) << c.count;
        // All runs but the one in the buffer are on disk when the source ends.
        EXPECT_EQ(atEnd.size(), size_t(runs - 1)) << c.count;
        if (runs > 1) {
            EXPECT_EQ(atEnd.front(), "t1$.001");
        }
        EXPECT_EQ(whileOut,
                  runs > 1 ? std::vector<std::string>{"ot$.001"} : std::vector<std::string>{});
        EXPECT_TRUE(Files().empty()) << c.count;
    }
}

// An error raised by the source, by the sink while the output file is read,
// or a run gone before its merge, leaves no temporary file behind.
TEST_F(SortTest, ErrorsRemoveRunFiles) {
    options.bufferSize = 2048;
    enum Where { InSource, InSink, RunMissing };
    struct Case {
        Where where;
        int error;
    } cases[] = {{InSource, 92}, {InSink, 26}, {RunMissing, 101}};
    for (const Case& c : cases) {
        uint32_t n = 0;
        try {
            SortRecords(
                rt, slots, options, 8, false,
                [&](uint32_t& r, std::string& k) {
                    if (c.where == InSource && n == 1000) RaiseError(rt, 92);
                    if (c.where == RunMissing && n == 1000) fs::remove(dir / "t1$.002");
                    if (n == 1000) return false;
                    r = ++n;
                    k = std::to_string(n % 7);
                    return true;
                },
                [&](uint32_t) {
                    if (c.where == InSink) RaiseError(rt, 26);
                });
            ADD_FAILURE() << "no error";
        } catch (const RaisedError& e) {
            EXPECT_EQ(e.number, c.error);
        }
        EXPECT_TRUE(Files().empty()) << c.error;
    }
    // The missing run is named in the file error box.
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_NE(host.boxes.back().find("t1$.002"), std::string::npos) << host.boxes.back();
}

// ---------------------------------------------------------------------------
// NDX trees written from sorted entries.

struct Built {
    std::vector<Entry> walked, checked;
    std::string problem;
    Bytes bytes;
};

class BuildTest : public SortTest {
  protected:
    // Creates the index, builds it from the entries (given in this order)
    // and reads it back both ways.
    Built Build(const NdxLayout& layout, const std::vector<Entry>& entries) {
        fs::path p = dir / "B.NDX";
        {
            int error = 0;
            auto f = SlotPageFile::Create(slots, p.string(), &error);
            EXPECT_TRUE(f) << error;
            CreateNdx(rt, *f, layout);
            size_t i = 0;
            BuildNdx(rt, slots, options, *f, [&](uint32_t& r, std::string& k) {
                if (i == entries.size()) return false;
                k = entries[i].key;
                r = entries[i++].record;
                return true;
            });
        }
        Built b;
        b.bytes = ReadBytes(p);
        b.problem = CheckTree(b.bytes, b.checked);
        int error = 0;
        NdxIndex ix(rt, SlotPageFile::Open(slots, p.string(), Access::ReadWrite, 0, &error));
        b.walked = Walk(ix);
        return b;
    }
    static Bytes ReadBytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // The entries in index order: by key, equal keys by record.
    static std::vector<Entry> Ordered(int type, std::vector<Entry> e) {
        std::stable_sort(e.begin(), e.end(), [&](const Entry& a, const Entry& b) {
            int c = KeyOrder(type, a.key, b.key);
            return c < 0 || (c == 0 && a.record < b.record);
        });
        return e;
    }
};

TEST_F(BuildTest, TreesOfEveryShape) {
    struct Case {
        NdxKeyType type;
        int keyLength, count;
        uint32_t buffer;
    } cases[] = {
        {NdxKeyType::Character, 10, 0, 2048},     // header and empty root only
        {NdxKeyType::Character, 10, 1, 2048},     // one leaf
        {NdxKeyType::Character, 10, 29, 2048},    // two leaves under a root
        {NdxKeyType::Character, 10, 5000, 2048},  // three levels, many runs
        {NdxKeyType::Character, 200, 60, 32768},  // two keys per page
        {NdxKeyType::Character, 240, 13, 32768},  // ... an odd number of children
        {NdxKeyType::Character, 250, 7, 32768},   // one key per page
        {NdxKeyType::Numeric, 8, 3000, 4096},
    };
    std::mt19937 random(5);
    for (const Case& c : cases) {
        options.bufferSize = c.buffer;
        std::vector<Entry> entries;
        for (int i = 0; i < c.count; ++i) {
            uint32_t v = random() % uint32_t(c.count / 3 + 1);
            std::string key = c.type == NdxKeyType::Numeric
                                  ? NumericKey(double(v) - double(c.count) / 6)
                                  : CharacterKey(std::to_string(v * 7919 % 1000), c.keyLength);
            entries.push_back({key, uint32_t(i + 1)});
        }
        std::shuffle(entries.begin(), entries.end(), random);
        Built b = Build({.type = c.type, .keyLength = c.keyLength, .expression = "K"}, entries);
        std::vector<Entry> expected = Ordered(int(c.type), entries);
        EXPECT_EQ(b.problem, "") << c.keyLength << " " << c.count;
        EXPECT_EQ(b.checked, expected) << c.count;
        EXPECT_EQ(b.walked, expected) << c.count;
        EXPECT_EQ(uint64_t(Get32(b.bytes, 4)) * 512, b.bytes.size()) << c.count;
        if (c.count == 0) {
            EXPECT_EQ(Get32(b.bytes, 0), 1u);
        }
        EXPECT_EQ(Files(), std::vector<std::string>{"B.NDX"}) << c.count;
    }
}

// The keys of other programs' indexes, rebuilt in shuffled order with a
// small buffer: the tree we write reads as theirs, and index_dump agrees.
TEST_F(BuildTest, RealIndexesRebuilt) {
    const std::string real = VEL_FIXTURES_DIR;
    options.bufferSize = 2048;
    std::mt19937 random(11);
    for (const char* name : {"ndx-char.ndx", "ndx-num.ndx"}) {
        fs::path copy = dir / "COPY.NDX";
        fs::copy_file(fs::path(real) / name, copy, fs::copy_options::overwrite_existing);
        std::vector<Entry> theirs;
        NdxLayout layout;
        {
            int error = 0;
            NdxIndex ix(rt, SlotPageFile::Open(slots, copy.string(), Access::Read, 0, &error));
            theirs = Walk(ix);
            layout = {
                .type = ix.KeyType(), .keyLength = ix.KeyLength(), .expression = ix.Expression()};
        }
        ASSERT_GT(theirs.size(), 20u) << name;
        std::vector<Entry> shuffled = theirs;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        Built b = Build(layout, shuffled);
        std::vector<Entry> expected = Ordered(int(layout.type), theirs);
        EXPECT_EQ(b.problem, "") << name;
        EXPECT_EQ(b.walked, expected) << name;
        auto dumped = IndexDump(dir / "B.NDX");
        if (dumped) {
            EXPECT_EQ(WithoutKeyBlanks(*dumped),
                      WithoutKeyBlanks(AsDumped(int(layout.type), expected)))
                << name;
        }
        EXPECT_TRUE(dumped || std::system("command -v index_dump >/dev/null 2>&1") != 0);
        fs::remove(copy);
    }
}

}  // namespace
}  // namespace vel::data
