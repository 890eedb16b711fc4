// The recovery file: the header bytes that a rewrite overwrote, with their positions, so that a
// restore can put them back; and behind them a trailer that names the stream they belong with.
//
// The record (little-endian; its bytes are exactly those of every recovery file ever written, so
// a reader of the record alone reads a file with a trailer as before):
//   0       2  signed 16-bit L, the length of the identification text (31)
//   2       L  "Halvorn. Tolvane recovery file." (code page 932, no terminator)
//   2+L     4  signed 32-bit position of the first byte after the sequence header start code
//   6+L     8  the eight bytes that stood there
//   14+L    4  signed 32-bit position of the third byte of the first audio frame header
//   18+L    2  the two bytes that stood there
//
// The trailer, right after the record and up to the end of the file (offsets from its start,
// integers little-endian and unsigned):
//   0       4  "TVNT"
//   4       2  version: 1
//   6       4  N, the number of bytes of the fields that follow
//   10      N  fields, each: 2-byte kind, 4-byte length n, n bytes of content
// The fields of version 1:
//   kind 1  the stream's file name as the user named it (the last component of its path, which
//           the recovery file's own name is made from), its bytes as the file system has them
//   kind 2  the stream's size in bytes, 8 bytes
//   kind 3  the stream's digest, 8 bytes: 64-bit FNV-1a over the bytes that lie within 64 bytes
//           of the two saved header spans (before and after each, inside the file), taken in
//           file order around the sequence header and then around the audio header, leaving out
//           every byte of a saved span (the two of the record and those of kind 4). A rewrite
//           changes none of these bytes, so the digest stays what it was for the stream it names.
//   kind 4  further rewritten places: a 4-byte count, then for each an 8-byte 1-based position,
//           a 2-byte length m and the m bytes that stood there; a restore puts them back with the
//           record's two (the list may be empty)
// Kinds 1, 2 and 3 stand exactly once, kind 4 at most once (absent: an empty list). A reader
// skips kinds it does not know, so later fields are added without a new version; the version
// changes only when a field of this version changes its meaning, and a reader refuses versions
// it does not know. A file of the record alone (written before trailers existed) has no trailer
// and reads as before; anything else after the record makes the file unreadable.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/RecoveryPath.h"
#include "common/FileIo.h"
#include "common/Files.h"
#include "common/NewFile.h"

namespace tolvane {

inline constexpr std::string_view kRecoveryIdentification = "Halvorn. Tolvane recovery file.";
inline constexpr std::string_view kRecoveryTrailerTag = "TVNT";
inline constexpr std::uint16_t kRecoveryTrailerVersion = 1;
// No recovery file is longer: a restore reads at most this much of whatever lies under the name.
inline constexpr std::size_t kMaxRecoveryFileBytes = std::size_t{4} << 20;
// How far before and after each saved header span the digest looks.
inline constexpr std::int64_t kDigestReach = 64;

struct RecoveryRecord {
    std::int32_t sequenceHeaderPos = 0;
    std::array<std::uint8_t, 8> sequenceHeaderBytes{};
    std::int32_t audioHeaderPos = 0;
    std::array<std::uint8_t, 2> audioHeaderBytes{};

    bool operator==(const RecoveryRecord&) const = default;
};

// Bytes that a rewrite overwrote at one place of the stream.
struct SavedBytes {
    std::int64_t position = 0;  // 1-based position of the first byte
    std::vector<std::uint8_t> bytes;

    bool operator==(const SavedBytes&) const = default;
};

struct RecoveryTrailer {
    std::string streamName;
    std::uint64_t streamSize = 0;
    std::uint64_t streamDigest = 0;
    std::vector<SavedBytes> furtherPlaces;

