// The peer of the DDE benchmark: a minimal sd-bus server with one trivial
// method, and a client that calls it N times, one round trip after another.
//   dde_peer serve          owns org.velmar.BenchPeer until killed
//   dde_peer call N         N calls of Echo(s) -> s
#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kName = "org.velmar.BenchPeer";
constexpr const char* kPath = "/org/velmar/BenchPeer";
constexpr const char* kInterface = "org.velmar.BenchPeer";

int Echo(sd_bus_message* m, void*, sd_bus_error*) {
    const char* s = nullptr;
    if (int r = sd_bus_message_read(m, "s", &s); r < 0) return r;
    return sd_bus_reply_method_return(m, "s", s);
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Echo", "s", "s", Echo, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 64;
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return 1;
    if (std::strcmp(argv[1], "serve") == 0) {
        sd_bus_add_object_vtable(bus, nullptr, kPath, kInterface, kVtable, nullptr);
        if (sd_bus_request_name(bus, kName, 0) < 0) return 1;
        for (;;) {
            int r = sd_bus_process(bus, nullptr);
            if (r < 0) return 1;
            if (r == 0) sd_bus_wait(bus, UINT64_MAX);
        }
    }
    long n = argc > 2 ? std::atol(argv[2]) : 10000;
    for (long i = 0; i < n; ++i) {
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        if (sd_bus_call_method(bus, kName, kPath, kInterface, "Echo", &error, &reply, "s",
                               "Meier     ") < 0)
            return 1;
        const char* s = nullptr;
        sd_bus_message_read(reply, "s", &s);
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
    }
    sd_bus_unref(bus);
    return 0;
}
