#pragma once
// Records packages into a file in frames (one per tick of its owner), or
// plays such a file back frame by frame. A frame is the message of a
// netFrame {reserved, recordCount N, recordBytes B} followed by N records of
// {length L, L message bytes}.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "Source/net/netBuffer.h"
#include "Source/net/netPackage.h"

namespace net {

class netPackageFile {
public:
    enum Mode : uint32_t { recordMode = 0, replayMode = 1 };

    // Any mode other than record or replay makes the file inert.
    explicit netPackageFile(uint32_t mode);
    virtual ~netPackageFile();
    netPackageFile(const netPackageFile&) = delete;
    netPackageFile& operator=(const netPackageFile&) = delete;

    // Closes an open file, then opens `path`: replay reads an existing file,
    // record creates or truncates one. True when a file is open afterwards.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    // Record: writes one frame of the packages recorded since the last tick
    // (an empty frame when there are none). Replay: reads one frame; a frame
    // whose header or records do not fit the file yields nothing more than
    // its complete records.
    void tick();
    // Record mode: appends the package's message to the pending frame.
    void record(const netPackage& package);
    // Replay mode: the next package of the last frame read (targetId from
    // the recording, senderId 0), or null when none is left; records without
    // a factory are skipped.
    std::unique_ptr<netPackage> next();

    size_t pendingCount() const { return pending_.size(); }

private:
    void writeFrame();
    void readFrame();

    uint32_t mode_;
    std::FILE* file_ = nullptr;
    std::deque<std::unique_ptr<netBuffer>> pending_;
};

}  // namespace net
