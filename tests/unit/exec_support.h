// Test support for the program-execution layer: a host that records what the
// runtime shows, and a builder for small overlay files.
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "exec/errors.h"
#include "exec/host_services.h"
#include "exec/interp.h"
#include "exec/loader.h"
#include "exec/runtime.h"
#include "lang/opcodes.h"
#include "lang/overlay_format.h"

namespace vel::test {

class RecordingHost : public Host {
  public:
    std::string console;
    std::vector<std::string> boxes;
    std::deque<int> answers;  // box answers; empty: Abort / OK
    int beeps = 0;

    void ConsoleWrite(std::string_view text) override { console += text; }
    void OutputText(std::string_view text) override { console += text; }
    void Beep() override { ++beeps; }
    int WaitKey() override { return 27; }
    int MessageBox(BoxKind kind, std::string_view text, std::string_view) override {
        boxes.emplace_back(text);
        if (!answers.empty()) {
            int a = answers.front();
            answers.pop_front();
            return a;
        }
        return kind == BoxKind::ErrorChoice ? kAnswerAbort : 1;
    }
    [[noreturn]] void EndRuntime(const char*, int exitStatus) override {
        throw RuntimeEnd{exitStatus};
    }
    bool SetSpecial(int, int16_t, int16_t, int16_t) override { return false; }
    void SetEndHook(EndStep, EndHook) override {}
    int ReadKey() override { return 0; }
    OutputHooks& Output() override { return outputHooks; }
    // Each call as "title:current/total".
    void ShowProgress(std::string_view title, long current, long total) override {
        progress.push_back(std::string(title) + ":" + std::to_string(current) + "/" +
                           std::to_string(total));
    }
    OutputHooks outputHooks;
    std::vector<std::string> progress;
};

// Assembles statements into an overlay file image.
class OverlayBuilder {
  public:
    // Adds a statement (the op-codes after the count word, 0xFFFE added);
    // returns its word position.
    uint16_t Statement(std::vector<uint16_t> ops, bool endMark = true) {
        uint16_t pos = uint16_t(code_.size());
        if (endMark) ops.push_back(kEndStatement);
        code_.push_back(uint16_t(ops.size() + 1));
        code_.insert(code_.end(), ops.begin(), ops.end());
        return pos;
    }
    void End() { code_.insert(code_.end(), {2, kEndProgram}); }
    uint16_t Position() const { return uint16_t(code_.size()); }
    std::vector<uint16_t>& Code() { return code_; }

    uint16_t Text(const std::string& s) {
        uint16_t off = uint16_t(pool_.size());
        pool_.insert(pool_.end(), s.begin(), s.end());
        pool_.push_back(0);
        return off;
    }
    uint16_t Number(double d) {
        uint16_t off = uint16_t(pool_.size());
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&d);
        pool_.insert(pool_.end(), b, b + 8);
        return off;
    }
    uint16_t Symbol(const std::string& name) {
        symbols_.push_back(Text(name));
        return uint16_t(symbols_.size() - 1);
    }
    void Procedure(const std::string& name, uint16_t entry, uint16_t kind) {
        procs_.push_back({Text(name), entry, kind});
    }

    // Layout: header, code, symbols, procedures, pool.
    std::vector<uint8_t> Image(uint16_t magic = overlay::kMagic) const {
        namespace ov = overlay;
        std::vector<uint8_t> out(ov::kHeaderSize, 0);
        uint32_t codeOff = uint32_t(out.size());
        for (uint16_t w : code_) out.insert(out.end(), {uint8_t(w), uint8_t(w >> 8)});
        uint32_t symOff = uint32_t(out.size());
        for (uint16_t name : symbols_) {
            uint8_t r[10] = {};
            ov::Put16(r, name);
            ov::Put16(r + 4, 0xFFFF);
            ov::Put16(r + 8, ov::kNoAlias);
            out.insert(out.end(), r, r + 10);
        }
        uint32_t procOff = uint32_t(out.size());
        for (const Proc& p : procs_) {
            uint8_t r[6];
            ov::Put16(r, p.name);
            ov::Put16(r + 2, p.entry);
            ov::Put16(r + 4, p.kind);
            out.insert(out.end(), r, r + 6);
        }
        uint32_t poolOff = uint32_t(out.size());
        out.insert(out.end(), pool_.begin(), pool_.end());
        uint32_t poolEnd = uint32_t(out.size());
        uint8_t* h = out.data();
        ov::Put16(h + ov::kOffMagic, magic);
        ov::Put16(h + ov::kOffSymbolCount, uint16_t(symbols_.size()));
        ov::Put32(h + ov::kOffSymbols, symOff);
        ov::Put32(h + ov::kOffPool, poolOff);
        ov::Put32(h + ov::kOffPoolEnd, poolEnd);
        ov::Put32(h + ov::kOffCodeSize, uint32_t(code_.size() * 2));
        ov::Put16(h + ov::kOffCode, uint16_t(codeOff));
        ov::Put32(h + ov::kOffProcedures, procOff);
        ov::Put16(h + ov::kOffProcedureCount, uint16_t(procs_.size()));
        ov::Put16(h + ov::kOffExternalCount, 0);
        return out;
    }

