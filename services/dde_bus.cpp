/*
 * Carries conversations over D-Bus with sd-bus, for the serving and the calling side on one
 * connection. Incoming method calls enter through a table of callbacks that unpack the arguments,
 * ask the Server and reply with its status, while signals from partners go to the Listener.
 * Outgoing calls block in Call until the reply or the time limit; SendData, SendTerminated and
 * Terminate wait for no answer. The callbacks run when the owner calls Process, and Watch arranges
 * a SIGIO that tells it when to do so. Server and Listener are borrowed and must outlive the Bus.
 */
#include "services/dde_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace vel::dde {
namespace {

// Sent as a D-Bus error in place of a conversation number, so that the caller's Initiate fails.
constexpr const char* kNoTopic = "org.velmar.Dde.NoTopic";
constexpr uint64_t kUsecPerMs = 1000;

bool NameChar(char c) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char
    // above 127 can have.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// Checks the D-Bus rules for a well-known name: at most 255 characters and at least two elements
// between dots, none of them empty or starting with a digit.
bool ValidBusName(std::string_view s) {
    if (s.empty() || s.size() > 255) return false;
    int elements = 0;
    size_t at = 0;
    // The test with <= lets a closing dot be seen: after "a.b." at equals the length 4, the
    // element is empty and the name is refused. After "a.b" at is 4 with length 3, and the loop
    // ends.
    while (at <= s.size()) {
        size_t dot = s.find('.', at);
        if (dot == std::string_view::npos) dot = s.size();
        std::string_view e = s.substr(at, dot - at);
        if (e.empty() || std::isdigit(static_cast<unsigned char>(e[0]))) return false;
        for (char c : e)
            if (!NameChar(c)) return false;
        ++elements;
        at = dot + 1;
    }
    return elements >= 2;
}

Bus* Of(void* userdata) {
    return static_cast<Bus*>(userdata);
}

// The bus daemon fills in the sender's unique name, which begins with a colon. Conversations are
// tied to this name and not to the service name.
std::string Sender(sd_bus_message* m) {
    const char* s = sd_bus_message_get_sender(m);
    return s ? s : "";
}

int OnInitiate(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    const char* topic = nullptr;
    // A negative result returned from a method callback makes sd-bus answer the caller with an
    // error. The strings read belong to the message and are valid only while it lives.
    if (int r = sd_bus_message_read(m, "s", &topic); r < 0) return r;
    Bus* b = Of(userdata);
    uint32_t c = b->server_ ? b->server_->Initiate(Sender(m), topic) : 0;
    if (!c) return sd_bus_error_set(error, kNoTopic, "no such topic");
    return sd_bus_reply_method_return(m, "u", c);
}

int OnTerminate(sd_bus_message* m, void* userdata, sd_bus_error*) {
    uint32_t c = 0;
    if (int r = sd_bus_message_read(m, "u", &c); r < 0) return r;
    Bus* b = Of(userdata);
    // The reply is the same whether or not the conversation existed, so ending one twice does no
    // harm to the caller.
    if (b->server_) b->server_->Terminate(Sender(m), c);
    return sd_bus_reply_method_return(m, "");
}

int OnRequest(sd_bus_message* m, void* userdata, sd_bus_error*) {
    uint32_t c = 0;
    const char *item = nullptr, *format = nullptr;
    if (int r = sd_bus_message_read(m, "uss", &c, &item, &format); r < 0) return r;
    Bus* b = Of(userdata);
    // Stays empty when the request is refused; the reply carries a text in every case because its
    // signature demands one.
    std::string data;
    uint16_t status =
        b->server_ ? b->server_->Request(Sender(m), c, item, format, data) : kNackConversation;
    return sd_bus_reply_method_return(m, "qs", status, data.c_str());
}

int OnPoke(sd_bus_message* m, void* userdata, sd_bus_error*) {
    uint32_t c = 0;
    const char *item = nullptr, *format = nullptr, *data = nullptr;
    if (int r = sd_bus_message_read(m, "usss", &c, &item, &format, &data); r < 0) return r;
    Bus* b = Of(userdata);
    uint16_t status =
        b->server_ ? b->server_->Poke(Sender(m), c, item, format, data) : kNackConversation;
    return sd_bus_reply_method_return(m, "q", status);
}

int OnExecute(sd_bus_message* m, void* userdata, sd_bus_error*) {
    uint32_t c = 0;
    const char* command = nullptr;
    if (int r = sd_bus_message_read(m, "us", &c, &command); r < 0) return r;
    Bus* b = Of(userdata);
    uint16_t status = b->server_ ? b->server_->Execute(Sender(m), c, command) : kNackConversation;
    return sd_bus_reply_method_return(m, "q", status);
}

int OnAdvise(sd_bus_message* m, void* userdata, sd_bus_error*) {
    uint32_t c = 0;
    const char *item = nullptr, *format = nullptr;
    uint16_t options = 0;
    if (int r = sd_bus_message_read(m, "ussq", &c, &item, &format, &options); r < 0) return r;
    Bus* b = Of(userdata);
    uint16_t status =
        b->server_ ? b->server_->Advise(Sender(m), c, item, format, options) : kNackConversation;
    return sd_bus_reply_method_return(m, "q", status);
}

int OnUnadvise(sd_bus_message* m, void* userdata, sd_bus_error*) {
    uint32_t c = 0;
    const char* item = nullptr;
    if (int r = sd_bus_message_read(m, "us", &c, &item); r < 0) return r;
    Bus* b = Of(userdata);
    uint16_t status = b->server_ ? b->server_->Unadvise(Sender(m), c, item) : kNackConversation;
    return sd_bus_reply_method_return(m, "q", status);
}

// Signals of a partner; a signal of other types is dropped.
int OnData(sd_bus_message* m, void* userdata, sd_bus_error*) {
    uint32_t c = 0;
    const char *item = nullptr, *format = nullptr, *data = nullptr;
    // sd-bus reads the type b into an int, so a bool here would be overwritten past its end.
    int deferred = 0;
    // Returns 0 and no error, since a signal has no caller waiting for an answer.
    if (sd_bus_message_read(m, "ussbs", &c, &item, &format, &deferred, &data) < 0) return 0;
    Bus* b = Of(userdata);
    if (b->listener_) b->listener_->Data(Sender(m), c, item, format, deferred != 0, data);
    return 0;
}

int OnTerminated(sd_bus_message* m, void* userdata, sd_bus_error*) {
    uint32_t c = 0;
    if (sd_bus_message_read(m, "u", &c) < 0) return 0;
    Bus* b = Of(userdata);
    if (b->listener_) b->listener_->Ended(Sender(m), c);
    return 0;
}

// A peer that left the bus ends its conversations on both sides.
int OnOwnerChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
    const char *name = nullptr, *before = nullptr, *after = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0) return 0;
    // Looks only at unique names, which start with a colon, that have lost their owner, which is
    // what a disconnect looks like. Service names that change hands do not matter, as
    // conversations are tied to unique names.
    if (name[0] != ':' || after[0] != 0) return 0;
    Bus* b = Of(userdata);
    // The number 0 stands for all conversations with that peer.
    if (b->server_) b->server_->Terminate(name, 0);
    if (b->listener_) b->listener_->Ended(name, 0);
    return 0;
}

