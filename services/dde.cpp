/*
 * Lets the running program exchange data with others in both roles, as server and as client, over
 * one dde::Bus. Incoming calls reach Service, which finds the conversation in a fixed table, reads
 * or stores a variable or field or runs a table command, and answers with a status. The client's
 * statements and functions pop their arguments from the runtime's stack, call the bus with the
 * current partner and push a result. Both roles share the one State behind S(). StartDde has to
 * connect first; after that a signal raises rt.attention and AttendDde lets the bus deliver, until
 * EndDde takes the hooks and the bus away.
 */
#include "services/dde.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "data/bulk_statements.h"
#include "data/work_areas.h"
#include "exec/errors.h"
#include "exec/host_services.h"
#include "exec/interp.h"
#include "exec/macro.h"
#include "exec/procedures.h"
#include "exec/runtime.h"
#include "exec/statements.h"
#include "exec/stored_block.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "lang/keywords.h"
#include "lang/lexer.h"
#include "lang/opcodes.h"
#include "lang/set_switches.h"
#include "platform/backend.h"
#include "platform/codepage.h"
#include "services/dde_bus.h"

namespace vel::services {
namespace {

// Conversations and advise links draw on the same records: one conversation with 19 links fills
// the table, and then Initiate returns 0 and Advise kNackNoLink.
constexpr int kTableRecords = 20;
constexpr int kSystemArea = -1;
// Work areas count from 0 to 11 (SELECT takes 1 to 12 or A to L), so 12 is the first number that
// cannot be one of them.
constexpr int kMemoryArea = 12;
// Compared after the conversion to code page 1252, so it counts characters and not UTF-8 bytes.
constexpr size_t kMaxTopic = 28;
constexpr size_t kMaxTopicList = 200;
constexpr size_t kMaxRequest = 2046;
constexpr int kErrTruncated = 124, kErrNoConversation = 140;
constexpr uint16_t kDeferredUpdate = 0x4000;
constexpr int kNotifyRoutine = 22;  // multi-purpose statement
constexpr int16_t kKeepNotify = 0x1, kNotifyBefore = 0x4;
constexpr const char* kErrorTitle = "!!! Fehler !!!";

// A record of the server table: a conversation, or an advise link of one.
struct Record {
    // Assigning Record{} is how a slot is freed, so the default must stay false.
    bool used = false;
    bool link = false;
    std::string partner;        // the peer's unique bus name
    uint32_t conversation = 0;  // a link: its conversation's
    std::string topic;          // upper case
    std::string item;           // a link: the field's name
    int area = 0;               // -1 System, 12 Memory, else the work area
    uint16_t options = 0;       // a link: the advise flags
};

// The program's conversation.
struct Client {
    // Stays true from TALK to TERMINATE, even when nobody answered or the partner has left; a new
    // TALK is ignored as long as it is set.
    bool open = false;
    // Empty after a failed TALK and after the partner has ended; this, not open, tells whether
    // calls can be made.
    std::optional<dde::Partner> partner;
    std::string topic;
    int area = 0;
    std::string receiving;  // the receiving variable, upper case; empty: none
    uint16_t notify = 0;    // the notify routine's entry value
    bool notifyBefore = false;
};

class Service;

struct State {
    Runtime* rt = nullptr;
    std::unique_ptr<dde::Bus> bus;
    std::unique_ptr<Service> service;
    // Set by an accepted conversation of a peer and by the program's own TALK, whether or not that
    // TALK finds a partner.
    bool tableExists = false;  // ISDDE()
    std::array<Record, kTableRecords> table;
    // Raised before use and never handed out as 0, because 0 means a refusal in Initiate and all
    // conversations of a peer in Terminate.
    uint32_t lastConversation = 0;
    Client client;
    // True while the bus delivers. A notify routine started from there runs program code that may
    // come back to AttendDde, which must not process the bus a second time inside itself.
    bool serving = false;
};

// The signal callback Arrived and the statement handlers get no context of their own, so they all
// reach the state here.
State& S() {
    static State s;
    return s;
}

std::string ToWire(std::string_view text) {
    return platform::ToUtf8(text, platform::CodePage::Ansi1252, true);
}

// Empty when the text cannot be converted; the caller has to turn that into a refusal or drop the
// message.
std::optional<std::string> FromWire(std::string_view text) {
    return platform::Utf8ToAnsi(text);
}

std::string Trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// Runs f as a statement would, but an error it raises is the caller's
// failure, not the program's: the error state and the stack are as before.
template <typename F>
bool Guarded(Runtime& rt, F&& f) {
    // Copied before the recovery point is counted, so putting the copy back also takes that count
    // away.
    ErrorState saved = rt.err;
    int depth = rt.stack.Depth();
    ++rt.err.recoveryPoints;
    bool ok = true;
    try {
        f();
    } catch (const RaisedError&) {
        ok = false;
    } catch (const Recovery&) {
        ok = false;
    }
    rt.err = std::move(saved);
    // An error can stop f between a push and its pop; cutting back to the old depth drops what was
    // left.
    rt.stack.Restore(depth);
    return ok;
}

bool ServerConversationsLeft() {
    for (const Record& r : S().table)
        if (r.used && !r.link) return true;
    return false;
}

void FreeTableWhenIdle() {
    State& s = S();
    // Links do not count here, since they are cleared with their conversation. The client's open
    // flag does, so the table outlives the last peer while a TALK is not yet terminated.
    if (ServerConversationsLeft() || s.client.open) return;
    s.tableExists = false;
    s.table.fill(Record{});
}

// The first free slot, or null when the table is full. The slot is not reserved until the caller
// writes a record with used set.
Record* FreeRecord() {
    for (Record& r : S().table)
        if (!r.used) return &r;
    return nullptr;
}

// Number and peer must both match, so a number is good only for the bus name that opened it. Links
// carry the same number and are passed over.
Record* Conversation(const std::string& peer, uint32_t c) {
    if (!S().tableExists) return nullptr;
    for (Record& r : S().table)
        if (r.used && !r.link && r.conversation == c && r.partner == peer) return &r;
    return nullptr;
}

// Names are compared in this one form everywhere: " name " becomes "NAME". The cut to 64 comes
// before the trimming, so an item with 64 leading spaces gives an empty name, which Item refuses.
std::string ItemName(std::string_view item) {
    return UpperCp1252(Trimmed(item.substr(0, std::min<size_t>(item.size(), 64))))
        .substr(0, kNameLength);
}

// The variable or field an item names in a conversation's area.
Descriptor* Item(Runtime& rt, const Record& r, const std::string& name) {
    if (name.empty()) return nullptr;
    Descriptor* d = r.area == kMemoryArea ? LookUpName(rt, kMemoryArea, name, -1, nullptr)
                                          : rt.data->FindField(rt, r.area, name);
    // An array as a whole has no single value to send or to store into, so it counts as not found.
    return d && d->type != kArray ? d : nullptr;
}

// Reads the value over the runtime's stack: load the field, push it, pop it as text. When a step
// raises, the result is false and text keeps its old content.
bool TextOf(Runtime& rt, Descriptor* d, std::string& text) {
    return Guarded(rt, [&] {
        LoadIfField(rt, d);
        PushDescriptorValue(rt, d, nullptr, 0);
        text = PopAsText(rt);
    });
}

// Null when the runtime's data layer is not a WorkAreas; commands are then refused and the topic
// list is empty.
data::WorkAreas* Areas(Runtime& rt) {
    return dynamic_cast<data::WorkAreas*>(rt.data);
}

// A file name after a command word: the rest of the text, with the default
// extension when it has none.
std::string FileNameOf(std::string_view rest, std::string_view extension) {
    // Only one pair of equal quotes comes off: "my file" in quotes becomes my file.DBF. Empty text
    // yields the bare extension, which the callers test for to refuse a missing name.
    std::string name = Trimmed(rest);
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') &&
        name.back() == name.front())
        name = name.substr(1, name.size() - 2);
    // The dot is looked for from the last slash on, so one in a directory name does not count:
    // data.old/cust becomes data.old/cust.DBF, while cust.dbf stays as it is.
    size_t slash = name.find_last_of("/\\");
    if (name.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
        name += extension;
    return name;
}

// One of the table commands another program may send. Raises what the
// operation raises; false when it fails otherwise.
bool RunTableCommand(Runtime& rt, data::WorkAreas& areas, int command, Lexer& lex,
                     std::string_view text) {
    using data::WorkArea;
    // For a table topic this is already the topic's area, made current by RunCommand. SELECT, USE
    // and CLOSE come first because they work without an open table; the commands after the check
    // need one.
    int area = rt.reg.currentArea;
    // The raw text behind the tokens read so far. File names and expressions are taken from here
    // and not from tokens, so a case must read exactly its own words before calling it.
    auto rest = [&] { return text.substr(std::min(lex.Position(), text.size())); };
    switch (command) {
        case cmd::Select: {
            // Both spellings give a zero-based area: 3 and C become 2, 12 and L become 11.
            // Anything else leaves n at -1 and is refused.
            Token t = lex.Next(0);
            int n = -1;
            if (t.Is(TokenClass::Number) && t.integer && t.number >= 1 && t.number <= 12)
                n = int(t.number) - 1;
            else if (t.Is(TokenClass::Identifier) && t.text.size() == 1 && t.text[0] >= 'A' &&
                     t.text[0] <= 'L')
                n = t.text[0] - 'A';
            // Text after the area refuses the command before anything has been selected.
            if (n < 0 || !lex.Peek(0).IsEnd()) return false;
            areas.Select(rt, n);
            return true;
        }
        case cmd::Use: {
            std::string file = FileNameOf(rest(), ".DBF");
            if (file == ".DBF") return false;
            areas.Use(rt, area, file, rt.sets.Get(setopt::Exclusive) != 0);
            return true;
        }
        case cmd::Close: areas.Close(rt, area); return true;
        default: break;
    }
    WorkArea* a = areas.Find(area);
    if (!a || !a->table) return false;
    switch (command) {
        case cmd::Append: {
            const Token& t = lex.Peek(0);
            if (!t.IsEnd() && !(t.Is(TokenClass::Identifier) && t.text == "BLANK")) return false;
            data::AppendBlankRecord(rt, *a);
            return true;
        }
        case cmd::Go: {
            // The upper limit keeps the number within uint32_t, whose largest value is 4294967295.
            // A fraction is cut off: 3.7 goes to record 3.
            Token t = lex.Next(0);
            if (t.Is(TokenClass::Identifier) && t.text == "TOP") return areas.GoTop(rt, *a) == 0;
            if (t.Is(TokenClass::Identifier) && t.text == "BOTTOM")
                return areas.GoBottom(rt, *a) == 0;
            if (!t.Is(TokenClass::Number) || t.number < 1 || t.number > 4e9) return false;
            return areas.GoTo(rt, *a, uint32_t(t.number)) == 0;
        }
        case cmd::Skip: {
            // The sign is a token of its own: SKIP -3 reads the minus, then 3, and gives -3. SKIP
            // alone moves by 1.
            double n = 1;
            Token t = lex.Next(0);
            bool negative = t.Is(TokenClass::Operator, tok::Minus);
            if (negative || t.Is(TokenClass::Operator, tok::Plus)) t = lex.Next(0);
            if (t.Is(TokenClass::Number))
                n = negative ? -t.number : t.number;
            else if (!t.IsEnd())
                return false;
            // Running past the last record is answered as a failure, although the record pointer
            // has moved.
            return areas.Skip(rt, *a, n) == 0 && !a->table->Eof();
        }
        case cmd::Locate: {
            Token t = lex.Next(kClauseWords);
            // FOR must be consumed before rest() is called, or it would be compiled as part of the
            // condition.
            if (!t.Is(TokenClass::Clause, clause::For)) return false;
            StoredBlock condition(CompileOrRaise(rt, rest()));
            return data::LocateFor(rt, *a, condition) && !a->table->Eof();
        }
        case cmd::Continue: return data::ContinueLocate(rt, *a) && !a->table->Eof();
        case cmd::Set: {
            // Only SET INDEX TO with a file name is accepted; every other SET is refused before
            // the open indexes are touched.
            Token t = lex.Next(kCommandWords);
            Token to = lex.Next(kClauseWords);
            if (!t.Is(TokenClass::Command, cmd::Index) || !to.Is(TokenClass::Clause, clause::To))
                return false;
            std::string file = FileNameOf(rest(), ".NDX");
            if (file == ".NDX") return false;
            // The old indexes are closed first, so they are gone even when opening the new file
            // raises an error.
            areas.CloseIndexes(rt, *a);
            areas.OpenIndex(rt, *a, file);
            return true;
        }
        case cmd::Seek: {
            // What follows is compiled and evaluated as an expression, so a character key has to
            // arrive in quotes.
            StoredBlock key(CompileOrRaise(rt, rest()));
            Value v = key.Evaluate(rt);
            areas.Seek(rt, *a, v, rt.sets.Get(setopt::SoftSeek) != 0);
            // Success is read from the area's found flag and not from Seek itself, so being placed
            // on some record is not enough.
            return a->found && !a->table->Eof();
        }
        // Answered as done without changing anything, though an open table is still required.
        case cmd::Chain: return true;
        default: return false;
    }
}

// A command of an execute or of a request's brackets, in the conversation's
// area for a table topic.
bool RunCommand(Runtime& rt, const Record& r, std::string_view text) {
    data::WorkAreas* areas = Areas(rt);
    if (!areas) return false;
    Lexer lex(text);
    Token first = lex.Next(kCommandWords);
    // A text that does not begin with a command word is refused before any area is switched.
    if (!first.Is(TokenClass::Command)) return false;
    bool done = false;
    bool ran = Guarded(rt, [&] {
        // Lives inside the guarded function, so the earlier area comes back even when the command
        // raises an error.
        std::optional<data::AreaCurrent> in;
        bool tableTopic = r.area >= 0 && r.area != kMemoryArea;
        // SELECT is left out because switching back afterwards would undo it. Commands on the
        // Memory and System topics run in whatever area the program has current.
        if (tableTopic && first.value != cmd::Select) in.emplace(rt, r.area);
        done = RunTableCommand(rt, *areas, first.value, lex, text);
    });
    // ran is false when an error was raised, done when the command was refused or found nothing;
    // the peer gets a positive answer only when both hold.
    return ran && done;
}

std::string TopicList(Runtime& rt) {
    data::WorkAreas* areas = Areas(rt);
    std::string list = areas ? areas->AliasList() : std::string();
    if (list.size() > kMaxTopicList) list.resize(kMaxTopicList);
    return list;
}

// The field's new text to every advise link on it.
void FieldStored(Runtime& rt, std::string_view alias, Descriptor& field) {
    State& s = S();
    if (!s.bus || !s.tableExists) return;
    std::string name(field.Name());
    // Converted at most once, at the first link that wants the value, and shared by the links
    // after it. If all links are deferred, the field is not read at all.
    std::optional<std::string> text;
    for (const Record& r : s.table) {
        if (!r.used || !r.link || r.item != name || r.topic != alias) continue;
        bool deferred = r.options & kDeferredUpdate;
        if (!text && !deferred) {
            // Told in the middle of a statement: the shared output buffer is its.
            std::string keep(rt.outputBuffer);
            std::string t;
            // A value that cannot be read goes out as empty text, so the peer still learns of the
            // change.
            if (!TextOf(rt, &field, t)) t.clear();
            std::snprintf(rt.outputBuffer, sizeof rt.outputBuffer, "%s", keep.c_str());
            text = ToWire(t);
        }
        s.bus->SendData(r.partner, r.conversation, r.item, dde::kTextFormat, deferred,
                        text ? *text : std::string());
    }
}

bool HasLinks() {
    for (const Record& r : S().table)
        if (r.used && r.link) return true;
    return false;
}

// Keeps the hook set only while a link exists, so that storing a field costs nothing extra
// otherwise. It has to be called after each change that may add the first link or remove the last
// one.
void UpdateFieldHook(Runtime& rt) {
    rt.fieldStored = S().tableExists && HasLinks() ? FieldStored : nullptr;
}

// Receives what the bus delivers, for both roles: the Server methods work on the table of peers'
// conversations, the Listener methods on the program's own one. Failures go back to the peer as a
// status, because the callers are C callbacks of sd-bus; that is why work on the runtime is
// wrapped in Guarded.
class Service final : public dde::Server, public dde::Listener {
  public:
    explicit Service(Runtime& rt) : rt_(rt) {}