  private:
    struct Proc {
        uint16_t name, entry, kind;
    };
    std::vector<uint16_t> code_;
    std::vector<uint8_t> pool_;
    std::vector<uint16_t> symbols_;
    std::vector<Proc> procs_;
};

// What a run leaves behind: the exit status, the SAY records, the console
// text, the message boxes, the last error and every memory variable.
struct RunRecord {
    int status = 0;
    std::vector<std::string> said;
    std::string console;
    std::vector<std::string> boxes;
    int error = 0;
    std::string variables;
};

// Every named memory variable as a line "NAME type length.decimals value"
// (a Numeric's value exact, in hexadecimal; array elements follow their array).
std::string DescribeVariables(Runtime& rt);

// The first difference between two records, or "" when they are the same.
std::string Difference(const RunRecord& a, const RunRecord& b);

// A runtime with a recording host, a temporary directory and a SAY handler
// that records every value as text.
// Removes the fixture directories a child process made (one that dies by a
// signal or ends with _exit leaves them behind).
void RemoveFixtureDirectories(pid_t pid);

class ExecFixture {
  public:
    ExecFixture();
    ~ExecFixture();

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes);
    // Loads and runs; returns the exit status (0 when the program ran to its end).
    int Run(const OverlayBuilder& b);
    int RunImage(const std::vector<uint8_t>& image);
    // Compiles with velc (no diagnostics expected) and runs; returns the
    // run-time error number (0 when none).
    int RunSource(const std::string& text);
    // What ?? wrote, items separated by "|" (the blanks between items left out).
    std::string Said() const;
    // The record of a run that ended with this status.
    RunRecord Record(int status);

    Runtime rt;
    RecordingHost host;
    std::filesystem::path dir;
    static std::vector<std::string>* said;
    std::vector<std::string> output;
};

// Runs an image in a fresh fixture, with the statement cache on or off
// (setup prepares the fixture, e.g. box answers).
RunRecord RunOnce(const std::vector<uint8_t>& image, bool statementCache,
                  const std::function<void(ExecFixture&)>& setup = {});

// Runs an image once with the translated statements and once with every
// statement on the general path. A test fails when the two records differ;
// returns the first.
RunRecord RunBothWays(const std::vector<uint8_t>& image,
                      const std::function<void(ExecFixture&)>& setup = {});

// Runs f; returns the run-time error it raised (0 when none).
template <class F>
int ErrorOf(ExecFixture& fx, F f) {
    fx.rt.err.lastError = 0;
    try {
        f();
    } catch (const RuntimeEnd&) {
        return fx.rt.err.lastError;
    }
    return 0;
}

// A program's source, what it says (Said()) and the status it ends with.
struct SourceCase {
    const char* what;
    std::string source;
    std::string said;
    int error = 0;
};

// Runs each case in a fresh fixture F, its source after `prelude`.
template <class F = ExecFixture>
void RunSourceCases(std::initializer_list<SourceCase> cases, const std::string& prelude = "") {
    for (const SourceCase& c : cases) {
        F f;
        EXPECT_EQ(f.RunSource(prelude + c.source), c.error) << c.what;
        EXPECT_EQ(f.Said(), c.said) << c.what;
    }
}

}  // namespace vel::test
