// Windows profile files (INSTALL.INF).
//
//   [Section]          section names and keys compare without regard to case
//   key = value        blanks around key and value are dropped
//   ; comment          a line whose first non-blank character is ';'
//
// Lines before the first section and lines without '=' are ignored. When a
// section occurs twice, the first one is used, as the profile functions do;
// within a section every line is an entry of its own, in file order, so two
// entries with the same key are both seen when a section is walked.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

struct ProfileEntry {
    std::string key;
    std::string value;
};

struct ProfileSection {
    std::string name;
    std::vector<ProfileEntry> entries;
};

struct Profile {
    std::vector<ProfileSection> sections;

    static Profile Parse(std::string_view text);

    const ProfileSection* Find(std::string_view section) const;
    // The first entry of the key; nullopt when the section or key is missing.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    std::string GetString(std::string_view section, std::string_view key) const;
    // Leading integer of the value, as the profile's integer reader takes it: 0
    // when the value does not start with digits, def when the key is missing.
    long GetInt(std::string_view section, std::string_view key, long def) const;
};

// Splits a value into blank-separated fields; a double-quoted part may hold
// blanks, and "" inside quotes stands for one quote. nullopt when a quote is
// left open.
std::optional<std::vector<std::string>> SplitFields(std::string_view value);

// Script bytes as UTF-8: valid UTF-8 stays, anything else is taken as code
// page 1252 (the code page distribution scripts were written in).
std::string ScriptTextToUtf8(std::string_view bytes);

}  // namespace vel
