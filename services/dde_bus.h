// Data exchange conversations on the desktop's message bus (D-Bus, through
// sd-bus). Knows nothing of the runtime: velrun's DDE layer (services/dde.h)
// and the veldde command both talk through it.
//
// A service owns the bus name org.velmar.App.NAME (NAME: the application
// name) and offers, at object /org/velmar/Dde, interface org.velmar.Dde:
//
//   Initiate(s topic) -> (u conversation)      no answer (an error) when the
//                                              topic is none of the service's
//   Terminate(u conversation)
//   Request(u conv, s item, s format) -> (q status, s data)
//   Poke(u conv, s item, s format, s data) -> (q status)
//   Execute(u conv, s command) -> (q status)
//   Advise(u conv, s item, s format, q options) -> (q status)
//   Unadvise(u conv, s item) -> (q status)
//   signal Data(u conv, s item, s format, b deferred, s data)
//                                              advised data, sent to the
//                                              partner only (hot link; a warm
//                                              link's deferred update has no data)
//   signal Terminated(u conv)                  the service ended the conversation
//
// A status is an acknowledgement word: 0x8000 positive, else the negative
// code (1 format or operation not allowed, 2 no such item or the value
// refused, 4 no such conversation or a topic without the operation, 8 no
// free link). Formats are names: "CF_TEXT", "Image". Texts are UTF-8, as the
// bus requires. A conversation number belongs to the caller that opened it:
// another caller naming it gets code 4.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sd_bus;
struct sd_bus_slot;
struct sd_bus_message;

namespace vel::dde {

inline constexpr const char* kInterface = "org.velmar.Dde";
inline constexpr const char* kObjectPath = "/org/velmar/Dde";
inline constexpr const char* kNamePrefix = "org.velmar.App.";
inline constexpr const char* kTextFormat = "CF_TEXT";
inline constexpr uint16_t kAckPositive = 0x8000;
inline constexpr uint16_t kAckBusy = 0x4000;
inline constexpr uint16_t kNackFormat = 1, kNackItem = 2, kNackConversation = 4, kNackNoLink = 8;
// How long a client waits for an answer.
inline constexpr int kWaitMs = 5000;

// The bus name of an application: a name with a "." that is a valid bus
// name stands as it is (any service of the interface); otherwise
// org.velmar.App. and the name in upper case, characters a bus name cannot
// hold as "_".
std::string ServiceName(std::string_view application);

// What a service answers; the peer is the caller's unique bus name.
class Server {
  public:
    virtual ~Server() = default;
    // The new conversation's number, 0: no answer.
    virtual uint32_t Initiate(const std::string& peer, const std::string& topic) = 0;
    virtual void Terminate(const std::string& peer, uint32_t conversation) = 0;
    virtual uint16_t Request(const std::string& peer, uint32_t conversation,
                             const std::string& item, const std::string& format,
                             std::string& data) = 0;
    virtual uint16_t Poke(const std::string& peer, uint32_t conversation, const std::string& item,
                          const std::string& format, const std::string& data) = 0;
    virtual uint16_t Execute(const std::string& peer, uint32_t conversation,
                             const std::string& command) = 0;
    virtual uint16_t Advise(const std::string& peer, uint32_t conversation, const std::string& item,
                            const std::string& format, uint16_t options) = 0;
    virtual uint16_t Unadvise(const std::string& peer, uint32_t conversation,
                              const std::string& item) = 0;
};

// What a client hears without asking.
class Listener {
  public:
    virtual ~Listener() = default;
    // Advised data of a conversation the partner `peer` serves.
    virtual void Data(const std::string& peer, uint32_t conversation, const std::string& item,
                      const std::string& format, bool deferred, const std::string& data) = 0;
    // The partner ended the conversation, or left the bus (conversation 0: all of it).
    virtual void Ended(const std::string& peer, uint32_t conversation) = 0;
};

// A conversation as the client holds it: the partner's unique name and the
// number it gave.
struct Partner {
    std::string peer;
    uint32_t conversation = 0;
};

class Bus {
  public:
    // The session bus (or the bus at the address VELMAR_DDE_BUS names); null
    // when there is none. Never waits for a bus that does not answer.
    static std::unique_ptr<Bus> Connect();
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // Offers the interface under the application's bus name (queued behind
    // an earlier owner, who keeps it). False when the bus refused.
    bool Offer(std::string_view application, Server* server);
    void Listen(Listener* listener) { listener_ = listener; }
    const std::string& UniqueName() const { return unique_; }
    // Whether this connection owns the bus name now.
    bool Owns(const std::string& serviceName);

    // Answers and delivers everything that has arrived; never waits.
    void Process();
    bool Connected() const;
    // Waits until something arrives, at most that long.
    void WaitFor(int milliseconds);

    // Client calls; nullopt: no answer in time, or the partner is gone.
    std::optional<Partner> Initiate(std::string_view application, std::string_view topic,
                                    int timeoutMs = kWaitMs);
    void Terminate(const Partner& p);
    std::optional<uint16_t> Request(const Partner& p, std::string_view item,
                                    std::string_view format, std::string& data);
    std::optional<uint16_t> Poke(const Partner& p, std::string_view item, std::string_view format,
                                 std::string_view data);
    std::optional<uint16_t> Execute(const Partner& p, std::string_view command);
    std::optional<uint16_t> Advise(const Partner& p, std::string_view item, std::string_view format,
                                   uint16_t options);
    std::optional<uint16_t> Unadvise(const Partner& p, std::string_view item);
    // A service's signals to its partner.
    bool SendData(const std::string& peer, uint32_t conversation, std::string_view item,
                  std::string_view format, bool deferred, std::string_view data);
    void SendTerminated(const std::string& peer, uint32_t conversation);
    // Writes out what is queued (before the process ends).
    void Flush();

    // Has `arrived` called whenever something comes in, from a signal
    // handler on the calling thread (it must be async-signal-safe): the
    // thread is interrupted at once, as a blocking wait would be woken.
    void Watch(void (*arrived)());

    // For the sd-bus callbacks.
    Server* server_ = nullptr;
    Listener* listener_ = nullptr;

  private:
    explicit Bus(sd_bus* bus);
    // One method call; the reply is null when none came in time.
    struct Reply {
        sd_bus_message* message = nullptr;
        Reply() = default;
        Reply(Reply&& o) noexcept : message(o.message) { o.message = nullptr; }
        Reply(const Reply&) = delete;
        Reply& operator=(const Reply&) = delete;
        Reply& operator=(Reply&&) = delete;
        ~Reply();
    };
    Reply Call(const char* destination, const char* member, int timeoutMs, const char* types, ...);
    bool HasOwner(const char* name);
    // The acknowledgement word of a reply.
    static std::optional<uint16_t> Status(Reply reply);
    void StopWatch();

    sd_bus* bus_ = nullptr;
    std::string unique_;
    sd_bus_slot* vtable_ = nullptr;
    sd_bus_slot* dataMatch_ = nullptr;
    sd_bus_slot* endMatch_ = nullptr;
    sd_bus_slot* ownerMatch_ = nullptr;
    bool watching_ = false;
};

}  // namespace vel::dde
