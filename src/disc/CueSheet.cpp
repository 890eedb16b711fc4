/*
 * Parses CUE sheet text line by line into a list of tracks, refusing the whole sheet at the first
 * line outside the subset. Each line is split into words and its first word is matched as a
 * command in any letter case. FILE sets the file that later TRACK lines belong to, TRACK opens a
 * track, and INDEX fills the last track's INDEX 00 and 01 as sector counts. Two pieces of state
 * carry across lines: the current file and the last index time in it, which must never decrease.
 * On any refusal the tracks gathered so far are dropped.
 */
#include "disc/CueSheet.h"

#include <array>
#include <cctype>

#include "common/AsciiCase.h"

namespace tolvane {
namespace {

// The frames of mm:ss:ff are CD sectors, 75 to a second.
constexpr std::int64_t kFramesPerSecond = 75;

// The words of a line: a quoted word is one word without its quotes.
std::optional<std::vector<std::string>> Words(std::string_view line) {
    std::vector<std::string> words;
    std::size_t k = 0;
    while (k < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[k]))) {
            ++k;
            continue;
        }
        // A quote starts a quoted word only at the start of a word; inside an unquoted word it
        // stays a plain character. A quoted word keeps its spaces. An opening quote with no
        // closing one refuses the line.
        if (line[k] == '"') {
            const std::size_t end = line.find('"', k + 1);
            if (end == std::string_view::npos) return std::nullopt;
            words.emplace_back(line.substr(k + 1, end - k - 1));
            k = end + 1;
            continue;
        }
        std::size_t end = k;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
        words.emplace_back(line.substr(k, end - k));
        k = end;
    }
    return words;
}

bool Is(std::string_view word, std::string_view keyword) {
    return EqualsIgnoringAsciiCase(word, keyword);
}

