#pragma once
// What the 3D pass draws: a mesh renderer puts one primitive mesh with one material on its
// object, placed by the object's world transform. Models are hierarchies of these (a tower is
// a cylinder body with a cone roof on a child object, and so on).
//
// Primitive sizes, before the object's scale:
//   Box       1 x 1 x 1, centred on the origin
//   Sphere    diameter 1, centred
//   Cylinder  diameter 1, height 1 along Y, centred
//   Cone      base diameter 1 at y = -0.5, tip at y = +0.5
//   Capsule   diameter 1, height 2 along Y (two half-spheres on a 1-long cylinder), centred
//   Plane     1 x 1 in X and Z at y = 0, lit from +Y (seen from above only)
#include <cstdint>
#include <vector>

#include "platform/component.h"
#include "platform/data_asset.h"

namespace mk {

enum class PrimitiveMesh { Box, Sphere, Cylinder, Cone, Capsule, Plane };
inline constexpr int kPrimitiveMeshCount = 6;

// A surface: its colour (alpha below 1 draws see-through, after the solid meshes) and whether
// light shades it (unlit: flat colour, for highlights and effects).
class Material : public DataAsset {
    MK_TYPE(Material)
public:
    vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    bool unlit = false;
};

class MeshRenderer : public Component {
    MK_TYPE(MeshRenderer)
public:
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    // Read at every draw, so a swap shows in the next rendered frame. None: plain white.
    Ref<Material> material;

    void SetMaterial(Material* m) { material = m; }
};

// Triangles of a primitive: positions and normals per vertex, counter-clockwise from outside.
struct MeshData {
    std::vector<vec3> positions;
    std::vector<vec3> normals;
    std::vector<uint16_t> indices;
};
// How finely round primitives are cut: segments around Y, steps per quarter circle.
struct MeshDetail {
    int segments = 16;
    int rings = 5;
};
MeshData BuildPrimitive(PrimitiveMesh kind, MeshDetail detail = {});

}  // namespace mk

MK_ENUM_NAMES(mk::PrimitiveMesh, {"Box", 0}, {"Sphere", 1}, {"Cylinder", 2}, {"Cone", 3}, {"Capsule", 4},
              {"Plane", 5});
