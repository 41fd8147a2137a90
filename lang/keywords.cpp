#include "lang/keywords.h"

#include <algorithm>

namespace vel {
namespace {

// clang-format off
constexpr Keyword kCommands[] = {
    {"ACCEPT", 39},     {"APPEND", 2},      {"ASK", 107},       {"AVERAGE", 81},
    {"BEEP", 57},       {"BEGIN", 112},     {"BREAK", 113},     {"BROWSE", 75},
    {"CALCULATE", 94},  {"CALL", 83},       {"CANCEL", 82},     {"CASE", 32},
    {"CHAIN", 84},      {"CHANGE", 10},     {"CHDIR", 100},     {"CLEAR", 38},
    {"CLOSE", 5},       {"COMMIT", 65},     {"COMPUTE", 94},    {"CONTINUE", 31},
    {"COPY", 8},        {"COUNT", 51},      {"CREATE", 0},      {"DEC", 61},
    {"DECLARE", 85},    {"DEFINE", 101},    {"DELETE", 14},     {"DESELECT", 78},
    {"DIR", 77},        {"DISABLE", 80},    {"DISPLAY", 1},     {"DO", 23},
    {"DRAW", 96},       {"DROP", 5},        {"EDIT", 10},       {"EJECT", 44},
    {"ELSE", 21},       {"ELSEIF", 111},    {"ENABLE", 79},     {"END", 110},
    {"ENDCASE", 34},    {"ENDDO", 25},      {"ENDIF", 22},      {"ENDSCAN", 122},
    {"ENDTEXT", 86},    {"ERASE", 37},      {"EXECUTE", 106},   {"EXIT", 58},
    {"EXTERNAL", 109},  {"FILL", 120},      {"FIND", 53},       {"FLUSH", 65},
    {"FOR", 114},       {"FUNCTION", 87},   {"GO", 15},         {"GOTO", 15},
    {"HELP", 119},      {"HIDE", 124},      {"IF", 20},         {"IGNORE", 64},
    {"INC", 60},        {"INDEX", 45},      {"INPUT", 40},      {"INSERT", 98},
    {"JOIN", 18},       {"JUMP", 116},      {"KEYBOARD", 115},  {"LABEL", 88},
    {"LIST", 55},       {"LOAD", 102},      {"LOCATE", 30},     {"LOOP", 27},
    {"MENU", 89},       {"MERGE", 72},      {"MOVE", 95},       {"NEXT", 118},
    {"NOTE", 49},       {"ON", 91},         {"OTHERWISE", 33},  {"PACK", 17},
    {"PARAMETERS", 76}, {"PLAY", 97},       {"PRIVATE", 74},    {"PROCEDURE", 92},
    {"PUBLIC", 73},     {"QUIT", 9},        {"READ", 36},       {"READDDE", 103},
    {"RECALL", 16},     {"REINDEX", 54},    {"RELEASE", 46},    {"RENAME", 28},
    {"REPLACE", 11},    {"REPORT", 67},     {"RESTORE", 48},    {"RETRY", 63},
    {"RETURN", 24},     {"RUN", 71},        {"SAVE", 47},       {"SCAN", 121},
    {"SEEK", 93},       {"SELECT", 3},      {"SET", 50},        {"SHOW", 123},
    {"SKIP", 26},       {"SORT", 12},       {"STORE", 13},      {"SUM", 19},
    {"SUSPEND", 113},   {"TALK", 104},      {"TERMINATE", 105}, {"TEXT", 70},
    {"TOTAL", 68},      {"TYPE", 90},       {"UNLOCK", 62},     {"UNPEND", 99},
    {"UPDATE", 6},      {"USE", 4},         {"WAIT", 41},       {"WRUN", 108},
    {"ZAP", 59},
};

using namespace clause;
constexpr Keyword kClauses[] = {
    {"ADDITIVE", Additive},   {"ALIAS", Alias},       {"ALL", All},
    {"BLANK", Blank},         {"BOTTOM", Bottom},     {"CASE", Case},
    {"CLEAR", Clear},         {"COLOR", Color},       {"DATABASES", Databases},
    {"DELIMITED", Delimited}, {"DOUBLE", Double},     {"EXCEPT", Except},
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
// clang-format on

constexpr bool Sorted(std::span<const Keyword> table) {
    for (size_t i = 1; i < table.size(); ++i)
        if (!(table[i - 1].word < table[i].word)) return false;
    return true;
}
static_assert(std::size(kCommands) == kCommandKeywordCount);
static_assert(Sorted(kCommands), "command keywords must stay sorted");
static_assert(Sorted(kClauses), "clause keywords must stay sorted");

}  // namespace

std::span<const Keyword> CommandKeywords() {
    return kCommands;
}

std::span<const Keyword> ClauseKeywords() {
    return kClauses;
}

const Keyword* FindKeyword(std::span<const Keyword> table, std::string_view word) {
    if (word.empty()) return nullptr;
    // The first entry not below the word is the first one it can be a prefix of.
    auto it = std::lower_bound(table.begin(), table.end(), word,
                               [](const Keyword& k, std::string_view w) { return k.word < w; });
    if (it == table.end() || !it->word.starts_with(word)) return nullptr;
    if (it->word.size() != word.size() && word.size() < 4) return nullptr;
    return &*it;
}

const Keyword* FindCommand(std::string_view word) {
    return FindKeyword(kCommands, word);
}

const Keyword* FindClause(std::string_view word) {
    return FindKeyword(kClauses, word);
}

}  // namespace vel