    uint32_t Initiate(const std::string& peer, const std::string& topic) override {
        // A peer can call while no program runs or while SET DDE is off; 0 refuses it.
        if (!rt_.program || !rt_.sets.Get(setopt::Dde)) return 0;
        std::optional<std::string> t = FromWire(topic);
        if (!t || t->empty() || t->size() > kMaxTopic) return 0;
        std::string up = UpperCp1252(*t);
        int area;
        if (up == "MEMORY")
            area = kMemoryArea;
        else if (up == "SYSTEM")
            area = kSystemArea;
        else if ((area = rt_.data->AreaOfAlias(rt_, up)) < 0)
            return 0;
        // Taken only after the topic is known to exist, so a refused call leaves the table and the
        // numbering unchanged.
        Record* r = FreeRecord();
        if (!r) return 0;
        State& s = S();
        s.tableExists = true;
        // On overflow 4294967295 becomes 0 and is raised once more to 1.
        if (++s.lastConversation == 0) ++s.lastConversation;
        *r = Record{true, false, peer, s.lastConversation, up, {}, area, 0};
        return r->conversation;
    }

    void Terminate(const std::string& peer, uint32_t c) override {
        State& s = S();
        if (!s.tableExists) return;
        // Links hold the same partner and number as their conversation, so this one loop clears
        // both. A number of 0 clears everything the peer has.
        for (Record& r : s.table)
            if (r.used && r.partner == peer && (c == 0 || r.conversation == c)) r = Record{};
        FreeTableWhenIdle();
        UpdateFieldHook(rt_);
    }

