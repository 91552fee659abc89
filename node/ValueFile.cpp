/*
 * Opens only regular files and reads them as a text-mode stream would. CRs are dropped, a Ctrl-Z
 * ends the data until Rewind clears it, and each call yields one line or one piece of at most
 * kMaxPiece bytes.
 */
#include "node/ValueFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace node {

std::unique_ptr<TValueFile> TValueFile::Open(const std::string& path) {
    if (path.empty()) return nullptr;
    // Non-blocking so that opening a FIFO cannot hang before the type check.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // With the type checked, blocking mode is restored so that later reads behave as on an
    // ordinary file.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TValueFile>(new TValueFile(file));
}

TValueFile::~TValueFile() { std::fclose(file_); }

bool TValueFile::ReadLine(std::string& line) {
    line.clear();
    if (ended_) return false;
    // A file that grew since the last end is read on.
    std::clearerr(file_);
    // A longer line comes out over several calls: 300 bytes before the LF give 127, then 127, then
    // 46 plus the LF.
    while (line.size() < kMaxPiece) {
        const int c = std::getc(file_);
        if (c == EOF) break;
        if (c == 0x1A) {
            ended_ = true;
            break;
        }
        if (c == '\r') continue;
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    if (std::ferror(file_)) {
        line.clear();
        return false;
    }
    // Reaching EOF before any byte gives false, yet a later call may read on if the file grew.
    return !line.empty();
}

void TValueFile::Rewind() {
    std::fseek(file_, 0, SEEK_SET);
    std::clearerr(file_);
    ended_ = false;
}

}  // namespace node
