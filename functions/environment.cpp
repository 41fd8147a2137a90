// The directory, disk and environment queries, the message boxes, the
// printer escape, the settings snapshot and the small queries.
//
// All drives are one here, so a drive argument names the current directory;
// the disk and the memory are the host's (statvfs, the kernel's available
// memory).
#include <cstdlib>
#include <cstring>
#include <string>

#include "exec/errors.h"
#include "exec/host_services.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "functions/routines.h"
#include "lang/collate.h"
#include "lang/set_switches.h"
#include "platform/system.h"

namespace vel {
namespace {

constexpr char kVersion[] = "Velmar/Windows Net V1.7c";
constexpr char kOperatingSystem[] = "Windows";

// The snapshot's table: 56 setting words, index 0 to 55.
constexpr int kSnapshotSettings = 56;
constexpr size_t kWholeSnapshot = 2 * kSnapshotSettings;
constexpr int kStandardAttribute = 11, kDeviceSwitch = 31, kPrinterSwitch = 35;
constexpr size_t kLongestEscape = 200;

// The optional drive argument (its first letter); none without one.
char PopDrive(Runtime& rt) {
    if (PopInteger(rt) == 0) return 0;
    const char* text = PopCharacter(rt);
    return char(UpperAnsi(uint8_t(text[0])));
}

// CURDIR([drive]): the current directory, with a separator at its end.
void FnCurrentDirectory(Runtime& rt) {
    PopDrive(rt);
    std::string dir;
    if (!platform::CurrentDirectory(dir)) dir.clear();
    PushTextCopy(rt, dir);
}

void FnWorkDirectory(Runtime& rt) {
    PushTextCopy(rt, rt.startDirectory);
}

// DISKSPACE([drive]): A to P are drives (all the current one), anything
// beyond has no disk.
void FnDiskSpace(Runtime& rt) {
    char drive = PopDrive(rt);
    bool aDrive = drive == 0 || drive == ':' || (drive >= 'A' && drive <= 'P');
    double free = aDrive ? platform::FreeDiskBytes(".") : -1;
    PushNumeric(rt, free > 0 ? free : 0);
}

// GETENV(name): the variable of the upper-cased name, else of the name as written.
void FnEnvironment(Runtime& rt) {
    std::string name(WithoutBlanks(PopCharacter(rt)));
    std::string upper = name;
    for (char& c : upper) c = char(UpperAnsi(uint8_t(c)));
    const char* value = std::getenv(upper.c_str());
    if (!value) value = std::getenv(name.c_str());
    PushTextCopy(rt, value ? value : "");
}

void FnOperatingSystem(Runtime& rt) {
    PushCharacter(rt, kOperatingSystem);
}

void FnVersion(Runtime& rt) {
    PushCharacter(rt, kVersion);
}

void FnMemory(Runtime& rt) {
    PushNumeric(rt, platform::FreeMemoryBytes());
}

// GETVAR(n): no GET is active while no READ runs here, so every n names none.
void FnGetVariable(Runtime& rt) {
    PopNumberAsDouble(rt);
    PushCharacter(rt, "");
}

// --- Message boxes ----------------------------------------------------------------

void FnConfirm(Runtime& rt) {
    std::string text = PopCharacter(rt);
    PushLogical(rt, rt.host && rt.host->MessageBox(BoxKind::Confirm, text) == 1);
}

void FnMessage(Runtime& rt) {
    std::string second = PopCharacter(rt);
    std::string first = PopCharacter(rt);
    if (rt.host) rt.host->MessageBox(BoxKind::Error, first + " \n" + second);
    PushLogical(rt, 0);
}

// WARNING(caption, text, flags): icon flags AND 15 (1 stop, 2 question,
// 3 exclamation, 4 information); 128 Yes/No/Cancel, 128 + 256 OK alone,
// else OK/Cancel. 1 OK or Yes, 0 Cancel, -1 No.
void FnWarning(Runtime& rt) {
    int flags = int(PopNumberAsDouble(rt));
    std::string text = PopCharacter(rt);
    std::string caption = PopCharacter(rt);
    int icon = flags & 15;
    BoxIconKind kind = icon >= 1 && icon <= 4 ? BoxIconKind(icon) : BoxIconKind::None;
    BoxButtons buttons = !(flags & 128)  ? BoxButtons::OkCancel
                         : (flags & 256) ? BoxButtons::Ok
                                         : BoxButtons::YesNoCancel;
    int answer = rt.host ? rt.host->ChoiceBox(caption, text, kind, buttons) : kAnswerOk;
    PushInteger(rt, int16_t(answer));
}

// --- Printer escape ---------------------------------------------------------------

// The bytes of an escape text: "<n>" is the byte n (0 from 256 on).
std::string EscapeBytes(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p != '<') {
            out += *p;
            continue;
        }
        long value = 0;
        for (++p; *p && *p != '>'; ++p)
            if (*p >= '0' && *p <= '9' && value < 256) value = value * 10 + (*p - '0');
        out += char(value < 256 ? value : 0);
        if (!*p) break;
    }
    return out;
}

