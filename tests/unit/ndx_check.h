// An independent check of NDX files for the tests: a walk of the raw pages
// and a reading by index_dump, the other program's tool.
#pragma once

#include <stdio.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/ndx.h"
#include "lang/collate.h"

namespace vel::data::ndxcheck {

using Bytes = std::vector<uint8_t>;

inline uint32_t Get32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}
inline uint16_t Get16(const Bytes& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

// ---------------------------------------------------------------------------
// An independent reading of the file: walks the raw pages, checks the tree
// and gives the entries in order (key bytes, record number).

struct Entry {
    std::string key;
    uint32_t record;
    bool operator==(const Entry&) const = default;
};

inline int KeyOrder(int type, const std::string& a, const std::string& b) {
    if (type == 1) {
        double x, y;
        std::memcpy(&x, a.data(), 8);
        std::memcpy(&y, b.data(), 8);
        return x < y ? -1 : x > y;
    }
    return CollateCompare(a.c_str(), b.c_str(), int(a.size()), false);
}

// Empty string when the tree is valid: pages inside the file and visited
// once, counts within keys per page, separators equal to the largest key of
// their subtree, keys in order.
inline std::string CheckTree(const Bytes& f, std::vector<Entry>& out) {
    uint32_t root = Get32(f, 0), pages = Get32(f, 4);
    int kl = Get16(f, 12), kpp = Get16(f, 14), type = Get16(f, 16), es = Get16(f, 18);
    std::set<uint32_t> seen;
    std::string problem;
    std::function<std::string(uint32_t, int, bool)> walk = [&](uint32_t page, int depth,
                                                               bool isRoot) -> std::string {
        if (page == 0 || page >= pages || (page + 1) * 512 > f.size() || depth > 32)
            return problem = "page " + std::to_string(page) + " outside", "";
        if (!seen.insert(page).second) return problem = "page visited twice", "";
        size_t base = size_t(page) * 512;
        int n = f[base];
        if (n > kpp) return problem = "count over the page", "";
        bool leaf = (isRoot && n == 0) || Get32(f, base + 4) == 0;
        if (leaf && n == 0 && !isRoot) return problem = "empty leaf below the root", "";
        std::string largest;
        for (int i = 0; i <= n; ++i) {
            if (leaf && i == n) break;
            size_t e = base + 4 + size_t(i) * size_t(es);
            if (leaf) {
                out.push_back({std::string(reinterpret_cast<const char*>(&f[e + 8]), size_t(kl)),
                               Get32(f, e + 4)});
                largest = out.back().key;
                continue;
            }
            largest = walk(Get32(f, e), depth + 1, false);
            if (!problem.empty()) return "";
            // The final pointer has no key: a full page ends right behind it.
            if (i == n) continue;
            std::string sep(reinterpret_cast<const char*>(&f[e + 8]), size_t(kl));
            if (sep != largest) return problem = "separator is not the largest key", "";
            if (Get32(f, e + 4) != 0) return problem = "separator with a record number", "";
        }
        return largest;
    };
    walk(root, 0, true);
    for (size_t i = 1; problem.empty() && i < out.size(); ++i)
        if (KeyOrder(type, out[i - 1].key, out[i].key) > 0) problem = "keys out of order";
    return problem;
}

inline std::vector<Entry> Walk(NdxIndex& ix) {
    std::vector<Entry> out;
    for (int s = ix.First(); s == 0; s = ix.Next()) out.push_back({ix.Key(), ix.Record()});
    return out;
}

// The entries as index_dump (Perl's XBase module) lists them; nullopt
// without the tool.
inline std::optional<std::vector<std::string>> IndexDump(const std::filesystem::path& p) {
    if (std::system("command -v index_dump >/dev/null 2>&1") != 0) return std::nullopt;
    // Without a tag argument the tool lists the (absent) tags instead.
    std::string cmd = "index_dump '" + p.string() + "' x 2>&1";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    std::vector<std::string> lines;
    char buf[1024];
    while (std::fgets(buf, sizeof buf, pipe)) {
        std::string l(buf);
        while (!l.empty() && (l.back() == '\n' || l.back() == ' ')) l.pop_back();
        lines.push_back(l);
    }
    ::pclose(pipe);
    return lines;
}

// Our entries as index_dump prints them: the key (a number for numeric
// keys) and the record number.
inline std::vector<std::string> AsDumped(int type, const std::vector<Entry>& entries) {
    std::vector<std::string> lines;
    for (const Entry& e : entries) {
        std::ostringstream s;
        if (type == 1) {
            double d;
            std::memcpy(&d, e.key.data(), 8);
            s << std::setprecision(15) << d;
        } else {
            s << e.key;
        }
        s << ' ' << e.record;
        lines.push_back(s.str());
    }
    return lines;
}

// index_dump keeps a character key's blanks at its own width: the lines
// compared without them.
inline std::vector<std::string> WithoutKeyBlanks(std::vector<std::string> lines) {
    for (std::string& l : lines) {
        size_t sp = l.find_last_of(' ');
        if (sp == std::string::npos) continue;
        std::string k = l.substr(0, sp);
        while (!k.empty() && k.back() == ' ') k.pop_back();
        l = k + l.substr(sp);
    }
    return lines;
}

}  // namespace vel::data::ndxcheck
