#include "exec/loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <memory>

#include <fmt/format.h>

#include "exec/errors.h"
#include "exec/interp.h"
#include "exec/names.h"
#include "exec/procedures.h"
#include "exec/runtime.h"
#include "lang/collate.h"
#include "lang/overlay_format.h"
#include "platform/fs.h"
#include "platform/system.h"

namespace vel {

// Binding overwrites this field in a copy of the program file.
const volatile char kBoundName[kBoundNameSize + 1] = ".@@$$$@@.";

std::string UnboundMarker() {
    // Each byte one above the marker's; the volatile step keeps the compiler
    // from folding the text back into a constant of the program file.
    static constexpr char kShifted[] = {'/', 'A', 'A', '%', '%', '%', 'A', 'A', '/'};
    static const volatile char step = 1;
    std::string marker;
    for (char c : kShifted) marker += char(c - step);
    return marker;
}

std::string BoundOverlayName() {
    std::string name;
    for (int i = 0; i < kBoundNameSize && kBoundName[i] != '\0'; ++i) name += kBoundName[i];
    return name.starts_with(UnboundMarker()) ? std::string() : name;
}

namespace {

namespace ov = overlay;

// Reads exactly n bytes at offset; false on a short read or a bad offset.
bool ReadAt(std::FILE* f, uint64_t offset, void* out, size_t n, uint64_t fileSize) {
    if (offset > fileSize || n > fileSize - offset) return false;
    if (std::fseek(f, long(offset), SEEK_SET) != 0) return false;
    return n == 0 || std::fread(out, 1, n, f) == n;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Everything after the file was opened: 0 or the file error to show.
int ReadProgram(Runtime& rt, std::FILE* f, long offset, Program& p) {
    std::error_code ec;
    uint64_t size = std::filesystem::file_size(p.fileName, ec);
    if (ec) return 78;
    uint64_t base = uint64_t(offset);
    if (base > size) return 135;

    uint8_t h[ov::kHeaderSize + 1];
    if (!ReadAt(f, base, h, ov::kHeaderSize, size)) return 43;
    uint16_t magic = ov::Get16(h + ov::kOffMagic);
    if (magic != ov::kMagic && magic != ov::kMagicAlt) return 135;

    uint16_t symbolCount = ov::Get16(h + ov::kOffSymbolCount);
    uint32_t symbolOffset = ov::Get32(h + ov::kOffSymbols);
    uint32_t poolOffset = ov::Get32(h + ov::kOffPool);
    uint32_t poolEnd = ov::Get32(h + ov::kOffPoolEnd);
    uint32_t codeSize = ov::Get32(h + ov::kOffCodeSize);
    int32_t codeOffset = int16_t(ov::Get16(h + ov::kOffCode));
    uint32_t procOffset = ov::Get32(h + ov::kOffProcedures);
    uint16_t procCount = ov::Get16(h + ov::kOffProcedureCount);
    uint16_t extCount = ov::Get16(h + ov::kOffExternalCount);

    // The pool: (low word of Q) - (low word of P) + 1 bytes, plus a terminator.
    p.poolSize = uint16_t(uint16_t(poolEnd) - uint16_t(poolOffset)) + 1u;
    p.pool.assign(p.poolSize + 1, 0);
    // The last byte may lie just past the file (nothing relies on it).
    uint32_t poolRead = p.poolSize;
    if (base + poolOffset + poolRead > size && base + poolOffset + poolRead - 1 == size) --poolRead;
    if (!ReadAt(f, base + poolOffset, p.pool.data(), poolRead, size)) return 135;

    auto poolName = [&](uint16_t off) { return off < p.poolSize ? p.pool.data() + off : nullptr; };

    p.symbolCount = symbolCount;
    p.symbols.assign(size_t(symbolCount) + 1, SymbolEntry{});
    std::vector<uint8_t> buf(size_t(symbolCount) * ov::kSymbolRecordSize);
    if (!ReadAt(f, base + symbolOffset, buf.data(), buf.size(), size)) return 109;
    for (int i = 0; i < symbolCount; ++i) {
        const uint8_t* r = buf.data() + i * ov::kSymbolRecordSize;
        SymbolEntry& s = p.symbols[size_t(i)];
        s.name = poolName(ov::Get16(r));
        if (!s.name) return 109;
        uint16_t alias = ov::Get16(r + 8);
        s.alias = alias == ov::kNoAlias ? nullptr : poolName(alias);
        if (alias != ov::kNoAlias && !s.alias) return 109;
        s.area = int16_t(ov::Get16(r + 4));
        s.flags = uint8_t((r[2] & 0x7F) | (s.area == -1 ? 0x80 : 0));
        if (s.alias) s.area = -1;
        s.attribute = ov::Get16(r + 6);
    }

    // The code area: read before the procedures so their entries can be checked.
    if (codeOffset < 0) return 135;
    if (uint64_t(codeSize) > size) return 79;
    p.codeSize = codeSize;
    p.codeWords = (codeSize + 1) / 2;
    p.code.assign(size_t(p.codeWords) + 2, 0);
    if (!ReadAt(f, base + uint32_t(codeOffset), p.code.data(), codeSize, size)) return 79;

    if (procCount) {
        buf.assign(size_t(procCount) * ov::kProcedureRecordSize, 0);
        if (!ReadAt(f, base + procOffset, buf.data(), buf.size(), size)) return 101;
        for (int i = 0; i < procCount; ++i) {
            const uint8_t* r = buf.data() + i * ov::kProcedureRecordSize;
            ProcedureEntry e{poolName(ov::Get16(r)), ov::Get16(r + 2), ov::Get16(r + 4)};
            if (!e.name || e.entry >= p.codeWords) return 101;
            p.procedures.push_back(e);
        }
    }

    rt.externals.clear();
    if (extCount) {
        buf.assign(size_t(extCount) * ov::kExternalRecordSize, 0);
        if (!ReadAt(f, base + poolEnd, buf.data(), buf.size(), size)) return 101;
        for (int i = 0; i < extCount; ++i) {
            const uint8_t* r = buf.data() + i * ov::kExternalRecordSize;
            ExternalRoutine e{poolName(ov::Get16(r)), poolName(ov::Get16(r + 2)), ov::Get16(r + 4),
                              ov::Get16(r + 6)};
            if (!e.name || !e.dll) return 101;
            rt.externals.push_back(e);
        }
    }
    return 0;
}

// A switch whose load failed: once the old program is gone nothing can run.
[[noreturn]] void FailSwitch(Runtime& rt, int n) {
    if (!rt.program) {
        ShowFileError(rt, n,
                      rt.overlayDepth > 0 ? rt.overlays[rt.overlayDepth - 1].callerFile : "");
        EndRuntime(rt, nullptr, 1);
    }
    RaiseError(rt, n);
}

}  // namespace

const std::string& FileDirectory(const Runtime& rt, int kind) {
    if (kind >= 0 && kind < kFileKinds && rt.kindDirectories[size_t(kind)])
        return *rt.kindDirectories[size_t(kind)];
    return rt.defaultDirectory;
}

std::string CompleteFileName(const Runtime& rt, std::string_view name, std::string_view ext,
                             int kind) {
    std::string s(name);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (!ext.empty() && !platform::HasExtension(s)) s += ext;
    bool hasDir = s.find_first_of("/\\:") != std::string::npos;
    const std::string& dir = FileDirectory(rt, kind);
    if (!hasDir && !dir.empty()) s = dir + s;
    return s;
}

std::string ChooseOverlayName(Runtime& rt, std::string_view commandLine) {
    std::string name = BoundOverlayName();
    if (!name.empty()) {
        // Shipped beside the program: found there when the default
        // directory does not hold it.
        std::string completed = CompleteFileName(rt, name, ".VLO");
        std::error_code ec;
        if (!std::filesystem::exists(platform::HostPath(completed), ec)) {
            std::string beside = platform::ExecutableDirectory() + name;
            if (std::filesystem::exists(beside, ec)) name = beside;
        }
    } else if (!commandLine.empty()) {
        // The name field holds 24 characters. A host directory in front of the
        // name is kept whole: today's paths are longer than any DOS name.
        size_t sep = commandLine.find_last_of("/\\");
        size_t start = sep == std::string_view::npos ? 0 : sep + 1;
        name = std::string(commandLine.substr(0, start)) +
               std::string(commandLine.substr(start, kCommandLineLimit));
    } else {
        return {};
    }
    name = CompleteFileName(rt, name, ".VLO");
    rt.programName = platform::BaseName(name);
    return name;
}

int LoadOverlay(Runtime& rt, const std::string& requested, long offset) {
    std::string name = requested;
    if (!platform::HasExtension(name)) name += ".VLO";
    std::string path = platform::HostPath(name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return 79;

    rt.program.reset();
    rt.externals.clear();
    rt.callDepth = 0;
    rt.callKind = 1;
    rt.reg.line = 0;

    auto p = std::make_unique<Program>();
    p->fileName = path;
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    int error = f ? ReadProgram(rt, f.get(), offset, *p) : 78;
    f.reset();
    if (error) {
        rt.externals.clear();
        if (error != 79) ShowFileError(rt, error, name);
        rt.host->ConsoleWrite(fmt::format("\nDie Overlay-Datei {} ist nicht vorhanden", name));
        return 79;
    }
    p->variableMark = rt.vars.Count();
    p->serial = ++rt.loads;
    rt.scope.Changed();  // another program: its symbols may see the variables differently
    rt.reg.next = p->CodeBase();
    rt.reg.current = p->CodeBase();
    rt.program = std::move(p);
    return 0;
}

void RunOverlay(Runtime& rt, const std::string& name) {
    rt.overlayDepth = 0;
    if (int error = LoadOverlay(rt, name, 0)) {
        ShowFileError(rt, error, name);
        EndRuntime(rt, nullptr, 1);
    }
    rt.reg.currentArea = 0;
    rt.reg.statementArea = 0;
    RunTopLevel(rt);
}

namespace {

// Table names are upper case; a name built at run time (DO &v) may not be.
bool SameProcedureName(std::string_view text, std::string_view name) {
    if (text.size() != name.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (UpperAnsi(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(name[i]))
            return false;
    return true;
}

}  // namespace

uint16_t FindProcedure(const Runtime& rt, std::string_view name, uint16_t kind) {
    if (!rt.program) return 0;
    Program& p = *rt.program;
    // The procedure table is fixed once loaded, so a found entry stays right.
    ProcedureLookup* slot = nullptr;
    if (!name.empty() && name.size() <= ProcedureLookup::kLongest) {
        size_t h = name.size() * 31u + kind;
        for (char ch : name) h = h * 131u + static_cast<unsigned char>(ch);
        slot = &p.procedureLookups[h % p.procedureLookups.size()];
        if (slot->size == name.size() && slot->kind == kind &&
            std::memcmp(slot->name, name.data(), name.size()) == 0)
            return slot->entry;
    }
    for (const ProcedureEntry& e : p.procedures) {
        if (e.kind == kind && e.entry != 0 && SameProcedureName(name, e.name)) {
            if (slot) {
                std::memcpy(slot->name, name.data(), name.size());
                slot->size = uint8_t(name.size());
                slot->kind = kind;
                slot->entry = e.entry;
            }
            return e.entry;
        }
    }
    return 0;
}

bool OverlayExists(const Runtime& rt, std::string_view name) {
    std::string path = platform::HostPath(CompleteFileName(rt, platform::BaseName(name), ".VLO"));
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

namespace {

// The arguments a DO takes into another overlay file (the whole stack: DO is
// a statement of a file's top level) must not depend on the caller's program
// record, which the load frees. A reference by symbol becomes a Pointer to
// the variable it names now, or, when it names none, a reference by name
// that the callee's PARAMETERS reports; texts are copied out of the caller's
// pool and the ring and live until the next switch.
void CarryArguments(Runtime& rt) {
    std::vector<Value> args(size_t(rt.stack.Depth()));
    for (size_t k = args.size(); k-- > 0;) args[k] = rt.stack.Pop();
    std::deque<std::string> texts;
    auto keep = [&](const char* text) { return texts.emplace_back(text ? text : "").c_str(); };
    for (Value& v : args) {
        if (v.type == kVarIndexRef) {
            SymbolEntry& sym = ReferencedSymbol(rt, v);
            if (Descriptor* d = SymbolDescriptor(rt, sym, uint16_t(v.i))) {
                v.type = kPointer;
                v.desc = d;
            } else {
                v.type = kVarNameRef;
                v.text = keep(sym.name);
            }
        } else if (v.type == kCharacter || v.type == kMemo || v.type == kVarNameRef) {
            v.text = keep(v.text);
        }
        PushValue(rt, v);
    }
    rt.carriedTexts.swap(texts);
}

}  // namespace

void CallOverlay(Runtime& rt, std::string_view name) {
    if (rt.overlayDepth >= kMaxOverlayFrames) RaiseError(rt, 13);
    // Nor while a block runs: the statement that runs it lies in this file's code.
    if (rt.callDepth > 0 || rt.reg.nested) RaiseError(rt, 15);
    CarryArguments(rt);
    const Program& p = *rt.program;
    OverlayFrame& f = rt.overlays[rt.overlayDepth];
    f.returnPosition = uint16_t(rt.reg.next - p.CodeBase());
    f.variableMark = rt.vars.Count();
    f.restoreMode = 0;
    f.callerFile = p.fileName;
    f.procedureName = rt.procedureName;
    std::string file = CompleteFileName(rt, platform::BaseName(name), ".VLO");
    f.onErrorEntry = rt.err.onErrorEntry;
    std::copy(std::begin(rt.keyProcedures), std::end(rt.keyProcedures), f.keyProcedures);
    ++rt.overlayDepth;
    if (LoadOverlay(rt, file, 0) != 0) {
        --rt.overlayDepth;
        FailSwitch(rt, 79);
    }
    rt.programName = platform::BaseName(file);
    // The called file starts without handlers until it sets its own.
    rt.err.onErrorEntry = 0;
    std::fill(std::begin(rt.keyProcedures), std::end(rt.keyProcedures), uint16_t(0));
}

void ReturnFromOverlay(Runtime& rt) {
    OverlayFrame f = rt.overlays[--rt.overlayDepth];
    if (f.restoreMode == 0)
        rt.vars.ReleaseFrom(rt, f.variableMark, false);
    else
        rt.vars.ReleaseFrom(rt, f.variableMark, true);
    rt.programName = platform::BaseName(f.callerFile);
    rt.procedureName = f.procedureName;
    if (LoadOverlay(rt, f.callerFile, 0) != 0) FailSwitch(rt, 12);
    const Program& p = *rt.program;
    if (f.returnPosition >= p.codeWords) RaiseError(rt, 12);
    rt.reg.next = p.CodeBase() + f.returnPosition;
    rt.err.onErrorEntry = f.onErrorEntry;
    std::copy(std::begin(f.keyProcedures), std::end(f.keyProcedures), rt.keyProcedures);
    // Back after the DO, a statement of the caller's top level: what the called
    // file left (arguments it did not take, a RETURNed value) points into its
    // freed record and is no one's.
    rt.stack.Reset();
}

}  // namespace vel