// The signatures must agree with the type strings in the callbacks above and in the calls below; a
// mismatch shows up only when a message is read. The unprivileged flag lets ordinary programs of
// the user call the methods.
const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Initiate", "s", "u", OnInitiate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Terminate", "u", "", OnTerminate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Request", "uss", "qs", OnRequest, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Poke", "usss", "q", OnPoke, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Execute", "us", "q", OnExecute, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Advise", "ussq", "q", OnAdvise, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Unadvise", "us", "q", OnUnadvise, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("Data", "ussbs", 0),
    SD_BUS_SIGNAL("Terminated", "u", 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

// Offer and Initiate both use this, so a program is found under the name it was started with. A
// valid dotted name is kept as it is; otherwise "my app" becomes the prefix plus MY_APP, and
// "a..b", which has an empty element, the prefix plus A__B.
std::string ServiceName(std::string_view application) {
    while (!application.empty() && application.back() == ' ') application.remove_suffix(1);
    if (application.find('.') != std::string_view::npos && ValidBusName(application))
        return std::string(application);
    std::string name = kNamePrefix;
    // An element must not be empty or start with a digit, hence the underscore: "3d" becomes _3D.
    if (application.empty() || std::isdigit(static_cast<unsigned char>(application[0])))
        name += '_';
    for (char c : application)
        name += NameChar(c) ? char(std::toupper(static_cast<unsigned char>(c))) : '_';
    return name;
}

std::unique_ptr<Bus> Bus::Connect() {
    sd_bus* bus = nullptr;
    int r;
    // An address in the environment replaces the user's session bus; an empty value counts as
    // unset.
    if (const char* address = std::getenv("VELMAR_DDE_BUS"); address && *address) {
        r = sd_bus_new(&bus);
        if (r >= 0) r = sd_bus_set_address(bus, address);
        // Makes sd-bus register with the bus daemon, without which the connection has no unique
        // name.
        if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
        if (r >= 0) r = sd_bus_start(bus);
    } else {
        r = sd_bus_open_user(&bus);
    }
    if (r < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    // Applies to calls that give no limit of their own, such as the one in HasOwner.
    sd_bus_set_method_call_timeout(bus, uint64_t(kWaitMs) * kUsecPerMs);
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(bus, &unique) < 0) {
        sd_bus_flush_close_unref(bus);
        return nullptr;
    }
    // The callbacks below get this object's address, which stays the same when the unique_ptr is
    // moved to the caller.
    std::unique_ptr<Bus> b(new Bus(bus));
    b->unique_ = unique;
    // No sender is given, so signals from any peer arrive here; the Listener has to compare peer
    // and conversation itself.
    sd_bus_match_signal(bus, &b->dataMatch_, nullptr, kObjectPath, kInterface, "Data", OnData,
                        b.get());
    sd_bus_match_signal(bus, &b->endMatch_, nullptr, kObjectPath, kInterface, "Terminated",
                        OnTerminated, b.get());
    sd_bus_match_signal(bus, &b->ownerMatch_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus", "NameOwnerChanged", OnOwnerChanged, b.get());
    return b;
}

Bus::Bus(sd_bus* bus) : bus_(bus) {}

Bus::~Bus() {
    // Comes first because it needs the connection's descriptor. The slots follow, and the
    // connection last, which also sends what is still queued.
    StopWatch();
    sd_bus_slot_unref(vtable_);
    sd_bus_slot_unref(dataMatch_);
    sd_bus_slot_unref(endMatch_);
    sd_bus_slot_unref(ownerMatch_);
    sd_bus_flush_close_unref(bus_);
}

bool Bus::Offer(std::string_view application, Server* server) {
    // Set before the object is published, so that the first call already finds a server. A later
    // Offer replaces the server but registers the methods only once.
    server_ = server;
    if (!vtable_ &&
        sd_bus_add_object_vtable(bus_, &vtable_, kObjectPath, kInterface, kVtable, this) < 0)
        return false;
    std::string name = ServiceName(application);
    // When another program already owns the name, this one waits in the queue for it, and that too
    // counts as success.
    return sd_bus_request_name(bus_, name.c_str(), SD_BUS_NAME_QUEUE) >= 0;
}

// Compares the unique name behind the service name with our own. A name without an owner makes the
// query fail and counts as not ours.
bool Bus::Owns(const std::string& serviceName) {
    char* owner = nullptr;
    sd_bus_creds* creds = nullptr;
    bool mine = false;
    if (sd_bus_get_name_creds(bus_, serviceName.c_str(), SD_BUS_CREDS_UNIQUE_NAME, &creds) >= 0) {
        const char* unique = nullptr;
        if (sd_bus_creds_get_unique_name(creds, &unique) >= 0 && unique) mine = unique == unique_;
    }
    sd_bus_creds_unref(creds);
    std::free(owner);
    return mine;
}

void Bus::Process() {
    for (;;) {
        // Each call handles at most one step; a positive result means there may be more, 0 that
        // nothing is left. A negative one is an error, after which the caller should ask
        // Connected.
        int r = sd_bus_process(bus_, nullptr);
        if (r <= 0) break;
    }
}

bool Bus::Connected() const {
    return sd_bus_is_open(bus_) > 0;
}

void Bus::WaitFor(int milliseconds) {
    // A negative time is raised to 0 before the cast, since as an unsigned number it would become
    // an almost endless wait.
    sd_bus_wait(bus_, uint64_t(std::max(milliseconds, 0)) * kUsecPerMs);
}

void Bus::Flush() {
    sd_bus_flush(bus_);
}

// Owns the message, so text read from a reply must be copied before the Reply goes.
Bus::Reply::~Reply() {
    sd_bus_message_unref(message);
}

Bus::Reply Bus::Call(const char* destination, const char* member, int timeoutMs, const char* types,
                     ...) {
    // The arguments must match the type string exactly, as the compiler cannot check them: const
    // char* for s, an integer for u and q. If building or sending fails, the Reply stays empty.
    Reply reply;
    sd_bus_message* call = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int r =
        sd_bus_message_new_method_call(bus_, &call, destination, kObjectPath, kInterface, member);
    if (r >= 0) {
        va_list ap;
        va_start(ap, types);
        r = sd_bus_message_appendv(call, types, ap);
        va_end(ap);
    }
    if (r >= 0)
        r = sd_bus_call(bus_, call, uint64_t(timeoutMs) * kUsecPerMs, &error, &reply.message);
    // A partner that left the bus has ended the conversation; one that left
    // while the call was on its way gives no reply, as a time-out does.
    if (r < 0 && listener_ && destination[0] == ':') {
        // Only a destination with a unique name is a partner; Initiate calls a service name, where
        // no conversation exists yet.
        bool gone = sd_bus_error_has_names(&error, SD_BUS_ERROR_SERVICE_UNKNOWN,
                                           SD_BUS_ERROR_NAME_HAS_NO_OWNER);
        // No reply may also mean a slow partner, so the bus is asked whether it still exists
        // before the conversation is given up.
        if (!gone && sd_bus_error_has_name(&error, SD_BUS_ERROR_NO_REPLY))
            gone = !HasOwner(destination);
        // The Listener may discard the Partner whose string destination points into, so
        // destination must not be used after this.
        if (gone) listener_->Ended(destination, 0);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(call);
    return reply;
}

bool Bus::HasOwner(const char* name) {
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // Starts as present, so a question that itself fails does not end a conversation.
    int has = 1;
    if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", name) >= 0)
        sd_bus_message_read(reply, "b", &has);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return has != 0;
}

// Empty means no usable answer came; a refusal is a status without the positive bit. Callers have
// to test for both.
std::optional<uint16_t> Bus::Status(Reply reply) {
    uint16_t status = 0;
    if (!reply.message || sd_bus_message_read(reply.message, "q", &status) < 0) return std::nullopt;
    return status;
}

std::optional<Partner> Bus::Initiate(std::string_view application, std::string_view topic,
                                     int timeoutMs) {
    std::string service = ServiceName(application);
    // Our own service cannot answer while we wait for it.
    if (Owns(service)) return std::nullopt;
    std::string t(topic);
    Reply reply = Call(service.c_str(), "Initiate", timeoutMs, "s", t.c_str());
    uint32_t c = 0;
    if (!reply.message || sd_bus_message_read(reply.message, "u", &c) < 0 || c == 0)
        return std::nullopt;
    // The call went to a service name, but the partner is whoever answered. Its unique name keeps
    // later calls with that same process and matches the sender of its signals.
    const char* sender = sd_bus_message_get_sender(reply.message);
    if (!sender) return std::nullopt;
    return Partner{sender, c};
}

void Bus::Terminate(const Partner& p) {
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(bus_, &call, p.peer.c_str(), kObjectPath, kInterface,
                                       "Terminate") >= 0 &&
        sd_bus_message_append(call, "u", p.conversation) >= 0) {
        // No answer is awaited: the partner forgets the conversation either way.
        sd_bus_message_set_expect_reply(call, 0);
        sd_bus_send(bus_, call, nullptr);
    }
    sd_bus_message_unref(call);
}

std::optional<uint16_t> Bus::Request(const Partner& p, std::string_view item,
                                     std::string_view format, std::string& data) {
    // The C interface needs texts ending in a zero byte, which a string_view does not promise.
    std::string i(item), f(format);
    Reply reply =
        Call(p.peer.c_str(), "Request", kWaitMs, "uss", p.conversation, i.c_str(), f.c_str());
    uint16_t status = 0;
    const char* text = nullptr;
    if (!reply.message || sd_bus_message_read(reply.message, "qs", &status, &text) < 0)
        return std::nullopt;
    // Copied while the reply still holds the text; on a failed call data is left as it was.
    data = text;
    return status;
}

std::optional<uint16_t> Bus::Poke(const Partner& p, std::string_view item, std::string_view format,
                                  std::string_view data) {
    std::string i(item), f(format), d(data);
    return Status(Call(p.peer.c_str(), "Poke", kWaitMs, "usss", p.conversation, i.c_str(),
                       f.c_str(), d.c_str()));
}

std::optional<uint16_t> Bus::Execute(const Partner& p, std::string_view command) {
    std::string c(command);
    return Status(Call(p.peer.c_str(), "Execute", kWaitMs, "us", p.conversation, c.c_str()));
}

std::optional<uint16_t> Bus::Advise(const Partner& p, std::string_view item,
                                    std::string_view format, uint16_t options) {
    std::string i(item), f(format);
    return Status(Call(p.peer.c_str(), "Advise", kWaitMs, "ussq", p.conversation, i.c_str(),
                       f.c_str(), options));
}

std::optional<uint16_t> Bus::Unadvise(const Partner& p, std::string_view item) {
    std::string i(item);
    return Status(Call(p.peer.c_str(), "Unadvise", kWaitMs, "us", p.conversation, i.c_str()));
}

bool Bus::SendData(const std::string& peer, uint32_t conversation, std::string_view item,
                   std::string_view format, bool deferred, std::string_view data) {
    // A deferred update tells only that the item changed, so the value is dropped here even if the
    // caller passes one.
    std::string i(item), f(format), d(deferred ? std::string_view{} : data);
    sd_bus_message* m = nullptr;
    int r = sd_bus_message_new_signal(bus_, &m, kObjectPath, kInterface, "Data");
    // With a destination the signal goes to this one peer and is not broadcast.
    if (r >= 0) r = sd_bus_message_set_destination(m, peer.c_str());
    if (r >= 0)
        r = sd_bus_message_append(m, "ussbs", conversation, i.c_str(), f.c_str(), int(deferred),
                                  d.c_str());
    if (r >= 0) r = sd_bus_send(bus_, m, nullptr);
    sd_bus_message_unref(m);
    return r >= 0;
}

// Queues the signal without waiting; a caller about to close the connection flushes it first.
void Bus::SendTerminated(const std::string& peer, uint32_t conversation) {
    sd_bus_message* m = nullptr;
    if (sd_bus_message_new_signal(bus_, &m, kObjectPath, kInterface, "Terminated") >= 0 &&
        sd_bus_message_set_destination(m, peer.c_str()) >= 0 &&
        sd_bus_message_append(m, "u", conversation) >= 0)
        sd_bus_send(bus_, m, nullptr);
    sd_bus_message_unref(m);
}

namespace {
// A signal handler gets no context, so the callback is held once for the process, and one Bus at a
// time can watch.
void (*gArrived)() = nullptr;

void OnArrival(int) {
    // The handler can interrupt code that is about to read errno, so the value is put back.
    int saved = errno;
    if (gArrived) gArrived();
    errno = saved;
}
}  // namespace

void Bus::Watch(void (*arrived)()) {
    int fd = sd_bus_get_fd(bus_);
    if (fd < 0 || watching_) return;
    // The callback and the handler are in place before O_ASYNC is switched on, because the default
    // action of SIGIO ends the process.
    gArrived = arrived;
    struct sigaction sa {};
    sa.sa_handler = OnArrival;
    // Lets the kernel restart the interrupted calls that allow it.
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGIO, &sa, nullptr);
    // The signal goes to the thread that calls Watch and not to whichever the kernel picks, so
    // call it on the thread that runs the program.
    f_owner_ex owner{F_OWNER_TID, int(gettid())};
    if (fcntl(fd, F_SETOWN_EX, &owner) < 0) return;
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_ASYNC) < 0) return;
    watching_ = true;
}

void Bus::StopWatch() {
    if (!watching_) return;
    int fd = sd_bus_get_fd(bus_);
    // Undoes Watch in reverse: first the descriptor stops raising signals, then the handler goes,
    // then the callback.
    if (int flags = fd >= 0 ? fcntl(fd, F_GETFL) : -1; flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_ASYNC);
    // Ignored and not reset to the default, since a SIGIO still on its way would then end the
    // process.
    signal(SIGIO, SIG_IGN);
    gArrived = nullptr;
    watching_ = false;
}

}  // namespace vel::dde
