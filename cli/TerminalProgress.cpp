/*
 * Draws a one-line progress figure on stderr, rewriting it in place with a carriage return and
 * only when its text changes. The destructor ends that line when anything was drawn. Progressed
 * also polls the interrupt flag, so any operation that reports progress through it stops once a
 * signal is caught.
 */
#include "TerminalProgress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "Outcomes.h"
#include "common/Numbers.h"
#include "common/Translate.h"

namespace tolvane::cli {

TerminalProgress::TerminalProgress(std::string label, bool quiet, bool counted)
    : label_(Tr(label)), show_(!quiet && ::isatty(STDERR_FILENO) == 1), counted_(counted) {}

TerminalProgress::~TerminalProgress() {
    if (!shown_.empty()) std::fputc('\n', stderr);
}

bool TerminalProgress::Progressed(std::uint64_t done, std::uint64_t total) {
    // A zero total draws nothing, which also keeps the percentage below from dividing by zero.
    if (show_ && total > 0) {
        const std::string figure =
            // Counted units are told before each one: the figure is the one under way.
            counted_
                ? std::to_string(std::min(done + 1, total)) + "/" + std::to_string(total)
                : Format0_00(static_cast<double>(done) / static_cast<double>(total) * 100) + "%";
        const std::string text = label_ + figure;
        if (text != shown_) {
            std::fprintf(stderr, "\r%s", text.c_str());
            std::fflush(stderr);
            shown_ = text;
        }
    }
    return InterruptingSignal() == 0;
}

}  // namespace tolvane::cli
