#include "engine/scene/renderable_object3d.h"

#include "engine/script/constant_values.h"

namespace qrn {

void RenderableObject3D::bind(const ScopeHandle& scope, MemberList& members)
{
    Object3D::bind(scope, members);
    members.method("set_visibility", this, &RenderableObject3D::script_set_visibility);
    members.method("visibility", this, &RenderableObject3D::script_visibility);
}

ValueHandle RenderableObject3D::script_set_visibility(ValueList& arguments)
{
    if (!arguments.empty()) set_visible(arguments[0]->truth());
    return Void::instance();
}

ValueHandle RenderableObject3D::script_visibility(ValueList&) { return Boolean::instance(is_visible()); }

}  // namespace qrn
