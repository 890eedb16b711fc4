/*
 * Lists the sequence headers of the first video stream by running ReadStreams with video payload
 * only, feeding each piece to a VideoStartCodeFinder that asks for the header's field bytes behind
 * sequence header start codes alone. Each code the finder tells becomes a SequenceHeaderAt. The
 * collector stops the reading once `most` are held.
 */
#include "demux/SequenceHeaders.h"

#include <algorithm>
#include <utility>

#include "demux/ProgramStreamReader.h"
#include "syntax/SequenceHeader.h"
#include "syntax/StartCodes.h"

namespace tolvane {

SequenceHeaderAt SequenceHeaderOf(const VideoStartCode& code) {
    SequenceHeaderAt h;
    h.startCodePosition = code.position;
    h.position = code.fieldsPosition;
    h.length = std::min<std::size_t>(code.fieldCount, h.bytes.size());
    std::copy_n(code.fields.begin(), h.length, h.bytes.begin());
    // A header cut short by the stream's end never counts as contiguous.
    h.contiguous = code.together && h.length == h.bytes.size();
    return h;
}

std::vector<SequenceHeaderAt> ListSequenceHeaders(ByteSource& source, std::size_t most) {
    class Collector : public PayloadSink, public VideoStartCodeListener {
      public:
        explicit Collector(std::size_t most) : most_(most), finder_(Codes(), *this) {}
        bool Payload(const PayloadPiece& piece) override {
            return finder_.Feed(piece.bytes, piece.position);
        }
        bool StartCode(const VideoStartCode& code) override {
            headers.push_back(SequenceHeaderOf(code));
            // False here stops the finder, and through the sink ReadStreams too.
            return headers.size() < most_;
        }
        void Finish() {
            // At the limit, pending codes stay untold, so the list never exceeds `most`.
            if (headers.size() < most_) finder_.Finish();
        }
        std::vector<SequenceHeaderAt> headers;

      private:
        static std::array<std::int8_t, 256> Codes() {
            std::array<std::int8_t, 256> fields{};
            fields.fill(-1);
            fields[syntax::kSequenceHeaderCode] =
                static_cast<std::int8_t>(syntax::kSequenceHeaderBytes);
            return fields;
        }
        std::size_t most_;
        VideoStartCodeFinder finder_;
    } collector(most);
    // Needed because StartCode pushes before checking the limit.
    if (most == 0) return {};
    ReadStreams(source, collector, {});
    collector.Finish();
    return std::move(collector.headers);
}

}  // namespace tolvane
