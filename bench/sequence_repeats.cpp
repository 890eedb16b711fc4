// Times the search for the repeats of the first sequence header (the pass a rewrite makes before
// it writes) over a file the caller names: tolvane-bench-repeats FILE. Prints the seconds and the
// count of repeats found.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "common/ByteSource.h"
#include "common/FileReader.h"
#include "demux/SequenceHeaders.h"
#include "editing/SequenceRepeats.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    tolvane::SequenceHeaderAt first;
    {
        tolvane::FileReader reader{std::string(argv[1])};
        const auto headers = tolvane::ListSequenceHeaders(reader, 1);
        if (headers.empty()) {
            std::fprintf(stderr, "no sequence header in %s\n", argv[1]);
            return 1;
        }
        first = headers.front();
    }
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    const auto start = std::chrono::steady_clock::now();
    const auto repeats = tolvane::FindSequenceRepeats(fd, first.position, first.bytes);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(fd);
    if (!repeats) return 1;
    std::printf("%.3f %zu\n", seconds, repeats->positions.size());
    return 0;
}
