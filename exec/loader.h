// Loading overlay files and switching between them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

struct Runtime;

// The 24-character bound-name field; the marker while the runtime is not
// bound. Volatile: binding changes it in the program file, so its value must
// be read at run time, never folded from the initializer.
inline constexpr int kBoundNameSize = 24;
extern const volatile char kBoundName[kBoundNameSize + 1];
// The marker of an unbound runtime. It is built at run time so that the
// program file holds its bytes only once, in the field binding looks for.
std::string UnboundMarker();
// The overlay name bound into this program; empty while it is unbound.
std::string BoundOverlayName();
inline constexpr int kCommandLineLimit = 24;

// Chooses the overlay file: the bound name, else the command line (its file
// name cut to 24 characters, a directory before it kept), completed with the
// default directory and ".VLO". Empty when neither gives one (the file dialog
// would be next). Sets rt.programName.
std::string ChooseOverlayName(Runtime& rt, std::string_view commandLine);

// Loads the file into a new program record: 0 or an error number (after the
// file error has been shown).
int LoadOverlay(Runtime& rt, const std::string& name, long offset = 0);

// Loads and runs the overlay at top level; ends the runtime when loading fails.
void RunOverlay(Runtime& rt, const std::string& name);

// Entry value of a procedure of that name and kind, or 0.
uint16_t FindProcedure(const Runtime& rt, std::string_view name, uint16_t kind);

// True when an overlay file of that name exists in the default directory.
bool OverlayExists(const Runtime& rt, std::string_view name);

// DO of another overlay file, and the return from it.
void CallOverlay(Runtime& rt, std::string_view name);
void ReturnFromOverlay(Runtime& rt);

// "name" completed with the default directory and ext when it has none; a
// kind of file (0 .. kFileKinds - 1) takes its own directory when op 146 gave
// it one.
std::string CompleteFileName(const Runtime& rt, std::string_view name, std::string_view ext,
                             int kind = -1);
// The directory names of that kind are completed with (-1: the default one).
const std::string& FileDirectory(const Runtime& rt, int kind);

}  // namespace vel
