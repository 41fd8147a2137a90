// Data exchange with other programs over the desktop's message bus
// (services/dde_bus.h). As a server, while a program runs, the runtime
// answers under its application name: topic "System" describes it, "Memory"
// reads and writes memory variables, a work area's alias its fields (with
// advise links on them) and a few table commands. As a client, a program
// holds one conversation at a time: TALK, TERMINATE, EXECUTE, READDDE and
// the functions CONTACT, REQUEST, SENDDATA, AUTODATA, STOPDATA, ISDDE.
//
// The bus is answered between statements and while the program waits for
// input; a client waits at most 5 seconds for an answer and answers nothing
// meanwhile. Without a bus every conversation fails at once (no partner).
//
// Choices of this implementation:
// - Texts cross the bus as UTF-8; the runtime's code page 1252 is converted
//   both ways (a character code page 1252 lacks makes a poke fail with 2).
// - Topics and items compare without regard to case, as global atoms do.
// - Commands sent to a table topic run with the topic's area current, which
//   is current again afterwards unless the command was SELECT.
// - A conversation with the runtime's own service fails at once: its server
//   could not answer while its client waits.
// - Arrivals on the bus are noticed by SIGIO on the main thread (the
//   connection's socket is O_ASYNC): a busy program answers at its next
//   statement and a waiting one wakes at once. While peers talk, a blocking
//   call of the main thread that is not restarted may end with EINTR.
#pragma once

#include <span>
#include <string_view>

#include "exec/builtins.h"

namespace vel {
struct Runtime;
}

namespace vel::services {

// Connects to the bus and offers the service under the application name.
// Without a bus every conversation fails at once.
void StartDde(Runtime& rt, std::string_view applicationName);
// Answers what has arrived on the bus (the runtime's attend hook).
void AttendDde(Runtime& rt);
// Ends every conversation (the end of the run).
void EndDde(Runtime& rt);

// The DDE statements and functions, and the end of the run's conversations.
void RegisterDdeStatements(Runtime& rt);
std::span<const RoutineRow> DdeRoutines();

}  // namespace vel::services
