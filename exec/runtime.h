// The interpreter-wide state: registers, value stack, text ring, the loaded
// program, settings, variables and the error state. One instance exists per
// run; statement handlers and built-in routines receive it by reference.
//
// Statement pointers (current, next, saved*) point into the loaded program's
// code area or into a code block; they are invalid after the next overlay load.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exec/builtins.h"
#include "exec/data_engine.h"
#include "exec/host_services.h"
#include "exec/macro_cache.h"
#include "exec/program.h"
#include "exec/statements.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "lang/set_switches.h"
#include "platform/lock.h"

namespace vel {

namespace data {
class FileSlots;
}
namespace screens {
class GetList;
}
namespace output {
class Printer;
}

// Kinds of file whose names the file name op-codes complete: kind n is the
// one op 550 + n loads (0 tables, 1 indexes, 2 texts, 3 memory files, 5 .DAT
// files, 7 names without a default extension, 8 report forms; 4 and 6 have
// no completion).
inline constexpr int kFileKinds = 9;

// The clause registers: what the clause op-codes of one statement load for
// its handler. A statement's clause state is its own: while nested code runs
// (a block, a user function and the statements it runs) KeepClauses holds
// the statement's registers aside and puts them back when it returns or
// unwinds. Lists and texts are moved, not copied, so a handler's references
// into them (an iterator over varList) stay valid across the nested run.
// Texts are copies, never pointers into the ring or the stack.
struct ClauseNumbers {
    int16_t mod1 = 0, mod2 = 0, mod3 = 0;
    int16_t statementArea = 0;
    int16_t count = 0;
    int16_t scopeKind = 0;
    int32_t scopeCount = 0;
    int32_t recordNumber = 0;
    int16_t secondArea = 0;
    double double1 = 0, double2 = 0;
    Descriptor* target = nullptr;
    // Blocks of the running statement: they live as long as it (a block kept
    // longer is a StoredBlock).
    const uint16_t* forCondition = nullptr;
    const uint16_t* whileCondition = nullptr;
    uint16_t lastStatementOp = 0;  // the statement op-code being run, for diagnostics
};

struct ClauseRegisters : ClauseNumbers {
    std::string text1, text2;
    std::string textPointer;  // the text op 526 points at, copied
    std::string fileName1, fileName2;
    // Reference lists, in source order (ops 565, 566, 568, 569).
    std::vector<Descriptor*> fieldList;
    std::vector<const uint16_t*> blockList;
    std::vector<Descriptor*> varList;

    // Whether any text or list holds something (nested evaluations mostly
    // find none).
    bool AnyTextsOrLists() const {
        return (text1.size() | text2.size() | textPointer.size() | fileName1.size() |
                fileName2.size() | fieldList.size() | blockList.size() | varList.size()) != 0;
    }
    // Moves the texts and lists of `from` here, dropping those held here;
    // `from` is left without any. Empty ones, most of them, are not touched.
    void TakeTextsAndLists(ClauseRegisters& from) {
        if (!AnyTextsOrLists() && !from.AnyTextsOrLists()) return;
        auto take = [](auto& to, auto& what) {
            if (what.empty() && to.empty()) return;
            to = std::move(what);
            what.clear();
        };
        take(text1, from.text1);
        take(text2, from.text2);
        take(textPointer, from.textPointer);
        take(fileName1, from.fileName1);
        take(fileName2, from.fileName2);
        take(fieldList, from.fieldList);
        take(blockList, from.blockList);
        take(varList, from.varList);
    }
};

// Statement pointers and the interpreter-wide registers.
struct Registers : ClauseRegisters {
    const uint16_t* current = nullptr;  // count word of the running statement
    const uint16_t* next = nullptr;     // statement to run next
    int nested = 0;                     // non-zero while EvaluateBlock runs
    const uint16_t* savedCurrent = nullptr;
    const uint16_t* savedNext = nullptr;
    int savedCallDepth = 0;  // call depth when the outermost block began
    uint16_t line = 0;
    int16_t currentArea = 0;
    char text3[121] = {};
    int16_t widthTracker = 0;
    int16_t decimalsTracker = -1;
};

// Keeps the running statement's clause registers across nested code, which
// starts with the numbers as they are and without lists, texts and file names.
class KeepClauses {
  public:
    explicit KeepClauses(Registers& r) : r_(r) {
        static_cast<ClauseNumbers&>(kept_) = r;
        kept_.TakeTextsAndLists(r);
    }
    ~KeepClauses() {
        static_cast<ClauseNumbers&>(r_) = kept_;
        r_.TakeTextsAndLists(kept_);
    }
    KeepClauses(const KeepClauses&) = delete;
    KeepClauses& operator=(const KeepClauses&) = delete;

