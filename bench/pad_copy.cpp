// Times the padded copy alone (the work behind the rewrite button with the padding option on),
// on a file that the caller names: tolvane-bench-pad SOURCE OUTPUT. The header positions come from
// the batch's own header search, so no analysis runs before the copy.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "editing/BatchRewrite.h"
#include "editing/PaddedCopy.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE OUTPUT\n", argv[0]);
        return 2;
    }
    std::string head(tolvane::kBatchReadBytes, '\0');
    std::ifstream in(argv[1], std::ios::binary);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    const auto headers = tolvane::FindBatchHeaders(head);
    if (!headers) {
        std::fprintf(stderr, "no headers in %s\n", argv[1]);
        return 1;
    }
    tolvane::PaddedCopyRequest request;
    request.sourcePath = argv[1];
    request.outputPath = argv[2];
    request.info.VideoPaddingPackSize = 2324;
    request.info.SequenceHeaderPos = static_cast<std::int32_t>(headers->sequenceHeaderPos);
    request.info.AudioHeaderPos = static_cast<std::int32_t>(headers->audioHeaderPos);
    request.info.SequenceHeaderBytes = headers->sequenceBytes;
    request.info.AudioHeaderBytes = headers->audioBytes;
    request.fields = tolvane::StartUpFieldValues();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = static_cast<bool>(tolvane::WritePaddedCopy(request));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f\n", seconds);
    return ok ? 0 : 1;
}
