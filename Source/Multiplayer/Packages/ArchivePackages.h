#pragma once
// The game packages that move data files ("archives") from the server to a
// client: the request, the answer with the file's bytes, and the notice that
// a file changed.

#include <cstdint>
#include <memory>
#include <string>

#include "Source/net/netBuffer.h"
#include "Source/net/netFieldPackage.h"
#include "engine/io/data_store.h"

namespace qrn {
class Archive;
}

// Packages whose whole body is an archive name.
template <class Derived, uint32_t Id>
class ArchiveNamePackage : public net::netFieldPackage<Derived, Id> {
public:
    template <class Self, class F>
    static void fields(Self& self, F&& f)
    {
        f(self.archiveName);
    }
    std::string archiveName;
};

// A client asks the server for an archive.
class RequestArchivePackage : public ArchiveNamePackage<RequestArchivePackage, 0x3e720db4> {
public:
    std::string name() const override { return "RequestArchivePackage"; }
};

// The server tells the clients that an archive changed.
class InvalidateArchivePackage : public ArchiveNamePackage<InvalidateArchivePackage, 0x777453b8> {
public:
    std::string name() const override { return "InvalidateArchivePackage"; }
};

// One named file sent by the server: name, found flag, byte count, bytes.
class ArchivePackage : public net::netPackage {
public:
    static constexpr uint32_t kTypeId = 0x28037820;

    // A byte store over a private copy of a package's bytes; its size is the
    // store's length.
    class ndbds : public qrn::DataStore {
    public:
        // Copies the source's bytes from 0 to its size.
        explicit ndbds(const net::netBuffer& source);
        // Grows the store with zeros up to `offset` when it lies beyond the
        // end, then writes; writing inside keeps the size. Answers count, or
        // 0 when the store cannot grow (nothing is written then).
        uint32_t write(uint32_t offset, const void* bytes, uint32_t count) override;
        // Copies at most size - offset bytes; 0 at or beyond the end.
        uint32_t read(uint32_t offset, void* bytes, uint32_t count) override;
        uint32_t size() const { return bytes_.size(); }

    private:
        net::netBuffer bytes_;
    };

    std::string name() const override { return "ArchivePackage"; }
    uint32_t typeId() const override { return kTypeId; }
    void write(net::netBuffer& buffer) const override;
    // A byte count that is missing or larger than what remains leaves data
    // empty.
    void read(net::netBuffer& buffer) override;

    // Replaces data by the whole archive, read from its start. Throws what
    // the archive throws when it cannot be read.
    void setData(qrn::Archive& archive);
    // A new growable archive named archiveName over a copy of data; the
    // caller owns it. Null when memory is short.
    std::unique_ptr<qrn::Archive> openArchive() const;

    std::string archiveName;
    uint8_t found = 0;
    net::netBuffer data;
};
