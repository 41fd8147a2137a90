/*
 * Matches words of a program against the command words, the clause words and a list of statements
 * reported as unsupported. FindCommand and FindClause hand their table to FindKeyword, a binary
 * search that takes exact words and abbreviations. The unsupported entries are scanned in order
 * with SpellsKeyword, as whole phrases in FindUnbuiltStatement or as one word under a given
 * command in FindUnbuiltClause, and UnbuiltMessage turns the entry found into text. Letters are
 * compared as they stand, so words must arrive in upper case.
 */
#include "lang/keywords.h"

#include <algorithm>

namespace vel {
namespace {

// clang-format off
// Numbers by their cmd:: names, so that each command number is written once.
namespace c = cmd;
// Where several words share a beginning, the first in the table wins, so a new word can take over
// an abbreviation that now leads to a later one.
constexpr Keyword kCommands[] = {
    {"ACCEPT", c::Accept},         {"APPEND", c::Append},         {"ASK", c::Ask},
    {"AVERAGE", c::Average},       {"BEEP", c::Beep},             {"BEGIN", c::Begin},
    {"BREAK", c::Break},           {"BROWSE", c::Browse},         {"CALCULATE", c::Calculate},
    {"CALL", c::Call},             {"CANCEL", c::Cancel},         {"CASE", c::Case},
    {"CHAIN", c::Chain},           {"CHANGE", c::Change},         {"CHDIR", c::ChDir},
    {"CLEAR", c::Clear},           {"CLOSE", c::Close},           {"COMMIT", c::Commit},
    {"COMPUTE", c::Compute},       {"CONTINUE", c::Continue},     {"COPY", c::Copy},
    {"COUNT", c::Count},           {"CREATE", c::Create},         {"DEC", c::Dec},
    {"DECLARE", c::Declare},       {"DEFINE", c::Define},         {"DELETE", c::Delete},
    {"DESELECT", c::Deselect},     {"DIR", c::Dir},               {"DISABLE", c::Disable},
    {"DISPLAY", c::Display},       {"DO", c::Do},                 {"DRAW", c::Draw},
    {"DROP", c::Drop},             {"EDIT", c::Edit},             {"EJECT", c::Eject},
    {"ELSE", c::Else},             {"ELSEIF", c::ElseIf},         {"ENABLE", c::Enable},
    {"END", c::End},               {"ENDCASE", c::EndCase},       {"ENDDO", c::EndDo},
    {"ENDIF", c::EndIf},           {"ENDSCAN", c::EndScan},       {"ENDTEXT", c::EndText},
    {"ERASE", c::Erase},           {"EXECUTE", c::Execute},       {"EXIT", c::Exit},
    {"EXTERNAL", c::External},     {"FILL", c::Fill},             {"FIND", c::Find},
    {"FLUSH", c::Flush},           {"FOR", c::For},               {"FUNCTION", c::Function},
    {"GO", c::Go},                 {"GOTO", c::GoTo},             {"HELP", c::Help},
    {"HIDE", c::Hide},             {"IF", c::If},                 {"IGNORE", c::Ignore},
    {"INC", c::Inc},               {"INDEX", c::Index},           {"INPUT", c::Input},
    {"INSERT", c::Insert},         {"JOIN", c::Join},             {"JUMP", c::Jump},
    {"KEYBOARD", c::Keyboard},     {"LABEL", c::Label},           {"LIST", c::List},
    {"LOAD", c::Load},             {"LOCATE", c::Locate},         {"LOOP", c::Loop},
    {"MENU", c::Menu},             {"MERGE", c::Merge},           {"MOVE", c::Move},
    {"NEXT", c::Next},             {"NOTE", c::Note},             {"ON", c::On},
    {"OTHERWISE", c::Otherwise},   {"PACK", c::Pack},             {"PARAMETERS", c::Parameters},
    {"PLAY", c::Play},             {"PRIVATE", c::Private},       {"PROCEDURE", c::Procedure},
    {"PUBLIC", c::Public},         {"QUIT", c::Quit},             {"READ", c::Read},
    {"READDDE", c::ReadDde},       {"RECALL", c::Recall},         {"REINDEX", c::Reindex},
    {"RELEASE", c::Release},       {"RENAME", c::Rename},         {"REPLACE", c::Replace},
    {"REPORT", c::Report},         {"RESTORE", c::Restore},       {"RETRY", c::Retry},
    {"RETURN", c::Return},         {"RUN", c::Run},               {"SAVE", c::Save},
    {"SCAN", c::Scan},             {"SEEK", c::Seek},             {"SELECT", c::Select},
    {"SET", c::Set},               {"SHOW", c::Show},             {"SKIP", c::Skip},
    {"SORT", c::Sort},             {"STORE", c::Store},           {"SUM", c::Sum},
    {"SUSPEND", c::Suspend},       {"TALK", c::Talk},             {"TERMINATE", c::Terminate},
    {"TEXT", c::Text},             {"TOTAL", c::Total},           {"TYPE", c::Type},
    {"UNLOCK", c::Unlock},         {"UNPEND", c::Unpend},         {"UPDATE", c::Update},
    {"USE", c::Use},               {"WAIT", c::Wait},             {"WRUN", c::WRun},
    {"ZAP", c::Zap},
};

using namespace clause;
// Separate from the commands because words such as CASE, FOR, INDEX and NEXT occur in both tables;
// here they carry the clause numbers.
constexpr Keyword kClauses[] = {
    {"ADDITIVE", Additive},   {"ALIAS", Alias},       {"ALL", All},
    {"ASCENDING", Ascending}, {"BLANK", Blank},       {"BOTTOM", Bottom},
    {"CASE", Case},           {"CLEAR", Clear},       {"COLOR", Color},
    {"DATABASES", Databases}, {"DELIMITED", Delimited}, {"DESCENDING", Descending},
    {"DOUBLE", Double},       {"EXCEPT", Except},
    {"EXCLUSIVE", Exclusive}, {"EXTENDED", Extended}, {"FIELDS", Fields},
    {"FILE", File},           {"FOR", For},           {"FORM", Form},
    {"FROM", From},           {"GET", Get},           {"GETS", Gets},
    {"HEADING", Heading},     {"INDEX", Index},       {"INTO", Into},
    {"KEY", Key},             {"LIKE", Like},         {"MASTER", Master},
    {"MEMORY", Memory},       {"NEXT", Next},         {"NOEJECT", NoEject},
    {"OFF", Off},             {"ON", On},             {"PICTURE", Picture},
    {"PLAIN", Plain},         {"PRINT", Print},       {"PROMPT", Prompt},
    {"RANDOM", Random},       {"RANGE", Range},       {"RECORD", Record},
    {"REST", Rest},           {"SAMPLE", Sample},     {"SAY", Say},
    {"SDF", Sdf},             {"STEP", Step},         {"STRUCTURE", Structure},
    {"SUMMARY", Summary},     {"TO", To},             {"TOP", Top},
    {"UNIQUE", Unique},       {"VALID", Valid},       {"WHILE", While},
    {"WINDOW", Window},       {"WITH", With},
};

// Delete a line when its statement is built.
using enum Unbuilt;
// An entry with a command in second place is a clause of that command; with kNoCommand it is a
// statement. The words of a phrase must be parted by single spaces, since the matching splits at
// each space.
constexpr UnbuiltWords kUnbuilt[] = {
    {"PROMPT", c::At},
    {"CLEAR FIELDS"},
    {"PRIVATE ALL"},
    {"PUBLIC ALL"},
    {"SET FONT"},
    {"ASSIST", kNoCommand, NeverPart},
    {"MODIFY", kNoCommand, NeverPart},
    {"RESTORE SCREEN", kNoCommand, NeverPart},
    {"SAVE SCREEN", kNoCommand, NeverPart},
};
// clang-format on

constexpr bool Sorted(std::span<const Keyword> table) {
    // The strict comparison refuses a repeated word as well as one out of order.
    for (size_t i = 1; i < table.size(); ++i)
        if (!(table[i - 1].word < table[i].word)) return false;
    return true;
}
// The count is declared apart from the table, so adding or removing a command means changing both.
static_assert(std::size(kCommands) == kCommandKeywordCount);
// The binary search in FindKeyword needs this order; without it, words that are present could be
// missed.
static_assert(Sorted(kCommands), "command keywords must stay sorted");
static_assert(Sorted(kClauses), "clause keywords must stay sorted");

}  // namespace

std::span<const Keyword> CommandKeywords() {
    return kCommands;
}

std::span<const Keyword> ClauseKeywords() {
    return kClauses;
}

// A keyword sorts ahead of its own extensions, so READ finds READ and not READDDE, and one look at
// the entry found is enough. The pointer returned refers into the table passed in; null means no
// match.
const Keyword* FindKeyword(std::span<const Keyword> table, std::string_view word) {
    if (word.empty()) return nullptr;
    // The first entry not below the word is the first one it can be a prefix of.
    auto it = std::lower_bound(table.begin(), table.end(), word,
                               [](const Keyword& k, std::string_view w) { return k.word < w; });
    if (it == table.end() || !it->word.starts_with(word)) return nullptr;
    // DIS lands on DISABLE and is refused as too short, while DISP lands on DISPLAY and is taken.
    // Words such as DO and IF have to match in full.
    if (it->word.size() != word.size() && word.size() < 4) return nullptr;
    return &*it;
}

// Applies the abbreviation rule of FindKeyword to one known keyword, so no other word competes for
// the abbreviation. SCRE spells SCREEN; SCR is too short and SCREENS too long.
bool SpellsKeyword(std::string_view word, std::string_view keyword) {
    if (word == keyword) return true;
    return word.size() >= 4 && word.size() < keyword.size() && keyword.starts_with(word);
}

std::span<const UnbuiltWords> UnbuiltStatements() {
    return kUnbuilt;
}

// Compares the leading words with each statement entry and keeps the longest match. For SAVE,
// SCRE, TO the entry SAVE SCREEN wins and matched becomes 2, the number of words it covers; later
// words are ignored. Without a match the result is null and matched is 0.
const UnbuiltWords* FindUnbuiltStatement(const std::vector<std::string>& words, size_t& matched) {
    const UnbuiltWords* best = nullptr;
    matched = 0;
    for (const UnbuiltWords& u : kUnbuilt) {
        // Clause entries have meaning only inside their command and are left to FindUnbuiltClause.
        if (u.clauseOf != kNoCommand) continue;
        // n counts the words matched so far and is also the index of the next one; from is where
        // the entry's current word starts.
        size_t n = 0, from = 0;
        for (;; ++n) {
            size_t to = u.words.find(' ', from);
            std::string_view w =
                u.words.substr(from, to == u.words.npos ? u.words.npos : to - from);
            // The size test comes first so that words[n] is read only when it exists. A lone CLEAR
            // fails CLEAR FIELDS here, at the second word.
            if (n >= words.size() || !SpellsKeyword(words[n], w)) {
                n = 0;  // a word of the entry is not there
                break;
            }
            // No further space means this was the entry's last word. The break skips the loop's
            // own ++n, so the word is counted here.
            if (to == u.words.npos) {
                ++n;
                break;
            }
            from = to + 1;
        }
        // A failed entry has n = 0 and cannot win; on equal counts the earlier entry stays.
        if (n > matched) best = &u, matched = n;
    }
    return best;
}

// The command must be a real one: kNoCommand would compare the word with the statement entries.
// Under At, PROM is enough to find PROMPT.
const UnbuiltWords* FindUnbuiltClause(uint16_t command, std::string_view word) {
    for (const UnbuiltWords& u : kUnbuilt)
        if (u.clauseOf == command && SpellsKeyword(word, u.words)) return &u;
    return nullptr;
}

std::string UnbuiltMessage(const UnbuiltWords& u) {
    // The entry's own words serve as the name unless it gives a separate text to show.
    std::string name(u.shown.empty() ? u.words : u.shown);
    return name +
           (u.kind == Unbuilt::NotYet ? " is not supported yet" : " is not part of this language");
}

const Keyword* FindCommand(std::string_view word) {
    return FindKeyword(kCommands, word);
}

// The table decides the meaning: CASE gives the clause number here and the command number in
// FindCommand.
const Keyword* FindClause(std::string_view word) {
    return FindKeyword(kClauses, word);
}

}  // namespace vel
