// veldde: requests, pokes, executes and advise links from the shell, to any
// service of the data exchange interface (a running velrun program).

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <string>

#include "services/dde_bus.h"

namespace {

// Exit codes of the process. kNoConnection also covers an advise wait that runs out before enough
// changes came.
constexpr int kPositive = 0, kNegative = 1, kNoConnection = 2;

// Prints what an advise link sends until enough has come.
class Printer final : public vel::dde::Listener {
  public:
    // The conversation number is not compared, because main opens just one conversation. A
    // deferred change carries no text, so the item's name is printed instead.
    void Data(const std::string&, uint32_t, const std::string& item, const std::string&,
              bool deferred, const std::string& data) override {
        if (deferred)
            std::printf("%s changed\n", item.c_str());
        else
            std::printf("%s\n", data.c_str());
        // Output into a pipe is block buffered, so without the flush a reading script would see
        // the changes late.
        std::fflush(stdout);
        ++received;
    }
    // Compares the peer alone, so a partner that leaves the bus (conversation 0) also ends the
    // wait.
    void Ended(const std::string& peer, uint32_t) override {
        if (peer == partner) ended = true;
    }
    std::string partner;
    int received = 0;
    bool ended = false;
};

// Turns an acknowledgement into an exit code and keeps complaints on stderr, so stdout holds
// nothing but data. For example 0x8000 gives 0, status 2 prints code 2 and gives 1, and no status
// gives 2.
int Answer(const std::optional<uint16_t>& status) {
    if (!status) {
        std::fprintf(stderr, "veldde: no answer\n");
        return kNoConnection;
    }
    if (*status & vel::dde::kAckPositive) return kPositive;
    std::fprintf(stderr, "veldde: negative acknowledgement %u\n", unsigned(*status & 0xFF));
    return kNegative;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "veldde: data exchange with a running velrun program (or any service of the\n"
        "org.velmar.Dde interface) over the session bus, or the bus VELMAR_DDE_BUS names.\n"
        "Exit status: 0 positive answer, 1 negative acknowledgement (its code on standard\n"
        "error: 1 format or operation not allowed, 2 no such item or value refused, 4 no such\n"
        "conversation or topic without the operation, 8 no free link), 2 no connection (no\n"
        "bus, no such service or topic, no answer within 5 seconds).",
        "veldde"};
    std::string application = "VELMAR", topic = "System", format = vel::dde::kTextFormat;
    app.add_option("-a,--app", application,
                   "application name (bus name org.velmar.App.NAME; a name with dots is a bus "
                   "name) [VELMAR]");
    app.add_option("-t,--topic", topic, "topic: System, Memory or a work area's alias [System]");
    app.add_option("-f,--format", format, "clipboard format [CF_TEXT]");
    app.require_subcommand(1);

    // The subcommands share these variables, which works because exactly one subcommand is
    // accepted per run.
    std::string item, value, command;
    CLI::App* request = app.add_subcommand("request", "print an item's text");
    request->add_option("item", item, "variable or field name; NAME[SKIP] runs SKIP first")
        ->required();
    CLI::App* poke = app.add_subcommand("poke", "assign a text to a variable or field");
    poke->add_option("item", item)->required();
    poke->add_option("value", value)->required();
    CLI::App* execute =
        app.add_subcommand("execute",
                           "run a table command (APPEND, SELECT, USE, CLOSE, GO, SKIP, LOCATE FOR, "
                           "CONTINUE, SET INDEX TO, SEEK, CHAIN)");
    execute->add_option("command", command)->required();
    int count = 1;
    double seconds = 10;
    bool warm = false;
    CLI::App* advise =
        app.add_subcommand("advise", "print a field's new text each time the program changes it");
    advise->add_option("item", item)->required();
    advise->add_option("-n,--count", count, "changes to wait for [1]");
    advise->add_option("-w,--wait", seconds, "seconds to wait for them [10]");
    advise->add_flag("--warm", warm, "a warm link: told of the change, without the text");
    // The macro returns from main on a parse error or --help, with CLI11's own exit code.
    CLI11_PARSE(app, argc, argv);

    std::unique_ptr<vel::dde::Bus> bus = vel::dde::Bus::Connect();
    if (!bus) {
        std::fprintf(stderr, "veldde: no message bus\n");
        return kNoConnection;
    }
    Printer printer;
    // Set before any link exists, so the first advised change already finds its listener.
    bus->Listen(&printer);
    std::optional<vel::dde::Partner> partner = bus->Initiate(application, topic);
    if (!partner) {
        std::fprintf(stderr, "veldde: %s does not answer for topic %s\n",
                     vel::dde::ServiceName(application).c_str(), topic.c_str());
        return kNoConnection;
    }
    // The unique name is known only after Initiate, and Ended cannot match before it is set.
    printer.partner = partner->peer;
    int status = kPositive;
    if (*request) {
        std::string data;
        std::optional<uint16_t> answer = bus->Request(*partner, item, format, data);
        status = Answer(answer);
        if (status == kPositive) std::printf("%s\n", data.c_str());
    } else if (*poke) {
        status = Answer(bus->Poke(*partner, item, format, value));
    } else if (*execute) {
        status = Answer(bus->Execute(*partner, command));
    } else if (*advise) {
        status = Answer(bus->Advise(*partner, item, format, warm ? 0x4000 : 0));
        std::fflush(stdout);
        // The time runs from the answer to Advise, on a clock that setting the system time does
        // not move. 2.5 seconds become 2500 ms.
        auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long>(seconds * 1000));
        while (status == kPositive && printer.received < count && !printer.ended) {
            bus->Process();
            // Checked again because Process may just have delivered the last change; without this
            // the loop would go on to wait for another.
            if (printer.received >= count || printer.ended) break;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            until - std::chrono::steady_clock::now())
                            .count();
            // Tested after Process, so a change that has already arrived still counts at the
            // deadline.
            if (left <= 0) {
                std::fprintf(stderr, "veldde: %d of %d changes came\n", printer.received, count);
                status = kNoConnection;
                break;
            }
            // The remaining time is worked out anew on each pass, so being woken for something
            // else does not lengthen the total wait.
            bus->WaitFor(int(left));
        }
        if (status == kPositive) bus->Unadvise(*partner, item);
    }
    bus->Terminate(*partner);
    // The process ends right after this, so a Terminate still in the queue would otherwise be
    // lost.
    bus->Flush();
    return status;
}