    bool operator==(const RecoveryTrailer&) const = default;
};

std::string EncodeRecoveryRecord(const RecoveryRecord& record);
std::string EncodeRecoveryTrailer(const RecoveryTrailer& trailer);

// The stream's digest (see kind 3 above) from the file open on `fd`, `size` bytes long; nothing
// when a read failed.
std::optional<std::uint64_t> StreamDigest(int fd, std::int64_t size, const RecoveryRecord& record,
                                          std::span<const SavedBytes> furtherPlaces);

// The trailer for the stream open on `fd` under the path `streamPath` (its last component is the
// name): its size and digest as they are now. Nothing when it cannot be read.
std::optional<RecoveryTrailer> TrailerForStream(int fd, const std::filesystem::path& streamPath,
                                                const RecoveryRecord& record,
                                                std::vector<SavedBytes> furtherPlaces = {});

enum class RecoveryReadStatus {
    Ok,
    MissingOrTruncated,   // no such file, unreadable, a negative length, or it ends too early
    WrongIdentification,  // the text is not the identification text
    NotRegularFile,       // a FIFO, device, socket or folder stands under its name
    BadTrailer,           // the record is followed by bytes that are no trailer this program
                          // reads (or the file is longer than any recovery file)
};

struct RecoveryReadResult {
    RecoveryReadStatus status = RecoveryReadStatus::MissingOrTruncated;
    RecoveryRecord record;
    std::optional<RecoveryTrailer> trailer;  // nothing for a file of the record alone
};

// Reads at most kMaxRecoveryFileBytes, whatever the file's size.
RecoveryReadResult ReadRecoveryFile(const std::filesystem::path& path);
// The record and the trailer from the file's bytes (the whole file).
RecoveryReadResult DecodeRecoveryRecord(std::string_view bytes);

// Whether the trailer names the stream open on `fd` under `streamPath`: the same name, size and
// digest.
bool TrailerNamesStream(const RecoveryTrailer& trailer, int fd,
                        const std::filesystem::path& streamPath, const RecoveryRecord& record);

// The recovery file that a restore of `mpegPath` reads: the main window's name for it (a final
// ".MPG" or ".DAT" replaced by ".TVN"). For a stream whose name ends in ".DAT", which the batch
// gives "X.dat.TVN", that one is taken instead when it names the stream and the main window's
// does not, or when both do and it is the newer; also when it alone exists.
std::string RecoveryFileToRestore(const std::string& mpegPath);

// Replaces a stream's recovery file right before the stream is written in place, keeping the
// earlier recovery file aside until the stream's outcome is known: the new one stands under the
// name before the stream's first byte changes (so that a kill at any moment afterwards leaves a
// recovery file that gives the stream back), and a write that leaves the stream as it was puts
// the earlier one back. The earlier file is kept as a second hard link under a hidden name of
// the writers' own (".tolv" and six characters) beside it, held locked while it is kept; where
// the file system has no hard links, its bytes are kept in memory.
class RecoveryFileWriter {
  public:
    RecoveryFileWriter(std::filesystem::path path, FileIo& io);
    ~RecoveryFileWriter();  // drops the earlier file: the new one stays
    RecoveryFileWriter(const RecoveryFileWriter&) = delete;
    RecoveryFileWriter& operator=(const RecoveryFileWriter&) = delete;

    // Writes the record and the trailer for the stream `stream` (its device and inode, as
    // opened). Refused, with nothing changed: a name that leads to the stream itself (by any
    // link), an earlier recovery file whose trailer names another stream, and everything that
    // keeps a new file from being made there. `Reason()` tells why.
    bool Write(const RecoveryRecord& record, const RecoveryTrailer& trailer,
               const FileIdentity& stream);
    const std::string& Reason() const { return reason_; }

    // The stream was left as it was: the earlier recovery file goes back under its name. True
    // when there was one and it is back; false leaves the new one.
    bool PutBackEarlier();

  private:
    void KeepEarlierAside();
    void DropEarlier();

    FileIo& io_;
    std::filesystem::path path_;
    std::filesystem::path target_;  // the file the new one replaced (the path's, or its link's)
    std::filesystem::path aside_;   // the earlier file's second name while it is kept
    FileDescriptor asideLock_{-1};
    std::optional<std::string> earlierBytes_;  // where no second name could be made
    std::string reason_;
};

}  // namespace tolvane