    uint16_t Request(const std::string& peer, uint32_t c, const std::string& item,
                     const std::string& format, std::string& data) override {
        if (format != dde::kTextFormat) return dde::kNackFormat;
        Record* r = Conversation(peer, c);
        if (!r) return dde::kNackConversation;
        std::optional<std::string> it = FromWire(item);
        if (!it) return dde::kNackItem;
        std::string up = UpperCp1252(*it);
        // The System topic has three fixed items and returns here, so its area number -1 never
        // reaches Item.
        if (r->area == kSystemArea) {
            if (up == "SYSITEMS")
                data = "SysItems\tTopics\tFormats";
            else if (up == "TOPICS")
                data = ToWire(TopicList(rt_));
            else if (up == "FORMATS")
                data = dde::kTextFormat;
            else
                return dde::kNackItem;
            return dde::kAckPositive;
        }
        // An item may carry a command to run before the read: name[skip.1] becomes the command
        // SKIP 1 and the item NAME, so the answer comes from the next record. Without a closing
        // bracket the command reaches to the end of the text.
        if (size_t open = up.find('['); open != std::string::npos) {
            size_t close = up.find(']', open);
            std::string command =
                up.substr(open + 1, (close == std::string::npos ? up.size() : close) - open - 1);
            std::replace(command.begin(), command.end(), '.', ' ');
            up.resize(open);
            // When the command is refused, nothing is read; the peer would otherwise get a value
            // from the wrong record.
            if (!RunCommand(rt_, *r, command)) return dde::kNackItem;
        }
        // Looked up only now, because the command may have opened, closed or changed the table and
        // with it the field descriptors.
        Descriptor* d = Item(rt_, *r, ItemName(up));
        std::string text;
        if (!d || !TextOf(rt_, d, text)) return dde::kNackItem;
        data = ToWire(text);
        return dde::kAckPositive;
    }

