#pragma once
// Shared helpers of the net library tests: a small package kind of the
// tests' own and a fixture that owns the net system.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "Source/net/netBuffer.h"
#include "Source/net/netPackage.h"
#include "Source/net/netSystem.h"

namespace nettest {

// A package with one word and one string; the type id is chosen per test.
class WordPackage : public net::netPackage {
public:
    explicit WordPackage(uint32_t type = kTypeA, uint32_t value = 0, std::string text = {})
        : type_(type), value(value), text(std::move(text))
    {
    }
    static constexpr uint32_t kTypeA = 0x7e570001;
    static constexpr uint32_t kTypeB = 0x7e570002;
    static constexpr uint32_t kTypeC = 0x7e570003;

    std::string name() const override { return "WordPackage"; }
    uint32_t typeId() const override { return type_; }
    void write(net::netBuffer& buffer) const override
    {
        buffer.write(value);
        buffer.writeString(text);
    }
    void read(net::netBuffer& buffer) override
    {
        buffer.read(value);
        buffer.readString(text);
    }

    uint32_t type_;
    uint32_t value;
    std::string text;
};

template <uint32_t Type>
std::unique_ptr<net::netPackage> makeWord()
{
    return std::unique_ptr<net::netPackage>(new (std::nothrow) WordPackage(Type));
}

// Owns the net system with the three test kinds registered.
class NetFixture : public testing::Test {
protected:
    NetFixture()
    {
        system.registerPackage(WordPackage::kTypeA, &makeWord<WordPackage::kTypeA>);
        system.registerPackage(WordPackage::kTypeB, &makeWord<WordPackage::kTypeB>);
        system.registerPackage(WordPackage::kTypeC, &makeWord<WordPackage::kTypeC>);
    }
    net::netSystem system;
};

// The message of `package` (header and body) in a fresh buffer.
inline std::unique_ptr<net::netBuffer> messageOf(const net::netPackage& package)
{
    auto buffer = std::make_unique<net::netBuffer>(8);
    net::writeMessage(package, *buffer);
    return buffer;
}

// The body bytes `package` writes.
inline std::vector<uint8_t> bodyOf(const net::netPackage& package)
{
    net::netBuffer buffer(0);
    package.write(buffer);
    return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

// A buffer holding exactly `bytes`, cursor at 0, as a received message.
inline std::unique_ptr<net::netBuffer> received(const std::vector<uint8_t>& bytes)
{
    auto buffer = std::make_unique<net::netBuffer>(0);
    if (!bytes.empty()) {
        buffer->assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
        buffer->seek(0);
    }
    return buffer;
}

// A file name in the temporary folder unique to this process and test.
inline std::filesystem::path tempPath(const std::string& stem, const std::string& extension)
{
    std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '_');
    return std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid()) + "_" + test + extension);
}

inline std::vector<uint8_t> words(std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    size_t i = 0;
    for (uint32_t v : values) std::memcpy(&bytes[4 * i++], &v, 4);
    return bytes;
}

}  // namespace nettest
