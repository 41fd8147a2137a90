/*
 * Builds the compiler's view of the built-in functions at compile time and answers lookups in it.
 * Each function is described by one row of kCodes; BuildNames turns the rows, with a few words of
 * other kinds, into the sorted kNames, and BuildDescriptors turns them into kDescriptors, indexed
 * by code. A program's word goes through FindFunctionName to an entry, whose kind must be tested
 * before its code selects a row in GetFunctionDescriptor or a mask in ArrayArguments. Static
 * assertions stop the build on a misplaced code or a repeated name. The tables are constant, so
 * the lookups share no changing state.
 */
#include "lang/function_table.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>

namespace vel {
namespace {

using enum ResultType;
// One-letter names keep the result column of kCodes narrow; Any is used unshortened through the
// using line.
constexpr ResultType C = Character, N = Numeric, L = Logical, D = Date;

// One row per function code: the code's name, a second name that shares the
// code, and the argument counts and result type the compiler checks against.
struct CodeRow {
    // Serves twice: as the row's index in kDescriptors and as the low 10 bits of the name's word.
    // It therefore has to stay below 1024; CodesAscendAndFit holds it to the tighter limit of 297.
    uint16_t code;
    // Must be written in upper case, because FindFunctionName raises only the searched word and
    // then compares bytes. The view points at a string literal, so the copies of it in kNames stay
    // valid for the whole run.
    std::string_view name;
    // Becomes a name entry of its own with the same word value: RANK and CTOA both lead to code
    // 90, with equal kind and code.
    std::string_view alias;  // empty when the code has one name
    // The least number of arguments. Together with optional it gives the range, so SUBSTR with 2
    // and 1 takes two or three.
    uint8_t required;
    // Going from 0 to a larger number changes the call itself, not just the check: an argument
    // count is then pushed, and the routine has to pop it before its arguments.
    uint8_t optional;
    ResultType result;
};

// THE FUNCTION CODES. Overlay files store these numbers: a code never changes
// once assigned and a freed code is never reused. New functions take a free code.
//
// Codes are grouped by family. The shared names and ASC had their codes before
// the families were laid out, so 39, 43, 90, 160 and 242 sit inside or beside
// another family's block. Free: 72-76, 240, 241, 286-297.
//
// Rows are in ascending code order (checked below).
// clang-format off
// code  name               alias          req  opt result
constexpr CodeRow kCodes[] = {
    // Strings: trimming, case, substrings
    {0,   "ALLTRIM",          "",            1,  0, C  },
    {1,   "RTRIM",            "TRIM",        1,  0, C  },
    {2,   "LTRIM",            "",            1,  0, C  },
    {3,   "UPPER",            "",            1,  0, C  },
    {4,   "LOWER",            "",            1,  0, C  },
    {5,   "LEN",              "",            1,  0, N  },
    {6,   "SUBSTR",           "",            2,  1, C  },
    {7,   "LEFT",             "",            2,  0, C  },
    {8,   "RIGHT",            "",            2,  0, C  },
    {9,   "MIDSTR",           "",            3,  0, C  },
    // Dates and times
    {10,  "DTOK",             "DTOS",        1,  0, C  },
    {11,  "DTOC",             "",            1,  0, C  },
    {12,  "CTOD",             "",            1,  0, D  },
    {13,  "DATE",             "",            0,  0, D  },
    {14,  "DAY",              "",            1,  0, N  },
    {15,  "MONTH",            "",            1,  0, N  },
    {16,  "YEAR",             "",            1,  0, N  },
    {17,  "DOW",              "",            1,  0, N  },
    {18,  "CDOW",             "",            1,  0, C  },
    {19,  "CMONTH",           "",            1,  0, C  },
    {20,  "DMY",              "",            1,  0, C  },
    {21,  "MDY",              "",            1,  0, C  },
    {22,  "DAYS",             "",            1,  0, N  },
    {23,  "WOY",              "",            2,  0, N  },
    {24,  "SAMEMONTH",        "",            2,  0, L  },
    {25,  "SAMEWEEK",         "",            2,  0, L  },
    {26,  "LONGYEAR",         "",            0,  1, L  },
    {27,  "TODATE",           "",            1,  0, D  },
    {28,  "TIME",             "",            0,  1, C  },
    {29,  "SECONDS",          "",            0,  0, N  },
    {30,  "TIMETOSEC",        "",            1,  0, N  },
    {31,  "DAYTOSEC",         "",            1,  0, N  },
    {32,  "TSTRING",          "",            2,  0, C  },
    // Strings: searching, padding, tests, tokens, memo lines
    {33,  "SPACE",            "",            1,  0, C  },
    {34,  "CHR",              "",            1,  0, C  },
    {35,  "AT",               "",            2,  0, N  },
    {36,  "RAT",              "",            2,  0, N  },
    {37,  "STUFF",            "",            4,  0, C  },
    {38,  "STRTRAN",          "",            2,  3, C  },
    {39,  "DBF",              "FILENAME",    0,  0, C  },  // table status, among the strings
    {40,  "CENTER",           "",            2,  3, C  },
    {41,  "LPAD",             "",            3,  0, C  },
    {42,  "RTJUST",           "",            2,  0, C  },
    {43,  "MEM",              "MEMORY",      0,  0, N  },  // environment, among the strings
    {44,  "ISALPHA",          "",            1,  0, L  },
    {45,  "ISLOWER",          "",            1,  0, L  },
    {46,  "ISUPPER",          "",            1,  0, L  },
    {47,  "LIKE",             "",            2,  0, L  },
    {48,  "SOUNDEX",          "",            1,  0, C  },
    {49,  "DESCEND",          "",            1,  0, C  },
    {50,  "DUPCHAR",          "REPLICATE",   2,  0, C  },
    {51,  "LTOC",             "",            1,  0, C  },
    {52,  "EXTRACT",          "",            3,  0, C  },
    {53,  "GETTOKEN",         "",            5,  0, N  },
    {54,  "BACKTOKEN",        "",            5,  0, N  },
    {55,  "HARDCR",           "",            1,  0, C  },
    {56,  "MEMOLINE",         "",            3,  0, C  },
    {57,  "MEMOTRAN",         "",            1,  2, C  },
    {58,  "MLCOUNT",          "",            2,  0, N  },
    // General: IIF, EMPTY, TYPE and the functions without behaviour
    {59,  "IIF",              "",            3,  0, Any},
    {60,  "IIFC",             "",            3,  0, C  },
    {61,  "IIFD",             "",            3,  0, D  },
    {62,  "IIFL",             "",            3,  0, L  },
    {63,  "IIFN",             "",            3,  0, N  },
    {64,  "EMPTY",            "",            1,  0, L  },
    {65,  "TYPE",             "",            1,  0, C  },
    {66,  "FRONTWINDOW",      "",            0,  0, C  },
    {67,  "ISSELTEXT",        "",            0,  0, L  },
    {68,  "GETSELTEXT",       "",            0,  0, C  },
    {69,  "FILEEDIT",         "",            6,  0, L  },
    {70,  "STORETEXT",        "",            1,  0, L  },
    {71,  "IEXPAND",          "",            2,  0, L  },
    // Table, network, printer and error status
    {77,  "LOCK",             "RLOCK",       0,  0, L  },
    {78,  "FLOCK",            "",            0,  0, L  },
    {79,  "SLOCK",            "",            1,  0, L  },
    {80,  "RELOCK",           "",            0, 10, L  },
    {81,  "NETERR",           "",            0,  0, L  },
    {82,  "NETNAME",          "",            0,  0, C  },
    {83,  "ERRCODE",          "ERROR",       0,  0, N  },
    {84,  "ERRPRG",           "",            0,  0, C  },
    {85,  "PROCNAME",         "",            0,  0, C  },
    {86,  "PROCLINE",         "",            0,  0, N  },
    {87,  "DOSERROR",         "",            0,  0, N  },
    {88,  "SHOWERROR",        "",            2,  0, N  },
    {89,  "COMPILE",          "",            1,  0, L  },
    {90,  "CTOA",             "RANK",        1,  0, N  },  // strings, among the table status
    {91,  "EXECUTE",          "",            1,  0, L  },
    {92,  "STATION",          "",            0,  1, C  },
    {93,  "USERNAME",         "",            0,  1, C  },
    {94,  "USERSTAT",         "",            0,  1, N  },
    {95,  "TIMEOUT",          "",            0,  1, N  },
    {96,  "WAITCNT",          "",            0,  1, N  },
    {97,  "RETRYCNT",         "",            0,  1, N  },
    {98,  "PCOL",             "",            0,  1, N  },
    {99,  "PROW",             "",            0,  1, N  },
    {100, "SETPRC",           "",            2,  0, L  },
    {101, "PAGENO",           "",            1,  0, N  },
    {102, "PAGELTH",          "",            0,  1, N  },
    {103, "PRNFLG",           "",            0,  0, L  },
    {104, "PRNTSTAT",         "",            1,  0, N  },
    {105, "LASTREC",          "RECCOUNT",    0,  1, N  },
    {106, "RECLEN",           "RECSIZE",     0,  1, N  },
    {107, "RECNO",            "",            0,  1, N  },
    {108, "BOF",              "",            0,  1, L  },
    {109, "EOF",              "",            0,  1, L  },
    {110, "FOUND",            "",            0,  0, L  },
    {111, "DELETED",          "",            0,  0, L  },
    {112, "SEEK",             "",            1,  1, L  },
    {113, "SELECTED",         "",            0,  1, N  },
    {114, "USED",             "",            0,  1, L  },
    {115, "LUPDATE",          "",            0,  0, D  },
    {116, "FCOUNT",           "",            0,  0, N  },
    {117, "FIELDNAME",        "",            1,  0, C  },
    {118, "AFIELDS",          "",            1,  3, N  },
    {119, "AGETFIELDS",       "",            1,  1, N  },
    {120, "NDX",              "",            1,  0, C  },
    {121, "INDEXKEY",         "",            1,  0, C  },
    {122, "INDEXORD",         "",            0,  0, N  },
    {123, "INDEXEXT",         "",            0,  0, C  },
    {124, "SELFILE",          "",            0,  0, C  },
    // Numbers
    {125, "SIN",              "",            1,  0, N  },
    {126, "COS",              "",            1,  0, N  },
    {127, "TAN",              "",            1,  0, N  },
    {128, "ARCSIN",           "ASIN",        1,  0, N  },
    {129, "ACOS",             "ARCCOS",      1,  0, N  },
    {130, "ARCTAN",           "ATAN",        1,  0, N  },
    {131, "PI",               "",            0,  0, N  },
    {132, "DTOR",             "",            1,  0, N  },
    {133, "RTOD",             "",            1,  0, N  },
    {134, "EXP",              "",            1,  0, N  },
    {135, "LOG",              "",            1,  0, N  },
    {136, "LOG10",            "",            1,  0, N  },
    {137, "SQRT",             "",            1,  0, N  },
    {138, "ABS",              "",            1,  0, N  },
    {139, "SIGN",             "",            1,  0, N  },
    {140, "INT",              "",            1,  0, N  },
    {141, "FRAC",             "",            1,  0, N  },
    {142, "FLOOR",            "",            1,  0, N  },
    {143, "CEILING",          "",            1,  0, N  },
    {144, "ROUND",            "",            1,  1, N  },
    {145, "MOD",              "",            2,  0, N  },
    {146, "MAX",              "",            2,  0, N  },
    {147, "MIN",              "",            2,  0, N  },
    {148, "NRANGE",           "",            3,  0, L  },
    {149, "RANDOM",           "",            0,  1, N  },
    {150, "NATE",             "",            0,  0, N  },
    {151, "BITAND",           "",            2,  0, N  },
    {152, "BITOR",            "",            2,  0, N  },
    {153, "BITNOT",           "",            1,  0, N  },
    {154, "SETBIT",           "",            2,  0, N  },
    {155, "BITRESET",         "",            2,  0, N  },
    {156, "TESTAND",          "",            2,  0, L  },
    {157, "TESTOR",           "",            2,  0, L  },
    {158, "VAL",              "",            1,  0, N  },
    {159, "STR",              "",            1,  2, C  },
    {160, "ASC",              "",            1,  0, N  },  // strings (emits 90), among the numbers
    {161, "TONUM",            "",            1,  0, N  },
    {162, "TOSTRING",         "",            1,  0, C  },
    {163, "TOMONEY",          "",            1,  2, C  },
    {164, "TONAME",           "",            1,  0, C  },
    {165, "LTON",             "",            1,  0, N  },
    {166, "NTOL",             "",            1,  0, L  },
    // Files, arrays, environment and messages
    {167, "CURDIR",           "CURRENTDIR",  0,  1, C  },
    {168, "WORKDIR",          "",            0,  0, C  },
    {169, "DFLTDRV",          "",            0,  0, C  },
    {170, "DISKSPACE",        "",            0,  1, N  },
    {171, "FILE",             "",            1,  0, L  },
    {172, "FILESIZE",         "",            1,  0, N  },
    {173, "FILESEC",          "",            1,  0, N  },
    {174, "ADIR",             "",            1,  1, N  },
    {175, "FOPEN",            "",            1,  1, N  },
    {176, "FCREATE",          "",            1,  1, L  },
    {177, "FCLOSE",           "",            1,  0, L  },
    {178, "FREAD",            "",            3,  0, N  },
    {179, "FREADSTR",         "",            2,  0, C  },
    {180, "FWRITE",           "",            3,  0, N  },
    {181, "FGETS",            "",            3,  0, N  },
    {182, "FPUTS",            "",            2,  0, N  },
    {183, "FSEEK",            "",            2,  1, N  },
    {184, "FERROR",           "",            0,  0, N  },
    {185, "MEMOREAD",         "",            1,  0, C  },
    {186, "MEMOWRIT",         "",            2,  0, C  },
    {187, "ACOPY",            "",            2,  3, N  },
    {188, "AFILL",            "",            2,  2, L  },
    {189, "ASCAN",            "",            2,  2, N  },
    {190, "BSEARCH",          "",            2,  1, N  },
    {191, "AGETSTR",          "",            1,  0, C  },
    {192, "GETENV",           "",            1,  0, C  },
    {193, "GETSYSENV",        "",            1,  0, L  },
    {194, "PUTSYSENV",        "",            1,  0, L  },
    {195, "GETVAR",           "",            1,  0, C  },
    {196, "OS",               "",            0,  0, C  },
    {197, "VERSION",          "",            0,  0, C  },
    {198, "ESC",              "",            1,  0, C  },
    {199, "CONFIRM",          "",            1,  0, L  },
    {200, "MESSAGE",          "",            2,  0, L  },
    {201, "WARNING",          "",            3,  0, N  },
    // Keyboard, mouse, screen and rectangles
    {202, "INKEY",            "",            0,  1, N  },
    {203, "LASTKEY",          "",            0,  0, N  },
    {204, "NEXTKEY",          "",            0,  0, N  },
    {205, "CHKKEY",           "",            0,  0, L  },
    {206, "KEYSTROKES",       "",            0,  1, N  },
    {207, "EVENT",            "",            0,  0, N  },
    {208, "CHKEVENT",         "",            0,  0, N  },
    {209, "ISMOUSE",          "",            0,  0, L  },
    {210, "MOUSE",            "",            0,  0, L  },
    {211, "MROW",             "",            0,  1, N  },
    {212, "MCOL",             "",            0,  1, N  },
    {213, "TRAPCURSOR",       "",            1,  0, L  },
    {214, "ROW",              "",            0,  0, N  },
    {215, "COL",              "",            0,  0, N  },
    {216, "WROW",             "",            0,  0, N  },
    {217, "WCOL",             "",            0,  0, N  },
    {218, "WLENGTH",          "",            0,  0, N  },
    {219, "WWIDTH",           "",            0,  0, N  },
    {220, "WINDOW",           "",            0,  0, C  },
    {221, "ISCOLOR",          "",            0,  0, L  },
    {222, "DISPTYPE",         "",            0,  0, N  },
    {223, "GETVIDEO",         "",            0,  0, N  },
    {224, "SAYVIDEO",         "",            0,  0, N  },
    {225, "PIXROWS",          "",            0,  0, N  },
    {226, "PIXCOLS",          "",            0,  0, N  },
    {227, "SCREENHEIGHT",     "",            1,  0, N  },
    {228, "SCREENWIDTH",      "",            1,  0, N  },
    {229, "TEXTHEIGHT",       "",            3,  0, N  },
    {230, "TEXTWIDTH",        "",            3,  0, N  },
    {231, "MAKERECTANGLE",    "",            4,  0, D  },
    {232, "TOPROW",           "",            1,  0, N  },
    {233, "TOPCOL",           "",            1,  0, N  },
    {234, "BOTROW",           "",            1,  0, N  },
    {235, "BOTCOL",           "",            1,  0, N  },
    {236, "POINTINRECTANGLE", "",            3,  0, N  },
    {237, "RRECTANGLE",       "",            6,  2, L  },
    {238, "TRACKRECT",        "",            4,  0, D  },
    {239, "TRACKLINE",        "",            4,  0, D  },
    {242, "TOINT",            "WORD",        1,  0, N  },  // numbers, after the screen block
    // DLL calls, binary buffers and interrupt calls
    {243, "DLLINTEGER",       "",            2, 20, N  },
    {244, "DLLLONG",          "",            2, 20, N  },
    {245, "DLLDOUBLE",        "",            2, 20, N  },
    {246, "DLLSTRING",        "",            2, 20, C  },
    {247, "GETINT",           "",            2,  0, N  },
    {248, "GETLONG",          "",            2,  0, N  },
    {249, "GETNUM",           "",            2,  0, N  },
    {250, "GETSTRUCT",        "",            3,  0, Any},
    {251, "PUTINT",           "",            3,  2, L  },
    {252, "PUTLONG",          "",            3,  0, L  },
    {253, "PUTNUM",           "",            3,  0, L  },
    {254, "PUTSTRUCT",        "",            3,  0, L  },
    {255, "HWND",             "",            0,  0, N  },
    {256, "SINT86",           "",            1,  6, C  },
    {257, "NINT86",           "",            1,  6, N  },
    // Menus, pictures, GET and READ, controls, memo editor
    {258, "HMENU",            "",            0,  0, N  },
    {259, "VMENU",            "",            0,  0, N  },
    {260, "TRANSFORM",        "",            2,  0, C  },
    {261, "GETNO",            "",            0,  1, N  },
    {262, "READEXIT",         "",            0,  1, L  },
    {263, "READINS",          "",            0,  1, L  },
    {264, "READKEY",          "",            0,  0, N  },
    {265, "READVAR",          "",            0,  0, C  },
    {266, "UPDATED",          "",            0,  1, L  },
    {267, "BUTTON",           "",            0,  0, C  },
    {268, "GETSCROLL",        "",            1,  0, N  },
    {269, "SETSCROLL",        "",            2,  0, N  },
    {270, "MEMOEDIT",         "",            1,  5, C  },
    // DDE, clipboard and pictures, sound, file selection
    {271, "ISDDE",            "",            0,  0, L  },
    {272, "CONTACT",          "",            0,  0, L  },
    {273, "REQUEST",          "",            1,  0, C  },
    {274, "GETDATA",          "",            1,  0, L  },
    {275, "PUTDATA",          "",            1,  0, L  },
    {276, "SENDDATA",         "",            2,  0, L  },
    {277, "AUTODATA",         "",            1,  0, L  },
    {278, "STOPDATA",         "",            1,  0, L  },
    {279, "ISCLIPBOARD",      "",            1,  0, L  },
    {280, "GETCLIPBOARD",     "",            3,  0, L  },
    {281, "PUTCLIPBOARD",     "",            1,  0, L  },
    {282, "ISIZE",            "",            3,  0, N  },
    {283, "TONE",             "",            2,  0, L  },
    {284, "ISMUSIC",          "",            0,  0, L  },
    {285, "DBFMENU",          "",            0,  3, C  },
};
// clang-format on

// ASC runs the routine of RANK and CTOA: the compiler emits their code for it.
constexpr uint16_t kAscCode = 160;
// Must name a row that suits ASC as well, since the call is described by row 160 but runs the
// routine of row 90. Both rows take one argument and give a number.
constexpr uint16_t kRankCode = 90;
// Index 298, one past the last function code. CodesAscendAndFit refuses a row with that code, so
// nothing from kCodes can land here.
constexpr uint16_t kSpareRow = kDescriptorRowCount - 1;
// Lies outside both the function codes and the descriptor rows, so it must not be used as an index
// into kDescriptors.
constexpr uint16_t kSpareEmitted = 299;

// Packs a kind and a code into the 16-bit form that FunctionName takes apart again. RANK gives 11
// << 10 | 90 = 11264 + 90 = 11354; shifting right by 10 returns 11, and masking with 0x3FF returns
// 90.
constexpr uint16_t Word(WordKind kind, uint16_t code) {
    // The shift binds tighter than the or. A code of 1024 or more would run into the kind bits.
    // The outer cast narrows the int that the arithmetic produces back to 16 bits.
    return uint16_t(uint16_t(kind) << 10 | code);
}

// Words of other kinds that the expression compiler looks up in the same table.
constexpr FunctionName kOtherWords[] = {
    {"FALSE", Word(WordKind::Logical, 0)}, {"TRUE", Word(WordKind::Logical, 1)},
    {"AND", Word(WordKind::LogicalOp, 0)}, {"OR", Word(WordKind::LogicalOp, 1)},
    {"NOT", Word(WordKind::LogicalOp, 2)}, {"IN", Word(WordKind::Operator, 6)},
    {"NOTE", Word(WordKind::Command, 49)},
};

// Walks kCodes once and compares each code with the one before it. Gaps pass, as from 71 to 77,
// while a repeated or smaller code fails, so no two rows can write the same descriptor.
constexpr bool CodesAscendAndFit() {
    // Starts at -1, in a signed type, so that code 0 in the first row counts as ascending.
    int previous = -1;
    for (const CodeRow& row : kCodes) {
        // The upper limit keeps rows[row.code] in BuildDescriptors inside the array and off the
        // spare row.
        if (row.code <= previous || row.code >= kFunctionCodeCount) return false;
        previous = row.code;
    }
    return true;
}
// A new row must go where its code falls in the order, whatever family it belongs to; one appended
// out of order stops the build here.
static_assert(CodesAscendAndFit(), "function codes must ascend, each used once, below 298");

// Works out how many entries BuildNames will write, from the same two tables and with the same
// alias test, so the two functions must change together.
constexpr size_t CountNames() {
    size_t count = std::size(kOtherWords);
    // A row without an alias gives one entry and a row with an alias two: 279 rows and 15 aliases
    // add 294 to the 7 other words.
    for (const CodeRow& row : kCodes) count += row.alias.empty() ? 1 : 2;
    return count;
}
// The constant in the header is set by hand, so adding a function or an alias means raising it
// from 301. Were it too large, an unfilled entry with an empty name would sort to the front, and
// an empty word would match it.
static_assert(CountNames() == kFunctionNameCount);

// Writes the entries in code order, then sorts them by name. The result initialises a constexpr
// array, so the finished table needs no setup at program start.
constexpr auto BuildNames() {
    std::array<FunctionName, kFunctionNameCount> names{};
    // Next free slot. It ends at kFunctionNameCount because CountNames follows the same rule; a
    // write past the array would be a compile error, since this runs in constant evaluation.
    size_t n = 0;
    for (const CodeRow& row : kCodes) {
        names[n++] = {row.name, Word(WordKind::Function, row.code)};
        if (!row.alias.empty()) names[n++] = {row.alias, Word(WordKind::Function, row.code)};
    }
    // These go in before the sort so that one search covers them too. Their kind bits keep them
    // apart from functions with equal codes, such as TRUE and RTRIM, which both have code 1.
    for (const FunctionName& word : kOtherWords) names[n++] = word;
    // Order is by byte, with a shorter name before its extensions: LOG comes before LOG10, and NOT
    // before NOTE. FindFunctionName relies on this to meet an exact name ahead of the longer ones
    // that begin with it.
    std::sort(names.begin(), names.end(),
              [](const FunctionName& a, const FunctionName& b) { return a.name < b.name; });
    return names;
}

// Pointers from FindFunctionName and the span from FunctionNames refer to this array, which lives
// for the whole program.
constexpr std::array<FunctionName, kFunctionNameCount> kNames = BuildNames();

// Strictly ascending: sorted for the binary search, and no name twice.
constexpr bool NamesStrictlyAscend() {
    // Comparing neighbours is enough, because equal names stand side by side after the sort. The
    // loop starts at 1 since entry 0 has no name before it.
    for (size_t i = 1; i < kNames.size(); ++i)
        if (!(kNames[i - 1].name < kNames[i].name)) return false;
    return true;
}
// Covers names, aliases and the other words together. An alias that repeats another function's
// name, or a function called IN, would leave the result of a search to the order of two equal
// entries.
static_assert(NamesStrictlyAscend(), "a function name is listed twice");

// Measures the finished table, so the buffer in FindFunctionName grows by itself when a longer
// name is added.
constexpr size_t LongestName() {
    size_t longest = 0;
    for (const FunctionName& entry : kNames) longest = std::max(longest, entry.name.size());
    return longest;
}
// 16 with the present names, from POINTINRECTANGLE.
constexpr size_t kLongestName = LongestName();

// Fills the table in three steps, each overwriting part of the one before: defaults for all rows,
// the rows of kCodes, then two special values of emitted. The order matters, as the second step
// would otherwise reset row 160 to emit its own code.
constexpr auto BuildDescriptors() {
    std::array<FunctionDescriptor, kDescriptorRowCount> rows{};
    // Unassigned codes keep these values. Row 72 reads as code 72 with no arguments and an open
    // result type, so a lookup there still gives a defined row.
    for (uint16_t n = 0; n < kDescriptorRowCount; ++n) rows[n] = {n, 0, 0, Any};
    // Here emitted is the row's own code: SUBSTR becomes {6, 2, 1, Character}.
    for (const CodeRow& row : kCodes)
        rows[row.code] = {row.code, row.required, row.optional, row.result};
    // Only emitted changes; the argument counts and the result still come from ASC's own row,
    // which ends as {90, 1, 0, Numeric}.
    rows[kAscCode].emitted = kRankCode;
    rows[kSpareRow].emitted = kSpareEmitted;
    return rows;
}

// Row n describes code n, so no search is needed. That rests on the position and not on emitted,
// which differs from n in rows 160 and 298.
constexpr std::array<FunctionDescriptor, kDescriptorRowCount> kDescriptors = BuildDescriptors();

}  // namespace

// Gives a view of the array itself, in name order, with the words that are not functions among
// them; a caller that wants functions only must test kind().
std::span<const FunctionName> FunctionNames() {
    return kNames;
}

// Raises the word to upper case in a local buffer, then makes one binary search. Returns null for
// an unknown word, an empty one, or an abbreviation under four letters. The result may be TRUE,
// NOT or another word that is no function, so kind() has to be tested before code() is taken as a
// function code.
const FunctionName* FindFunctionName(std::string_view word) {
    // Has to come before the copy, as the buffer holds kLongestName bytes and no more. A longer
    // word could neither equal nor abbreviate a name.
    if (word.size() > kLongestName) return nullptr;
    // Names are ASCII, so upper-casing other bytes could never produce a match.
    char buffer[kLongestName];
    for (size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        // The range test does not depend on the locale. Digits, as in log10, pass through as they
        // are.
        buffer[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    // The buffer has no terminating zero, so the length has to travel with it. An empty word gives
    // an empty view, which the length test at the end turns away.
    const std::string_view upper(buffer, word.size());

    // The names that begin with the word form one run of the sorted table; its
    // first entry is the exact name when there is one, else the alphabetically
    // first of the names the word abbreviates.
    auto first = std::lower_bound(
        kNames.begin(), kNames.end(), upper,
        [](const FunctionName& entry, std::string_view w) { return entry.name < w; });
    // The search stops at the first name not below the word, which need not begin with it: ABX
    // lands on ACOS. A word past the last name, such as ZZZ, reaches the end, which must be tested
    // before the entry is read.
    if (first == kNames.end() || !first->name.starts_with(upper)) return nullptr;
    // The name is known to begin with the word, so equal lengths mean an exact match, however
    // short. MEMO gives MEMOEDIT, and MEMOR gives MEMOREAD ahead of MEMORY. A new name that sorts
    // earlier in such a run changes what existing abbreviations mean.
    if (first->name.size() == upper.size() || upper.size() >= 4) return &*first;
    // A prefix of fewer than four letters that is no name itself ends here, as SUB does although
    // SUBSTR begins with it.
    return nullptr;
}

// Indexes the table directly, so a free code gives its default row. The code has to come from an
// entry of kind Function: NOTE has code 49 too and would give the row of DESCEND.
const FunctionDescriptor& GetFunctionDescriptor(uint16_t code) {
    // Admits the spare row 298. With NDEBUG defined the assertion is compiled out, so keeping to
    // the limit is the caller's duty.
    assert(code < kDescriptorRowCount);
    return kDescriptors[code];
}

// Searches a short list for the code and gives its mask, or 0 when no argument is treated this
// way. AFIELDS has 0xF, all four of its arguments; ADIR has 2, binary 10, so only its second;
// ACOPY has 3, its first two.
unsigned ArrayArguments(uint16_t code) {
    // The codes are repeated here by number, so a new function that fills or reads a variable in
    // place needs a row in this list as well as in kCodes.
    struct Row {
        uint16_t code;
        unsigned arguments;
    };
    // AFIELDS, AGETFIELDS, ADIR, ACOPY, AFILL, ASCAN, AGETSTR; then the
    // variables FREAD, FWRITE, FGETS, GETSYSENV and PUTSYSENV fill or read,
    // the binary buffers of GETINT ... PUTNUM, read and written in place, and
    // the variable GETCLIPBOARD fills.
    constexpr Row kRows[] = {{118, 0xF}, {119, 1}, {174, 2}, {187, 3}, {188, 1}, {189, 1}, {191, 1},
                             {178, 2},   {180, 2}, {181, 1}, {193, 1}, {194, 1}, {247, 1}, {248, 1},
                             {249, 1},   {251, 1}, {252, 1}, {253, 1}, {280, 1}};
    // Rows follow the grouping above and not code order, so the search is linear. Each code occurs
    // once, so the first hit is the answer.
    for (const Row& r : kRows)
        if (r.code == code) return r.arguments;
    return 0;
}

// Goes from a code back to a name by scanning the sorted names, so of two names the alphabetically
// earlier wins: 90 gives CTOA, not RANK, and 1 gives RTRIM, not TRIM. A call to ASC carries code
// 90, so looking up its emitted code gives CTOA as well.
std::string_view FunctionCodeName(uint16_t code) {
    // The kind test is needed because codes repeat across kinds: for code 1 the scan meets OR
    // before RTRIM.
    for (const FunctionName& entry : kNames)
        if (entry.kind() == WordKind::Function && entry.code() == code) return entry.name;
    // Free codes and codes beyond the table have no entry and give an empty view.
    return {};
}

}  // namespace vel