    uint16_t Poke(const std::string& peer, uint32_t c, const std::string& item,
                  const std::string& format, const std::string& data) override {
        if (format != dde::kTextFormat) return dde::kNackFormat;
        Record* r = Conversation(peer, c);
        if (!r || r->area == kSystemArea) return dde::kNackConversation;
        std::optional<std::string> it = FromWire(item), value = FromWire(data);
        if (!it || !value) return dde::kNackItem;
        Descriptor* d = Item(rt_, *r, ItemName(*it));
        if (!d) return dde::kNackItem;
        // Longer text is shortened without telling the peer, which still gets a positive answer if
        // the store succeeds.
        if (value->size() >= kMaxText) value->resize(kMaxText - 1);
        // The value is offered as character data whatever the target is; if the store raises an
        // error, the peer sees kNackItem and the program sees nothing.
        bool stored = Guarded(rt_, [&] {
            Value v{kCharacter, {}};
            v.text = value->c_str();
            StoreIntoDescriptor(rt_, d, v);
        });
        return stored ? dde::kAckPositive : dde::kNackItem;
    }

    uint16_t Execute(const std::string& peer, uint32_t c, const std::string& command) override {
        Record* r = Conversation(peer, c);
        if (!r) return dde::kNackConversation;
        std::optional<std::string> text = FromWire(command);
        if (!text) return dde::kNackFormat;
        // A command that is unknown, refused or ends in an error gives the same status; the peer
        // cannot tell these apart.
        return RunCommand(rt_, *r, *text) ? dde::kAckPositive : dde::kNackFormat;
    }