  private:
    Registers& r_;
    ClauseRegisters kept_;
};

// Procedure call stack (24 frames).
struct CallFrame {
    const uint16_t* returnTo;
    const uint16_t* callingStatement;
    int variableMark;
    // Value-stack depth below the callee's arguments: a value RETURNed to a
    // DO is dropped down to it.
    int stackMark;
    // Arguments the call passed that no PARAMETERS has bound yet; -1 when the
    // call did not say how many it passed.
    int argumentsLeft;
    uint16_t tag;  // kFrameTag: marks a filled procedure frame
    uint8_t serial;
    int8_t callerKind;
    std::string procedureName;
};
inline constexpr int kMaxCallFrames = 24;
inline constexpr uint16_t kFrameTag = 117;

// Overlay stack (24 frames) for DO of another overlay file.
struct OverlayFrame {
    uint16_t returnPosition;
    int variableMark;
    uint16_t restoreMode;
    std::string callerFile;
    // The caller's ON ERROR and ON KEY procedures: entry values into its code,
    // which mean nothing in the called file.
    uint16_t onErrorEntry;
    uint16_t keyProcedures[12];
    std::string procedureName;  // the caller's, for its error lines after the return
};
inline constexpr int kMaxOverlayFrames = 24;

struct ErrorState {
    int lastError = 0;
    bool fatal = false;
    std::string message;  // the loaded ERR.DAT text
    std::string detail;   // variable-error or extra text for the next message
    bool hasDetail = false;
    bool detailOnly = false;    // the detail stands instead of the ERR.DAT text
    uint16_t onErrorEntry = 0;  // ON ERROR handler, 0 = none
    bool inHandler = false;
    // Where the error last raised happened, for its box: the frames that
    // raised it are gone when the recovery point shows it.
    std::string raisedProcedure;
    uint16_t raisedLine = 0;
    int recoveryPoints = 0;  // top-level loops able to catch a raised error
};

// The counters and texts the status functions read and set: the retry
// rule's counts (Integer words), a user status word nothing else reads, the
// station's texts, and the printer's page length, page number and print
// position.
struct StatusCounters {
    int16_t retryCount = 5, lockWaitCount = 0, pauseUnit = 1, userStatus = 0;
    std::string userName = std::string(10, ' ');  // at most 10 characters
    std::string station;                          // at most 3, empty without a network
    int16_t pageLength = 60, pageNumber = 0, printerRow = 0, printerColumn = 0;
    // FERROR(): the DOS error number the last failing file function left.
    int16_t fileError = 0;
};

struct Runtime {
    Registers reg;
    ValueStack stack;
    TextRing ring;
    std::unique_ptr<Program> program;
    uint32_t loads = 0;  // overlay loads so far: numbers the program records
    std::vector<ExternalRoutine> externals;
    // Library names config.dat maps to shared objects (DLLMAP lines): the
    // name in upper case, the object as written.
    std::vector<std::pair<std::string, std::string>> libraryMap;
    // Whether DLL calls may load shared objects; off, only the built-in
    // stand-ins answer (the fuzzing harnesses: a program could call any
    // routine of any library with any arguments).
    bool nativeLibraries = true;
    SetSwitches sets;
    int16_t decimals = 2;  // SET DECIMALS
    int16_t getFrame = 0;  // outline the GET being edited (SET option 44)
    VariableArea vars;
    NameScope scope;  // what name bindings are valid for (exec/variables.h)
    ErrorState err;
    Host* host = nullptr;
    // The current console; the host sets its own, until then nothing shows.
    NoConsole noConsole;
    ConsoleService* console = &noConsole;
    // The work areas' fields; the host sets the data engine, until then only
    // memory variables answer.
    NoTables noTables;
    DataEngine* data = &noTables;
    StatementTable statements;
    BuiltinTable builtins;
    // Whether code-area statements are translated for the hot loop; off, every
    // statement takes the general op-code path (velrun --no-statement-cache,
    // and the tests that run both paths and compare them).
    bool statementCache = true;
    // Text files of COPY TO, APPEND FROM and MERGE hold UTF-8 instead of
    // code page 1252 bytes (velrun --utf8-text).
    bool utf8TextFiles = false;

