#include "platform/mesh_renderer.h"

#include <algorithm>
#include <cmath>
#include "platform/reflect.h"

namespace mk {

void Material::Reflect(TypeBuilder<Material>& b) {
    b.Field("color", &Material::color).Field("unlit", &Material::unlit);
}

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& b) {
    b.Field("mesh", &MeshRenderer::mesh).Field("material", &MeshRenderer::material);
}

namespace {

constexpr float kPi = 3.14159265358979f;

// Adds a triangle facing the way its vertex normals point, whatever order it was given in.
void AddTriangle(MeshData& m, uint16_t a, uint16_t b, uint16_t c) {
    const vec3 e1 = m.positions[b] - m.positions[a];
    const vec3 e2 = m.positions[c] - m.positions[a];
    const vec3 face = glm::cross(e1, e2);
    if (glm::dot(face, face) < 1e-12f) return;
    const vec3 n = m.normals[a] + m.normals[b] + m.normals[c];
    if (glm::dot(face, n) >= 0) {
        m.indices.insert(m.indices.end(), {a, b, c});
    } else {
        m.indices.insert(m.indices.end(), {a, c, b});
    }
}

uint16_t AddVertex(MeshData& m, const vec3& p, const vec3& n) {
    m.positions.push_back(p);
    m.normals.push_back(glm::normalize(n));
    return static_cast<uint16_t>(m.positions.size() - 1);
}

// A point of a profile turned around the Y axis: radius, height and the normal in the
// (radius, height) plane.
struct ProfilePoint {
    float r, y, nr, ny;
};

// Turns a profile around Y; consecutive points are joined by a smooth band.
void AddLathe(MeshData& m, const std::vector<ProfilePoint>& profile, int segments) {
    std::vector<uint16_t> prev;
    for (size_t j = 0; j < profile.size(); ++j) {
        const ProfilePoint& p = profile[j];
        std::vector<uint16_t> ring;
        for (int k = 0; k <= segments; ++k) {
            const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(segments);
            const float s = std::sin(a), c = std::cos(a);
            ring.push_back(AddVertex(m, {p.r * s, p.y, p.r * c}, {p.nr * s, p.ny, p.nr * c}));
        }
        if (j > 0) {
            for (int k = 0; k < segments; ++k) {
                AddTriangle(m, prev[k], prev[k + 1], ring[k + 1]);
                AddTriangle(m, prev[k], ring[k + 1], ring[k]);
            }
        }
        prev = std::move(ring);
    }
}

// A flat disc at height y facing up (+1) or down (-1).
void AddDisc(MeshData& m, float y, float radius, float facing, int segments) {
    AddLathe(m, {{0, y, 0, facing}, {radius, y, 0, facing}}, segments);
}

// An arc of a sphere of radius 0.5 centred at height `centre`, from angle a0 to a1
// (radians, -pi/2 at the bottom pole).
void AppendArc(std::vector<ProfilePoint>& out, float centre, float a0, float a1, int steps) {
    for (int i = 0; i <= steps; ++i) {
        const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps);
        out.push_back({0.5f * std::cos(a), centre + 0.5f * std::sin(a), std::cos(a), std::sin(a)});
    }
}

void AddQuad(MeshData& m, const vec3& centre, const vec3& u, const vec3& v, const vec3& n) {
    const uint16_t a = AddVertex(m, centre - u - v, n);
    const uint16_t b = AddVertex(m, centre + u - v, n);
    const uint16_t c = AddVertex(m, centre + u + v, n);
    const uint16_t d = AddVertex(m, centre - u + v, n);
    AddTriangle(m, a, b, c);
    AddTriangle(m, a, c, d);
}

}  // namespace

MeshData BuildPrimitive(PrimitiveMesh kind, MeshDetail detail) {
    MeshData m;
    const int seg = std::max(detail.segments, 3);
    const int rings = std::max(detail.rings, 1);
    switch (kind) {
        case PrimitiveMesh::Box:
            for (int axis = 0; axis < 3; ++axis) {
                for (float side : {-1.0f, 1.0f}) {
                    vec3 n(0.0f), u(0.0f), v(0.0f);
                    n[axis] = side;
                    u[(axis + 1) % 3] = 0.5f;
                    v[(axis + 2) % 3] = 0.5f;
                    AddQuad(m, n * 0.5f, u, v, n);
                }
            }
            break;
        case PrimitiveMesh::Sphere: {
            std::vector<ProfilePoint> p;
            AppendArc(p, 0.0f, -kPi / 2, 0, rings);
            AppendArc(p, 0.0f, 0, kPi / 2, rings);
            AddLathe(m, p, seg);
            break;
        }
        case PrimitiveMesh::Cylinder:
            AddLathe(m, {{0.5f, -0.5f, 1, 0}, {0.5f, 0.5f, 1, 0}}, seg);
            AddDisc(m, 0.5f, 0.5f, 1, seg);
            AddDisc(m, -0.5f, 0.5f, -1, seg);
            break;
        case PrimitiveMesh::Cone:
            // The side's normal is perpendicular to the slope: (height, radius) = (1, 0.5).
            AddLathe(m, {{0.5f, -0.5f, 1, 0.5f}, {0.0f, 0.5f, 1, 0.5f}}, seg);
            AddDisc(m, -0.5f, 0.5f, -1, seg);
            break;
        case PrimitiveMesh::Capsule: {
            std::vector<ProfilePoint> p;
            AppendArc(p, -0.5f, -kPi / 2, 0, rings);
            AppendArc(p, 0.5f, 0, kPi / 2, rings);
            AddLathe(m, p, seg);
            break;
        }
        case PrimitiveMesh::Plane:
            AddQuad(m, vec3(0.0f), {0.5f, 0, 0}, {0, 0, 0.5f}, {0, 1, 0});
            break;
    }
    return m;
}

}  // namespace mk
