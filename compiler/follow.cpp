#include "compiler/follow.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include <strings.h>

#include "lang/keywords.h"
#include "lang/lexer.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

// Whether `word` is PROCEDURE or an abbreviation of it (four letters or more).
bool IsProcedureWord(std::string_view word) {
    constexpr std::string_view kWord = "PROCEDURE";
    return word.size() >= 4 && word.size() <= kWord.size() && kWord.starts_with(word);
}

// What one file says about the others: the files it runs, the names it calls,
// defines and declares as arrays.
struct Mentions {
    std::vector<std::string> files;  // DO and SET PROCEDURE targets, as file names
    std::vector<std::string> calls;  // name(...) that no built-in function answers
    std::set<std::string, std::less<>> defines, arrays;
};

// The name after DO (and its ".ext" as written), or empty.
std::string DoTarget(Lexer& lex, std::string_view text) {
    Token name = lex.Next(kClauseWords);
    if (!name.IsWord() || name.Is(TokenClass::Clause, clause::While) ||
        name.Is(TokenClass::Clause, clause::Case))
        return {};
    size_t end = name.end;
    if (end < text.size() && text[end] == '.')
        while (++end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) {
        }
    return ProcedureFileName(text.substr(name.start, end - name.start));
}

void Scan(const SourceStatement& s, Mentions& m) {
    std::string_view text = s.text;
    Lexer lex(text);
    Token word = lex.Next(kCommandWords | kFunctionWords);
    bool definition = false;
    if (word.Is(TokenClass::Command, cmd::Do)) {
        if (std::string f = DoTarget(lex, text); !f.empty()) m.files.push_back(f);
    } else if (word.Is(TokenClass::Command, cmd::On)) {
        for (Token t = lex.Next(kCommandWords); !t.IsEnd(); t = lex.Next(kCommandWords))
            if (t.Is(TokenClass::Command, cmd::Do)) {
                if (std::string f = DoTarget(lex, text); !f.empty()) m.files.push_back(f);
                break;
            }
    } else if (word.Is(TokenClass::Command, cmd::Set)) {
        Token what = lex.Next();
        if (what.IsWord() && IsProcedureWord(what.text) &&
            lex.Next(kClauseWords).Is(TokenClass::Clause, clause::To)) {
            std::string f = ProcedureFileName(text.substr(lex.Position()));
            if (!f.empty() && f[0] != '&') m.files.push_back(f);
        }
    } else if (word.Is(TokenClass::Command, cmd::Procedure) ||
               word.Is(TokenClass::Command, cmd::Function)) {
        Token name = lex.Next();
        if (name.IsWord()) m.defines.insert(name.text);
        definition = true;
    } else if (word.Is(TokenClass::Command, cmd::Declare)) {
        // DECLARE a[10], b(3, 4): the names at the list's top level.
        int depth = 0;
        bool expectName = true;
        for (Token t = lex.Next(); !t.IsEnd(); t = lex.Next()) {
            if (t.Is(TokenClass::Operator, tok::LParen)) ++depth;
            if (t.Is(TokenClass::Operator, tok::RParen)) --depth;
            if (depth == 0 && expectName && t.IsWord()) m.arrays.insert(t.text);
            expectName = depth == 0 && t.Is(TokenClass::Operator, tok::Comma);
        }
        return;
    }
    if (definition) return;  // PROCEDURE name(a, b) calls nothing
    // Calls anywhere in the statement; built-in functions lex as function keywords.
    lex.Seek(0);
    for (Token t = lex.Next(); !t.IsEnd(); t = lex.Next())
        if (t.Is(TokenClass::Identifier) && lex.Peek().Is(TokenClass::Operator, tok::LParen))
            m.calls.push_back(t.text);
}

}  // namespace

std::string ProcedureFileName(std::string_view written) {
    size_t from = written.find_first_not_of(" \t\"'");
    if (from == std::string_view::npos) return {};
    size_t to = written.find_last_not_of(" \t\"'");
    std::string name(written.substr(from, to + 1 - from));
    if (name.find_first_of(" \t") != std::string::npos) return {};
    if (fs::path(name).extension().empty()) name += ".PRG";
    return name;
}

