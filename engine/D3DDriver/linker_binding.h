#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/vplink/linker.h"

namespace qrn {

// The vertex-program linker as the Direct3D device binds it when it is made:
// the linker holding the fragment file of the device's data folder, and the
// linker's ids for every fragment, constant and vertex-input name the engine
// uses, in the engine's own numbering. Lives as long as its device.
class LinkerBinding {
public:
    static constexpr std::size_t kFragmentCount = 23;
    static constexpr std::size_t kConstantCount = 11;
    static constexpr std::size_t kInputCount = 24;

    // Constant names by constant code.
    static const std::array<const char*, kConstantCount> kConstantNames;
    // Vertex-input names; input k carries vertex component k + 1.
    static const std::array<const char*, kInputCount> kInputNames;

    // Hands the file "fragments.nvo" in data_folder to `linker` (a new
    // vplink::Linker when null), then asks it for the id of each fragment
    // name (by instruction id), each constant name and each input name, in
    // that order. Throws std::runtime_error "Could not find fragments.nvo"
    // when the file cannot be opened, "Could not load fragments.nvo: <why>"
    // when the linker refuses it, and "fragments.nvo does not define <name>"
    // when one of the names has no id.
    explicit LinkerBinding(const std::string& data_folder, std::unique_ptr<vplink::LinkerInterface> linker = nullptr);

    LinkerBinding(const LinkerBinding&) = delete;
    LinkerBinding& operator=(const LinkerBinding&) = delete;

    vplink::LinkerInterface& linker() { return *linker_; }

    // The linker's ids: of the fragment of instruction id i, of constant code
    // c, and of the input of vertex component k at k - 1.
    const std::array<int, kFragmentCount>& fragment_ids() const { return fragment_ids_; }
    const std::array<int, kConstantCount>& constant_ids() const { return constant_ids_; }
    const std::array<int, kInputCount>& input_ids() const { return input_ids_; }

private:
    std::unique_ptr<vplink::LinkerInterface> linker_;
    std::array<int, kFragmentCount> fragment_ids_{};
    std::array<int, kConstantCount> constant_ids_{};
    std::array<int, kInputCount> input_ids_{};
};

}  // namespace qrn
