// Built-in stand-ins for the routines of the Windows system libraries that
// programs call through DLL functions and external routines: profile
// strings, message boxes, the tick count, beeps, window and directory
// queries. They answer from this runtime: the profile files are text files
// (WIN.INI and the named ones) in the "Windows directory", which is the
// start directory of the run; the "system directory" is velrun's own.
#include <time.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "exec/errors.h"
#include "exec/runtime.h"
#include "functions/native.h"
#include "lang/lexer.h"
#include "platform/fs.h"
#include "platform/system.h"

namespace vel {

using platform::NativeArgument;
using platform::NativeResult;
using platform::NativeType;
using platform::NativeValue;

// --- Arguments -------------------------------------------------------------------------

void StandInMismatch(NativeCall& call) {
    RaiseErrorWithText(call.rt,
                       fmt::format("Bibliothek {}, Routine {}: Argumente passen nicht",
                                   call.library, call.routine),
                       75);
}

static const NativeArgument& Argument(NativeCall& call, size_t i) {
    if (i >= call.args.size()) StandInMismatch(call);
    return call.args[i];
}

long StandInNumber(NativeCall& call, size_t i) {
    const NativeArgument& a = Argument(call, i);
    switch (a.type) {
        case NativeType::Word: return a.word;
        case NativeType::Long: return a.dword;
        case NativeType::Double:
            if (a.num >= -2147483648.0 && a.num <= 4294967295.0) return long(a.num);
            break;
        case NativeType::Pointer: break;
    }
    StandInMismatch(call);
}

// A 0 stands for the null pointer, as programs pass it.
const char* StandInText(NativeCall& call, size_t i) {
    const NativeArgument& a = Argument(call, i);
    if (a.type == NativeType::Pointer) return a.ptr ? static_cast<const char*>(a.ptr) : "";
    if (a.type == NativeType::Word && a.word == 0) return nullptr;
    if (a.type == NativeType::Long && a.dword == 0) return nullptr;
    StandInMismatch(call);
}

TextRoom StandInRoom(NativeCall& call, size_t i) {
    const NativeArgument& a = Argument(call, i);
    if (a.type != NativeType::Pointer || !a.ptr) StandInMismatch(call);
    return {static_cast<char*>(a.ptr), call.capacity[i]};
}

namespace {

NativeValue Long(long v) {
    NativeValue r{};
    r.dword = int32_t(uint32_t(v));
    return r;
}

// Copies text into argument i, at most `size` bytes with the NUL (and never
// more than the argument has room for); returns the characters copied.
long PutText(NativeCall& call, size_t i, std::string_view text, long size) {
    TextRoom room = StandInRoom(call, i);
    size_t limit = std::min(size_t(std::max(size, 0L)), room.capacity);
    if (limit == 0) return 0;
    size_t n = std::min(text.size(), limit - 1);
    std::memcpy(room.text, text.data(), n);
    room.text[n] = 0;
    return long(n);
}

std::string WithoutSlash(std::string dir) {
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string WindowsDirectory(const Runtime& rt) {
    std::string dir = rt.startDirectory;
    if (dir.empty()) platform::CurrentDirectory(dir);
    return WithoutSlash(dir);
}

// --- Profile files ----------------------------------------------------------------------

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperCp1252(a[i]) != UpperCp1252(b[i])) return false;
    return true;
}

std::string_view Trimmed(std::string_view s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == s.npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// A profile file: a name without a directory lies in the Windows directory.
std::string ProfilePath(const Runtime& rt, const char* file) {
    std::string name = file && *file ? file : "WIN.INI";
    if (name.find_first_of("/\\:") == name.npos) name = WindowsDirectory(rt) + "/" + name;
    return platform::HostPath(name);
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// "[name]" -> name, else empty.
std::string_view SectionOf(std::string_view line) {
    line = Trimmed(line);
    if (line.size() < 2 || line.front() != '[' || line.find(']') == line.npos) return {};
    return Trimmed(line.substr(1, line.find(']') - 1));
}

// "key=value": the key, or empty for any other line.
std::string_view KeyOf(std::string_view line) {
    size_t eq = line.find('=');
    if (eq == line.npos || Trimmed(line).starts_with(';')) return {};
    return Trimmed(line.substr(0, eq));
}

std::string_view ValueOf(std::string_view line) {
    std::string_view v = Trimmed(line.substr(line.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

// The value of a key, or the keys of the section (each NUL-terminated) when
// key is null; false when the section or the key is missing.
bool ProfileValue(const std::string& path, const char* section, const char* key, std::string& out) {
    bool inSection = false, found = false;
    for (const std::string& line : ReadLines(path)) {
        if (std::string_view s = SectionOf(line); !s.empty()) {
            inSection = SameText(s, section);
            found |= inSection;
            continue;
        }
        if (!inSection) continue;
        std::string_view k = KeyOf(line);
        if (k.empty()) continue;
        if (!key) {
            out.append(k);
            out += '\0';
        } else if (SameText(k, key)) {
            out = ValueOf(line);
            return true;
        }
    }
    return !key && found;
}

// Sets (value), removes (value null) the key, or removes the section (key null).
bool WriteProfile(const std::string& path, const char* section, const char* key,
                  const char* value) {
    std::vector<std::string> lines = ReadLines(path), out;
    bool inSection = false, sectionSeen = false, done = false;
    auto addKey = [&] {
        if (key && value && !done) out.push_back(fmt::format("{}={}", key, value));
        done = true;
    };
    for (const std::string& line : lines) {
        if (std::string_view s = SectionOf(line); !s.empty()) {
            if (inSection) addKey();
            inSection = SameText(s, section);
            sectionSeen |= inSection;
            if (inSection && !key) continue;
            out.push_back(line);
            continue;
        }
        if (inSection) {
            if (!key) continue;
            std::string_view k = KeyOf(line);
            if (!k.empty() && SameText(k, key)) {
                addKey();
                continue;
            }
        }
        out.push_back(line);
    }
    if (inSection) addKey();
    if (!sectionSeen && key && value) {
        out.push_back(fmt::format("[{}]", section));
        addKey();
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : out) f << line << "\r\n";
    return bool(f);
}

long GetProfileText(NativeCall& call, size_t first, const char* file) {
    const char* section = StandInText(call, first);
    const char* key = StandInText(call, first + 1);
    const char* fallback = StandInText(call, first + 2);
    long size = StandInNumber(call, first + 4);
    std::string value;
    if (!section || !ProfileValue(ProfilePath(call.rt, file), section, key, value))
        value = fallback ? fallback : "";
    return PutText(call, first + 3, value, size);
}

long GetProfileNumber(NativeCall& call, const char* file) {
    const char* section = StandInText(call, 0);
    const char* key = StandInText(call, 1);
    long fallback = StandInNumber(call, 2);
    std::string value;
    if (!section || !key || !ProfileValue(ProfilePath(call.rt, file), section, key, value))
        return fallback;
    // The digits at the start, as the system reads them.
    return std::strtol(value.c_str(), nullptr, 10);
}

NativeValue GetProfileString(NativeCall& c) {
    return Long(GetProfileText(c, 0, nullptr));
}
NativeValue GetPrivateProfileString(NativeCall& c) {
    return Long(GetProfileText(c, 0, StandInText(c, 5)));
}
NativeValue GetProfileInt(NativeCall& c) {
    return Long(GetProfileNumber(c, nullptr));
}
NativeValue GetPrivateProfileInt(NativeCall& c) {
    return Long(GetProfileNumber(c, StandInText(c, 3)));
}
NativeValue WriteProfileString(NativeCall& c) {
    const char* section = StandInText(c, 0);
    return Long(section && WriteProfile(ProfilePath(c.rt, nullptr), section, StandInText(c, 1),
                                        StandInText(c, 2)));
}
NativeValue WritePrivateProfileString(NativeCall& c) {
    const char* section = StandInText(c, 0);
    return Long(section && WriteProfile(ProfilePath(c.rt, StandInText(c, 3)), section,
                                        StandInText(c, 1), StandInText(c, 2)));
}

// --- Directories, time, version -------------------------------------------------------------

NativeValue GetWindowsDirectory(NativeCall& c) {
    return Long(PutText(c, 0, WindowsDirectory(c.rt), StandInNumber(c, 1)));
}
NativeValue GetSystemDirectory(NativeCall& c) {
    return Long(PutText(c, 0, WithoutSlash(platform::ExecutableDirectory()), StandInNumber(c, 1)));
}
// The 32-bit form: (size, buffer).
NativeValue GetCurrentDirectory(NativeCall& c) {
    std::string dir;
    platform::CurrentDirectory(dir);
    return Long(PutText(c, 1, WithoutSlash(dir), StandInNumber(c, 0)));
}

// Milliseconds since the system started, in 32 bits.
NativeValue GetTickCount(NativeCall&) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Long(long(uint32_t(uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000)));
}

// Windows 3.10 on DOS 6.22: the low word Windows (major in its low byte), the high word DOS.
NativeValue GetVersion(NativeCall&) {
    int dos = platform::kDosVersion;
    return Long(long(0x0A03u | uint32_t((dos / 100) << 8 | dos % 100) << 16));
}

NativeValue Lstrlen(NativeCall& c) {
    const char* text = StandInText(c, 0);
    return Long(text ? long(std::strlen(text)) : 0);
}

// --- Boxes, beeps, windows -----------------------------------------------------------------

// MessageBox(window, text, caption, style): the styles' buttons as the
// runtime's boxes have them; the answer as the system's button number
// (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No).
NativeValue MessageBox(NativeCall& c) {
    const char* text = StandInText(c, 1);
    const char* caption = StandInText(c, 2);
    long style = StandInNumber(c, 3) & 0xF;
    if (!c.rt.host) return Long(0);
    std::string body = text ? text : "", title = caption ? caption : "Fehler";
    switch (style) {
        case 1:  // OK, Cancel
            return Long(c.rt.host->MessageBox(BoxKind::Confirm, body) == 1 ? 1 : 2);
        case 2: {  // Abort, Retry, Ignore
            int a = c.rt.host->MessageBox(BoxKind::TitledChoice, body, title);
            return Long(a == kAnswerRetry ? 4 : a == kAnswerIgnore ? 5 : 3);
        }
        case 3:  // Yes, No, Cancel: the runtime's box has no Cancel
        case 4:  // Yes, No
            return Long(c.rt.host->MessageBox(BoxKind::YesNo, body, title) == 1 ? 6 : 7);
        default: c.rt.host->MessageBox(BoxKind::Plain, body, title); return Long(1);
    }
}

NativeValue MessageBeep(NativeCall& c) {
    if (c.rt.host) c.rt.host->Beep();
    return Long(1);
}

uint32_t OurWindow(const Runtime& rt) {
    return rt.host ? rt.host->ConsoleWindow() : 0;
}

NativeValue GetActiveWindow(NativeCall& c) {
    return Long(long(OurWindow(c.rt)));
}

// The windows of this runtime are the only ones there are.
std::string TitleOf(NativeCall& c, size_t i) {
    return c.rt.host ? c.rt.host->WindowTitle(uint32_t(StandInNumber(c, i))) : std::string();
}

NativeValue GetWindowText(NativeCall& c) {
    return Long(PutText(c, 1, TitleOf(c, 0), StandInNumber(c, 2)));
}
NativeValue GetWindowTextLength(NativeCall& c) {
    return Long(long(TitleOf(c, 0).size()));
}
NativeValue IsWindow(NativeCall& c) {
    uint32_t h = uint32_t(StandInNumber(c, 0));
    return Long(h != 0 && (h == OurWindow(c.rt) || !TitleOf(c, 0).empty()));
}

// SM_CXSCREEN and SM_CYSCREEN: the virtual screen; anything else 0.
NativeValue GetSystemMetrics(NativeCall& c) {
    long index = StandInNumber(c, 0);
    return Long(index == 0 ? 1024 : index == 1 ? 768 : 0);
}

constexpr NativeResult L = NativeResult::Long;

// Sorted by name (any case matches).
constexpr StandIn kStandIns[] = {
    {"Beep", L, MessageBeep},
    {"GetActiveWindow", L, GetActiveWindow},
    {"GetCurrentDirectory", L, GetCurrentDirectory},
    {"GetCurrentTime", L, GetTickCount},
    {"GetFocus", L, GetActiveWindow},
    {"GetPrivateProfileInt", L, GetPrivateProfileInt},
    {"GetPrivateProfileString", L, GetPrivateProfileString},
    {"GetProfileInt", L, GetProfileInt},
    {"GetProfileString", L, GetProfileString},
    {"GetSystemDirectory", L, GetSystemDirectory},
    {"GetSystemMetrics", L, GetSystemMetrics},
    {"GetTickCount", L, GetTickCount},
    {"GetVersion", L, GetVersion},
    {"GetWindowsDirectory", L, GetWindowsDirectory},
    {"GetWindowText", L, GetWindowText},
    {"GetWindowTextLength", L, GetWindowTextLength},
    {"IsWindow", L, IsWindow},
    {"lstrlen", L, Lstrlen},
    {"MessageBeep", L, MessageBeep},
    {"MessageBox", L, MessageBox},
    {"WritePrivateProfileString", L, WritePrivateProfileString},
    {"WriteProfileString", L, WriteProfileString},
};

// The libraries, by name without extension.
constexpr std::string_view kSystemLibraries[] = {
    "KERNEL", "KRNL286", "KRNL386", "USER",  "GDI",      "KERNEL32", "USER32",
    "GDI32",  "SHELL",   "SHELL32", "SOUND", "MMSYSTEM", "WINMM",    "TOOLHELP",
};

}  // namespace

bool IsSystemLibrary(std::string_view library) {
    size_t slash = library.find_last_of("/\\:");
    if (slash != library.npos) library.remove_prefix(slash + 1);
    library = library.substr(0, library.find('.'));
    for (std::string_view name : kSystemLibraries)
        if (SameText(name, library)) return true;
    return false;
}

const StandIn* FindStandIn(std::string_view routine) {
    // The names of the 32-bit libraries end in A (the 1252 forms).
    for (int pass = 0; pass < 2; ++pass) {
        for (const StandIn& s : kStandIns)
            if (SameText(s.name, routine)) return &s;
        if (routine.size() < 2 || UpperCp1252(routine.back()) != 'A') break;
        routine.remove_suffix(1);
    }
    return nullptr;
}

std::span<const StandIn> StandIns() {
    return kStandIns;
}

}  // namespace vel
