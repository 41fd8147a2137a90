// Whole applications from the main file: the sources a program reaches.
//
// `DO name`, `DO name.PRG`, `ON ... DO name`, `SET PROCEDURE TO file` and
// calls `name(...)` of names that are neither built-in functions, nor
// procedures or functions of the program, nor DECLAREd arrays lead to the
// file of that name (".PRG" unless one is given) in the main file's
// directory, whatever the case of its name. Each file is read once, so that
// programs that call each other in a circle are read once each. A followed
// file's top-level code becomes a procedure named after the file.
#pragma once

#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/source.h"

namespace vel {

// Appends the files the given ones reach (and the ones those reach, and so
// on) to `files`; false when a file that was found cannot be read.
bool FollowSources(std::vector<SourceFile>& files, Diagnostics& diags);

// The name of the file `name` (given in any case) in directory `dir`, or
// empty when there is none.
std::string FindFileNoCase(const std::string& dir, const std::string& name);

// The file a DO or SET PROCEDURE names: the text after the command, without
// quotes, with ".PRG" when it has no extension.
std::string ProcedureFileName(std::string_view written);

}  // namespace vel
