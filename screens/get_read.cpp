// @ ... GET, READ, CLEAR GETS, SET FORMAT TO and the READ functions.
#include "screens/get_read.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "exec/errors.h"
#include "exec/interp.h"
#include "exec/picture_object.h"
#include "exec/procedures.h"
#include "exec/runtime.h"
#include "exec/statements.h"
#include "exec/value.h"
#include "lang/date_text.h"
#include "lang/numfmt.h"
#include "lang/set_switches.h"
#include "screens/memo_editor.h"
#include "screens/screens.h"

namespace vel::screens {

// Keeps the list of GETs that @ ... GET builds and runs READ over it. AddGet measures a variable,
// lets SetUpGetPicture make its template and edit text, shows it and appends the entry; ReadGets
// then lets ReadLoop walk the entries, with EditField editing a field and storing its value, and
// Valid deciding whether it may be left. READs can nest: firstGet marks where the GETs of the next
// READ begin, and entries below it belong to the outer ones. The entries also draw on a fixed
// budget of string area, which is given back when they are dropped.
GetList::GetList(int stringAreaSize, bool confirmSwitch)
    : confirm(confirmSwitch), size_(stringAreaSize) {
    // AddGet refuses further GETs at kMaxGets, so its push_back does not reallocate, and the
    // GetEntry references held by ReadLoop and EditField stay valid while a VALID or WHEN routine
    // adds GETs.
    entries.reserve(kMaxGets);
}

void GetList::Charge(Runtime& rt, size_t n) {
    // Room for a closing byte, rounded up to even: 4 and 5 characters both take 6. The area may
    // not be filled to its last byte, and a size of 0 or less refuses every charge.
    int taken = int((n + 2) & ~size_t(1));
    if (size_ <= 0 || used_ + taken >= size_) RaiseError(rt, 88);
    used_ += taken;
}

void GetList::Empty() {
    entries.clear();
    firstGet = 0;
    used_ = 0;
}

void GetList::Truncate(size_t from) {
    // Dropping everything also resets firstGet, which the loop below leaves alone.
    if (from == 0) return Empty();
    while (entries.size() > from) {
        used_ -= entries.back().charged;
        entries.pop_back();
    }
}

GetList& GetsOf(Runtime& rt) {
    if (!rt.gets) RaiseError(rt, 101);
    return *rt.gets;
}

namespace {

constexpr int kInteger = 5, kLogical = 6, kDate = 7, kNumeric = 8, kCharacter = 9, kMemo = 11,
              kPictureType = 16;
constexpr int kMemVars = 12;
// A memory variable's status bit that makes its GETs display-only.
constexpr uint8_t kStatusDisplayOnly = 0x10;
constexpr int kMaxCharacterGet = 254;
constexpr uint16_t kNumberVariableWidth = 17;  // as a new Numeric memory variable has
constexpr int kOtherBudget = 24;

namespace key {
constexpr int Enter = 13, Escape = 27, Tab = 9, ShiftTab = -241, Home = 528, Up = 529, End = 534,
              Down = 535, CtrlPageDown = 547;
}
namespace event {
constexpr int Key = 1, Menu = 2, OtherWindow = 3, HotSpot = 4, Control = 6, Scroll = 7,
              MouseDown = 10, PrintCancel = 14, Close = 5;
}

bool IsNumberType(int type) {
    return type == kInteger || type == kNumeric;
}

GetScreen& ScreenOf(Runtime& rt, GetList& g) {
    if (!g.screen) RaiseNotAvailable(rt, "READ");
    return *g.screen;
}

// --- Values as edit texts ----------------------------------------------------------

// Runs f with the date mode of the entry in force (@D / @E), restoring it.
template <typename F>
auto InDateMode(Runtime& rt, const GetEntry& e, F&& f) {
    // Restored by a destructor, so the session's date mode comes back even when f throws. A
    // negative dateMode leaves the mode as it is.
    int16_t was = rt.sets.Get(setopt::Date);
    if (e.dateMode >= 0) rt.sets.Set(setopt::Date, int16_t(e.dateMode));
    struct Restore {
        Runtime& rt;
        int16_t was;
        ~Restore() { rt.sets.Set(setopt::Date, was); }
    } restore{rt, was};
    return f();
}

// The variable's value as the text that is edited.
std::string ValueText(Runtime& rt, const GetEntry& e) {
    const Descriptor& d = *e.var;
    switch (d.type) {
        case kCharacter: {
            const char* text = d.Text();
            if (!text) return std::string(size_t(e.fieldWidth), ' ');
            // The text ends at its first NUL or at the variable's length, and is padded to the
            // edit width so that there are blanks to type into.
            std::string s(text, strnlen(text, d.length));
            s.resize(size_t(e.fieldWidth), ' ');
            return s;
        }
        case kNumeric:
        case kInteger: {
            double x = d.type == kInteger ? d.value.i : d.value.num;
            std::string out(size_t(e.fieldWidth) + 48, '\0');
            FormatNumber(x, e.fieldWidth, d.decimals, out.data(), true, rt.decimals);
            return out.c_str();
        }
        case kLogical: return d.value.i ? "T" : "F";
        case kDate: {
            char out[kDateTextSize];
            FormatDate(rt, d.value.date, out);
            return out;
        }
        case kMemo: return d.handle || (d.Text() && *d.Text()) ? "MEMO" : "memo";
        case kPictureType: return d.handle ? "PICT" : "pict";
        default: RaiseError(rt, 5);
    }
}

}  // namespace

// Derives the template, flags, edit text and shown width of e from its variable and the picture;
// e.var and e.fieldWidth must be set before. Function letters are matched in upper case only, so
// AddGet folds the picture first. With a null g nothing is charged to a string area.
void SetUpGetPicture(Runtime& rt, GetList* g, GetEntry& e, std::string picture) {
    PictureSettings ps = SettingsOf(rt);
    const Descriptor& d = *e.var;
    auto numberTemplate = [&] { return DefaultNumberTemplate(e.fieldWidth, d.decimals); };
    // What follows the function letter and its blanks: "@R 999-99" gives "999-99", "@R" alone
    // gives nothing.
    auto after = [&] {
        size_t start = picture.find_first_not_of(' ', 2);
        return start == std::string::npos ? std::string() : picture.substr(start);
    };
    bool scrolling = false;
    if (picture.empty()) {
        if (d.type == kDate)
            e.tmpl = DateTemplate(ps.american, ps.century);
        else if (IsNumberType(d.type))
            e.tmpl = numberTemplate();
    } else if (picture[0] == '@') {
        char f = picture.size() > 1 ? picture[1] : 0;
        switch (f) {
            case '!':
            case 'A':
            case '#':
            case '9':
            case 'L':
            case 'X':
            case 'Y': {
                std::string rest = after();
                // Without a template of its own the letter is repeated: "@!" on a 5-character
                // field gives "!!!!!".
                e.tmpl = rest.empty() ? std::string(size_t(e.fieldWidth), f) : rest;
                break;
            }
            case 'B':
                e.tmpl = after().empty() ? numberTemplate() : after();
                e.flags |= getflag::LeftJustify;
                break;
            case 'D':
            case 'E':
                // The mode stays with the entry, so showing and later parsing use the same order
                // of day and month.
                e.dateMode = f == 'D' ? 0 : 1;
                e.tmpl = DateTemplate(f == 'D', ps.century);
                break;
            case 'R':
                e.tmpl = after();
                e.flags |= getflag::LiteralsNotStored;
                break;
            case 'S': {
                long n = std::strtol(picture.c_str() + 2, nullptr, 10);
                scrolling = true;
                e.flags |= getflag::Scrolling;
                // "@S15" shows 15 cells; with no number, or one of 1 or less, the field shows at
                // its own width up to 20 cells.
                e.width = n > 1 ? int(n) : std::min(e.fieldWidth, 20);
                break;
            }
            case 'Z':
                e.tmpl = after().empty() ? numberTemplate() : after();
                e.zeroBlank = true;
                break;
            default: break;
        }
    } else {
        e.tmpl = picture;
    }
    e.hasTemplate = !e.tmpl.empty();
    if (e.hasTemplate && g) g->Charge(rt, e.tmpl.size());
    // These GETs show a four-letter marker, not their content, so a template is dropped and no
    // edit text is charged.
    if (d.type == kMemo || d.type == kPictureType) {
        e.hasTemplate = false;
        e.tmpl.clear();
        e.width = 4;
        e.buffer = ValueText(rt, e);
        return;
    }
    // Kept besides the merged text because TextToValue later takes the date's own separators from
    // it.
    e.original = InDateMode(rt, e, [&] { return ValueText(rt, e); });
    bool literalsStored = !(e.flags & getflag::LiteralsNotStored);
    if (e.hasTemplate) {
        int budget = d.type == kCharacter ? e.fieldWidth : kOtherBudget;
        e.buffer =
            MergeTemplate(e.original, e.tmpl, budget, literalsStored, d.type, e.zeroBlank, ps);
        if (e.flags & getflag::LeftJustify) {
            // Leading blanks move to the end, "   12" becoming "12   ", so the text keeps its
            // length before it is fitted to the template.
            size_t first = e.buffer.find_first_not_of(' ');
            if (first != std::string::npos)
                e.buffer = e.buffer.substr(first) + std::string(first, ' ');
            e.buffer.resize(e.tmpl.size(), ' ');
        }
        if (!scrolling) e.width = int(e.buffer.size());
    } else {
        e.buffer = e.original;
        if (d.type == kCharacter && !scrolling)
            e.width = std::min(int(e.buffer.size()), e.fieldWidth);
        else if (!scrolling)
            e.width = int(e.buffer.size());
    }
    if (g) g->Charge(rt, std::max(e.buffer.size(), size_t(e.fieldWidth)));
}

// --- Showing a field -----------------------------------------------------------------

void ShowField(Runtime& rt, const GetEntry& e, int offset, uint8_t attr) {
    // The min keeps substr from throwing when the offset lies past the text; the padding then
    // overwrites the rest of the field's cells.
    std::string shown = e.buffer.substr(std::min(size_t(offset), e.buffer.size()));
    shown.resize(size_t(std::max(e.width, 0)), ' ');
    rt.console->WriteAt(e.row, e.col, shown, attr);
}

namespace {

uint16_t DelimiterPair(Runtime& rt) {
    return uint16_t(rt.sets.Get(setopt::DelimiterChars));
}

// --- @ ... GET ----------------------------------------------------------------------

Value PopBlockOperand(Runtime& rt, bool given) {
    Value v{0, {}};
    if (given) v = rt.stack.Pop();
    return v;
}

std::string ChargedText(Runtime& rt, GetList& g, const std::string& text) {
    g.Charge(rt, text.size());
    return text;
}

int AddGet(Runtime& rt) {
    GetList& g = GetsOf(rt);
    Registers& r = rt.reg;
    const uint16_t clauses = uint16_t(r.mod1);
    // WHEN lies above VALID on the stack, so it must be popped first.
    Value when = PopBlockOperand(rt, clauses & getclause::When);
    Value valid = PopBlockOperand(rt, clauses & getclause::Valid);
    if (int(g.entries.size()) >= kMaxGets) RaiseError(rt, 88);
    Descriptor* d = r.target;
    if (!d) RaiseError(rt, 72);
    GetEntry e;
    e.var = d;
    e.name = std::string(d->Name());
    e.area = d->area;
    // Charges made from here on are summed into e.charged below, which is what Truncate gives
    // back.
    const int usedBefore = g.AreaUsed();
    if (d->area == kMemVars) {
        // An Integer memory variable is itself turned into a Numeric one, so that it can take
        // decimals; its value is read out before the type changes.
        if (d->type == kInteger) {
            double x = d->value.i;
            d->type = kNumeric;
            d->value.num = x;
            d->decimals = uint8_t(rt.decimals);
            d->length = std::max<uint16_t>(d->length, kNumberVariableWidth);
        }
    } else {
        rt.data->LoadField(rt, d);
    }
    // Character fields are capped at 254 characters and numbers get at least one cell; other types
    // use their length as it is.
    e.fieldWidth = d->type == kCharacter   ? std::min<int>(d->length, kMaxCharacterGet)
                   : IsNumberType(d->type) ? std::max<int>(d->length, 1)
                                           : d->length;
    ScreenPosition at = rt.console->Cursor();
    e.row = at.row;
    e.col = at.col;
    const bool delimiters = rt.sets.Get(setopt::Delimiters) != 0;
    const Attributes& colours = rt.console->Colours();
    if (delimiters) {
        char left = char(DelimiterPair(rt) & 0xFF);
        rt.console->WriteAt(e.row, e.col, std::string_view(&left, 1), colours.standard);
        ++e.col;
    }
    e.editAttr = colours.secondEnhanced;
    e.getAttr = colours.get;
    e.clearAttr = colours.enhanced;
    e.type = d->type;
    std::string picture;
    if (clauses & getclause::Picture) {
        picture = ChargedText(rt, g, r.text1);
        for (char& c : picture) c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    if (valid.type == kExpression) {
        // The block length plus 2, times two: a length of 10 asks for 24, which Charge rounds to
        // 26.
        g.Charge(rt, 2 * (size_t(valid.block[1]) + 2));
        e.valid = StoredBlock(rt, valid.block);
    }
    if (when.type == kExpression) {
        g.Charge(rt, 2 * (size_t(when.block[1]) + 2));
        e.when = StoredBlock(rt, when.block);
    }
    if (clauses & getclause::Error) {
        e.error = ChargedText(rt, g, r.textPointer);
        e.hasError = true;
    }
    if (clauses & getclause::Message) {
        e.message = ChargedText(rt, g, r.text2);
        e.hasMessage = true;
    }
    if (clauses & getclause::Range) {
        g.Charge(rt, 8);
        g.Charge(rt, 8);
        e.hasRange = true;
        e.low = r.double1;
        e.high = r.double2;
    }
    if ((clauses & getclause::DisplayOnly) ||
        (d->area == kMemVars && (d->status & kStatusDisplayOnly)))
        e.flags |= getflag::DisplayOnly;
    if (clauses & getclause::ValidWhenChanged) e.flags |= getflag::ValidWhenChanged;
    if (clauses & getclause::Control) RaiseNotAvailable(rt, "GET-Steuerelement");
    e.width = 0;
    SetUpGetPicture(rt, &g, e, picture);
    int columns = g.screen ? g.screen->Columns() : 0;
    // A field that would run over the right edge is cut and scrolls instead: at column 70 of 80 a
    // width of 20 becomes 10. Without a screen, columns is 0 and nothing is cut.
    if (columns > 0 && e.col + e.width > columns) {
        e.width = std::max(columns - e.col, 0);
        e.flags |= getflag::Scrolling;
    }
    ShowField(rt, e, 0, e.getAttr);
    int next = e.col + e.width;
    if (delimiters) {
        char right = char(DelimiterPair(rt) >> 8);
        rt.console->WriteAt(e.row, next, std::string_view(&right, 1), colours.standard);
        ++next;
    }
    rt.console->SetCursor(e.row, next);
    e.charged = g.AreaUsed() - usedBefore;
    g.entries.push_back(std::move(e));
    return kContinue;
}

// --- Editing one field ---------------------------------------------------------------

// The edited text as the value of the variable's type; false when it is
// not one (an impossible date, a text that is no number).
bool TextToValue(Runtime& rt, const GetEntry& e, std::string& text, Value& v) {
    switch (e.type) {
        case kCharacter:
            v.type = kCharacter;
            v.text = text.c_str();
            return true;
        case kNumeric:
        case kInteger: {
            size_t first = text.find_first_not_of(' ');
            // An all-blank number counts as 0, while other text must read as a number.
            if (first != std::string::npos && !IsNumberText(text)) return false;
            v.type = kNumeric;
            v.num = first == std::string::npos ? 0 : TextToNumber(text);
            return true;
        }
        case kLogical: {
            size_t first = text.find_first_not_of(' ');
            // A blank field means false; T and Y mean true and any other character false.
            char c = first == std::string::npos ? 'F' : char(std::toupper(uint8_t(text[first])));
            v.type = kLogical;
            v.i = c == 'T' || c == 'Y';
            return true;
        }
        case kDate: {
            // The literals the date's own text had (the template's may differ).
            std::string date = text;
            for (size_t i = 0; i < date.size() && i < e.tmpl.size() && i < e.original.size(); ++i)
                if (!IsEditPosition(e.tmpl[i])) date[i] = e.original[i];
            int32_t day = 0;
            // Parsed under the mode the text was written in; otherwise a day and month could
            // change places.
            bool ok = InDateMode(rt, e, [&] {
                return TextToDateInMode(date.c_str(), rt.sets.Get(setopt::Date), &day);
            });
            v.type = kDate;
            v.date = day;
            return ok;
        }
        default: return false;
    }
}

// The field of a GET looked up again: its table may have been closed or
// opened anew since the GET was made.
void RefreshField(Runtime& rt, GetEntry& e) {
    if (e.area == kMemVars) return;
    Descriptor* d = rt.data->FindField(rt, e.area, e.name);
    // A field that is gone or has another type raises error 11, rather than have the edit go
    // through a stale descriptor.
    if (!d || d->type != e.type) RaiseError(rt, 11);
    e.var = d;
    rt.data->LoadField(rt, d);
}

}  // namespace

// Edits until the text is a value of the variable's type or the user gives up, then stores it. The
// outer loop starts a fresh editor over a refused text; the inner one handles single events. RANGE
// and VALID are left to ReadLoop.
Edited EditField(Runtime& rt, GetList& g, GetEntry& e) {
    RefreshField(rt, e);
    GetScreen& screen = ScreenOf(rt, g);
    PictureSettings ps = SettingsOf(rt);
    const std::string before = e.buffer;
    bool again = false;
    for (;;) {
        bool insert = screen.InsertMode();
        FieldEditor ed(e, insert, g.confirm, ps);
        // A new editor starts out unchanged; without this mark, leaving the refused text at once
        // would count as no edit and put the old text back.
        if (again) ed.MarkChanged();
        auto sync = [&] {
            if (insert != screen.InsertMode()) screen.SetInsertMode(insert);
        };
        // The editor's constructor may have switched insert off, so the screen is told before the
        // first key.
        sync();
        Edited result;
        for (;;) {
            ShowField(rt, e, ed.offset(), e.editAttr);
            rt.console->SetCursor(e.row, e.col + ed.cursor() - ed.offset());
            int kind = event::Key;
            int code = screen.WaitEvent(kind);
            if (kind != event::Key) {
                result.kind = kind;
                // These events leave the field in the normal way, with its text checked and
                // stored; others, such as Close, return below with nothing stored.
                if (kind == event::Menu || kind == event::OtherWindow || kind == event::HotSpot ||
                    kind == event::Control || kind == event::MouseDown || kind == event::Scroll) {
                    int last = screen.LastKey();
                    result.key =
                        kind == event::HotSpot && (last == key::Tab || last == key::ShiftTab) ? last
                                                                                              : 0;
                    break;
                }
                ShowField(rt, e, 0, e.getAttr);
                return result;
            }
            FieldEditor::Outcome out = ed.Key(code);
            sync();
            if (out == FieldEditor::Outcome::Beep) rt.host->Beep();
            if (out == FieldEditor::Outcome::Done) {
                result.key = ed.endKey();
                break;
            }
        }
        ed.Finish();
        if (ed.pastEnd() && rt.sets.Get(setopt::Bell)) rt.host->Beep();
        ShowField(rt, e, 0, e.getAttr);
        // The marker word of a memo or picture is not stored as a value; ReadLoop opens the memo
        // editor or picture window for them.
        if (e.type == kMemo || e.type == kPictureType) return result;
        result.changed = ed.changed();
        if (!result.changed) {
            // A first key that blanked a number and was refused changed nothing.
            e.buffer = before;
            ShowField(rt, e, 0, e.getAttr);
            return result;
        }
        std::string text = e.buffer;
        if (e.flags & getflag::LiteralsNotStored)
            text = StripLiterals(e.buffer, e.tmpl);
        else if (e.type == kNumeric)
            text = CleanNumberText(e.buffer);
        // The text takes the full field width, so a template shorter than the field stores
        // trailing blanks.
        if (e.type == kCharacter) text.resize(size_t(e.fieldWidth), ' ');
        Value v{0, {}};
        if (!TextToValue(rt, e, text, v)) {
            rt.host->Beep();
            if (result.key == key::Escape) {
                // Esc gives up a text that is no value: the field shows its variable again.
                e.buffer = before;
                ShowField(rt, e, 0, e.getAttr);
                result.changed = false;
                return result;
            }
            again = true;
            continue;
        }
        StoreIntoDescriptor(rt, e.var, v);
        g.updated = true;
        return result;
    }
}

namespace {

// --- Validation ----------------------------------------------------------------------

bool BlockIsTrue(Runtime& rt, const StoredBlock& block) {
    Value v = block.Evaluate(rt);
    // Anything but a logical result raises error 5 instead of counting as false.
    if (v.type != kLogical) RaiseError(rt, 5);
    return v.i != 0;
}

double CurrentNumber(Runtime& rt, const GetEntry& e) {
    LoadIfField(rt, e.var);
    return e.var->type == kInteger ? e.var->value.i : e.var->value.num;
}

// RANGE, then VALID; a failed RANGE beeps.
bool Valid(Runtime& rt, GetEntry& e, bool changed) {
    RefreshField(rt, e);
    if (e.hasRange) {
        if (!IsNumberType(e.var->type)) RaiseError(rt, 89);
        double x = CurrentNumber(rt, e);
        // Both bounds belong to the range: with 1 to 10, 10 passes. The negated form also refuses
        // a NaN.
        if (!(e.low <= x && x <= e.high)) {
            rt.host->Beep();
            return false;
        }
        return true;
    }
    if (e.valid.Empty()) return true;
    if ((e.flags & getflag::ValidWhenChanged) && !changed) return true;
    return BlockIsTrue(rt, e.valid);
}

// Ctrl+Page Down on a picture GET: the picture window, and the picture the
// user fetched there stored into the variable or field.
void PictureWindowOfGet(Runtime& rt, GetEntry& e) {
    if (!e.var) return;
    LoadIfField(rt, e.var);
    PictureObject fetched;
    if (!rt.console->PictureWindow(e.var->handle, e.flags & getflag::DisplayOnly, &fetched)) return;
    Value v{kPictureType, {}};
    // The value only points at fetched, which must stay alive until the store is done.
    v.object = &fetched;
    StoreIntoDescriptor(rt, e.var, v);
}

bool IsMemoOrPicture(const GetEntry& e) {
    return e.type == kMemo || e.type == kPictureType;
}

// --- READ ------------------------------------------------------------------------------

struct ReadState {
    int first = 0, last = 0;
    int result = -1;
    bool anyEdited = false;
    bool anyChanged = false;
    int endKey = 0;
    int endKind = event::Key;
};

void ShowError(GetScreen& screen, const GetEntry& e) {
    if (e.hasError) screen.ShowMessage(e.error, e.getAttr);
}

// Ctrl+Page Down on a memo GET: the memo editor; the GET shows the memo anew.
void EditMemoOfGet(Runtime& rt, GetList& g, GetEntry& e, ReadState& st) {
    // The field is loaded before and after the editor: the first load finds it again, the second
    // lets the marker change from "memo" to "MEMO".
    RefreshField(rt, e);
    if (EditMemoField(rt, e.var)) {
        g.updated = true;
        st.anyChanged = true;
    }
    if (e.area != kMemVars) rt.data->LoadField(rt, e.var);
    e.buffer = ValueText(rt, e);
    ShowField(rt, e, 0, e.getAttr);
}

// Steps 4a to 4i: the loop over the GETs. Returns false when the READ ends.
void ReadLoop(Runtime& rt, GetList& g, ReadState& st, int start) {
    // Walks from start through first..last, one GET per pass, and leaves the outcome in st: endKey
    // and endKind tell what ended it, result becomes the answer of ReadGets.
    GetScreen& screen = ScreenOf(rt, g);
    int i = start, direction = 1;
    // 255 stands for no move pending; 254 ends the READ, and other values are added to the index
    // after a field.
    g.pendingMove = 255;
    for (;;) {
        if (i > st.last || i < st.first) {
            if (!g.wrap) {
                st.result = 0;
                return;
            }
            i = i > st.last ? st.first : st.last;
        }
        GetEntry& e = g.entries[size_t(i)];
        // Memo and picture GETs are visited even when display-only, because Ctrl+Page Down can
        // open their windows.
        if ((e.flags & getflag::DisplayOnly) && !IsMemoOrPicture(e)) {
            i += direction;
            // With wrap on, a list of display-only GETs alone would go round forever; leaving at
            // the edge while nothing has been edited prevents that.
            if ((i > st.last || i < st.first) &&
                (!st.anyEdited || screen.LastKey() == key::Enter)) {
                st.result = 0;
                return;
            }
            continue;
        }
        g.currentGet = i + 1;
        Edited edited;
        bool skip = false;
        if (!e.when.Empty()) {
            g.inRead = true;
            bool ok = BlockIsTrue(rt, e.when);
            g.inRead = false;
            if (!ok) {
                int last = screen.LastKey();
                // A refused WHEN passes on the way the user came: Up and Shift+Tab go on
                // backwards, any other key counts as Enter and goes forwards.
                if (last != key::Up && last != key::ShiftTab) screen.SetLastKey(key::Enter);
                edited.key = screen.LastKey();
                skip = true;
            }
        }
        bool failed = false;
        while (!skip) {
            // On a retry the message is not shown, so the error text stays visible.
            if (e.hasMessage && !failed)
                screen.ShowMessage(e.message, rt.console->Colours().standard);
            g.inRead = true;
            edited = EditField(rt, g, e);
            g.inRead = false;
            st.anyEdited = true;
            st.anyChanged |= edited.changed;
            // Kinds not listed, such as Scroll and Close, end the READ at once without validation.
            if (edited.kind != event::Key && edited.kind != event::Menu &&
                edited.kind != event::OtherWindow && edited.kind != event::HotSpot &&
                edited.kind != event::Control && edited.kind != event::MouseDown) {
                st.result = 0;
                st.endKind = edited.kind;
                return;
            }
            // Esc on an unchanged field leaves it without validation, so the user is not held by a
            // VALID that the old value fails.
            if (!edited.changed && edited.key == key::Escape) break;
            // Under this rule an untouched blank first GET ends the READ; the negated key, -13 for
            // Enter, tells the caller so.
            if (g.newRecordRule && i == st.first && !edited.changed &&
                e.buffer.find_first_not_of(' ') == std::string::npos) {
                st.endKey = -edited.key;
                st.endKind = edited.kind;
                st.result = 0;
                return;
            }
            if (e.hasMessage || e.hasError) screen.ClearMessage();
            bool check = !(edited.kind == event::Close || edited.kind == event::PrintCancel);
            if (edited.kind == event::Control && !g.noValidationButton.empty()) check = false;
            if (!check || Valid(rt, e, edited.changed)) break;
            ShowError(screen, e);
            failed = true;
        }
        st.endKey = edited.key;
        st.endKind = edited.kind;
        if (edited.kind != event::Key) {
            // Events other than keys end the READ.
            st.result = 0;
            return;
        }
        if (g.pendingMove == 254) {
            st.result = 0;
            return;
        }
        if (g.pendingMove != 255) {
            i += g.pendingMove;
            g.pendingMove = 255;
            continue;
        }
        switch (edited.key) {
            case key::Home: i = st.first; break;
            case key::Up:
            case key::ShiftTab:
                if (g.readExit) return;
                --i;
                direction = -1;
                break;
            case key::Tab:
            case key::Down:
                if (g.readExit) return;
                ++i;
                direction = 1;
                break;
            case key::Enter:
                ++i;
                direction = 1;
                // Enter on the last GET ends the READ even when wrap is on, since it returns
                // before the range test above is reached.
                if (i > st.last) return;
                break;
            case key::End: i = st.last; break;
            case key::CtrlPageDown:
                if (e.type == kMemo) {
                    // The index stays, so the loop comes back to this GET after the editor.
                    EditMemoOfGet(rt, g, e, st);
                    break;
                }
                if (e.type == kPictureType) {
                    PictureWindowOfGet(rt, e);
                    break;
                }
                st.result = 1;
                return;
            default: st.result = -1; return;
        }
    }
}

}  // namespace

// Runs READ over the GETs made since firstGet. start counts from 1 within them and is used only
// with readopt::Start. Returns -1 when there is nothing to read.
int ReadGets(Runtime& rt, uint16_t options, int start) {
    GetList& g = GetsOf(rt);
    // A READ inside the format procedure must not start the procedure again.
    if (g.formatRunning) return -1;
    if (g.entries.empty() && g.formatProcedure) {
        g.formatRunning = true;
        int depth = rt.stack.Depth();
        try {
            CallUserFunction(rt, int16_t(g.formatProcedure), 0);
        } catch (...) {
            g.formatRunning = false;
            throw;
        }
        g.formatRunning = false;
        rt.stack.Restore(depth);
    }
    if (g.entries.empty() || int(g.entries.size()) <= g.firstGet) return -1;
    GetScreen& screen = ScreenOf(rt, g);
    g.updated = false;
    ReadState st;
    const int savedFirst = g.firstGet;
    st.first = savedFirst;
    st.last = int(g.entries.size()) - 1;
    // GETs added by a VALID or WHEN routine start behind the present ones: with 3 entries in the
    // list, an inner READ works from index 3 on.
    g.firstGet = int(g.entries.size());
    ++g.reading;
    struct Leave {
        GetList& g;
        int saved, current;
        // A destructor restores the list's state because an error may leave ReadGets as an
        // exception.
        ~Leave() {
            g.firstGet = saved;
            if (g.reading > 1) g.currentGet = current;  // the outer READ's GET again
            g.inRead = false;
            --g.reading;
        }
    } leave{g, savedFirst, g.currentGet};
    int i = st.first;
    if (options & readopt::Start) i = st.first + start - 1;
    for (;;) {
        ReadLoop(rt, g, st, i);
        // When no field was edited, the READ waits for one event, so that the shown fields can be
        // looked at before it ends.
        if (!st.anyEdited) {
            int kind = 0;
            screen.WaitEvent(kind);
            break;
        }
        if (!(options & readopt::ValidateAll) || st.endKey == key::Escape ||
            st.endKind == event::Control)
            break;
        int invalid = -1;
        for (int k = st.first; k <= st.last && invalid < 0; ++k)
            if (!(g.entries[size_t(k)].flags & getflag::DisplayOnly) &&
                !Valid(rt, g.entries[size_t(k)], false))
                invalid = k;
        if (invalid < 0) break;
        const GetEntry& e = g.entries[size_t(invalid)];
        std::string text = e.hasError ? e.error : "Invalid Entry \nPlease Re-Enter";
        rt.host->MessageBox(BoxKind::Error, text);
        i = invalid;
    }
    // EditField and inner READs write g.updated too, so this READ's own answer is set last.
    g.updated = st.anyChanged;
    g.readEndKey = st.endKey;
    g.readEndKind = st.endKind;
    int result = st.result;
    if (!(options & readopt::Save)) {
        // A READ inside a VALID or WHEN routine drops only its own GETs.
        ClearGets(rt, size_t(st.first));
        g.currentGet = 0;
    }
    return result;
}

namespace {

// --- Statements ----------------------------------------------------------------------

int Read(Runtime& rt) {
    uint16_t options = uint16_t(rt.reg.mod1);
    // The start number is on the stack only when the option is set; popping it otherwise would
    // take a foreign value.
    int start = (options & readopt::Start) ? PopInteger(rt) : 1;
    return ReadGets(rt, options, start);
}

int ClearGetsStatement(Runtime& rt) {
    ClearGets(rt, GetsOf(rt).ClearFrom());
    return kContinue;
}

// SET FORMAT TO procedure (modifier 2 non-zero) or SET FORMAT TO alone.
int SetFormat(Runtime& rt) {
    GetList& g = GetsOf(rt);
    g.formatProcedure = rt.reg.mod2 ? uint16_t(PopInteger(rt)) : 0;
    return kContinue;
}

int SetConfirm(Runtime& rt) {
    GetsOf(rt).confirm = rt.reg.mod2 != 0;
    return kContinue;
}

// SET DELIMITERS TO: the left and the right delimiter from text argument 1;
// one character stands for both, none gives "::".
int SetDelimiters(Runtime& rt) {
    std::string t = rt.reg.text1;
    if (t.empty()) t = "::";
    if (t.size() == 1) t += t;
    // Left in the low byte, right in the high byte, as AddGet takes them apart: "[]" is stored as
    // 0x5D5B.
    rt.sets.Set(setopt::DelimiterChars, int16_t(uint8_t(t[0]) | (uint8_t(t[1]) << 8)));
    return kContinue;
}

int NoValidationButton(Runtime& rt) {
    // A non-zero modifier 2 clears the name, which brings validation back for control events.
    GetsOf(rt).noValidationButton = rt.reg.mod2 ? std::string() : rt.reg.text1;
    return kContinue;
}

}  // namespace

void ClearGets(Runtime& rt, size_t from) {
    GetList& g = GetsOf(rt);
    // The colours of the first dropped GET decide for all of them; if its two colours are equal,
    // nothing is redrawn.
    if (from < g.entries.size() && g.entries[from].getAttr != g.entries[from].clearAttr) {
        for (size_t i = from; i < g.entries.size(); ++i) {
            const GetEntry& e = g.entries[i];
            if (!(e.flags & (getflag::Control | getflag::DisplayOnly)))
                ShowField(rt, e, 0, e.clearAttr);
        }
    }
    // Redrawing comes first because Truncate destroys the entries it needs.
    g.Truncate(from);
}

void RegisterGetStatements(StatementTable& table) {
    table.Register(op::Get, AddGet);
    table.Register(op::Read, Read);
    table.Register(op::ClearGets, ClearGetsStatement);
    table.Register(109, SetDelimiters);
    table.RegisterMultiPurpose(14, SetFormat);
    table.RegisterMultiPurpose(58, NoValidationButton);
    table.RegisterMultiPurpose(kSetConfirm, SetConfirm);
}

}  // namespace vel::screens