    // Procedures.
    CallFrame calls[kMaxCallFrames];
    int callDepth = 0;
    uint8_t callCounter = 0;
    int callKind = 1;           // 1 statement level, 0 inside a function, -1 main level left
    std::string procedureName;  // shown in error lines
    // The unbound arguments of the main level (a called overlay file's), as
    // argumentsLeft of a frame: none when a program starts.
    int mainArgumentsLeft = 0;
    // ON KEY F1..F10 (0..9) and ON ESCAPE (11): entry values, 0 = none.
    uint16_t keyProcedures[12] = {};

    // Overlays.
    OverlayFrame overlays[kMaxOverlayFrames];
    int overlayDepth = 0;
    std::string programName;               // base name of the overlay, for titles and errors
    std::deque<std::string> carriedTexts;  // texts of the arguments of the last overlay switch
    // SET DEFAULT TO: empty (the current directory) or ending in "\\", "/" or
    // ":", as DFLTDRV() gives it; names without a directory are completed
    // with it. A kind of file may have its own (op 146), which stands instead.
    std::string defaultDirectory;
    std::array<std::optional<std::string>, kFileKinds> kindDirectories;
    // The current directory when the run began, with a trailing slash: SET
    // PATH TO without a directory returns to it.
    std::string startDirectory;
    // The host's file slot table (data/file_slots.h), which the file
    // statements consult; exec/ never uses it.
    data::FileSlots* fileSlots = nullptr;
    screens::GetList* gets = nullptr;  // the GET list of @ ... GET and READ (screens/)
    // The host's printer channel (output/printer.h); exec/ never uses it.
    output::Printer* printer = nullptr;

    // Shared output buffer of PopAsText.
    char outputBuffer[kMaxText + 2] = {};
    int macroDepth = 0;  // macros being expanded (exec/macro.h)
    MacroCache macros;

    // Set, from any thread, when a service of the runtime (the data exchange
    // bus) has something to answer: the top-level loop calls attend between
    // statements.
    std::atomic<bool> attention{false};
    void (*attend)(Runtime&) = nullptr;
    // Told by the data engine after every store into a field (the data
    // exchange's advise links); null while nobody listens.
    void (*fieldStored)(Runtime&, std::string_view alias, Descriptor& field) = nullptr;

    // Statements a run may take before it is ended (status 1); 0 = no limit.
    // The fuzzing harnesses set it so that an endless loop ends like any run.
    uint64_t statementLimit = 0;
    uint64_t statementsRun = 0;

    // RANDOM(): the 16-bit seed it steps, and the generator's state (1 until seeded).
    uint16_t randomSeed = 0;
    uint32_t randomState = 1;

    StatusCounters status;
    // The network start-up found (station 0: none) and the semaphores SLOCK took.
    platform::Station network;
    platform::Semaphores semaphores;

    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
};

// --- Push primitives ------------------------------------------------------

inline void PushValue(Runtime& rt, const Value& v) {
    if (!rt.stack.TryPush(v)) [[unlikely]]
        StackOverflow(rt);
}
inline void PushCharacter(Runtime& rt, const char* text) {
    Value v{kCharacter, {}};
    v.text = text;
    PushValue(rt, v);
}
inline void PushMemo(Runtime& rt, const char* text) {
    Value v{kMemo, {}};
    v.text = text;
    PushValue(rt, v);
}
inline void PushNumeric(Runtime& rt, double value) {
    Value v{kNumeric, {}};
    v.num = value;
    PushValue(rt, v);
}
inline void PushInteger(Runtime& rt, int16_t value) {
    Value v{kInteger, {}};
    v.i = value;
    PushValue(rt, v);
}
inline void PushLogical(Runtime& rt, int16_t flag) {
    Value v{kLogical, {}};
    v.i = flag;
    PushValue(rt, v);
}
inline void PushDate(Runtime& rt, int32_t day) {
    Value v{kDate, {}};
    v.date = day;
    PushValue(rt, v);
}
inline void PushVarIndexRef(Runtime& rt, uint16_t symbol) {
    Value v{kVarIndexRef, {}};
    v.i = int16_t(symbol);
    PushValue(rt, v);
}
inline void PushVarNameRef(Runtime& rt, const char* name) {
    Value v{kVarNameRef, {}};
    v.text = name;
    PushValue(rt, v);
}

}  // namespace vel
