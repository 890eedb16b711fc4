// Progress of a long command on stderr, when stderr is a terminal and -q was not given: one line
// rewritten in place ("書込み中...12.34%"), ended by a line feed when the command ends.
#pragma once

#include <string>

#include "common/Progress.h"

namespace tolvane::cli {

class TerminalProgress : public ProgressObserver {
  public:
    // `label` goes before the figure. With `counted`, the figure is "k/total", k the unit under
    // way (a file of a batch), rather than a percentage.
    TerminalProgress(std::string label, bool quiet, bool counted = false);
    ~TerminalProgress() override;
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // Shows the figure when it changed; the answer is false once Ctrl-C or a termination signal
    // was caught (CatchInterruptions), so the operation stops.
    bool Progressed(std::uint64_t done, std::uint64_t total) override;

  private:
    std::string label_;
    bool show_;
    bool counted_;
    std::string shown_;
};

}  // namespace tolvane::cli
