// Every coded picture of a stream's video, read as a decoder reads it (the payload of stream E0,
// or a bare video stream): its coded size, type, place in decode and display order, the
// vbv_delay of its header, and the sequence part it belongs to.
//
// A picture's `size` runs from its start code to the next picture, GOP, sequence header or
// sequence end start code; the sequence headers, GOP headers and whatever else lies between the
// end of one picture and the start of the next are the next picture's `headerBytes`, so the two
// together are all the video bits a decoder's buffer lets go when it decodes the picture.
//
// Streams joined end to end are split into sequence parts: a part starts at the first sequence
// header, at each sequence header after a sequence end code, and at a sequence header whose
// next GOP header's time code is earlier than the GOP header before it (a stream joined to one
// that did not end its sequence starts its time codes again). A part's values (frame rate, bit
// rate, buffer size) are those of its first sequence header, the one a rewrite in place changes;
// the repeats of it within the part are passed over. Each part keeps its own frame rate, and the
// buffer model starts afresh in each.
//
// The memory held is proportional to the number of pictures; the stream's bytes are only passed
// through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/ByteSource.h"
#include "common/Progress.h"
#include "syntax/SequenceHeader.h"

namespace tolvane {

struct CodedPicture {
    std::int64_t position = 0;      // 1-based file position of its start code
    std::int64_t size = 0;          // bytes from its start code to the next picture or header
    std::int64_t headerBytes = 0;   // bytes between the previous picture's end and its start code
    std::int64_t endOffset = 0;     // video payload bytes up to its end
    std::int32_t displayIndex = 0;  // within its part: its GOP's first picture + temporal_reference
    std::int32_t gop = -1;          // GOP headers met before it, less one (-1: none yet)
    std::int32_t part = 0;
    std::uint16_t vbvDelay = 0;
    std::uint8_t codingType = 0;  // picture_coding_type: 1 I, 2 P, 3 B, 4 D

    std::int64_t Bytes() const { return size + headerBytes; }
    std::int64_t Bits() const { return Bytes() * 8; }
};

struct SequencePart {
    std::int32_t firstPicture = 0;
    std::int32_t pictures = 0;
    std::int64_t startOffset = 0;  // video payload bytes before its first sequence header
    std::int64_t endOffset = 0;    // video payload bytes up to the next part (or the end)
    std::int64_t position = 0;     // file position of its first sequence header (0: none)
    bool hasHeader = false;        // pictures before any sequence header form a part without
    syntax::SequenceHeader header;
    // Frames per second: of its sequence header, else (no header or no rate) of the nearest part
    // that has one, preferring those after it; 0 when no part has a rate.
    double frameRate = 0;
    double startTime = 0;  // seconds: the play time of the parts before it

    double Period() const { return frameRate > 0 ? 1.0 / frameRate : 0.0; }
};

struct CodedPictures {
    std::vector<CodedPicture> pictures;  // in decode (file) order
    std::vector<SequencePart> parts;
    bool programStream = false;
    std::int64_t payloadBytes = 0;  // video payload bytes read

    // Seconds from the stream's first picture to the decode slot of picture `i` (each picture a
    // frame period of its part) and to its display slot.
    double DecodeTime(std::size_t i) const;
    double DisplayTime(std::size_t i) const;
    double Duration() const;  // the play time of all pictures
    std::int64_t TotalBits() const;
};

enum class PictureReadEnd {
    Completed,
    Unreadable,  // not a regular file, missing, a folder: nothing read
    ReadFailed,  // a read failed part-way; what came before is kept
    Stopped,     // the observer asked to stop
};

struct PictureReadResult {
    PictureReadEnd end = PictureReadEnd::Completed;
    std::string reason;  // the system's text for a failure
    CodedPictures stream;
};

// Reads the pictures of `source`; the observer is told the file position reached (of `total`
// bytes, 0 when not known) every few megabytes.
PictureReadResult ReadCodedPictures(ByteSource& source, std::uint64_t total = 0,
                                    ProgressObserver* observer = nullptr);
// Opens `path` (a regular file only; the file is closed on every path) and reads its pictures.
PictureReadResult ReadCodedPictureFile(const std::string& path,
                                       ProgressObserver* observer = nullptr);

// The letter of a picture_coding_type ('I', 'P', 'B', 'D'; '?' for the others).
char CodingTypeLetter(int codingType);

}  // namespace tolvane
