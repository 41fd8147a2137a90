/*
 * Maps DOS names and drive letters to host paths and back, and searches directories by DOS
 * skeleton. One process-wide drive table, replaced by SetDrives, lies behind the path functions;
 * until it is filled, C: stands for the root. HostPath swaps the drive for its directory, turns
 * the separators round and lets MatchCase look for the spelling on disk. FindFiles resolves its
 * directory through HostPath and tests each plain file with MatchesSkeleton.
 */
#include "platform/fs.h"

#include <strings.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <utility>

namespace vel::platform {
namespace fs = std::filesystem;

namespace {

// Letter -> host directory (absolute, without a trailing slash unless the root).
std::map<char, std::string>& Drives() {
    // Being local to the function, the table is built on first use, whatever the order in which
    // other static objects start.
    static std::map<char, std::string> drives;
    return drives;
}

char DriveLetter(std::string_view s) {
    // The cast is needed because isalpha is undefined for negative char values. A result of 0
    // means the name has no drive.
    if (s.size() < 2 || s[1] != ':' || !std::isalpha(static_cast<unsigned char>(s[0]))) return 0;
    return char(std::toupper(static_cast<unsigned char>(s[0])));
}

size_t LastSeparator(std::string_view name) {
    // The colon counts as a separator, so the base name of "D:NAME.TXT" is "NAME".
    return name.find_last_of("/\\:");
}

// Finds each component case-insensitively below an existing directory.
std::string MatchCase(const std::string& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    fs::path p(path);
    fs::path result = p.is_absolute() ? fs::path("/") : fs::path(".");
    bool relative = !p.is_absolute();
    // At each level an exact name wins over one that differs in case; among several of the latter,
    // the first in directory order is taken.
    for (const fs::path& part : p.relative_path()) {
        fs::path exact = result / part;
        if (fs::exists(exact, ec)) {
            result = exact;
            continue;
        }
        bool found = false;
        for (const auto& entry : fs::directory_iterator(result, ec)) {
            if (strcasecmp(entry.path().filename().c_str(), part.c_str()) == 0) {
                result = entry.path();
                found = true;
                break;
            }
        }
        // The caller's spelling comes back unchanged when a part has no match, as with a file
        // about to be created.
        if (!found) return path;
    }
    std::string s = result.string();
    // The "./" was only the starting point of the search, so "readme.txt" comes back as
    // "README.TXT" and not "./README.TXT".
    if (relative && s.starts_with("./")) s.erase(0, 2);
    return s;
}

}  // namespace

void SetDrives(const std::vector<std::pair<std::string, std::string>>& drives) {
    Drives().clear();
    for (const auto& [name, dir] : drives) {
        if (name.empty() || dir.empty() || !std::isalpha(static_cast<unsigned char>(name[0])))
            continue;
        std::error_code ec;
        // A relative directory is fixed against the current directory now, so a later change of
        // directory does not move the drive. It need not exist.
        std::string root = fs::absolute(dir, ec).lexically_normal().string();
        if (ec) continue;
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        // When a letter is given twice, the later entry wins.
        Drives()[char(std::toupper(static_cast<unsigned char>(name[0])))] = root;
    }
}

std::vector<char> DriveLetters() {
    // C is put in first and skipped in the loop, so it appears once whether or not the table has
    // it.
    std::vector<char> letters{'C'};
    for (const auto& d : Drives())
        if (d.first != 'C') letters.push_back(d.first);
    std::sort(letters.begin(), letters.end());
    return letters;
}

std::string DriveRoot(char letter) {
    letter = char(std::toupper(static_cast<unsigned char>(letter)));
    auto it = Drives().find(letter);
    if (it != Drives().end()) return it->second;
    return letter == 'C' ? "/" : "";
}

std::string DosDirectory(const std::string& hostDirectory) {
    std::error_code ec;
    std::string dir = fs::absolute(hostDirectory, ec).lexically_normal().string();
    // With a closing slash on both sides, a drive on /data/ab does not claim /data/abc.
    if (dir.empty() || dir.back() != '/') dir += '/';
    char best = 0;
    size_t bestLength = 0;
    auto consider = [&](char letter, const std::string& root) {
        std::string prefix = root.back() == '/' ? root : root + '/';
        // The longest root wins: with D on /data and E on /data/sub, the directory /data/sub/x
        // becomes E:\x\. On a tie the first letter considered stays.
        if (dir.starts_with(prefix) && (best == 0 || prefix.size() > bestLength)) {
            best = letter;
            bestLength = prefix.size();
        }
    };
    for (const auto& [letter, root] : Drives()) consider(letter, root);
    if (!Drives().contains('C')) consider('C', "/");
    std::string out = best ? std::string(1, best) + ":\\" + dir.substr(bestLength) : dir;
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

std::string HostPath(std::string_view dosName) {
    std::string s(dosName);
    if (char letter = DriveLetter(s)) {
        s.erase(0, 2);
        // A configured drive has no current directory of its own: "D:SUB" and "D:\SUB" give the
        // same path. Without an entry only the letter goes, so "C:SUB" becomes the relative name
        // "SUB".
        auto it = Drives().find(letter);
        if (it != Drives().end()) {
            while (!s.empty() && (s.front() == '\\' || s.front() == '/')) s.erase(0, 1);
            s = it->second + (it->second.back() == '/' || s.empty() ? "" : "/") + s;
        }
    }
    for (char& c : s)
        if (c == '\\') c = '/';
    // An empty name must skip MatchCase, which would turn it into ".".
    return s.empty() ? s : MatchCase(s);
}

bool HasExtension(std::string_view name) {
    size_t sep = LastSeparator(name);
    size_t dot = name.rfind('.');
    // Comparing with the separator keeps a dot in a directory name from counting: "A.B\C" has no
    // extension, while "NAME." has one, though empty.
    return dot != std::string_view::npos && (sep == std::string_view::npos || dot > sep);
}

std::string BaseName(std::string_view name) {
    size_t sep = LastSeparator(name);
    std::string_view base = sep == std::string_view::npos ? name : name.substr(sep + 1);
    // Only the last extension goes: "A.B.TXT" gives "A.B".
    size_t dot = base.rfind('.');
    return std::string(dot == std::string_view::npos ? base : base.substr(0, dot));
}

bool ValidDosName(std::string_view name) {
    if (name.empty()) return false;
    // Separators and the colon pass, so a full path can be checked. The cast lets bytes from 128
    // up through, which a signed char would make look like control characters.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view("*?<>|\"").find(c) != name.npos)
            return false;
    return true;
}

int DosErrorOfErrno(int err) {
    switch (err) {
        case ENOENT: return 2;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return 3;
        case EMFILE:
        case ENFILE: return 4;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EEXIST:
        case EROFS: return 5;
        case EBADF: return 6;
        case ENOMEM: return 8;
        case ESPIPE:
        case EINVAL: return 25;  // seek error
        case ETXTBSY:
        case EBUSY: return 32;
        case EAGAIN: return 33;  // a lock held by another process
        case ENODEV:
        case ENXIO: return 15;
        // Disk full reaches a DOS program as a short write, not as a code:
        // it falls in the general class with the rest.
        default: return 31;
    }
}

}  // namespace vel::platform

namespace vel::platform {

namespace {

// One part (name or extension) against its part of the skeleton.
bool MatchPart(std::string_view name, std::string_view pattern) {
    size_t i = 0;
    for (char p : pattern) {
        // Whatever follows the star in this part is ignored, so "A*B" matches "AX".
        if (p == '*') return true;
        if (p == '?') {
            if (i < name.size()) ++i;
            continue;
        }
        if (i >= name.size() || std::toupper(static_cast<unsigned char>(name[i])) !=
                                    std::toupper(static_cast<unsigned char>(p)))
            return false;
        ++i;
    }
    return i == name.size();
}

std::pair<std::string_view, std::string_view> SplitExtension(std::string_view s) {
    size_t dot = s.rfind('.');
    if (dot == std::string_view::npos) return {s, {}};
    return {s.substr(0, dot), s.substr(dot + 1)};
}

}  // namespace

bool MatchesSkeleton(std::string_view name, std::string_view skeleton) {
    auto [n, e] = SplitExtension(name);
    auto [pn, pe] = SplitExtension(skeleton);
    // A skeleton without a dot asks for names without an extension, unless
    // it ends in "*".
    if (skeleton.find('.') == std::string_view::npos && skeleton.ends_with('*'))
        return MatchPart(name, skeleton);
    // A name without a dot has an empty extension, which "*" accepts and "TXT" does not; the
    // skeleton "NAME." asks for just such a name.
    return MatchPart(n, pn) && MatchPart(e, pe);
}

std::vector<std::string> FindFiles(std::string_view dosSkeleton) {
    size_t sep = LastSeparator(dosSkeleton);
    bool here = sep == std::string_view::npos;
    std::string_view skeleton = here ? dosSkeleton : dosSkeleton.substr(sep + 1);
    // The separator stays on the directory part, so that "\" and "D:" still reach HostPath as a
    // root and a drive.
    fs::path dir = here ? fs::path(".") : fs::path(HostPath(dosSkeleton.substr(0, sep + 1)));
    // HostPath returns an empty name for "C:" when no directory is configured for it; the search
    // then runs in the root.
    if (dir.empty()) dir = "/";
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        std::string name = entry.path().filename().string();
        if (MatchesSkeleton(name, skeleton)) names.push_back(name);
    }
    // Directory order is unspecified, so sorting makes the result repeatable. The comparison is by
    // byte, which puts upper case before lower case.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vel::platform
