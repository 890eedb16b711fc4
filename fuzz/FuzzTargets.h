// The fuzz targets: each takes one input of arbitrary bytes and runs a parser over it. libFuzzer
// calls them through fuzz_main.cpp; the ordinary test run replays the checked-in corpus through
// the same functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvane::fuzz {

using FuzzTarget = int (*)(const std::uint8_t* data, std::size_t size);

// The file analysis: kind test, stream scanner (counting the pictures in its own pass with the
// smallest window, which must agree with the walk) and frame-count walk (over a descriptor, once
// with the smallest read windows so headers land on their boundaries, once with the usual ones),
// then the shown comment, its mascot script, the report and the bit-rate estimate.
int FuzzStreamAnalysis(const std::uint8_t* data, std::size_t size);
// The program-stream reader alone: its payload pieces are the input's own bytes in file order, the
// same through a file read in the smallest windows, and a sequence header listed as writable
// stands at its place; and the joints of a joined stream with the player's view of it read in
// pieces.
int FuzzStreamReader(const std::uint8_t* data, std::size_t size);
// The recovery file's record.
int FuzzRecoveryRecord(const std::uint8_t* data, std::size_t size);
// The batch rewrite's header search over the start of a file.
int FuzzBatchHeaders(const std::uint8_t* data, std::size_t size);
// The settings file text: lookups and updates of sections and keys taken from the input.
int FuzzSettingsText(const std::uint8_t* data, std::size_t size);
// Shift_JIS to UTF-8 and back, UTF-16, and the character length rule.
int FuzzShiftJis(const std::uint8_t* data, std::size_t size);
// Number reading, rounding and formatting.
int FuzzNumbers(const std::uint8_t* data, std::size_t size);
// The DAT conversion (small read blocks, so packs straddle them): the target holds whole packs.
int FuzzDatConversion(const std::uint8_t* data, std::size_t size);
// The GOP scan over a descriptor, with windows small enough (chosen by the first two bytes) that
// start codes land on their boundaries; the report body must not depend on the window size.
int FuzzGopScan(const std::uint8_t* data, std::size_t size);

// The bit-rate analysis and the buffer model over a memory source: the pictures and their headers
// never add up to more than the video payload, every interval kind adds up to all the bits, and
// the model's numbers are finite.
int FuzzBitrateModel(const std::uint8_t* data, std::size_t size);

// The CUE sheet parser, and the image a sheet describes (beside a small image file): a sheet is
// read or refused, its tracks rise and lie within their file.
int FuzzCueSheet(const std::uint8_t* data, std::size_t size);
// A Video-CD track read in place: the input as a .DAT file reads, in views of any size, as its
// conversion writes; as a lone disc image, its tracks lie within it.
int FuzzDiscTrack(const std::uint8_t* data, std::size_t size);

struct NamedTarget {
    std::string_view name;  // the corpus folder under fuzz/corpus
    FuzzTarget run;
};
inline constexpr NamedTarget kTargets[] = {
    {"stream_analysis", FuzzStreamAnalysis},
    {"stream_reader", FuzzStreamReader},
    {"recovery_record", FuzzRecoveryRecord},
    {"batch_headers", FuzzBatchHeaders},
    {"settings_text", FuzzSettingsText},
    {"shift_jis", FuzzShiftJis},
    {"numbers", FuzzNumbers},
    {"dat_conversion", FuzzDatConversion},
    {"gop_scan", FuzzGopScan},
    {"bitrate_model", FuzzBitrateModel},
    {"cue_sheet", FuzzCueSheet},
    {"disc_track", FuzzDiscTrack},
};

}  // namespace tolvane::fuzz
