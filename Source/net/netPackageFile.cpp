#include "Source/net/netPackageFile.h"

#include <cstring>
#include <vector>

#include "Source/net/netEvents.h"
#include "Source/net/netSystem.h"

namespace net {

namespace {
constexpr uint32_t kFrameHeaderSize = 20;
}

netPackageFile::netPackageFile(uint32_t mode) : mode_(mode) {}

netPackageFile::~netPackageFile() { close(); }

bool netPackageFile::open(const std::string& path)
{
    close();
    if (mode_ == recordMode) {
        file_ = std::fopen(path.c_str(), "wb");
    } else if (mode_ == replayMode) {
        file_ = std::fopen(path.c_str(), "rb");
    }
    return file_ != nullptr;
}

void netPackageFile::close()
{
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void netPackageFile::tick()
{
    if (mode_ == recordMode) {
        writeFrame();
    } else if (mode_ == replayMode) {
        readFrame();
    }
}

void netPackageFile::record(const netPackage& package)
{
    if (mode_ != recordMode) return;
    auto buffer = std::make_unique<netBuffer>(0);
    writeMessage(package, *buffer);
    pending_.push_back(std::move(buffer));
}

void netPackageFile::writeFrame()
{
    if (!file_) return;
    uint64_t recordBytes = 0;
    for (const auto& buffer : pending_) recordBytes += 4 + uint64_t{buffer->size()};
    netFrame frame;
    frame.reserved = 0;
    frame.recordCount = static_cast<uint32_t>(pending_.size());
    frame.recordBytes = static_cast<uint32_t>(recordBytes);
    std::vector<uint8_t> bytes;
    bytes.reserve(kFrameHeaderSize + recordBytes);
    netBuffer head(kFrameHeaderSize);
    writeMessage(frame, head);
    bytes.insert(bytes.end(), head.data(), head.data() + head.size());
    while (!pending_.empty()) {
        const netBuffer& buffer = *pending_.front();
        const uint32_t length = buffer.size();
        const auto* lengthBytes = reinterpret_cast<const uint8_t*>(&length);
        bytes.insert(bytes.end(), lengthBytes, lengthBytes + 4);
        bytes.insert(bytes.end(), buffer.data(), buffer.data() + length);
        pending_.pop_front();
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::fflush(file_);
}

void netPackageFile::readFrame()
{
    if (!file_) return;
    uint32_t head[5];
    if (std::fread(head, 1, sizeof head, file_) != sizeof head) return;
    if (head[0] != kFrameTypeId) return;
    const uint32_t recordCount = head[3];
    const uint32_t recordBytes = head[4];
    // The stated size is checked against what the file still holds before
    // anything is allocated for it.
    const long here = std::ftell(file_);
    if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0) return;
    const long end = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    const uint64_t available = end > here ? static_cast<uint64_t>(end - here) : 0;
    const uint64_t taken = recordBytes <= available ? recordBytes : available;
    std::vector<uint8_t> bytes(taken);
    if (taken && std::fread(bytes.data(), 1, taken, file_) != taken) return;
    uint64_t pos = 0;
    for (uint32_t i = 0; i < recordCount; ++i) {
        uint32_t length = 0;
        if (taken - pos < 4) break;
        std::memcpy(&length, bytes.data() + pos, 4);
        pos += 4;
        if (length > taken - pos) break;
        auto buffer = std::make_unique<netBuffer>(0);
        if (length > 0 && !buffer->assign(bytes.data() + pos, length)) break;
        pos += length;
        pending_.push_back(std::move(buffer));
    }
}

std::unique_ptr<netPackage> netPackageFile::next()
{
    if (mode_ != replayMode) return nullptr;
    while (!pending_.empty()) {
        std::unique_ptr<netBuffer> buffer = std::move(pending_.front());
        pending_.pop_front();
        if (std::unique_ptr<netPackage> package = readMessage(*buffer)) return package;
    }
    return nullptr;
}

}  // namespace net
