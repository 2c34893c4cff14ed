#include "engine/scene/constant_controllers.h"

#include "engine/io/archive_values.h"

namespace qrn {

template <class Base, class T, std::uint32_t Id>
void ConstController<Base, T, Id>::load(Archive& archive, ReferenceMap& references)
{
    Base::load(archive, references);
    value = read_value<T>(archive);
}

template <class Base, class T, std::uint32_t Id>
void ConstController<Base, T, Id>::save(Archive& archive, ReferenceMap& references) const
{
    Base::save(archive, references);
    write_value(archive, value);
}

template class ConstController<FloatController, float, 0x2060697E>;
template class ConstController<Vector3Controller, Vector3, 0x5B0168D0>;
template class ConstController<RotationController, GQuat, 0x2E540F3C>;

}  // namespace qrn
