#include "engine/script/frame.h"

namespace qrn::Method {

FrameNames::FrameNames(std::vector<std::string> names, bool constant) : names_(std::move(names)), constant_(constant)
{
    for (std::size_t i = 0; i < names_.size() && !has_duplicates_; ++i)
        for (std::size_t j = i + 1; j < names_.size(); ++j)
            if (names_[i] == names_[j]) has_duplicates_ = true;
}

int FrameNames::find(std::string_view name) const noexcept
{
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<int>(i);
    return -1;
}

const FrameNames& Frame::no_names() noexcept
{
    static const FrameNames none;
    return none;
}

}  // namespace qrn::Method
