#pragma once

#include <memory>
#include <vector>

#include "engine/persist/persistent_object.h"
#include "tools/lib/zml_source.h"

namespace qrn::tools {

// The engine objects of a ".scene" description, in file order. Elements of the
// root <scene>, each with a unique name:
//   <texture name=".."/>   a simple texture over a general image parser; texture,
//                          parser and image file stem all carry the name
//   <material name diffuse self_illumination bump distortion environment
//             blend="opaque|alpha|additive" sides="one|two" wireframe="yes|no"
//             colour second_colour opacity second_value/>
//   <light name type="point|directional" colour range + node attributes/>
//   <lightset name lights="a b .."/>
//   <dummy/> (a plain scene node) and <camera fov near far/> with the node
//             attributes name, parent, position="x y z", rotation="x y z" (degrees)
//   <model primitive="box|quad|grid|cylinder|dome|arrow|ring" size="x y z" (box),
//          "w h" (quad), "w d" (grid of columns x rows cells facing +y),
//          "radius height" (cylinder of `sides` side quads round the y axis,
//          then top and bottom caps; dome over y = 0, open below, of `rows`
//          bands of `sides` faces, the top band triangles to the pole),
//          "length width" (arrow facing +y, pointing to +z with its tip at
//          the origin: a shaft quad and a head triangle), "outer inner"
//          (ring: `sides` flat quads facing +y)
//          colours=".." (one for all faces, or one per face), or instead
//          shade="top bottom" (every corner coloured by its height between the
//          model's highest and lowest corner: faces agree along shared edges;
//          shade_from="f" keeps the bottom colour up to the fraction f of the
//          height and shades from there)
//          materials="a b" faces="0 0 1 .." (material number per face)
//          lights="lightset" layer normals="generated" indices="topology"
//          + node attributes>, optionally holding <text>..</text> with the
//          escapes \r, \n and \\ (raw line breaks are refused), or
//          <text value='..'/> for texts holding '<' (a Zml fragment)
//   <halo texture size + node attributes/>
//   <controller name target channel cycle="yes|no" interpolation="linear|bezier">
//          with <key t=".." value=".."/> children in rising time: a track on a
//          channel of the target node: position (x y z) or rotation (x y z
//          degrees) of any node, fov (degrees), near or far of a camera, colour
//          (r g b), intensity or range of a light; one track per channel.
//          Bezier keys may add in=".." and out="..": slopes per second (0 when
//          left out), or control rotations on rotation tracks (the key's value)
//   <controller name target channel="rotation" look_at="node"/>: a look-at
//          rotation aiming the target's -z axis at a node defined before it
//   <gravity strength decay/> and <deflect elasticity friction width height
//          randomness/> particle effectors, with the node attributes
//   <particles texture blend="alpha|additive" effectors="a b" pool lifetime
//          birth_rate size_scale width depth spread speed spin_rate
//          spin_probability animation + node attributes/>: a snow particle
//          system, coloured, sized and textured over the particles' life by
//          the <animation> it names
//   <animation name> holding <key colour="r g b" alpha size rect="u v w h"/>
//          elements (colour and alpha 0 to 1): keys spread evenly over a
//          particle's life, stored without the name
//   <partition members="a b" bounds="x0 y0 z0 x1 y1 z1" + node attributes/>:
//          a scene partition of drawables defined before it and its volume
//   <bezier + node attributes> holding <curve points="x y z .."/> elements of
//          3n + 1 points (n >= 1): a group of cubic Bezier paths
//   <sound name file=".."/>  a sound over a general sound parser of the file;
//                          sound and parser carry the name
//   <emitter sound + node attributes/>: a scene node carrying a sound (its
//          settings bytes stay zero)
// Billboard groups and sprites have no records of their own and are refused.
// Box faces come in the order +x, -x, +y, -y, +z, -z; a quad faces +z.
// Faces are flat (their own normal group) and drawn as fans of triangles.
// A model makes its geometry, topology, normal-managing producer, index
// producer, material group and the model node (names "<name>_geometry" ..).
struct SceneObjects {
    std::vector<std::unique_ptr<PersistentObject>> objects;

    std::vector<const PersistentObject*> file_order() const;
};

// Builds the objects. Throws SourceError naming the file, element and line for
// an element of a class this tool does not write, a missing or duplicate name,
// a reference to a name the description does not define (or defines later, or
// of the wrong kind), an attribute the element does not have, and bad values.
SceneObjects build_scene(const ZmlSource& source);

// The text of a model's <text> element: its content or its 'value' attribute,
// unescaped as below.
std::string model_text(const ZmlSource& source, const ZMLNode& element);

// Turns the escapes \r, \n and \\ of a model text into their bytes; throws
// SourceError for a raw line break or another escape.
std::string unescape_text(const ZmlSource& source, const ZMLNode& element, const std::string& text);

}  // namespace qrn::tools
