/*
 * Turns parsed source statements into overlay code in one growing word buffer, with text constants
 * and variable names kept in a shared pool and symbol table. Declare first scans the statements
 * for definitions, arrays and externals, so CompileStatement can tell a call from an array element
 * before the definition is reached. CompileStatement then picks a routine for each statement, and
 * a Statement object gives that routine its lexer, parser and emitter over the same buffer. Errors
 * are reported first and then thrown as StatementFailed, which drops only the failing statement's
 * code. Finish must come last: it resolves the pending jump, appends the form records and checks
 * the size limits.
 */
#include "compiler/compiler.h"

#include <fmt/format.h>

#include "compiler/grammar.h"
#include "lang/keywords.h"
#include "lang/opcodes.h"
#include "lang/overlay_format.h"

namespace vel {
// The table is indexed by the enumerator's value, so its order must follow StructureKind: If is 0
// and Scan is 4. StructureCloser depends on the same order.
const char* StructureOpener(StructureKind kind) {
    static constexpr const char* kNames[] = {"IF", "DO WHILE", "DO CASE", "FOR", "SCAN"};
    return kNames[int(kind)];
}

const char* StructureCloser(StructureKind kind) {
    static constexpr const char* kNames[] = {"ENDIF", "ENDDO", "ENDCASE", "NEXT", "ENDSCAN"};
    return kNames[int(kind)];
}

// --- Compiler -------------------------------------------------------------------

void Compiler::Report(SourcePos pos, std::string message) {
    std::string excerpt;
    if (file_ && pos.line > 0 && size_t(pos.line) <= file_->lines.size())
        excerpt = file_->lines[size_t(pos.line) - 1];
    diags_.Error(file_ ? file_->path : std::string(), pos, MessageToUtf8(message),
                 std::move(excerpt));
}

void Compiler::NameStatement(const std::string& name) {
    code_.Begin(0);
    PoolEmitter out(code_.Words(), pool_, symbols_);
    out.Text(name);
    out.Op(op::ProcName);
    code_.End();
}

void Compiler::Warn(SourcePos pos, std::string message) {
    diags_.Warning(file_ ? file_->path : std::string(), pos, MessageToUtf8(message));
}

// --- Procedures -----------------------------------------------------------------

// The names of a PARAMETERS list or an inline "(a, b)": commas at depth 0, plus one.
static int CountNames(Lexer& lex, bool inline_) {
    int names = 0, depth = 0;
    for (Token t = lex.Next(); !t.IsEnd(); t = lex.Next()) {
        if (t.Is(TokenClass::Operator, tok::LParen)) ++depth;
        // With inline_ the opening parenthesis is already consumed, so the closing one is met at
        // depth 0 and ends the count: "a, b)" gives 2 and ")" alone gives 0. The decrement sits
        // inside the condition and so also runs for nested parentheses.
        if (t.Is(TokenClass::Operator, tok::RParen) && depth-- == 0 && inline_) break;
        if (names == 0) names = 1;
        if (t.Is(TokenClass::Operator, tok::Comma) && depth == 0) ++names;
    }
    return names;
}

// The array names of a DECLARE list: a word first and after each "," outside
// brackets and parentheses (a macro name is known at run time only).
static void DeclaredNames(Lexer& lex, std::set<std::string, std::less<>>& into) {
    bool expectName = true;
    int depth = 0;
    for (Token t = lex.Next(); !t.IsEnd(); t = lex.Next()) {
        // The name is cut to the same length that IsArray applies to its argument, otherwise a
        // long array name would never be found.
        if (expectName && t.IsWord()) into.insert(t.text.substr(0, kVelcNameLimit));
        expectName = false;
        if (t.Is(TokenClass::Operator, tok::LParen)) ++depth;
        if (t.Is(TokenClass::Operator, tok::RParen)) --depth;
        if (t.Is(TokenClass::Operator, tok::Comma) && depth == 0) expectName = true;
    }
}

// Walks the statements once, with `pending` pointing at the parameter count of the latest
// definition until something settles it. Scanning a file again is harmless: kinds already set are
// skipped, externals already known are not added, and the array names form a set. CompileFile
// relies on this, since CompileFiles has already declared the same file.
void Compiler::Declare(const SourceFile& file) {
    int* pending = nullptr;  // the parameter count of the definition being scanned
    auto settle = [&](int count) {
        // A count is stored only while it is still negative, and the pointer is then dropped. So
        // the first list after a definition decides, and later PARAMETERS statements change
        // nothing.
        if (pending && *pending < 0) *pending = count;
        pending = nullptr;
    };
    // Top-level code that can be called by the program's name is registered like a PROCEDURE, so a
    // PARAMETERS before the first definition supplies its count.
    if (file.implicitProcedure || file.calledByName) {
        DefinedProcedure& d = defined_[file.programName];
        if (!(d.kinds & (1u << overlay::kKindProcedure))) {
            d.kinds |= 1u << overlay::kKindProcedure;
            pending = &d.parameters[overlay::kKindProcedure];
        }
    }
    for (const SourceStatement& s : file.statements) {
        Lexer lex(s.text);
        Token word = lex.Next(kCommandWords | kFunctionWords);
        if (!word.Is(TokenClass::Command)) continue;
        if (word.value == cmd::Declare) {
            DeclaredNames(lex, arrays_);
            continue;
        }
        if (word.value == cmd::Parameters) {
            settle(CountNames(lex, false));
            continue;
        }
        if (word.value == cmd::External) {
            // The first declaration of a name counts; the statement itself
            // reports what is wrong with one.
            ExternalParse e = ParseExternal(s.text, word.end);
            // The size cap bounds the numbers that ExternalRoutine forms by adding the index to
            // kExternalBase.
            if (e.declaration && !DeclaredExternal(e.declaration->name) &&
                externals_.size() < kExternalBase)
                externals_.push_back(std::move(*e.declaration));
            continue;
        }
        uint16_t kind;
        if (word.value == cmd::Procedure)
            kind = overlay::kKindProcedure;
        else if (word.value == cmd::Function)
            kind = overlay::kKindFunction;
        else
            continue;
        // A new definition closes the previous one, which has no parameters if no list was seen.
        // This must happen before `pending` is moved on.
        settle(0);
        Token name = lex.Next();
        if (!name.IsWord()) continue;
        DefinedProcedure& d = defined_[name.text];
        // `pending` is null here, so the PARAMETERS of a repeated definition cannot alter the
        // first one's count.
        if (d.kinds & (1u << kind)) continue;  // defined twice: the first one counts
        d.kinds |= 1u << kind;
        pending = &d.parameters[kind];
        if (lex.Peek().Is(TokenClass::Operator, tok::LParen)) {
            lex.Next();
            settle(CountNames(lex, true));
        }
    }
    // The last definition in the file has no successor to settle it.
    settle(0);
}

const ExternalDeclaration* Compiler::DeclaredExternal(std::string_view name) const {
    for (const ExternalDeclaration& d : externals_)
        if (d.name == name) return &d;
    return nullptr;
}

std::optional<Emitter::External> Compiler::ExternalRoutine(std::string_view name) const {
    const ExternalDeclaration* d = DeclaredExternal(name);
    if (!d) return std::nullopt;
    // The routine's number is its index in externals_ plus kExternalBase. Finish writes the
    // external records in the same order, so entries must not be reordered or removed once code
    // refers to them.
    return Emitter::External{uint16_t(kExternalBase + (d - externals_.data())), d->parameters,
                             d->resultKind == 0};
}

std::optional<uint16_t> Compiler::UserFunctionKind(std::string_view name) {
    return DefinedKind(defined_, name);
}

bool Compiler::IsArray(std::string_view name) const {
    return arrays_.contains(name.substr(0, kVelcNameLimit));
}

// Points the pending jump at the current position and forgets it, so that later procedures get a
// jump of their own. Does nothing when no jump is waiting.
void Compiler::PatchTopLevelJump() {
    if (!topLevelJump_) return;
    code_.Patch(*topLevelJump_, code_.Here());
    topLevelJump_.reset();
}

// A body ends with an implicit RETURN; a function's returns .T.
void Compiler::EndBody() {
    // Closing comes first because in lenient mode it emits code, which has to lie before the
    // RETURN.
    CloseStructures();
    // Top-level code gets no RETURN, since it runs on into the next file's top-level code.
    if (body_ == Body::TopLevel) return;
    code_.Begin(lastLine_);
    PoolEmitter out(code_.Words(), pool_, symbols_);
    if (body_ == Body::Function) out.Logical(true);
    out.Op(op::Return);
    code_.End();
    body_ = Body::TopLevel;
}

// Ends whatever body is open, then records the new entry point. The jump over procedures is
// emitted only when top-level code was being compiled and no jump is pending, so a run of
// procedures shares one jump.
void Compiler::BeginProcedure(const std::string& name, uint16_t kind, SourcePos pos, int line) {
    if (body_ == Body::TopLevel) {
        CloseStructures();
        // The file's top-level code goes on with the next file's, over the
        // procedures (and over the files that follow, which only hold procedures).
        if (!topLevelJump_) {
            code_.Begin(line);
            PoolEmitter out(code_.Words(), pool_, symbols_);
            topLevelJump_ = code_.Placeholder();
            out.Op(op::Jump);
            code_.End();
        }
    } else {
        EndBody();
    }
    // Record names are offsets of zero-terminated texts in the pool. A duplicate is reported but
    // still compiled, so errors inside its body are found too.
    for (const ProcedureRecord& p : procedures_)
        if (p.kind == kind && name == reinterpret_cast<const char*>(pool_.Bytes().data() + p.name))
            Report(pos,
                   fmt::format("{} {} is defined twice",
                               kind == overlay::kKindFunction ? "FUNCTION" : "PROCEDURE", name));
    // The entry position is taken before the name statement is emitted, so a call runs that
    // statement first.
    procedures_.push_back({pool_.Text(name), code_.Here(), kind});
    body_ = kind == overlay::kKindFunction ? Body::Function : Body::Procedure;
    NameStatement(name);
}

void Compiler::CompileFiles(const std::vector<SourceFile>& files) {
    // All files are declared before any is compiled, so a call in the first file may name a
    // function defined in the last.
    for (const SourceFile& f : files) Declare(f);
    for (const SourceFile& f : files) CompileFile(f);
}

void Compiler::CompileFile(const SourceFile& file) {
    file_ = &file;
    Declare(file);
    // Top-level code of a file that was not followed continues the main program, so the jump over
    // earlier procedures lands here. A followed file leaves that jump pending.
    if (!file.followed) {
        PatchTopLevelJump();
        // Only the first such file becomes the main procedure; the flag also makes Finish add its
        // RETURN.
        if (file.calledByName && !mainProcedure_) {
            // An entry value of 0 is never found: the procedure starts after an empty statement.
            if (code_.Here() == 0) {
                code_.Begin(0);
                code_.End();
            }
            procedures_.push_back(
                {pool_.Text(file.programName), code_.Here(), overlay::kKindProcedure});
            mainProcedure_ = true;
        }
        NameStatement(file.programName);
    } else if (file.implicitProcedure) {
        BeginProcedure(file.programName, overlay::kKindProcedure, {}, 0);
    }
    for (const SourceStatement& s : file.statements) {
        CompileStatement(s);
        // The last piece gives the line where a continued statement ends. Code emitted later
        // without a statement of its own, such as an implicit RETURN, carries this line.
        lastLine_ = s.pieces.back().line;
    }
    CloseFile();
    file_ = nullptr;
}

void Compiler::WarnInStatement(size_t where, std::string message) {
    Warn(statement_ ? statement_->PositionOf(where) : SourcePos{}, std::move(message));
}

void Compiler::CompileStatement(const SourceStatement& src) {
    // Remembers the buffer length so that a failure can cut away whatever the statement had
    // emitted. Pool texts and symbols added meanwhile stay.
    size_t mark = code_.Words().size();
    statement_ = &src;
    try {
        Statement s(*this, src);
        size_t at = s.Lex().Position();
        Token word = s.Lex().Next(kCommandWords | kFunctionWords);
        bool command = word.Is(TokenClass::Command) || word.Is(TokenClass::ShortCommand);
        // A word followed by "=" is an assignment even when it spells a command.
        const Token& second = s.Lex().Peek();
        // name(...) calls a function unless name is an array: the call's value is dropped.
        if (word.IsWord() && !command && second.Is(TokenClass::Operator, tok::LParen) &&
            !IsArray(word.text)) {
            // The lexer goes back to the start of the statement, as the called routine reads the
            // name itself.
            s.Lex().Seek(at);
            CompileCallStatement(s);
            return;
        }
        // A name that macros build (N&X = 1, &X.SUFFIX[2] = 1) is a store target.
        if (word.IsWord() || word.Is(TokenClass::Macro))
            if (std::optional<ComposedName> c =
                    ReadComposedName(src.text, word.start, kVelcNameLimit)) {
                // A separate lexer looks past the composed name, leaving the statement's own lexer
                // to be rewound only if this is a store.
                Lexer after(src.text);
                after.Seek(c->end);
                const Token& n = after.Peek();
                if (n.Is(TokenClass::Relation, tok::Eq) ||
                    n.Is(TokenClass::Operator, tok::LParen) ||
                    (n.Is(TokenClass::String) && src.text[n.start] == '[')) {
                    s.Lex().Seek(at);
                    CompileAssignment(s);
                    return;
                }
            }
        // The "=" case has no test for a command, so STORE = 5 assigns to a variable called STORE.
        // The parenthesis and bracket cases do exclude commands, whose operands may begin that
        // way.
        bool assignment =
            word.Is(TokenClass::AliasPrefix) ||
            (word.IsWord() && second.Is(TokenClass::Relation, tok::Eq)) ||
            (word.IsWord() && !command && second.Is(TokenClass::Operator, tok::LParen)) ||
            (word.IsWord() && !command && second.Is(TokenClass::String) &&
             src.text[second.start] == '[');  // name[subscripts] = ...
        if (assignment) {
            s.Lex().Seek(at);
            CompileAssignment(s);
            return;
        }
        // Reached only when the macro is not a store target of the kind tested above.
        if (word.Is(TokenClass::Macro)) {
            s.Lex().Seek(at);
            CompileMacroStatement(s);
            return;
        }
        // RESUME arrives here as a plain word, after the assignment test, so RESUME = 1 still
        // stores to a variable.
        if (!command && word.IsWord() && word.text == "RESUME") {
            CompileResume(s);
            return;
        }
        if (!command) {
            if (word.IsEnd()) return;
            if (word.IsWord()) UnknownCommand(s, word);
            s.Fail(word.start, "a statement must begin with a command");
        }
        CompileCommand(s, word);
    } catch (const StatementFailed&) {
        code_.Truncate(mark);
    }
}

void Compiler::CloseStructures() {
    for (const Structure& open : structures_) {
        std::string unclosed =
            fmt::format("{} without {}", StructureOpener(open.kind), StructureCloser(open.kind));
        if (lenient_)
            Warn(open.opened, unclosed + ", closed at the end of the procedure");
        else
            Report(open.opened, std::move(unclosed));
    }
    // Needs structures_ still filled, so the stack is cleared only afterwards. In strict mode no
    // closing code is emitted, only the errors.
    if (lenient_) CloseOpenStructures(*this, lastLine_);
    structures_.clear();
}

void Compiler::CloseFile() {
    EndBody();
}

std::vector<uint8_t> Compiler::Finish() {
    // Resolved before the RETURN below is emitted, so the main program's jump lands on that
    // RETURN.
    PatchTopLevelJump();
    if (mainProcedure_) {
        // The main program run as a procedure returns to its caller here; at
        // the main level RETURN ends the program, as the end of the code would.
        code_.Begin(lastLine_);
        PoolEmitter out(code_.Words(), pool_, symbols_);
        out.Op(op::Return);
        code_.End();
    }
    code_.Finish();
    std::vector<ExternalRecord> externals;
    for (const ExternalDeclaration& d : externals_)
        externals.push_back(
            {pool_.Text(d.exported), pool_.Text(d.library), d.callingKind, d.resultKind});
    // Form records follow the end of the program, where no statement runs.
    for (FormRecord& f : forms_) {
        // Every statement sharing the form receives the same start position, which must be read
        // before the record's words are inserted.
        for (size_t operand : f.operands) code_.Patch(operand, code_.Here());
        code_.Words().insert(code_.Words().end(), f.words.begin(), f.words.end());
    }
    // Checked last because the externals and forms above still add texts and words. No file is
    // current by now, so these messages carry no path.
    if (code_.Overflow()) Report({}, "the program exceeds 65535 words of code");
    if (pool_.Overflow()) Report({}, "the constants exceed 65535 bytes");
    if (symbols_.Overflow()) Report({}, "too many variable names");
    return BuildOverlay(code_.Words(), pool_, symbols_, procedures_, externals);
}

// Records are matched by their whole content, so equal forms are stored once and each further use
// only adds an operand to patch.
void Compiler::AddFormRecord(size_t operandIndex, std::vector<uint16_t> words) {
    for (FormRecord& f : forms_)
        if (f.words == words) {
            f.operands.push_back(operandIndex);
            return;
        }
    forms_.push_back({{operandIndex}, std::move(words)});
}

// Compiles into the main code buffer, as a Statement always emits there, then copies the words out
// and restores the buffer's length. A failure is reported against the form and yields nullopt.
std::optional<std::vector<uint16_t>> Compiler::FormExpression(
    const std::string& formPath, const std::vector<std::string>& formLines, int line,
    const std::string& text) {
    SourceFile form;
    form.path = formPath;
    form.lines = formLines;
    if (form.lines.empty() || line < 1) {
        form.lines = {text};
        line = 1;
    }
    // The form's column 1 is where its expression starts in its line.
    const std::string& whole = form.lines[size_t(line - 1)];
    size_t at = whole.find(text);
    // A text found at index 4 starts at column 5; one not found in its line is reported from
    // column 1.
    SourceStatement source{text, {{0, line, at == std::string::npos ? 1 : int(at) + 1}}};
    const SourceFile* was = file_;
    // Report takes the path and excerpt from file_, so it points at the form during the
    // compilation and is put back on both outcomes.
    file_ = &form;
    auto& words = code_.Words();
    size_t from = words.size();
    std::optional<std::vector<uint16_t>> block;
    try {
        Statement s(*this, source);
        s.Expression();
        s.ExpectEnd();
        if (words.size() - from > InlineEmitter::kMaxBlockOps)
            s.Fail(0, "the expression is too long");
        std::vector<uint16_t> ops(words.begin() + std::ptrdiff_t(from), words.end());
        // The length word counts the operations and the two closing words: 5 operations give a
        // length of 7 in a block of 9 words.
        block = std::vector<uint16_t>{op::PushBlock, uint16_t(ops.size() + 2)};
        block->insert(block->end(), ops.begin(), ops.end());
        block->insert(block->end(), {kEndStatement, 0});
    } catch (const StatementFailed&) {
    }
    // Runs after success and failure alike; without it the expression would also remain in the
    // enclosing statement's code.
    words.resize(from);
    file_ = was;
    return block;
}

// --- Statement ------------------------------------------------------------------

Statement::Statement(Compiler& c, const SourceStatement& src)
    : compiler(c),
      source(src),
      lex_(src.text),
      out_(c.Code().Words(), c.Pool(), c.Symbols(), &c),
      parser_(lex_, out_, kVelcNameLimit) {}

// Lexes the source afresh from `offset`, so quoting a token in a message does not move the
// statement's lexer. The result is empty at the end of the statement.
std::string Statement::TokenText(size_t offset) const {
    Lexer l(source.text);
    l.Seek(offset);
    Token t = l.Next();
    if (t.IsEnd()) return {};
    return SourceTextToUtf8(source.text.substr(t.start, t.end - t.start),
                            t.Is(TokenClass::String) && compiler.OemTexts());
}

void Statement::Fail(size_t offset, std::string message) {
    compiler.Report(PositionOf(offset), std::move(message));
    throw StatementFailed{};
}

// An error without a position is placed where the lexer stands. Number 104 is reworded to quote
// the offending token; other errors keep their own text.
void Statement::Fail(const CompileError& e) {
    size_t at = e.position == std::string_view::npos ? lex_.Position() : e.position;
    if (e.number == 104) {
        std::string text = TokenText(at);
        Fail(at,
             text.empty() ? "unexpected end of statement" : fmt::format("unexpected '{}'", text));
    }
    Fail(at, e.what);
}

// Consumes the token only when it matches, so callers can try alternatives in turn.
bool Statement::Accept(TokenClass cls, int value) {
    if (!Peek().Is(cls, value)) return false;
    lex_.Next();
    return true;
}

void Statement::Missing(std::string_view what) {
    std::string text = TokenText(Peek().start);
    Fail(Peek().start, text.empty() ? fmt::format("expected {}", what)
                                    : fmt::format("expected {} before '{}'", what, text));
}

void Statement::Expect(TokenClass cls, int value, std::string_view what) {
    if (!Accept(cls, value)) Missing(what);
}

bool Statement::IsClause(const Token& t, uint16_t clause) const {
    if (!t.IsWord()) return false;
    const Keyword* k = FindClause(t.text);
    return k && k->number == clause;
}

bool Statement::AcceptClause(uint16_t clause) {
    if (!IsClause(Peek(), clause)) return false;
    lex_.Next();
    return true;
}

void Statement::ExpectClause(uint16_t clause, std::string_view word) {
    if (!AcceptClause(clause)) Missing(word);
}

void Statement::ExpectEnd() {
    const Token& t = Peek();
    if (t.IsEnd()) return;
    if (t.Is(TokenClass::Error))
        Fail(t.start, t.value == 115 ? "unterminated string" : "invalid character");
    Fail(t.start, fmt::format("unexpected '{}'", TokenText(t.start)));
}

ExprResult Statement::Expression(ExprType expected) {
    return Guard([&] { return parser_.Expression(expected); });
}

// Reads from the statement's lexer, so the tokens are consumed, but writes its code to `into`. The
// pool and symbol table are the shared ones, so the words stay valid when Append places them
// later.
ExprResult Statement::Fragment(std::vector<uint16_t>& into, ExprType expected) {
    PoolEmitter aside(into, compiler.Pool(), compiler.Symbols(), &compiler);
    ExprParser parser(lex_, aside, kVelcNameLimit);
    return Guard([&] { return parser.Expression(expected); });
}

VarName Statement::Reference() {
    return Guard([&] { return parser_.Reference(); });
}

VarName Statement::Name() {
    return Guard([&] { return parser_.Name(); });
}

ExprResult Statement::TextOperand() {
    return Guard([&] { return parser_.TextOperand(); });
}

void Statement::Append(const std::vector<uint16_t>& words) {
    auto& code = compiler.Code().Words();
    code.insert(code.end(), words.begin(), words.end());
}

void Statement::JumpTo(uint16_t target) {
    Begin();
    // The operand is a signed word with the same 16 bits as the target: 40000 is passed as -25536.
    out_.Integer(int16_t(target));
    out_.Op(op::Jump);
    End();
}

// Returns the index of the operand word, which the caller must patch once the target position is
// known.
size_t Statement::JumpForward() {
    Begin();
    size_t at = Placeholder();
    out_.Op(op::Jump);
    End();
    return at;
}

}  // namespace vel
