/*
 * Prints the collected message box texts, sending only the last one to stderr when the command
 * failed.
 */
#include "ConsoleInteraction.h"

#include <cstdio>

namespace tolvane::cli {

void ConsoleInteraction::Print(bool succeeded) const {
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const bool failure = !succeeded && i + 1 == messages.size();
        std::fprintf(failure ? stderr : stdout, "%s\n", messages[i].c_str());
    }
}

}  // namespace tolvane::cli
