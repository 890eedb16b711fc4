// Streams joined end to end (`cat a.mpg b.mpg`) start their clock again at every joint: the system
// clock reference of the packs and the time stamps of the packets run from about 0 in each part.
// A player that positions by time then finds frame N in every part at once. This walk finds the
// joints of an MPEG-1 program stream and the shift that makes each part's time stamps go on from
// where the part before it ended (its first picture one frame period after the previous part's
// last), and a view of the file's bytes with those shifts applied, so that the player sees one
// stream whose time runs through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tolvane {

// A five-byte time stamp field of the file (a pack's clock reference, a packet's PTS or DTS).
struct TimestampField {
    std::int64_t offset = 0;  // of its first byte
    std::uint64_t value = 0;  // 33 bits, 90 kHz
    std::uint8_t prefix = 0;  // the high four bits of its first byte
    std::uint32_t part = 0;   // the joined part it lies in
};

struct TimestampJoints {
    std::vector<TimestampField> fields;  // in file order
    std::vector<std::int64_t> shift;     // ticks of 90 kHz added to each part's time stamps
    std::vector<std::int64_t> pictures;  // pictures of each part
    std::size_t Parts() const { return shift.size(); }
};

// Walks the packs of the open file (read with pread from offset 0; not closed here). `frameTicks`
// is one frame period in ticks of 90 kHz (3003 for 30000/1001). Nothing when the file cannot be
// read or is not an MPEG-1 program stream.
std::optional<TimestampJoints> FindTimestampJoints(int fd, std::int64_t frameTicks);

// Applies the shifts to `bytes`, which hold the file's bytes from `position` on. A field that
// begins before `position` or ends after the bytes is changed in the part that is there.
void ShiftTimestamps(const TimestampJoints& joints, std::int64_t position, unsigned char* bytes,
                     std::size_t size);

}  // namespace tolvane
