// The value-file reader on any bytes: read to the end with rewinds between.
// Every piece is at most 127 bytes, holds no CR, never comes from beyond a
// Ctrl-Z, equals the piece that the line rules give, and the end comes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "check.h"
#include "node/ValueFile.h"

using fuzzcheck::Quote;

namespace {

// One read takes at most 127 bytes: the line buffer holds 128, the
// terminating zero included.
constexpr std::size_t kPiece = 127;

// The pieces the line rules give, worked out separately: data up to the first
// Ctrl-Z, CRs dropped, then up to 127 bytes ending after an LF.
std::vector<std::string> ExpectedPieces(std::string_view bytes) {
    std::string data;
    for (const char c : bytes.substr(0, bytes.find('\x1a')))
        if (c != '\r') data += c;
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : data) {
        piece += c;
        if (c == '\n' || piece.size() == kPiece) pieces.push_back(std::exchange(piece, {}));
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

const std::string& TempPath() {
    static const std::string path = [] {
        char name[] = "/tmp/fuzz-value-file-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        std::atexit([] { unlink(TempPath().c_str()); });
        return std::string(name);
    }();
    return path;
}

}  // namespace

// Input: one byte that decides where to rewind, then the file's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::uint32_t rewinds = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    {
        std::FILE* f = std::fopen(TempPath().c_str(), "wb");
        if (f == nullptr) return 0;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const auto file = node::TValueFile::Open(TempPath());
    FUZZ_CHECK(file != nullptr, "a regular file did not open");
    const std::vector<std::string> expected = ExpectedPieces(bytes);

    // Up to three rewinds, each after the piece that the next three bits count.
    std::size_t next = 0;
    std::string line;
    for (std::size_t reads = 0;; ++reads) {
        FUZZ_CHECK(reads <= 9 * (expected.size() + 2), "the end never came");
        const bool got = file->ReadLine(line);
        if (!got) {
            FUZZ_CHECK(next == expected.size(), "the data ended after " + std::to_string(next) +
                                                    " of " + std::to_string(expected.size()) +
                                                    " pieces");
            FUZZ_CHECK(!file->ReadLine(line), "a read after the end gave " + Quote(line));
            break;
        }
        FUZZ_CHECK(line.size() <= kPiece && line.find('\r') == std::string::npos,
                   "piece " + Quote(line));
        FUZZ_CHECK(next < expected.size() && line == expected[next],
                   "piece " + std::to_string(next) + " is " + Quote(line) + ", expected " +
                       (next < expected.size() ? Quote(expected[next]) : "the end"));
        ++next;
        if (rewinds != 0 && (rewinds & 7) == next % 8) {
            file->Rewind();
            next = 0;
            rewinds >>= 3;
        }
    }
    // A rewind after the end plays the data from its first piece again.
    file->Rewind();
    const bool again = file->ReadLine(line);
    FUZZ_CHECK(again == !expected.empty() && (!again || line == expected[0]),
               "after the rewind: " + Quote(line));
    return 0;
}
