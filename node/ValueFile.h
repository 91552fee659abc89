// The value file: bytes read one line per tick, as a Windows text-mode
// stream reads them (every CR dropped, Ctrl-Z ends the data), in pieces of at
// most 127 bytes.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace node {

class TValueFile {
public:
    static constexpr std::size_t kMaxPiece = 127;

    // Only a regular file opens: a folder would open on Linux and a FIFO would
    // block the window while it waits for a writer. nullptr when it cannot open.
    static std::unique_ptr<TValueFile> Open(const std::string& path);
    ~TValueFile();
    TValueFile(const TValueFile&) = delete;
    TValueFile& operator=(const TValueFile&) = delete;

    // One line, the LF kept when it fits; false when the data has ended
    // before the first byte of a line, or the file cannot be read.
    bool ReadLine(std::string& line);
    // Back to the first byte, with the end of the data forgotten.
    void Rewind();

private:
    explicit TValueFile(std::FILE* file) : file_(file) {}
    std::FILE* file_;
    bool ended_ = false;  // a Ctrl-Z was met
};

}  // namespace node
