#include "updater/self_installer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

#include "updater/package.h"
#include "updater/updater_texts.h"

namespace updater {

namespace fs = std::filesystem;

namespace {

std::string with_reason(const fs::path& path, int error) { return path.string() + ": " + std::strerror(error); }

void write_all(int fd, const char* data, std::size_t size, const fs::path& output)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw SelfInstallerError(texts::format(texts::kCannotWriteOutput, with_reason(output, errno)));
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

std::uint64_t copy_file_into(int fd, const fs::path& source, const char* open_failure, const fs::path& output)
{
    std::ifstream in(source, std::ios::binary);
    if (!in) throw SelfInstallerError(texts::format(open_failure, with_reason(source, errno)));
    std::vector<char> buffer(64 * 1024);
    std::uint64_t total = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        write_all(fd, buffer.data(), got, output);
        total += got;
    }
    if (in.bad()) throw SelfInstallerError(texts::format(open_failure, source.string()));
    return total;
}

}  // namespace

void build_self_installer(const fs::path& program, const fs::path& package, const fs::path& output)
{
    // Both inputs must open before the output is touched.
    for (const auto& [path, failure] :
         {std::pair{program, texts::kCannotOpenProgram}, std::pair{package, texts::kCannotOpenPackage}}) {
        std::ifstream probe(path, std::ios::binary);
        if (!probe || fs::is_directory(path)) throw SelfInstallerError(texts::format(failure, path.string()));
    }

    fs::path temporary = output;
    temporary += ".new-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0777);
    if (fd < 0) throw SelfInstallerError(texts::format(texts::kCannotCreateOutput, with_reason(output, errno)));

    bool open = true;
    try {
        const std::uint64_t program_size = copy_file_into(fd, program, texts::kCannotOpenProgram, output);
        if (program_size > std::numeric_limits<std::uint32_t>::max())
            throw SelfInstallerError(texts::format(texts::kCannotOpenProgram, program.string() + ": over 4 GB"));
        copy_file_into(fd, package, texts::kCannotOpenPackage, output);
        char trailer[kPackageTrailerSize];
        for (int i = 0; i < 4; ++i) trailer[i] = static_cast<char>((program_size >> (8 * i)) & 0xFF);
        std::memcpy(trailer + 4, kTrailerMagic.data(), kTrailerMagic.size());
        write_all(fd, trailer, sizeof trailer, output);
        const bool synced = ::fsync(fd) == 0;
        open = false;
        if (::close(fd) != 0 || !synced)
            throw SelfInstallerError(texts::format(texts::kCannotWriteOutput, with_reason(output, errno)));
    } catch (...) {
        if (open) ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }

    std::error_code error;
    fs::rename(temporary, output, error);
    if (error) {
        ::unlink(temporary.c_str());
        throw SelfInstallerError(texts::format(texts::kCannotCreateOutput, output.string() + ": " + error.message()));
    }
}

}  // namespace updater
