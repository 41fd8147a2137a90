/*
 * Turns DOS or host path text into host paths and holds the string helpers for it. ToHostPath
 * picks a root from the DriveMap or "/", folds the levels as plain strings through SplitLevels and
 * AppendLevels, and hands the result to ResolveCase, which fits it to the spelling found on disk.
 * JoinRelative does that last step for paths below a known base; it does not fold "..", which
 * IsSafeRelative rejects.
 */
#include "install/dos_path.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace vel {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

char ToUpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool HasDrivePrefix(std::string_view text) {
    return text.size() >= 2 && text[1] == ':' &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

std::vector<std::string> SplitLevels(std::string_view text) {
    std::vector<std::string> levels;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || IsSeparator(text[i])) {
            if (i > start) levels.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return levels;
}

// Folds "." and ".." into the level list; ".." at the root stays at the root.
void AppendLevels(std::vector<std::string>& out, const std::vector<std::string>& levels) {
    for (const std::string& level : levels) {
        if (level == ".") continue;
        if (level == "..") {
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(level);
    }
}

}  // namespace

bool DriveMap::Set(char letter, fs::path root) {
    char up = ToUpperAscii(letter);
    if (up < 'A' || up > 'Z') return false;
    roots[size_t(up - 'A')] = std::move(root);
    return true;
}

const std::optional<fs::path>& DriveMap::Root(char letter) const {
    static const std::optional<fs::path> kNone;
    char up = ToUpperAscii(letter);
    if (up < 'A' || up > 'Z') return kNone;
    return roots[size_t(up - 'A')];
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ToUpperAscii(c);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) return false;
    return true;
}

bool IsDosForm(std::string_view text) {
    return HasDrivePrefix(text) || text.find('\\') != std::string_view::npos;
}

std::string NormalizeDirectoryText(std::string_view text) {
    std::string out = IsDosForm(text) ? UpperAscii(text) : std::string(text);
    size_t keep = HasDrivePrefix(out) ? 3 : 1;  // "C:\" or "/"
    while (out.size() > keep && IsSeparator(out.back())) out.pop_back();
    return out;
}

std::optional<fs::path> ToHostPath(std::string_view text, const DriveMap& drives,
                                   const fs::path& cwd) {
    if (text.empty()) return std::nullopt;
    fs::path root;
    std::vector<std::string> levels;
    if (HasDrivePrefix(text)) {
        const std::optional<fs::path>& driveRoot = drives.Root(text[0]);
        if (!driveRoot) return std::nullopt;
        // The drive root is a fixed point: ".." never leaves it.
        root = *driveRoot;
        // Only the letter and colon go, so C:DATA and C:\DATA name the same place. With C: mapped
        // to /srv/c, C:\A\..\..\B gives /srv/c/B: the first ".." removes A and the second finds
        // the list empty.
        text.remove_prefix(2);
    } else if (IsSeparator(text.front())) {
        root = "/";
    } else {
        root = "/";
        // The levels of cwd go into the list, not into root, so ".." in the text can climb above
        // cwd. It has to be absolute, because its levels are attached to "/".
        AppendLevels(levels, SplitLevels(cwd.generic_string()));
    }
    AppendLevels(levels, SplitLevels(text));
    fs::path full = root;
    for (const std::string& level : levels) full /= level;
    return ResolveCase(full);
}

fs::path ResolveCase(const fs::path& path) {
    fs::path out = path.root_path();
    bool existing = true;
    for (const fs::path& part : path.relative_path()) {
        if (part.empty()) continue;
        if (existing) {
            std::error_code ec;
            fs::path exact = out / part;
            // An exact spelling wins without a directory scan. symlink_status does not follow
            // links, so a dangling link counts as existing.
            if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) {
                out = exact;
                continue;
            }
            // Several spellings may exist on the host; take the first in name order
            // so the choice does not depend on the directory's internal order.
            std::string want = part.string();
            std::string best;
            for (fs::directory_iterator it(out.empty() ? "." : out, ec), end; !ec && it != end;
                 it.increment(ec)) {
                std::string name = it->path().filename().string();
                // With Data and data both present, a wanted DATA gives Data, since upper case
                // sorts first.
                if (EqualsNoCase(name, want) && (best.empty() || name < best)) best = name;
            }
            if (!best.empty()) {
                out /= best;
                continue;
            }
            // Nothing can exist below a missing level, so the remaining levels are added as given
            // without further lookups.
            existing = false;
        }
        out /= part;
    }
    return out;
}

bool IsSafeRelative(std::string_view rel) {
    if (rel.empty() || HasDrivePrefix(rel) || IsSeparator(rel.front())) return false;
    // Whole levels are compared, so a..b passes, while A\..\B is refused although it would fold to
    // B.
    for (const std::string& level : SplitLevels(rel))
        if (level == "..") return false;
    return true;
}

fs::path JoinRelative(const fs::path& base, std::string_view rel) {
    fs::path out = base;
    for (const std::string& level : SplitLevels(rel))
        if (level != ".") out /= level;
    return ResolveCase(out);
}

std::string_view DirectoryPart(std::string_view rel) {
    size_t pos = rel.find_last_of("\\/");
    return pos == std::string_view::npos ? std::string_view() : rel.substr(0, pos);
}

std::string_view NamePart(std::string_view rel) {
    size_t pos = rel.find_last_of("\\/");
    return pos == std::string_view::npos ? rel : rel.substr(pos + 1);
}

}  // namespace vel
