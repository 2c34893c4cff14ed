#pragma once
// Optional text log of the net library. Nothing in the game installs one;
// callers test netSystem's log for presence before writing.

#include <cstdio>
#include <string>
#include <vector>

#include "Source/net/netMutex.h"

namespace net {

class netLog {
public:
    // Creates or truncates the file at `path`; a log whose file cannot be
    // opened stays closed and ignores writes (isOpen() is false).
    explicit netLog(const std::string& path);
    virtual ~netLog();
    netLog(const netLog&) = delete;
    netLog& operator=(const netLog&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // Writes `text` before returning, with every line feed as CR LF and every
    // carriage return as a space. Safe from any thread.
    void write(const std::string& text);

private:
    std::vector<std::string> pending_;
    std::FILE* file_ = nullptr;
    netMutex mutex_;
};

}  // namespace net
