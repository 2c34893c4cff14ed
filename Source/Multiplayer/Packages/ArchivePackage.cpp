#include <cstring>
#include <new>

#include "Source/Multiplayer/Packages/ArchivePackages.h"
#include "engine/io/archive.h"

ArchivePackage::ndbds::ndbds(const net::netBuffer& source)
{
    if (source.size() > 0) bytes_.assign(source.data(), source.size());
}

uint32_t ArchivePackage::ndbds::write(uint32_t offset, const void* bytes, uint32_t count)
{
    const uint64_t end = uint64_t{offset} + count;
    if (end > UINT32_MAX) return 0;
    if (end > bytes_.size()) {
        // setSize zeroes the bytes it adds, so a gap before offset reads as 0.
        bytes_.setSize(static_cast<uint32_t>(end));
        if (bytes_.size() != end) return 0;
    }
    if (count > 0) std::memcpy(bytes_.data() + offset, bytes, count);
    return count;
}

uint32_t ArchivePackage::ndbds::read(uint32_t offset, void* bytes, uint32_t count)
{
    if (offset >= bytes_.size()) return 0;
    const uint32_t taken = std::min(count, bytes_.size() - offset);
    std::memcpy(bytes, bytes_.data() + offset, taken);
    return taken;
}

void ArchivePackage::write(net::netBuffer& buffer) const
{
    buffer.writeString(archiveName);
    buffer.write(found);
    const uint32_t byteCount = data.size();
    buffer.write(byteCount);
    buffer.writeField(data.data(), byteCount);
}

void ArchivePackage::read(net::netBuffer& buffer)
{
    buffer.readString(archiveName);
    buffer.read(found);
    data.release();
    uint32_t byteCount = 0;
    if (!buffer.read(byteCount)) return;
    // The count is checked against what the message holds before anything
    // is allocated for it.
    if (byteCount == 0 || byteCount > buffer.remaining()) return;
    if (data.assign(buffer.data() + buffer.cursor(), byteCount)) buffer.skip(byteCount);
}

void ArchivePackage::setData(qrn::Archive& archive)
{
    archive.set_position(0);
    data.release();
    data.setSize(archive.size());
    if (data.size() != archive.size()) {
        data.release();
        return;
    }
    const uint32_t got = archive.size() ? archive.checked_read(data.data(), archive.size()) : 0;
    data.setSize(got);
}

std::unique_ptr<qrn::Archive> ArchivePackage::openArchive() const
{
    std::unique_ptr<ndbds> store(new (std::nothrow) ndbds(data));
    if (!store) return nullptr;
    const uint32_t size = store->size();
    return std::unique_ptr<qrn::Archive>(new (std::nothrow) qrn::Archive(archiveName, std::move(store), 0, size, true));
}
