/*
 * Turns parsed script entries into checked records. ReadApplication handles the fixed keys of one
 * section; the Parse functions each take one entry, split its value with SplitFields where it has
 * several fields, and resolve directory and disk keys through the same Profile. A failed check
 * gives nullopt for that entry alone, so the caller decides whether to go on.
 */
#include "install/script.h"

#include "install/dos_path.h"

namespace vel {

namespace {

bool IsCompressedFlag(std::string_view flag) {
    return EqualsNoCase(flag, "Y");
}

bool IsNumber(std::string_view key) {
    // Without this test an empty key would pass, as the loop finds no bad character.
    if (key.empty()) return false;
    for (char c : key)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::optional<ApplicationInfo> ReadApplication(const Profile& script) {
    ApplicationInfo app;
    app.name = script.GetString(kSectionApplication, "Name");
    app.title = script.GetString(kSectionApplication, "Title");
    app.directory = NormalizeDirectoryText(script.GetString(kSectionApplication, "Directory"));
    app.groupName = script.GetString(kSectionApplication, "PM Group");
    app.freeSpaceKb = script.GetInt(kSectionApplication, "Free Space", 0);
    app.filesTotalKb = script.GetInt(kSectionApplication, "Files Total", 0);
    app.debugMode = script.GetInt(kSectionApplication, "Debug Mode", 0) != 0;
    if (app.name.empty() || app.title.empty() || app.directory.empty()) return std::nullopt;
    // GetInt yields 0 for a missing or non-numeric size, so this one test also covers those cases.
    if (app.freeSpaceKb <= 0 || app.filesTotalKb <= 0) return std::nullopt;
    return app;
}

std::optional<std::string> ParseDirectoryEntry(const ProfileEntry& entry) {
    if (!IsNumber(entry.key) || !IsSafeRelative(entry.value)) return std::nullopt;
    return entry.value;
}

std::optional<FileEntry> ParseFileEntry(const ProfileEntry& entry, const Profile& script) {
    std::optional<std::vector<std::string>> fields = SplitFields(entry.value);
    if (!fields || fields->size() != 4) return std::nullopt;
    FileEntry file;
    file.key = entry.key;
    file.fileName = (*fields)[0];
    if (!IsSafeRelative(file.fileName)) return std::nullopt;
    const std::string& dirKey = (*fields)[1];
    // Key "0" is not looked up and leaves subdirectory empty. Another key must name an existing
    // entry, and its path is checked here whether or not ParseDirectoryEntry saw it.
    if (dirKey != "0") {
        std::optional<std::string> dir = script.Get(kSectionDirectories, dirKey);
        if (!dir || !IsSafeRelative(*dir)) return std::nullopt;
        file.subdirectory = *dir;
    }
    file.diskKey = (*fields)[2];
    std::optional<std::string> label = script.Get(kSectionDisks, file.diskKey);
    // The disk key must exist, but its label may be empty.
    if (!label) return std::nullopt;
    file.diskLabel = *label;
    file.compressed = IsCompressedFlag((*fields)[3]);
    return file;
}

std::optional<WindowsFileEntry> ParseWindowsFileEntry(const ProfileEntry& entry,
                                                      const Profile& script) {
    std::optional<std::vector<std::string>> fields = SplitFields(entry.value);
    if (!fields || fields->size() != 3) return std::nullopt;
    WindowsFileEntry file;
    file.key = entry.key;
    file.fileName = (*fields)[0];
    if (!IsSafeRelative(file.fileName)) return std::nullopt;
    file.diskKey = (*fields)[1];
    std::optional<std::string> label = script.Get(kSectionDisks, file.diskKey);
    if (!label) return std::nullopt;
    file.diskLabel = *label;
    file.compressed = IsCompressedFlag((*fields)[2]);
    return file;
}

std::optional<GroupItem> ParseGroupItem(const ProfileEntry& entry) {
    std::optional<std::vector<std::string>> fields = SplitFields(entry.value);
    if (!fields || fields->size() != 3) return std::nullopt;
    // The entry's key is the title. The icon index stays text and is not checked to be a number.
    return GroupItem{entry.key, (*fields)[0], (*fields)[1], (*fields)[2]};
}

std::string SubstituteTarget(std::string_view text, std::string_view target) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The scan runs over text only, so a "%s" inside target is not expanded again; a '%'
        // before another character is copied as it is.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
            out += target;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace vel
