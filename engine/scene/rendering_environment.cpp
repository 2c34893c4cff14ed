#include "engine/scene/rendering_environment.h"

#include "engine/core/exceptions.h"

namespace qrn {

RenderingEnvironment::RenderingEnvironment()
{
    if (instance_) throw AssertionException("_instance==0", __FILE__, __LINE__);
    instance_ = this;
}

RenderingEnvironment::~RenderingEnvironment()
{
    if (instance_ == this) instance_ = nullptr;
}

RenderingEnvironment* RenderingEnvironment::instance()
{
    if (!instance_) throw AssertionException("_instance!=0", __FILE__, __LINE__);
    return instance_;
}

}  // namespace qrn
