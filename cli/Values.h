// The VALUES options shared by write, pad and batch: each sets one edit field as if typed into it
// (number fields get their focus-loss range check); --vcd is the Video-CD values button.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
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

// The list text a typed value stands for: the list's own text in any letter case, a channel
// mode's English name, or a number equal to an entry's ("25" for 25.000, "224k" for 224000);
// nothing when it stands for none.
std::optional<std::string> ListEntryText(CodeList list, std::string_view typed);

// What a list option accepts: its texts (the channel modes by their English names) joined by
// `separator`.
std::string AcceptedValues(CodeList list, std::string_view separator);

// The help of the VALUES options, every list whole.
std::string ValuesHelp();

}  // namespace tolvane::cli
