// The output of a report or of labels for one statement, and the
// registration of the output statements.
#pragma once

#include <optional>
#include <string>

#include "exec/print_echo.h"

namespace vel {
struct Runtime;
class StatementTable;
}  // namespace vel

namespace vel::output {

// TO PRINT: printer output on for the statement, as any TO PRINT. TO FILE
// (a file name): the channel's characters go to that text file instead of
// the printer, with printer output on and the printer itself left closed.
// Finish() ends it (a failed write raises 26); a statement that raises
// before drops the text file, so that nothing half-written remains.
class OutputRedirection {
  public:
    OutputRedirection(Runtime& rt, bool toPrint, const std::string& file);
    ~OutputRedirection();
    OutputRedirection(const OutputRedirection&) = delete;
    OutputRedirection& operator=(const OutputRedirection&) = delete;
    void Finish();
    // The user gave up on the printer: no further output.
    bool Cancelled() const;

  private:
    Runtime& rt_;
    std::optional<PrintEchoForStatement> echo_;
    bool toFile_ = false;
    int16_t printerWas_ = 0;
};

void RegisterLabelStatements(StatementTable& table);
void RegisterReportStatements(StatementTable& table);

}  // namespace vel::output