// ESC(text): the bytes go to the printer unchanged.
void FnEscape(Runtime& rt) {
    const char* text = PopCharacter(rt);
    if (std::strlen(text) > kLongestEscape) RaiseError(rt, 124);
    std::string bytes = EscapeBytes(text);
    if (!bytes.empty() && rt.host)
        if (auto* printer = rt.host->Output().printer) printer(rt, bytes);
    PushLogical(rt, !bytes.empty());
}

// --- Settings snapshot ------------------------------------------------------------

// The Character memory variable of the snapshot; 111 for anything else.
Descriptor& SnapshotText(Runtime& rt) {
    Value value;
    Descriptor* d = PopVariable(rt, value);
    if (!d || d->type != kCharacter || d->area != kMemVarArea || !d->data) RaiseError(rt, 111);
    return *d;
}

// How many settings a text of that length holds: a setting's two bytes
// are never written past its end.
int SettingsIn(const Descriptor& d) {
    return std::min(int(d.length / 2), kSnapshotSettings);
}

bool HasWord(int i) {
    return i == kStandardAttribute ||
           (i < kSetOptionCount && GetSetOptionInfo(i).entry == SetEntry::Variable);
}

void FnGetSettings(Runtime& rt) {
    Descriptor& d = SnapshotText(rt);
    auto* out = reinterpret_cast<uint8_t*>(d.Text());
    for (int i = 0; i < SettingsIn(d); ++i) {
        if (!HasWord(i)) continue;
        uint16_t word =
            i == kStandardAttribute ? rt.console->Colours().standard : uint16_t(rt.sets.Get(i));
        out[2 * i] = uint8_t(word);
        out[2 * i + 1] = uint8_t(word >> 8);
    }
    PushLogical(rt, d.length >= kWholeSnapshot);
}

void FnPutSettings(Runtime& rt) {
    Descriptor& d = SnapshotText(rt);
    const auto* in = reinterpret_cast<const uint8_t*>(d.Text());
    for (int i = 0; i < SettingsIn(d); ++i) {
        if (!HasWord(i) || i == kStandardAttribute || i == kDeviceSwitch || i == kPrinterSwitch)
            continue;
        rt.sets.Set(i, int16_t(in[2 * i] | in[2 * i + 1] << 8));
    }
    PushLogical(rt, d.length >= kWholeSnapshot);
}

constexpr RoutineRow kRows[] = {
    {43, FnMemory},       {167, FnCurrentDirectory}, {168, FnWorkDirectory},
    {170, FnDiskSpace},   {192, FnEnvironment},      {193, FnGetSettings},
    {194, FnPutSettings}, {195, FnGetVariable},      {196, FnOperatingSystem},
    {197, FnVersion},     {198, FnEscape},           {199, FnConfirm},
    {200, FnMessage},     {201, FnWarning},
};

}  // namespace

std::span<const RoutineRow> EnvironmentRoutines() {
    return kRows;
}

}  // namespace vel
