/*
 * Keeps a small recovery file for a stream so that header bytes changed in place can be put back.
 * The file holds a record of the two header positions with their old bytes, and optionally a
 * trailer naming the stream by file name, size and a digest of the bytes around the saved places.
 * The encode and decode functions fix that little-endian layout, and ReadRecoveryFile reads at
 * most kMaxRecoveryFileBytes of it. TrailerNamesStream recomputes the digest to tell whether a
 * trailer belongs to an open stream. RecoveryFileWriter writes a new file through NewFile and
 * keeps the earlier one aside so that PutBackEarlier can restore it; otherwise the destructor
 * discards it.
 */
#include "editing/RecoveryFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

namespace tolvane {
namespace {

// Appends the low `bytes` bytes of `value`, least significant first: PutLe(out, 0x1234, 2) appends
// 0x34 then 0x12, and any higher bytes are dropped.
void PutLe(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The inverse of PutLe: it builds the number from the last byte down to the first. The caller must
// ensure at + bytes lies inside `in`, since nothing here checks it.
std::uint64_t GetLe(std::string_view in, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(in[at + static_cast<std::size_t>(i)]);
    return value;
}

void PutBytes(std::string& out, std::span<const std::uint8_t> bytes) {
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Each trailer field is stored as a 2-byte kind, a 4-byte length and that many bytes of content.
enum TrailerKind : std::uint16_t {
    kStreamName = 1,
    kStreamSize = 2,
    kStreamDigest = 3,
    kFurtherPlaces = 4,
};

void PutField(std::string& out, TrailerKind kind, std::string_view content) {
    PutLe(out, kind, 2);
    PutLe(out, content.size(), 4);
    out.append(content);
}

// The tag takes 4 bytes, the version 2 and N 4; each field's kind takes 2 and its length 4.
constexpr std::size_t kTrailerHead = 10;  // tag, version, N
constexpr std::size_t kFieldHead = 6;     // kind, length
// A saved place lies inside any file the program handles; the bound keeps the arithmetic on it
// far from overflowing.
constexpr std::uint64_t kLastPosition = std::uint64_t{1} << 62;

// Reads the fields of a trailer (the N bytes after its head). False when they are not those of
// version 1.
bool DecodeFields(std::string_view fields, RecoveryTrailer& t) {
    // Each known kind may appear only once; a second copy makes the whole trailer unreadable
    // rather than letting one value win.
    bool haveName = false, haveSize = false, haveDigest = false, havePlaces = false;
    std::size_t at = 0;
    while (at < fields.size()) {
        // Space is compared as fields.size() - at (at never passes the size), so a 4-byte length
        // read from the file cannot overflow the check the way at + length could.
        if (fields.size() - at < kFieldHead) return false;
        const auto kind = static_cast<std::uint16_t>(GetLe(fields, at, 2));
        const std::uint64_t length = GetLe(fields, at + 2, 4);
        at += kFieldHead;
        if (fields.size() - at < length) return false;
        const std::string_view content = fields.substr(at, static_cast<std::size_t>(length));
        at += static_cast<std::size_t>(length);
        switch (kind) {
            case kStreamName:
                if (haveName) return false;
                t.streamName = std::string(content);
                haveName = true;
                break;
            case kStreamSize:
                if (haveSize || content.size() != 8) return false;
                t.streamSize = GetLe(content, 0, 8);
                haveSize = true;
                break;
            case kStreamDigest:
                if (haveDigest || content.size() != 8) return false;
                t.streamDigest = GetLe(content, 0, 8);
                haveDigest = true;
                break;
            case kFurtherPlaces: {
                // Holds a 4-byte count, then for each place an 8-byte position, a 2-byte size and
                // that many bytes. For example, one place at 100 with 3 bytes takes 4 + 10 + 3 =
                // 17 bytes, and any byte left over rejects the field.
                if (havePlaces || content.size() < 4) return false;
                havePlaces = true;
                const std::uint64_t count = GetLe(content, 0, 4);
                std::size_t p = 4;
                for (std::uint64_t i = 0; i < count; ++i) {
                    // A count larger than the entries present fails on the first missing entry, so
                    // a huge count read from the file ends the loop early.
                    if (content.size() - p < 10) return false;
                    const std::uint64_t position = GetLe(content, p, 8);
                    const auto size = static_cast<std::size_t>(GetLe(content, p + 8, 2));
                    p += 10;
                    // A saved place needs a 1-based position no greater than kLastPosition, and
                    // bytes that fit in what remains.
                    if (position < 1 || position > kLastPosition || content.size() - p < size)
                        return false;
                    SavedBytes place{static_cast<std::int64_t>(position), {}};
                    place.bytes.assign(content.begin() + static_cast<std::ptrdiff_t>(p),
                                       content.begin() + static_cast<std::ptrdiff_t>(p + size));
                    t.furtherPlaces.push_back(std::move(place));
                    p += size;
                }
                if (p != content.size()) return false;
                break;
            }
            default:  // a field of a later program: skipped
                break;
        }
    }
    // The places field is optional; without it, furtherPlaces stays as the caller passed it in.
    return haveName && haveSize && haveDigest;
}

// Hidden from ordinary listings, and of the form of the writers' other temporary names, so that
// whatever clears up after a kill knows it.
std::string TemporaryName() {
    // sizeof kChars counts the closing NUL, so the highest index picked is sizeof - 2, the '9'.
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Seeded once per thread, so threads never share the engine.
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    std::string name = ".tolv";
    for (int i = 0; i < 6; ++i) name.push_back(kChars[pick(random)]);
    return name;
}

// Flushes the folder holding `file`, so that a rename into it reaches the disk. A folder that
// cannot be opened, or an fsync that fails, is ignored.
void SyncFolder(const std::filesystem::path& file) {
    const std::filesystem::path folder =
        file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    const FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

// Lays out a 2-byte length, the identification text, then the sequence header's 4-byte position
// and its bytes, and the audio header's 4-byte position and its bytes.
std::string EncodeRecoveryRecord(const RecoveryRecord& r) {
    std::string out;
    PutLe(out, kRecoveryIdentification.size(), 2);
    out.append(kRecoveryIdentification);
    // Positions are stored in 4 bytes; the cast keeps only their low 32 bits.
    PutLe(out, static_cast<std::uint32_t>(r.sequenceHeaderPos), 4);
    PutBytes(out, r.sequenceHeaderBytes);
    PutLe(out, static_cast<std::uint32_t>(r.audioHeaderPos), 4);
    PutBytes(out, r.audioHeaderBytes);
    return out;
}

// Always writes all four fields, the places field even when it is empty (a count of 0), then puts
// the tag, the version and the fields' total length N in front.
std::string EncodeRecoveryTrailer(const RecoveryTrailer& t) {
    std::string fields;
    PutField(fields, kStreamName, t.streamName);
    std::string number;
    PutLe(number, t.streamSize, 8);
    PutField(fields, kStreamSize, number);
    number.clear();
    PutLe(number, t.streamDigest, 8);
    PutField(fields, kStreamDigest, number);
    std::string places;
    PutLe(places, t.furtherPlaces.size(), 4);
    for (const SavedBytes& place : t.furtherPlaces) {
        PutLe(places, static_cast<std::uint64_t>(place.position), 8);
        PutLe(places, place.bytes.size(), 2);
        PutBytes(places, place.bytes);
    }
    PutField(fields, kFurtherPlaces, places);

    std::string out(kRecoveryTrailerTag);
    PutLe(out, kRecoveryTrailerVersion, 2);
    PutLe(out, fields.size(), 4);
    return out + fields;
}

// Hashes the file's bytes within kDigestReach of the two headers, leaving out every saved span.
// The digest is therefore the same whether those spans hold the old or the new bytes, yet it
// changes when the bytes around them do. Nullopt is returned when a read fails.
std::optional<std::uint64_t> StreamDigest(int fd, std::int64_t size, const RecoveryRecord& record,
                                          std::span<const SavedBytes> furtherPlaces) {
    struct Span {
        std::int64_t first, end;  // 1-based, end exclusive
    };
    // The sequence header's 8 bytes and the audio header's 2 count as saved spans, alongside the
    // further places.
    std::vector<Span> saved{{record.sequenceHeaderPos, record.sequenceHeaderPos + 8},
                            {record.audioHeaderPos, record.audioHeaderPos + 2}};
    for (const SavedBytes& place : furtherPlaces)
        saved.push_back(
            {place.position, place.position + static_cast<std::int64_t>(place.bytes.size())});
    // Every byte is checked against every span, so the cost grows with the number of further
    // places.
    auto isSaved = [&](std::int64_t position) {
        return std::any_of(saved.begin(), saved.end(),
                           [&](const Span& s) { return position >= s.first && position < s.end; });
    };
    std::uint64_t hash = 0xCBF29CE484222325;  // 64-bit FNV-1a
    // Each window runs from kDigestReach before a header's span to kDigestReach after it, clipped
    // to positions 1..size. Bytes where the two windows overlap are hashed twice.
    for (const Span& around : {saved[0], saved[1]}) {
        const std::int64_t first = std::max<std::int64_t>(1, around.first - kDigestReach);
        const std::int64_t end = std::min(size + 1, around.end + kDigestReach);
        // A header lying wholly past the end of the file gives an empty window, which adds nothing
        // to the hash.
        if (first >= end) continue;
        std::vector<std::uint8_t> window(static_cast<std::size_t>(end - first));
        // Positions are 1-based, so the read starts at offset first - 1.
        if (!PreadAll(fd, window.data(), window.size(), first - 1)) return std::nullopt;
        for (std::size_t i = 0; i < window.size(); ++i) {
            if (isSaved(first + static_cast<std::int64_t>(i))) continue;
            hash ^= window[i];
            hash *= 0x100000001B3;
        }
    }
    return hash;
}

std::optional<RecoveryTrailer> TrailerForStream(int fd, const std::filesystem::path& streamPath,
                                                const RecoveryRecord& record,
                                                std::vector<SavedBytes> furtherPlaces) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    const auto digest = StreamDigest(fd, st.st_size, record, furtherPlaces);
    if (!digest) return std::nullopt;
    // Only the file name is stored, so the trailer keeps matching the stream when it is opened
    // from another folder.
    return RecoveryTrailer{streamPath.filename().string(), static_cast<std::uint64_t>(st.st_size),
                           *digest, std::move(furtherPlaces)};
}

RecoveryReadResult DecodeRecoveryRecord(std::string_view bytes) {
    RecoveryReadResult result;
    if (bytes.size() < 2) return result;
    // The length is read as a signed 16-bit number. A value of 0x8000 or more comes out negative
    // and leaves the status at its default, as a too-short input does.
    const auto length = static_cast<std::int16_t>(GetLe(bytes, 0, 2));
    if (length < 0) return result;
    const std::size_t textEnd = 2 + static_cast<std::size_t>(length);
    if (bytes.size() < textEnd) return result;
    if (bytes.substr(2, static_cast<std::size_t>(length)) != kRecoveryIdentification) {
        result.status = RecoveryReadStatus::WrongIdentification;
        return result;
    }
    // The 18 bytes are a 4-byte position, 8 sequence header bytes, a 4-byte position and 2 audio
    // header bytes.
    if (bytes.size() < textEnd + 18) return result;
    RecoveryRecord& r = result.record;
    r.sequenceHeaderPos = static_cast<std::int32_t>(GetLe(bytes, textEnd, 4));
    for (std::size_t i = 0; i < 8; ++i)
        r.sequenceHeaderBytes[i] = static_cast<std::uint8_t>(bytes[textEnd + 4 + i]);
    r.audioHeaderPos = static_cast<std::int32_t>(GetLe(bytes, textEnd + 12, 4));
    for (std::size_t i = 0; i < 2; ++i)
        r.audioHeaderBytes[i] = static_cast<std::uint8_t>(bytes[textEnd + 16 + i]);
    result.status = RecoveryReadStatus::Ok;

    const std::string_view rest = bytes.substr(textEnd + 18);
    if (rest.empty()) return result;  // the record alone
    // From here on the record stays filled in even when the trailer is rejected, and only the
    // status tells that the trailer failed.
    result.status = RecoveryReadStatus::BadTrailer;
    // N must equal exactly the bytes that remain after the 10-byte head, so bytes appended after
    // the trailer also reject it.
    if (rest.size() < kTrailerHead || rest.substr(0, 4) != kRecoveryTrailerTag ||
        GetLe(rest, 4, 2) != kRecoveryTrailerVersion ||
        GetLe(rest, 6, 4) != rest.size() - kTrailerHead)
        return result;
    RecoveryTrailer trailer;
    if (!DecodeFields(rest.substr(kTrailerHead), trailer)) return result;
    result.trailer = std::move(trailer);
    result.status = RecoveryReadStatus::Ok;
    return result;
}

RecoveryReadResult ReadRecoveryFile(const std::filesystem::path& path) {
    RecoveryReadResult result;
    const OpenedFile file = OpenRegularFile(path, O_RDONLY);
    if (!file.Ok()) {
        // Any other open failure, and any read failure below, leaves the status at its default.
        if (file.NotRegular()) result.status = RecoveryReadStatus::NotRegularFile;
        return result;
    }
    const auto size = static_cast<std::uint64_t>(file.info.st_size);
    std::string bytes(
        static_cast<std::size_t>(std::min<std::uint64_t>(size, kMaxRecoveryFileBytes)), '\0');
    if (!PreadAll(file.fd.get(), bytes.data(), bytes.size(), 0)) return result;
    result = DecodeRecoveryRecord(bytes);
    // A file longer than the cap was read cut short, so it never counts as Ok with a trailer: the
    // record is kept and the trailer dropped.
    if (size > kMaxRecoveryFileBytes && result.status == RecoveryReadStatus::Ok) {
        result.status = RecoveryReadStatus::BadTrailer;
        result.trailer.reset();
    }
    return result;
}

// True only when the name, the size and a digest recomputed over the open file all match the
// trailer. A failed fstat or read gives false.
bool TrailerNamesStream(const RecoveryTrailer& trailer, int fd,
                        const std::filesystem::path& streamPath, const RecoveryRecord& record) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    if (trailer.streamName != streamPath.filename().string() ||
        trailer.streamSize != static_cast<std::uint64_t>(st.st_size))
        return false;
    const auto digest = StreamDigest(fd, st.st_size, record, trailer.furtherPlaces);
    return digest && *digest == trailer.streamDigest;
}

// Picks between the two names a stream's recovery file may have. If only one exists, it is taken;
// if both exist, the batch name wins only when its trailer names this stream and either the window
// file's does not or the batch file is newer. For example, when both name the stream and the
// window file is newer, the window name is returned.
std::string RecoveryFileToRestore(const std::string& mpegPath) {
    const std::string windowName = RecoveryPathFor(mpegPath, /*replaceDat=*/true);
    const std::string batchName = RecoveryPathFor(mpegPath, /*replaceDat=*/false);
    if (batchName == windowName) return windowName;
    const std::string streamName = std::filesystem::path(mpegPath).filename().string();
    auto namesStream = [&](const std::string& path) {
        const RecoveryReadResult read = ReadRecoveryFile(path);
        return read.status == RecoveryReadStatus::Ok && read.trailer &&
               read.trailer->streamName == streamName;
    };
    // lstat reads a symbolic link's own time, and a name that cannot be examined counts as absent.
    auto modified = [](const std::string& path) -> std::optional<struct timespec> {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
        return st.st_mtim;
    };
    const auto windowTime = modified(windowName), batchTime = modified(batchName);
    if (!batchTime) return windowName;
    if (!windowTime) return batchName;
    const bool windowNames = namesStream(windowName), batchNames = namesStream(batchName);
    const bool batchNewer = std::tie(batchTime->tv_sec, batchTime->tv_nsec) >
                            std::tie(windowTime->tv_sec, windowTime->tv_nsec);
    return batchNames && (!windowNames || batchNewer) ? batchName : windowName;
}

RecoveryFileWriter::RecoveryFileWriter(std::filesystem::path path, FileIo& io)
    : io_(io), path_(std::move(path)) {}

// Any earlier file still kept aside when the writer goes away is discarded.
RecoveryFileWriter::~RecoveryFileWriter() { DropEarlier(); }

bool RecoveryFileWriter::Write(const RecoveryRecord& record, const RecoveryTrailer& trailer,
                               const FileIdentity& stream) {
    const std::string bytes = EncodeRecoveryRecord(record) + EncodeRecoveryTrailer(trailer);
    // The cap keeps every written file within what ReadRecoveryFile reads back whole.
    if (bytes.size() > kMaxRecoveryFileBytes) {
        reason_ = "too many rewritten places for one recovery file";
        return false;
    }
    // NewFile refuses a target that is the stream itself, which `stream`'s identity lets it tell.
    NewFile file(path_, io_, stream);
    if (!file.Ok()) {
        reason_ = file.Failure() == NewFileFailure::TargetIsSource
                      ? "its name leads to the stream itself"
                      : file.Reason();
        return false;
    }
    target_ = file.Target();
    // The recovery file of another stream of the same base name ("a.mpg" and "a.MPG" share
    // "a.TVN") holds that stream's only copy of its old bytes.
    if (const RecoveryReadResult earlier = ReadRecoveryFile(target_);
        earlier.status == RecoveryReadStatus::Ok && earlier.trailer &&
        earlier.trailer->streamName != trailer.streamName) {
        reason_ = "it is the recovery file of " + earlier.trailer->streamName;
        return false;
    }
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    if (!io_.WriteAt(file.fd(), data, 0)) {
        reason_ = std::strerror(errno);
        return false;
    }
    // The earlier file must be kept aside before Commit puts the new one under its name.
    KeepEarlierAside();
    if (!file.Commit()) {
        reason_ = file.Reason();
        // When the commit fails there is nothing to put back, so whatever was kept aside is
        // released.
        DropEarlier();
        return false;
    }
    return true;
}

void RecoveryFileWriter::KeepEarlierAside() {
    // O_NOFOLLOW refuses a symbolic link and O_NONBLOCK keeps a FIFO from blocking the open;
    // either way nothing is kept.
    FileDescriptor earlier(::open(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (earlier.get() < 0 || ::fstat(earlier.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    // Locked the way temporary files are held (flock), so that another run clearing up leftover
    // temporary files leaves it alone; without the lock it is still kept.
    static_cast<void>(::flock(earlier.get(), LOCK_SH | LOCK_NB));
    const std::filesystem::path folder =
        target_.parent_path().empty() ? std::filesystem::path(".") : target_.parent_path();
    // Up to 100 random names are tried; only a name collision (EEXIST) leads to another try. The
    // hard link keeps the earlier inode reachable after the rename replaces target_.
    for (int i = 0; i < 100; ++i) {
        const std::filesystem::path name = folder / TemporaryName();
        if (::link(target_.c_str(), name.c_str()) == 0) {
            aside_ = name;
            asideLock_ = std::move(earlier);
            return;
        }
        if (errno != EEXIST) break;
    }
    // The fallback keeps the earlier bytes in memory, and only when they fit the cap.
    if (static_cast<std::uint64_t>(st.st_size) > kMaxRecoveryFileBytes) return;
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    if (PreadAll(earlier.get(), bytes.data(), bytes.size(), 0)) earlierBytes_ = std::move(bytes);
}

// Restores the earlier file: first by renaming the aside link back, else, with no link, by
// rewriting the kept bytes. Either way, everything kept is released afterwards, and the result
// tells whether the file came back.
bool RecoveryFileWriter::PutBackEarlier() {
    bool back = false;
    if (!aside_.empty()) {
        back = io_.Rename(aside_, target_);
        if (back) {
            // Clearing the name stops DropEarlier from unlinking it again now that it has been
            // renamed over the target.
            aside_.clear();
            SyncFolder(target_);
        }
    } else if (earlierBytes_) {
        back = static_cast<bool>(WriteFileAtomically(target_, *earlierBytes_, io_));
    }
    DropEarlier();
    return back;
}

// Removes the aside link, releases its lock and forgets the kept bytes. A second call finds
// nothing left to do.
void RecoveryFileWriter::DropEarlier() {
    if (!aside_.empty()) ::unlink(aside_.c_str());
    aside_.clear();
    asideLock_.Close();
    earlierBytes_.reset();
}

}  // namespace tolvane