std::string FindFileNoCase(const std::string& dir, const std::string& name) {
    std::error_code ec;
    fs::path base = dir.empty() ? fs::path(".") : fs::path(dir);
    for (const fs::directory_entry& e : fs::directory_iterator(base, ec)) {
        std::string file = e.path().filename().string();
        if (strcasecmp(file.c_str(), name.c_str()) == 0 && e.is_regular_file(ec)) return file;
    }
    return {};
}

bool FollowSources(std::vector<SourceFile>& files, Diagnostics& diags) {
    if (files.empty()) return true;
    const std::string dir = fs::path(files.front().path).parent_path().string();
    // Every file read so far, by its name in upper case: each is read once.
    std::set<std::string> seen;
    auto key = [](const std::string& path) {
        std::string k = fs::path(path).filename().string();
        for (char& c : k) c = UpperCp1252(c);
        return k;
    };
    for (const SourceFile& f : files) seen.insert(key(f.path));
    // A file given after the first that the program runs with DO is a
    // procedure as if it had been followed, not more top-level code.
    auto givenAsProcedure = [&](const std::string& found) {
        for (size_t k = 1; k < files.size(); ++k)
            if (!files[k].followed && key(files[k].path) == key(found)) files[k].followed = true;
    };

    Mentions all;
    std::vector<std::string> pendingFiles;
    size_t scanned = 0;
    auto scanNew = [&] {
        for (; scanned < files.size(); ++scanned) {
            Mentions m;
            for (const SourceStatement& s : files[scanned].statements) Scan(s, m);
            pendingFiles.insert(pendingFiles.end(), m.files.begin(), m.files.end());
            all.calls.insert(all.calls.end(), m.calls.begin(), m.calls.end());
            all.defines.insert(m.defines.begin(), m.defines.end());
            all.arrays.insert(m.arrays.begin(), m.arrays.end());
        }
    };
    bool ok = true;
    bool mainCalled = false;  // a DO or call names the main file
    // Reads `name` when it exists in the directory and was not read yet.
    auto follow = [&](const std::string& name) {
        std::string found = FindFileNoCase(dir, name);
        if (found.empty()) return false;
        if (!seen.insert(key(found)).second) {
            if (key(found) == key(files.front().path))
                mainCalled = true;
            else
                givenAsProcedure(found);
            return false;
        }
        SourceFile f;
        if (!ReadSourceFile(dir.empty() ? found : (fs::path(dir) / found).string(), f, diags,
                            files.front().codePage))
            ok = false;
        f.followed = true;
        files.push_back(std::move(f));
        return true;
    };
    scanNew();
    for (;;) {
        // The files DO and SET PROCEDURE name come first: they define names
        // that calls may use, which then need no file of their own.
        while (!pendingFiles.empty()) {
            std::vector<std::string> batch = std::move(pendingFiles);
            pendingFiles.clear();
            for (const std::string& f : batch) follow(f);
            scanNew();
        }
        bool more = false;
        std::vector<std::string> calls = std::move(all.calls);
        all.calls.clear();
        for (const std::string& c : calls)
            if (!all.defines.contains(c) && !all.arrays.contains(c)) more |= follow(c + ".PRG");
        scanNew();
        if (!more && pendingFiles.empty()) break;
    }
    // Back to the main program: it is run as a procedure, unless the program
    // defines a procedure of that name, which the DO means then.
    files.front().calledByName = mainCalled && !all.defines.contains(files.front().programName);
    // A followed file's top-level code is a procedure named after it, unless
    // it has none and the file defines that procedure itself.
    for (SourceFile& f : files) {
        if (!f.followed) continue;
        f.programName = ProgramNameOf(f.path);
        Mentions own;
        bool topLevel = false, opened = false;
        for (const SourceStatement& s : f.statements) {
            Lexer lex(s.text);
            Token word = lex.Next(kCommandWords);
            if (word.Is(TokenClass::Command, cmd::Procedure) ||
                word.Is(TokenClass::Command, cmd::Function)) {
                opened = true;
                Scan(s, own);
            } else if (!opened) {
                topLevel = true;
            }
        }
        f.implicitProcedure = topLevel || !own.defines.contains(f.programName);
    }
    return ok;
}

}  // namespace vel