    uint16_t Advise(const std::string& peer, uint32_t c, const std::string& item,
                    const std::string& format, uint16_t options) override {
        if (format != dde::kTextFormat) return dde::kNackFormat;
        Record* r = Conversation(peer, c);
        if (!r) return dde::kNackConversation;
        // Links exist only on fields, since FieldStored, which sends the updates, is called for
        // stored fields and not for memory variables.
        if (r->area == kSystemArea || r->area == kMemoryArea) return dde::kNackFormat;
        std::optional<std::string> it = FromWire(item);
        if (!it) return dde::kNackItem;
        std::string name = ItemName(*it);
        // Only tests that the field exists; the link keeps the name and not the descriptor, so it
        // does not depend on the descriptor staying in place.
        if (!Item(rt_, *r, name)) return dde::kNackItem;
        Record copy = *r;
        // There is no search for an equal link: an item advised twice takes two records, is sent
        // twice and needs two Unadvise calls.
        Record* l = FreeRecord();
        if (!l) return dde::kNackNoLink;
        *l = Record{true, true, peer, c, copy.topic, name, copy.area, options};
        UpdateFieldHook(rt_);
        return dde::kAckPositive;
    }

    uint16_t Unadvise(const std::string& peer, uint32_t c, const std::string& item) override {
        Record* r = Conversation(peer, c);
        if (!r) return dde::kNackConversation;
        if (r->area == kSystemArea || r->area == kMemoryArea) return dde::kNackFormat;
        std::optional<std::string> it = FromWire(item);
        // Text that cannot be converted gives an empty name. No link has one, because Advise
        // refuses it, so the loop finds nothing.
        std::string name = it ? ItemName(*it) : std::string();
        for (Record& l : S().table) {
            if (l.used && l.link && l.partner == peer && l.conversation == c && l.item == name) {
                l = Record{};
                UpdateFieldHook(rt_);
                return dde::kAckPositive;
            }
        }
        return dde::kNackConversation;
    }

