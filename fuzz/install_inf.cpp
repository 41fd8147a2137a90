// INSTALL.INF: any bytes through the profile reader and every entry check of
// the installation script.
#include "fuzz/harness.h"
#include "install/script.h"

using namespace vel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The view carries the input's size, so a zero byte does not cut the script short here.
    Profile script = Profile::Parse(
        ScriptTextToUtf8(std::string_view(reinterpret_cast<const char*>(data), size)));
    std::optional<ApplicationInfo> app = ReadApplication(script);
    // Without a readable application section the fixed directory stands in, so substitution below
    // still runs on every entry.
    std::string target = app ? app->directory : "C:\\APP";
    for (const ProfileSection& s : script.sections) {
        for (const ProfileEntry& e : s.entries) {
            SplitFields(e.value);
            SubstituteTarget(e.value, target);
        }
    }
    // Find gives null for a section the input lacks, and its entry check is then skipped; the
    // parsed results are dropped, since only the parsing itself matters.
    if (const ProfileSection* s = script.Find(kSectionDirectories))
        for (const ProfileEntry& e : s->entries) ParseDirectoryEntry(e);
    if (const ProfileSection* s = script.Find(kSectionFiles))
        for (const ProfileEntry& e : s->entries) ParseFileEntry(e, script);
    if (const ProfileSection* s = script.Find(kSectionWindowsFiles))
        for (const ProfileEntry& e : s->entries) ParseWindowsFileEntry(e, script);
    if (const ProfileSection* s = script.Find(kSectionGroup))
        for (const ProfileEntry& e : s->entries) ParseGroupItem(e);
    // Reads a numeric entry straight from the profile, with 0 as the default.
    script.GetInt(kSectionApplication, "Free Space", 0);
    return 0;
}
