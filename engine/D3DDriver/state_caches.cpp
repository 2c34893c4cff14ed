#include "engine/D3DDriver/state_caches.h"

#include <algorithm>

namespace qrn {

void VertexConstantShadow::resize(std::uint32_t registers)
{
    values_.resize(std::size_t{registers} * 4, 0.0f);
    clear_pending();
}

void VertexConstantShadow::set(std::uint32_t reg, const float* four_floats)
{
    QRN_ASSERT(reg < size());
    std::copy_n(four_floats, 4, values_.begin() + std::ptrdiff_t(reg) * 4);
    if (reg < low_) low_ = reg;
    if (reg >= high_) high_ = reg + 1;
}

void LightSwitches::grow(std::uint32_t index)
{
    if (index < wanted_.size()) return;
    wanted_.resize(std::size_t{index} + 1, 0);
    enabled_.resize(std::size_t{index} + 1, 0);
    touched_.resize(std::size_t{index} + 1, 0);
}

void LightSwitches::touch(std::uint32_t index)
{
    if (touched_[index]) return;
    touched_[index] = 1;
    touched_list_.push_back(index);
}

void LightSwitches::enable_light(std::uint32_t index)
{
    grow(index);
    wanted_[index] = 1;
    touch(index);
}

void LightSwitches::disable_lights()
{
    for (std::uint32_t index : touched_list_) wanted_[index] = 0;
    for (std::uint32_t index : enabled_list_) {
        wanted_[index] = 0;
        touch(index);
    }
}

void LightSwitches::reset()
{
    wanted_.clear();
    enabled_.clear();
    touched_.clear();
    touched_list_.clear();
    enabled_list_.clear();
}

}  // namespace qrn