    // Advised data for the program's conversation.
    void Data(const std::string& peer, uint32_t c, const std::string& item,
              const std::string& format, bool deferred, const std::string& data) override {
        Client& cl = S().client;
        // Drops signals that belong to an earlier conversation or come from a program that is not
        // the partner.
        if (!cl.partner || cl.partner->peer != peer || cl.partner->conversation != c) return;
        if (format != dde::kTextFormat || !rt_.program) return;
        std::optional<std::string> it = FromWire(item), value = FromWire(data);
        if (!it || !value) return;
        std::string name = ItemName(*it);
        // Data is accepted for the variable named by READDDE, which need not exist yet, and for
        // memory variables that already exist. The notify routine belongs to the first kind only.
        bool receiving = !cl.receiving.empty() && name == cl.receiving;
        Descriptor* d = LookUpName(rt_, kMemoryArea, name, -1, nullptr);
        if (!d && !receiving) return;
        if (value->size() >= kMaxText) value->resize(kMaxText - 1);
        uint16_t notify = receiving ? cl.notify : 0;
        bool before = cl.notifyBefore;
        // An error in the routine or in the store ends the whole sequence, so a routine that fails
        // beforehand also prevents the store.
        Guarded(rt_, [&] {
            if (notify && before) CallUserFunction(rt_, int16_t(notify), 0);
            // A deferred update has no value in it; the variable keeps its content and just the
            // notify routine runs, which can fetch the value.
            if (!deferred) {
                // Looked up again because a notify routine that ran first may have created or
                // released variables, which makes the earlier descriptor stale.
                Descriptor* target = LookUpName(rt_, kMemoryArea, name, -1, nullptr);
                if (!target) target = rt_.vars.Create(rt_, name, -1);
                Value v{kCharacter, {}};
                v.text = value->c_str();
                StoreIntoDescriptor(rt_, target, v);
            }
            if (notify && !before) CallUserFunction(rt_, int16_t(notify), 0);
        });
    }

    void Ended(const std::string& peer, uint32_t c) override {
        Client& cl = S().client;
        // Only the partner goes; open stays set, so the program still has to use TERMINATE before
        // its next TALK. A number of 0 means the peer has left the bus.
        if (cl.partner && cl.partner->peer == peer && (c == 0 || cl.partner->conversation == c))
            cl.partner.reset();
    }

