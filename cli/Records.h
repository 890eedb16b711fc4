// The records the reporting commands print: one JSON schema for every command (SchemaVersion,
// FilePath, ExitStatus, Failures, then the command's own keys), printed as one object for one
// record, as an array for several, or as JSON Lines.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "Outcomes.h"

namespace CLI {
class App;
}

namespace tolvane::cli {

using Json = nlohmann::ordered_json;

// Raised when a key is renamed or removed or changes its type; new keys leave it as it is.
constexpr int kSchemaVersion = 1;

enum class JsonMode { Text, Document, Lines };

// --json and --json-lines on `command`, with their help lines in kJsonHelp.
class JsonOptions {
  public:
    void AddTo(CLI::App& command);
    JsonMode Mode() const;

  private:
    bool json_ = false;
    bool lines_ = false;
};

extern const char* const kJsonHelp;

// --json and -q of the writing commands, whose outcome is one record.
struct OutcomeOptions {
    bool json = false;
    bool quiet = false;
    void AddTo(CLI::App& command);
};

extern const char* const kOutcomeHelp;

// Runs one writing operation on `path` with the words going where the options say, and with
// --json prints its outcome as one record: NewRecord, the keys `operation` adds, then AddOutcome.
int ReportOutcome(const OutcomeOptions& options, const std::string& path,
                  const std::function<int(const Output& io, Json& record)>& operation);

// A record's first keys: the schema version and the path as given.
Json NewRecord(const std::string& filePath);
// The outcome keys every record ends with: the exit status of the file and its failure lines.
void AddOutcome(Json& record, int exitStatus, const OutcomeLines& lines);

// A number text of a window's field ("1,807.80", "50") as a JSON number; null when it is not one.
Json NumberOfText(std::string_view text);

// Prints records as they come: one object when there is one record and no JSON Lines, else an
// array (or one line per record). The array is closed when the printer ends.
class RecordPrinter {
  public:
    RecordPrinter(JsonMode mode, std::size_t records);
    ~RecordPrinter();
    RecordPrinter(const RecordPrinter&) = delete;
    RecordPrinter& operator=(const RecordPrinter&) = delete;

    void Print(const Json& record);
    // Prints a record that `write` writes itself, without a line end: in one line when `compact`
    // (JSON Lines), else as the pretty printer does. False when `write` failed.
    bool PrintWritten(const std::function<bool(std::FILE* out, bool compact)>& write);

  private:
    JsonMode mode_;
    bool array_;
    std::size_t printed_ = 0;
};

// The worst of two exit statuses: a changed file (3) over a usage error (2) over a failure (1).
int Worst(int a, int b);

}  // namespace tolvane::cli