// A whole number of at most `digits` digits.
std::optional<int> Number(std::string_view text, std::size_t digits) {
    // The digit limit keeps the value inside int: three digits give at most 999. Signs, spaces and
    // an empty text all give nothing.
    if (text.empty() || text.size() > digits) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// mm:ss:ff as sectors.
std::optional<std::int64_t> Time(std::string_view text) {
    // Two colons are needed; a third colon lands in the frames part and fails there as a
    // non-digit. Example: 01:02:03 gives (1 * 60 + 2) * 75 + 3 = 4653 sectors.
    const std::size_t a = text.find(':');
    const std::size_t b = a == std::string_view::npos ? a : text.find(':', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    const auto m = Number(text.substr(0, a), 3);
    const auto s = Number(text.substr(a + 1, b - a - 1), 2);
    const auto f = Number(text.substr(b + 1), 2);
    // Seconds must be below 60 and frames below 75, while minutes may run to 999.
    if (!m || !s || !f || *s >= 60 || *f >= kFramesPerSecond) return std::nullopt;
    return (static_cast<std::int64_t>(*m) * 60 + *s) * kFramesPerSecond + *f;
}

}  // namespace

// A value outside the three enumerators falls through the switch to an empty text.
const char* CueModeText(CueTrackMode mode) {
    switch (mode) {
        case CueTrackMode::Mode2Raw:
            return "MODE2/2352";
        case CueTrackMode::Mode1Raw:
            return "MODE1/2352";
        case CueTrackMode::Audio:
            return "AUDIO";
    }
    return "";
}

CueParse ParseCueSheet(std::string_view text) {
    CueParse out;
    std::optional<std::string> file;
    std::int64_t lastIndex = -1;  // the last index time in the current file
    int lineNumber = 0;
    // Every refusal goes through here. The tracks read so far are cleared and the error takes the
    // number of the line being read, so a refused sheet never carries tracks.
    const auto fail = [&](const std::string& what) {
        out.tracks.clear();
        out.error = "line " + std::to_string(lineNumber) + ": " + what;
        return out;
    };
    // A UTF-8 byte order mark before the first line is passed over.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        ++lineNumber;
        // Lines end at LF and the last line needs none. A final LF yields no extra empty line,
        // because the loop stops once the text is empty.
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // A CR before the LF is dropped, so CR LF sheets read the same as LF ones.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto words = Words(line);
        if (!words) return fail("a quoted name without its closing quote");
        if (words->empty()) continue;
        const std::string& key = words->front();
        if (Is(key, "FILE")) {
            if (words->size() != 3) return fail("FILE takes a name and a type");
            if (!Is((*words)[2], "BINARY"))
                return fail("FILE of type " + (*words)[2] + " is not read (only BINARY)");
            if ((*words)[1].empty()) return fail("FILE without a name");
            file = (*words)[1];
            // Index times count from the start of each FILE, so the going-back check starts over
            // with each file.
            lastIndex = -1;
        } else if (Is(key, "TRACK")) {
            if (!file) return fail("TRACK before any FILE");
            if (words->size() != 3) return fail("TRACK takes a number and a mode");
            const auto number = Number((*words)[1], 2);
            if (!number || *number < 1) return fail("track number '" + (*words)[1] + "'");
            // Track numbers must rise strictly, but gaps are allowed: 1 then 3 is read, 2 then 2
            // is not.
            if (!out.tracks.empty() && *number <= out.tracks.back().number)
                return fail("track " + std::to_string(*number) + " after track " +
                            std::to_string(out.tracks.back().number));
            // The previous track must have its INDEX 01 before a new TRACK opens; the last track
            // is checked after the loop.
            if (!out.tracks.empty() && out.tracks.back().index1 < 0)
                return fail("track " + std::to_string(out.tracks.back().number) +
                            " has no INDEX 01");
            CueTrack track;
            track.number = *number;
            track.file = *file;
            const std::string& mode = (*words)[2];
            if (Is(mode, "MODE2/2352")) {
                track.mode = CueTrackMode::Mode2Raw;
            } else if (Is(mode, "MODE1/2352")) {
                track.mode = CueTrackMode::Mode1Raw;
            } else if (Is(mode, "AUDIO")) {
                track.mode = CueTrackMode::Audio;
            } else {
                return fail("track mode " + mode +
                            " is not read (only MODE2/2352, MODE1/2352 or AUDIO)");
            }
            out.tracks.push_back(track);
        } else if (Is(key, "INDEX")) {
            // Tracks are only added after a FILE, so *file is reached only when it is set. An
            // INDEX after a new FILE but before its first TRACK fails, because the last track
            // still names the old file.
            if (out.tracks.empty() || out.tracks.back().file != *file)
                return fail("INDEX before any TRACK of its FILE");
            if (words->size() != 3) return fail("INDEX takes a number and a time");
            const auto number = Number((*words)[1], 2);
            const auto time = Time((*words)[2]);
            if (!number) return fail("index number '" + (*words)[1] + "'");
            if (!time) return fail("time '" + (*words)[2] + "' (mm:ss:ff, 75 frames a second)");
            // Equal times pass. The check spans tracks, so a track's INDEX 00 may not lie before
            // the previous track's INDEX 01 in the same file.
            if (*time < lastIndex) return fail("INDEX " + (*words)[2] + " goes back");
            lastIndex = *time;
            CueTrack& track = out.tracks.back();
            // INDEX 00 may come only first and once, and INDEX 01 only once. Other numbers are
            // allowed only after INDEX 01 and are otherwise passed over, though their times still
            // move lastIndex.
            if (*number == 0) {
                if (track.index0 >= 0 || track.index1 >= 0) return fail("INDEX 00 out of place");
                track.index0 = *time;
            } else if (*number == 1) {
                if (track.index1 >= 0) return fail("a second INDEX 01");
                track.index1 = *time;
            } else if (track.index1 < 0) {
                return fail("INDEX " + (*words)[1] + " before INDEX 01");
            }
        } else {
            // These commands are matched in any letter case, and their lines are dropped unread.
            static constexpr std::array<std::string_view, 10> kPassedOver = {
                "CATALOG", "CDTEXTFILE", "FLAGS",      "ISRC",  "PERFORMER",
                "POSTGAP", "PREGAP",     "SONGWRITER", "TITLE", "REM"};
            bool known = false;
            for (const std::string_view k : kPassedOver) known = known || Is(key, k);
            if (!known) return fail("unknown command '" + key + "'");
        }
    }
    // These end checks set the error without a line number.
    if (out.tracks.empty()) {
        out.error = "no TRACK in the sheet";
    } else if (out.tracks.back().index1 < 0) {
        out.error = "track " + std::to_string(out.tracks.back().number) + " has no INDEX 01";
        out.tracks.clear();
    }
    return out;
}

}  // namespace tolvane
