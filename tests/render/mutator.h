#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace qrn::testing {

// Deterministic mutations of a file's bytes for robustness tests: each call
// applies one to four edits (a random byte, a truncation, a flipped bit in the
// header, appended bytes) to a copy of the seed.
class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : state_(seed) {}

    std::string mutate(const std::string& seed)
    {
        std::string file = seed;
        const std::uint32_t edits = 1 + next() % 4;
        for (std::uint32_t e = 0; e < edits; ++e) {
            if (file.empty()) file.assign(1, '\0');
            switch (next() % 4) {
                case 0:
                    file[next() % file.size()] = static_cast<char>(next());
                    break;
                case 1:
                    file.resize(next() % (file.size() + 1));
                    break;
                case 2:
                    file[next() % std::min<std::size_t>(file.size(), 32)] ^= static_cast<char>(1u << (next() % 8));
                    break;
                default:
                    file.append(next() % 64, static_cast<char>(next()));
                    break;
            }
        }
        return file;
    }

    std::uint32_t next()
    {
        state_ = state_ * 1103515245u + 12345u;
        return state_ >> 8;
    }

private:
    std::uint32_t state_;
};

}  // namespace qrn::testing
