/*
 * Prints the JSON records of the reporting and writing commands on stdout. JsonOptions and
 * OutcomeOptions add their flags to a CLI11 command. ReportOutcome runs one operation with its
 * lines gathered and then prints the finished record. RecordPrinter frames records as a single
 * object, an array or JSON Lines, and PrintWritten lets a writer that streams its own text sit
 * inside the same framing.
 */
#include "Records.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tolvane::cli {
namespace {

void Write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

std::string Dump(const Json& j, int indent) {
    // Indent -1 prints on one line; UTF-8 is kept, and bytes that are not UTF-8 become U+FFFD
    // instead of throwing.
    return j.dump(indent, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

}  // namespace

const char* const kJsonHelp =
    "  --json        print JSON: one object for one FILE, an array of objects for several\n"
    "  --json-lines  print JSON Lines: one object a line, one line a FILE\n";

void JsonOptions::AddTo(CLI::App& command) {
    command.add_flag("--json", json_);
    command.add_flag("--json-lines", lines_);
}

JsonMode JsonOptions::Mode() const {
    // When both flags are given, JSON Lines wins.
    if (lines_) return JsonMode::Lines;
    return json_ ? JsonMode::Document : JsonMode::Text;
}

const char* const kOutcomeHelp =
    "  -q, --quiet   leave out the notices and the progress; failures are still told\n"
    "  --json        print the outcome as one JSON object: FilePath, ExitStatus, the Notices\n"
    "                and the Failures (also told on stderr)\n";

void OutcomeOptions::AddTo(CLI::App& command) {
    command.add_flag("--json", json);
    command.add_flag("-q,--quiet", quiet);
}

int ReportOutcome(const OutcomeOptions& options, const std::string& path,
                  const std::function<int(const Output& io, Json& record)>& operation) {
    OutcomeLines lines;
    // The path becomes io.file so printed failures name it; with --json the lines are gathered for
    // the record.
    const Output io{stdout, stderr, path, options.quiet, options.json ? &lines : nullptr};
    Json record = NewRecord(path);
    const int status = operation(io, record);
    if (options.json) {
        AddOutcome(record, status, lines);
        // A record count of 1 prints a bare object with no array around it.
        RecordPrinter(JsonMode::Document, 1).Print(record);
    }
    return status;
}

Json NewRecord(const std::string& filePath) {
    Json record;
    record["SchemaVersion"] = kSchemaVersion;
    record["FilePath"] = filePath;
    return record;
}

void AddOutcome(Json& record, int exitStatus, const OutcomeLines& lines) {
    record["ExitStatus"] = exitStatus;
    // Notices appear only when there are some, but Failures is always present, possibly as an
    // empty array.
    if (!lines.notices.empty()) record["Notices"] = lines.notices;
    record["Failures"] = lines.failures;
}

Json NumberOfText(std::string_view text) {
    std::string plain;
    for (const char c : text)
        if (c != ',') plain += c;
    // Commas are dropped first, so "1,807.80" becomes 1807.8 through strtod, and "50" becomes the
    // integer 50. An empty text, or one longer than 40 characters, gives null.
    if (plain.empty() || plain.size() > 40) return nullptr;
    char* end = nullptr;
    if (plain.find_first_of(".eE") == std::string::npos) {
        const long long whole = std::strtoll(plain.c_str(), &end, 10);
        if (end == plain.c_str() + plain.size()) return whole;
    }
    const double value = std::strtod(plain.c_str(), &end);
    // Text such as "inf" fails strtoll, then strtod parses it to a value that is not finite, so
    // the result is null.
    if (end != plain.c_str() + plain.size() || !std::isfinite(value)) return nullptr;
    return value;
}

RecordPrinter::RecordPrinter(JsonMode mode, std::size_t records)
    : mode_(mode), array_(mode == JsonMode::Document && records != 1) {
    if (array_) Write("[");
}

RecordPrinter::~RecordPrinter() {
    // When elements were printed, the closing bracket goes on its own line after the last one.
    if (array_) Write(printed_ ? "\n]\n" : "]\n");
}

void RecordPrinter::Print(const Json& record) {
    if (mode_ == JsonMode::Lines) {
        Write(Dump(record, -1) + "\n");
    } else if (array_) {
        // The separator goes before each element, so the array never ends in a comma.
        Write((printed_ ? ",\n" : "\n") + Dump(record, 2));
    } else {
        Write(Dump(record, 2) + "\n");
    }
    ++printed_;
    std::fflush(stdout);
}

bool RecordPrinter::PrintWritten(const std::function<bool(std::FILE*, bool)>& write) {
    if (array_) Write(printed_ ? ",\n" : "\n");
    // The compact flag is true exactly in JSON Lines mode; outside an array the line end is added
    // here, since the writer adds none.
    const bool written = write(stdout, mode_ == JsonMode::Lines);
    if (!array_) Write("\n");
    ++printed_;
    // A failed flush also counts as a failed write.
    return written && std::fflush(stdout) == 0;
}

int Worst(int a, int b) {
    // 3 the file is changed, 2 a usage error, 1 a failure, 0 success: the larger is the worse.
    return std::max(a, b);
}

}  // namespace tolvane::cli
