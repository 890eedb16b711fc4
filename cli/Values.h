// The VALUES options shared by write, pad and batch: each sets one edit field as if typed into it
// (number fields get their focus-loss range check); --vcd is the Video-CD values button.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editing/EditFields.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tolvane::cli {

class ValueOptions {
public:
    // Declares --vcd and the nine field options on `command`.
    void AddTo(CLI::App& command);

    // After parsing: applies --vcd (with or without a file open), then each field option in the
    // order given. An error text when a list value is not one of the list's texts.
    std::optional<std::string> Apply(const CLI::App& command, bool fileOpen,
                                     FieldValues& fields) const;

private:
    bool vcd_ = false;
    std::map<const CLI::Option*, std::string> names_;  // the field options by their option
    std::vector<std::vector<std::string>> values_ = std::vector<std::vector<std::string>>(9);
};

// Lines of help for the VALUES options.
extern const char* const kValuesHelp;

}  // namespace tolvane::cli