  private:
    Runtime& rt_;
};

// After a client's wait the bus may hold what arrived meanwhile.
void AfterWait(Runtime& rt) {
    // A blocking call reads other messages off the socket and queues them, so no further signal
    // need come for them; the flag makes the next AttendDde deliver them.
    rt.attention.store(true, std::memory_order_relaxed);
}

std::string ErrorText(Runtime& rt, int n) {
    // LoadErrorText writes its result into rt.err, so the program's real error state is set aside
    // and put back once the text is copied.
    ErrorState saved = rt.err;
    rt.err.hasDetail = false;
    LoadErrorText(rt, n);
    std::string text = rt.err.message;
    rt.err = std::move(saved);
    return text;
}

void ShowBox(Runtime& rt, BoxKind kind, std::string_view text) {
    if (rt.host) rt.host->MessageBox(kind, text, kErrorTitle);
}

// --- Statements -----------------------------------------------------------------

// TALK application, topic.
int OpenConversation(Runtime& rt) {
    // Arguments come off the stack in reverse order, the last one first.
    std::string topic = PopAsText(rt);
    std::string application = PopAsText(rt);
    State& s = S();
    // Checked after both pops, so an ignored second TALK leaves the stack balanced.
    if (s.client.open) return kContinue;
    s.tableExists = true;
    s.client = Client{};
    s.client.open = true;
    s.client.topic = Trimmed(topic);
    s.client.area = rt.reg.currentArea;
    if (s.bus) {
        s.client.partner = s.bus->Initiate(ToWire(Trimmed(application)), ToWire(s.client.topic));
        AfterWait(rt);
    }
    return kContinue;
}

void CloseClient(Runtime&) {
    State& s = S();
    if (!s.client.open) return;
    if (s.client.partner && s.bus) s.bus->Terminate(*s.client.partner);
    // Must come before FreeTableWhenIdle, which keeps the table as long as open is set.
    s.client = Client{};
    FreeTableWhenIdle();
}

// TERMINATE.
int CloseConversation(Runtime& rt) {
    CloseClient(rt);
    UpdateFieldHook(rt);
    return kContinue;
}

// EXECUTE command.
int ExecuteCommand(Runtime& rt) {
    std::string command = PopAsText(rt);
    State& s = S();
    if (!s.client.partner || !s.bus) {
        ShowBox(rt, BoxKind::SimpleError, "Keine Kommunikation eingerichtet");
        return kContinue;
    }
    std::optional<uint16_t> status = s.bus->Execute(*s.client.partner, ToWire(command));
    AfterWait(rt);
    // No answer in time and a refusal show the same box, and the program goes on. The literal is
    // split after \xFC because the following c is a hex digit and would be taken into the escape.
    if (!status || !(*status & dde::kAckPositive))
        ShowBox(rt, BoxKind::SimpleError,
                "Keine Server-R\xFC"
                "ckmeldung zum Ausf\xFChren");
    return kContinue;
}

// READDDE variable: modifier 1 bit 0x1 keeps the notify routine, 0x4 runs it first.
int ReceivingVariable(Runtime& rt) {
    std::string name = ItemName(PopAsText(rt));
    Client& cl = S().client;
    if (!cl.partner) RaiseError(rt, kErrNoConversation);
    // The notify routine is set by a statement of its own before this one; without the keep bit it
    // is dropped here.
    if (!(rt.reg.mod1 & kKeepNotify)) cl.notify = 0;
    cl.notifyBefore = (rt.reg.mod1 & kNotifyBefore) != 0;
    // The variable is not created yet; Data does that when the first value arrives.
    cl.receiving = name;
    return kContinue;
}

// READDDE OFF.
int StopReceiving(Runtime&) {
    // The notify routine is no longer reached after this, but advised data whose item names an
    // existing memory variable is still stored.
    S().client.receiving.clear();
    return kContinue;
}

// The notify routine of the conversation (multi-purpose 22).
int NotifyRoutine(Runtime& rt) {
    int16_t entry = PopInteger(rt);
    Client& cl = S().client;
    if (!cl.partner) RaiseError(rt, kErrNoConversation);
    // Popped as a signed number but kept unsigned: entry 40000 arrives as -25536 and is stored as
    // 40000 again. Data casts it back for the call, and 0 means no routine.
    cl.notify = uint16_t(entry);
    return kContinue;
}

// --- Functions ------------------------------------------------------------------

void FnIsDde(Runtime& rt) {
    PushLogical(rt, S().tableExists ? 1 : 0);
}

void FnContact(Runtime& rt) {
    PushLogical(rt, S().client.partner ? 1 : 0);
}

void FnRequest(Runtime& rt) {
    std::string item = PopAsText(rt);
    State& s = S();
    std::string text;
    if (s.client.partner && s.bus) {
        std::string data;
        // No partner, no answer, a refusal and text that cannot be converted all leave the result
        // empty, just as an empty field does.
        std::optional<uint16_t> status =
            s.bus->Request(*s.client.partner, ToWire(Trimmed(item)), dde::kTextFormat, data);
        AfterWait(rt);
        if (status && (*status & dde::kAckPositive)) {
            std::optional<std::string> value = FromWire(data);
            if (value) text = std::move(*value);
        }
    }
    if (text.size() > kMaxRequest) {
        std::string box =
            ErrorText(rt, kErrTruncated) + " \n" +
            fmt::format("DDE-Verk\xFCrzung von {} Bytes durch {}.", kMaxRequest, text.size());
        text.resize(kMaxRequest - 1);
        ShowBox(rt, BoxKind::Error, box);
    }
    PushTextCopy(rt, text);
}

bool Positive(const std::optional<uint16_t>& status) {
    return status && (*status & dde::kAckPositive);
}

void FnSendData(Runtime& rt) {
    std::string value = PopAsText(rt);
    std::string item = PopAsText(rt);
    State& s = S();
    bool ok = false;
    if (s.client.partner && s.bus) {
        ok = Positive(
            s.bus->Poke(*s.client.partner, ToWire(Trimmed(item)), dde::kTextFormat, ToWire(value)));
        AfterWait(rt);
    }
    PushLogical(rt, ok ? 1 : 0);
}

void FnAutoData(Runtime& rt) {
    std::string item = PopAsText(rt);
    State& s = S();
    bool ok = false;
    if (s.client.partner && s.bus) {
        // With options 0 the partner is asked to send each new value itself and not a deferred
        // notice.
        ok = Positive(s.bus->Advise(*s.client.partner, ToWire(Trimmed(item)), dde::kTextFormat, 0));
        AfterWait(rt);
    }
    // The box appears only when the program has no ON ERROR routine; .F. is pushed in both cases.
    if (!ok && !rt.err.onErrorEntry)
        ShowBox(rt, BoxKind::Error,
                ErrorText(rt, kErrNoConversation) + " \n" +
                    fmt::format("Datei {}", "Keine Verbindung geschlossen"));
    PushLogical(rt, ok ? 1 : 0);
}

void FnStopData(Runtime& rt) {
    std::string item = PopAsText(rt);
    State& s = S();
    bool ok = false;
    if (s.client.partner && s.bus) {
        ok = Positive(s.bus->Unadvise(*s.client.partner, ToWire(Trimmed(item))));
        AfterWait(rt);
    }
    PushLogical(rt, ok ? 1 : 0);
}

// PUTDATA has no behaviour: its argument goes, .F. comes.
void FnPutData(Runtime& rt) {
    Value v;
    PopValues(rt, 1, &v);
    PushLogical(rt, 0);
}

constexpr RoutineRow kDdeRoutines[] = {
    {271, FnIsDde},    {272, FnContact},  {273, FnRequest},  {275, FnPutData},
    {276, FnSendData}, {277, FnAutoData}, {278, FnStopData},
};

// From the signal handler: only the flag and the wake.
void Arrived() {
    // Runs inside a signal handler, where allocating or calling the bus is forbidden, so it just
    // stores to an atomic. StartDde has used S() before the watch begins, so the static is not
    // constructed here.
    if (Runtime* rt = S().rt) rt->attention.store(true, std::memory_order_relaxed);
    platform::WakeInputWait();
}

void ServeInWait(void* context) {
    Runtime& rt = *static_cast<Runtime*>(context);
    if (rt.attention.load(std::memory_order_relaxed)) AttendDde(rt);
}

}  // namespace

void AttendDde(Runtime& rt) {
    // Cleared before the bus is processed: a message arriving meanwhile sets it again and is not
    // lost.
    rt.attention.store(false, std::memory_order_relaxed);
    State& s = S();
    // In a nested call the outer Process loop is still running and takes up what is left.
    if (!s.bus || s.serving) return;
    s.serving = true;
    s.bus->Process();
    s.serving = false;
    if (!s.bus->Connected()) {
        // The bus went away: every conversation with it.
        s.bus.reset();
        s.client.partner.reset();
        // Covers links as well as conversations. The client's open flag stays, so a program in a
        // TALK keeps its table until TERMINATE.
        for (Record& r : s.table)
            if (r.used) r = Record{};
        FreeTableWhenIdle();
        UpdateFieldHook(rt);
        return;
    }
}

void EndDde(Runtime& rt) {
    State& s = S();
    CloseClient(rt);
    if (s.bus) {
        // The conversations have to be told before the table is cleared, and the flush sends the
        // queued signals before the connection goes.
        for (Record& r : s.table)
            if (r.used && !r.link) s.bus->SendTerminated(r.partner, r.conversation);
        s.bus->Flush();
    }
    s.table.fill(Record{});
    s.tableExists = false;
    rt.fieldStored = nullptr;
    rt.attend = nullptr;
    platform::SetInputWaitService(nullptr, nullptr);
    // The bus holds plain pointers to the service, so it has to go first.
    s.bus.reset();
    s.service.reset();
    s.rt = nullptr;
}

void RegisterDdeStatements(Runtime& rt) {
    rt.statements.Register(op::DdeOpen, OpenConversation);
    rt.statements.Register(op::DdeClose, CloseConversation);
    rt.statements.Register(op::DdeExecute, ExecuteCommand);
    rt.statements.Register(op::DdeReceive, ReceivingVariable);
    rt.statements.Register(op::DdeStopReceiving, StopReceiving);
    rt.statements.RegisterMultiPurpose(kNotifyRoutine, NotifyRoutine);
    rt.builtins.Register(DdeRoutines());
    if (rt.host) rt.host->SetEndHook(EndStep::EndDde, EndDde);
}

void StartDde(Runtime& rt, std::string_view applicationName) {
    State& s = S();
    // Set first, because Arrived reads it as soon as Watch is on; Watch therefore comes last.
    s.rt = &rt;
    s.bus = dde::Bus::Connect();
    // No hook is set without a bus; the statements and functions test s.bus themselves.
    if (!s.bus) return;
    s.service = std::make_unique<Service>(rt);
    s.bus->Listen(s.service.get());
    s.bus->Offer(applicationName, s.service.get());
    rt.attend = AttendDde;
    platform::SetInputWaitService(ServeInWait, &rt);
    s.bus->Watch(Arrived);
}

std::span<const RoutineRow> DdeRoutines() {
    return kDdeRoutines;
}

}  // namespace vel::services
