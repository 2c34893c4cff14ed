#pragma once

#include <vector>

namespace qrn {
class Animatable;
class Object3D;
}  // namespace qrn

// Rewrites [first, last) so that every object comes after the objects it
// depends on (its parent, and what its controllers read), as reported by
// collect_dependencies. Dependencies outside the range are ignored; an object
// listed twice keeps both places. Where the dependencies form a cycle, one
// object of it is placed as if nothing depended on it and false is returned;
// every object is still written. The flag is not read (callers pass false).
bool build_controller_lists(std::vector<qrn::Object3D*>::iterator first, std::vector<qrn::Object3D*>::iterator last,
                            bool flag = false);
bool build_controller_lists(std::vector<qrn::Animatable*>::iterator first,
                            std::vector<qrn::Animatable*>::iterator last, bool flag = false);
