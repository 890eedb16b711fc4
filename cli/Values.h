// The VALUES options shared by write, pad and batch: each sets one edit field as if typed into it
// (number fields get their focus-loss range check); --vcd is the Video-CD values button.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editing/EditFields.h"

namespace tolvane::cli {

struct ValueOptions {
    bool vcd = false;
    // Field assignments in the order given: (option name, value).
    std::vector<std::pair<std::string, std::string>> settings;
};

// Takes a VALUES option at args[i] (and its value at args[i + 1]); advances i past them. Nothing
// when args[i] is not a VALUES option; an error text when its value is missing.
std::optional<bool> TakeValueOption(const std::vector<std::string>& args, std::size_t& i,
                                    ValueOptions& out, std::string& error);

// Applies --vcd (with or without a file open), then each setting. An error text when a list
// value is not one of the list's texts.
std::optional<std::string> ApplyValueOptions(const ValueOptions& options, bool fileOpen,
                                             FieldValues& fields);

// Lines of help for the VALUES options.
extern const char* const kValuesHelp;

}  // namespace tolvane::cli
