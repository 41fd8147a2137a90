/*
 * Parses the rest of an EXTERNAL statement into a declaration, or into an error with its byte
 * offset. ParseExternal drives a Scanner over the text, through the name and parameter list in
 * fixed order, then through the clauses in whatever order they come. The first error ends the
 * parse.
 */
#include "compiler/externals.h"

#include "lang/lexer.h"

namespace vel {
namespace {

// A cursor over text it does not own, so the text must outlive it and the views it returns. The
// reading methods skip blanks first; At does not.
class Scanner {
  public:
    Scanner(std::string_view text, size_t at) : text_(text), at_(at) {}
    size_t At() const { return at_; }
    void SkipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    }
    // A "&&" starts a comment, which ends the statement just as the end of the text does.
    bool AtEnd() {
        SkipBlanks();
        return at_ >= text_.size() || text_.substr(at_).starts_with("&&");
    }
    bool Accept(char c) {
        SkipBlanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // A name: a letter or "_", then letters, digits and "_".
    std::string_view Name() {
        // Returns an empty view, with only blanks skipped, when no name starts here.
        SkipBlanks();
        size_t start = at_;
        if (at_ < text_.size() && IsNameStart(text_[at_]))
            while (at_ < text_.size() && IsNameChar(text_[at_])) ++at_;
        return text_.substr(start, at_ - start);
    }
    // A quoted text, or the characters up to the next blank.
    std::string_view Operand() {
        SkipBlanks();
        if (at_ < text_.size() && (text_[at_] == '"' || text_[at_] == '\'')) {
            char quote = text_[at_];
            size_t end = text_.find(quote, at_ + 1);
            // An unclosed quote gives an empty result, which the caller reports as a missing name.
            if (end == text_.npos) return {};
            std::string_view s = text_.substr(at_ + 1, end - at_ - 1);
            at_ = end + 1;
            return s;
        }
        size_t start = at_;
        while (at_ < text_.size() && text_[at_] != ' ' && text_[at_] != '\t') ++at_;
        return text_.substr(start, at_ - start);
    }

  private:
    std::string_view text_;
    size_t at_;
};

// A keyword as written or cut to four letters or more.
bool IsWord(std::string_view written, std::string_view keyword) {
    // "PASC" matches PASCAL but "PAS" does not, and a four-letter keyword such as FROM has to be
    // written in full.
    std::string w = UpperCp1252(written);
    return w == keyword || (w.size() >= 4 && keyword.starts_with(w));
}

}  // namespace

ExternalParse ParseExternal(std::string_view text, size_t from) {
    ExternalParse result;
    // Leaves declaration unset, which is how the caller can tell failure from success.
    auto fail = [&](size_t at, std::string message) {
        result.errorAt = at;
        result.error = std::move(message);
        return result;
    };
    Scanner s(text, from);
    ExternalDeclaration d;
    // Skipped before At so that an error points at the name's place, not at the blanks before it.
    s.SkipBlanks();
    size_t nameAt = s.At();
    std::string_view name = s.Name();
    if (name.empty()) return fail(nameAt, "expected the name of the external routine");
    d.exported = std::string(name);
    d.name = UpperCp1252(name);
    if (!s.Accept('(')) return fail(s.At(), "expected '(' and the routine's parameters");
    if (!s.Accept(')')) {
        // A name is required after each comma, so "(a,)" fails. The names are only counted, not
        // kept.
        do {
            s.SkipBlanks();
            size_t at = s.At();
            if (s.Name().empty()) return fail(at, "expected a parameter name");
            ++d.parameters;
        } while (s.Accept(','));
        if (!s.Accept(')')) return fail(s.At(), "expected ')' after the parameters");
    }
    // With the test for an empty library, these let each clause appear once; a second one falls
    // through to the error at the end of the chain.
    bool kindGiven = false, conventionGiven = false;
    while (!s.AtEnd()) {
        size_t at = s.At();
        std::string_view word = s.Name();
        if (IsWord(word, "FROM") && d.library.empty()) {
            size_t libraryAt = s.At();
            d.library = std::string(s.Operand());
            if (d.library.empty()) return fail(libraryAt, "expected the library's name");
        } else if (IsWord(word, "AS") && word.size() == 2 && !kindGiven) {
            size_t kindAt = s.At();
            std::string_view kind = s.Name();
            constexpr std::string_view kKinds[] = {"CHARACTER", "NUMERIC", "INTEGER", "LONG"};
            kindGiven = false;
            for (uint16_t k = 0; k < 4; ++k)
                if (!kind.empty() && IsWord(kind, kKinds[k])) {
                    // The index in kKinds is the stored code, so the order of that list must stay:
                    // INTEGER gives 2.
                    d.resultKind = k;
                    kindGiven = true;
                }
            if (!kindGiven)
                return fail(kindAt, "expected CHARACTER, NUMERIC, INTEGER or LONG after AS");
        } else if ((IsWord(word, "PASCAL") || IsWord(word, "CDECL")) && !conventionGiven) {
            d.callingKind = IsWord(word, "PASCAL") ? 1 : 0;
            conventionGiven = true;
        } else {
            return fail(at, "expected FROM library, AS kind, PASCAL or CDECL");
        }
    }
    // FROM is the one required clause; without the others, the defaults LONG and CDECL stand.
    if (d.library.empty()) return fail(s.At(), "expected FROM and the library's name");
    result.declaration = std::move(d);
    return result;
}

}  // namespace vel
