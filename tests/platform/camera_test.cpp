// The perspective camera's conversions between the world and the screen: what the player taps
// has to be what the renderer drew there.
#include "platform/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace {

using mk::Camera;
using mk::SceneObject;
using mk::vec2;
using mk::vec3;
using mk::vec4;

// Uses EXPECT for each component, so a wrong x still lets y and z be reported; `what` names the
// conversion or the point in the failure text.
void ExpectNear(const vec3& actual, const vec3& expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Goes through a std::vector<float> because gtest prints standard containers element by element.
std::string Str(const vec3& v) {
    return testing::PrintToString(std::vector<float>{v.x, v.y, v.z});
}

// A camera pose and the shape of its picture.
struct Pose {
    const char* what;
    // Runs before the Camera component is added, so it sets transforms and not camera settings.
    // The rig stays unrelated to the camera unless the pose parents one to the other.
    std::function<void(SceneObject& camera, SceneObject& rig)> place;
    vec2 screen{1080, 1920};
    // In degrees, measured from the bottom edge of the picture to the top; the width follows from
    // the aspect of `screen`.
    float fieldOfView = 60.0f;
};

// Built on the first call and then shared by the tests, so a pose must not keep state: its `place`
// runs again in each test, on fresh objects.
const std::vector<Pose>& Poses() {
    static const std::vector<Pose> poses = {
        {"at the origin, looking along +Z", [](SceneObject&, SceneObject&) {}},
        {"moved, not turned", [](SceneObject& c, SceneObject&) { c.transform().SetPosition({3, -2, 7}); }},
        {"turned right a quarter", [](SceneObject& c, SceneObject&) { c.transform().SetEulerAngles({0, 90, 0}); }},
        {"the board camera: above and behind, tilted down",
         [](SceneObject& c, SceneObject&) {
             // The position comes first because LookAt turns the camera from where it stands. From
             // 12 up and 8 back it has to tilt down by atan(12 / 8), about 56 degrees.
             c.transform().SetPosition({0, 12, -8});
             c.transform().LookAt({0, 0, 0});
         }},
        {"looking straight down", [](SceneObject& c, SceneObject&) {
             c.transform().SetPosition({1, 20, 1});
             // Forward is now parallel to the world's up axis, where a view built from forward and
             // world up alone would have no defined right axis.
             c.transform().SetEulerAngles({90, 0, 0});
         }},
        {"rolled", [](SceneObject& c, SceneObject&) { c.transform().SetEulerAngles({0, 0, 30}); }},
        {"turned every way", [](SceneObject& c, SceneObject&) {
             c.transform().SetPosition({-4, 6, 2});
             c.transform().SetEulerAngles({20, 135, 10});
         }},
        {"on a turned, stretched rig (scale plays no part)",
         [](SceneObject& c, SceneObject& rig) {
             rig.transform().SetPosition({5, 1, -3});
             rig.transform().SetEulerAngles({0, -40, 0});
             rig.transform().SetLocalScale({2, 3, 0.5f});
             // Parenting comes before the local pose, so that the pose is relative to the rig. The
             // uneven scale set above would show up as stretched distances if it reached the view.
             c.transform().SetParent(&rig.transform(), false);
             c.transform().SetLocalPosition({0, 2, 0});
             c.transform().SetLocalEulerAngles({25, 0, 0});
         }},
        {"landscape window, narrow view",
         [](SceneObject& c, SceneObject&) {
             c.transform().SetPosition({0, 5, -10});
             c.transform().SetEulerAngles({15, 10, 0});
         },
         {1920, 1080}, 40.0f},
    };
    return poses;
}

class CameraPoses : public ::testing::Test {
protected:
    // The returned camera lives until Remove(). Call that before the next Place(), which
    // overwrites both pointers and would leave the earlier pair in the engine.
    Camera& Place(const Pose& p) {
        rig = engine.CreateObject("Rig");
        cameraObject = engine.CreateObject("Camera");
        p.place(*cameraObject, *rig);
        Camera* cam = cameraObject->AddComponent<Camera>();
        cam->screenSize = p.screen;
        cam->fieldOfView = p.fieldOfView;
        return *cam;
    }
    void Remove() {
        // The camera goes first because in the rig pose it is the rig's child; this way its
        // pointer is not used after its parent has been destroyed.
        engine.DestroyImmediate(cameraObject);
        engine.DestroyImmediate(rig);
    }
    // Points in front of the camera: straight ahead, off to the sides, near and far.
    static std::vector<vec3> PointsInFrontOf(const Camera& cam) {
        const mk::Transform& t = cam.transform();
        std::vector<vec3> out;
        // Each offset is turned and moved but not scaled, so its z is the depth the camera should
        // report. Not all of them fall inside the picture: at depth 3 the portrait view reaches 3
        // * tan(30) * 1080 / 1920, about 0.97 to the side, so (1, 0, 3) lands near x = 1094 and
        // would fail if the conversion clamped to the screen.
        for (const vec3 local : {vec3(0, 0, 5), vec3(1, 0, 3), vec3(-2, 1.5f, 8), vec3(0.5f, -3, 12),
                                 vec3(4, 4, 40), vec3(-0.1f, 0.2f, 0.5f)})
            out.push_back(t.position() + t.rotation() * local);
        return out;
    }

    mk::Engine engine;
    SceneObject* rig = nullptr;
    SceneObject* cameraObject = nullptr;
};

TEST_F(CameraPoses, WorldToScreenAndBackReturnsThePoint) {
    for (const Pose& pose : Poses()) {
        SCOPED_TRACE(pose.what);
        Camera& cam = Place(pose);
        for (const vec3& p : PointsInFrontOf(cam)) {
            // The z of the screen point carries the depth. Without it the way back would have a
            // whole line of candidates instead of one point.
            const vec3 screen = cam.WorldToScreenPoint(p);
            ExpectNear(cam.ScreenToWorldPoint(screen), p, 1e-4f, "world point " + Str(p));
        }
        // Here z is the depth to unproject to. The list covers two opposite corners of the
        // picture; (100, 1700) is above the top edge in the landscape pose.
        for (const vec3 s : {vec3(0, 0, 1), vec3(540, 960, 10), vec3(pose.screen, 3), vec3(100, 1700, 25),
                             vec3(1000, 20, 0.5f)}) {
            const vec3 world = cam.ScreenToWorldPoint(s);
            // The tolerance is in pixels and looser than the one in world units: near 1920
            // adjacent floats are already about 0.0001 apart.
            ExpectNear(cam.WorldToScreenPoint(world), s, 2e-3f, "screen point " + Str(s));
        }
        Remove();
    }
}

TEST_F(CameraPoses, TheCentreOfTheScreenIsTheForwardAxis) {
    for (const Pose& pose : Poses()) {
        SCOPED_TRACE(pose.what);
        Camera& cam = Place(pose);
        const vec3 eye = cam.transform().position();
        const vec3 forward = cam.transform().forward();
        const vec2 centre = pose.screen * 0.5f;
        for (const float d : {0.3f, 5.0f, 60.0f}) {
            ExpectNear(cam.ScreenToWorldPoint(vec3(centre, d)), eye + forward * d, 1e-4f, "to world");
            ExpectNear(cam.WorldToScreenPoint(eye + forward * d), vec3(centre, d), 2e-3f, "to screen");
        }
        const mk::Ray ray = cam.ScreenPointToRay(centre);
        ExpectNear(ray.direction, forward, 1e-5f, "ray direction");
        // On the centre line the distance from the eye equals the depth, so the start can be
        // written as forward * nearClip. Off centre only the depth matches.
        ExpectNear(ray.origin, eye + forward * cam.nearClip, 1e-5f, "ray starts on the near plane");
        Remove();
    }
}

TEST_F(CameraPoses, RightOfTheCameraIsRightOnTheScreenAndUpIsUp) {
    for (const Pose& pose : Poses()) {
        SCOPED_TRACE(pose.what);
        Camera& cam = Place(pose);
        const mk::Transform& t = cam.transform();
        const float d = 10.0f;
        // With 60 degrees at depth 10 this is 10 * tan(30), about 5.77, and the portrait half
        // width is 5.77 * 1080 / 1920, about 3.25.
        const float halfHeight = d * std::tan(glm::radians(pose.fieldOfView) * 0.5f);
        const float halfWidth = halfHeight * pose.screen.x / pose.screen.y;
        const vec3 ahead = t.position() + t.forward() * d;
        // The field of view is vertical: the edges of the picture are where the frustum says.
        ExpectNear(cam.WorldToScreenPoint(ahead + t.right() * halfWidth), vec3(pose.screen.x, pose.screen.y / 2, d),
                   2e-3f, "right edge");
        ExpectNear(cam.WorldToScreenPoint(ahead - t.right() * halfWidth), vec3(0, pose.screen.y / 2, d), 2e-3f,
                   "left edge");
        // Screen y grows upwards: the top edge is screen.y and the bottom edge is 0.
        ExpectNear(cam.WorldToScreenPoint(ahead + t.up() * halfHeight), vec3(pose.screen.x / 2, pose.screen.y, d),
                   2e-3f, "top edge");
        ExpectNear(cam.WorldToScreenPoint(ahead - t.up() * halfHeight), vec3(pose.screen.x / 2, 0, d), 2e-3f,
                   "bottom edge");
        Remove();
    }
}

TEST_F(CameraPoses, ConversionsAgreeWithTheMatricesTheRendererUses) {
    for (const Pose& pose : Poses()) {
        SCOPED_TRACE(pose.what);
        Camera& cam = Place(pose);
        // In doubles, so that the check's own rounding stays below what it looks for.
        const glm::dmat4 viewProjection = glm::dmat4(cam.ProjectionMatrix()) * glm::dmat4(cam.ViewMatrix());
        std::vector<vec3> points = PointsInFrontOf(cam);
        const mk::Transform& t = cam.transform();
        points.push_back(t.position() + t.rotation() * vec3(0.01f, 0.02f, 0.1f));  // nearer than near
        points.push_back(t.position() + t.rotation() * vec3(30, -20, 1500));      // beyond far
        for (const vec3& p : points) {
            // For a perspective projection clip.w is the depth along the view, which is why it
            // serves below both as the divisor and as the expected screen z.
            const glm::dvec4 clip = viewProjection * glm::dvec4(p, 1.0);
            const glm::dvec3 ndc = glm::dvec3(clip) / clip.w;
            // Maps -1..1 to 0..size, so an ndc x of 0 on a 1080 wide screen becomes 540.
            const glm::dvec2 pixel = (glm::dvec2(ndc) + glm::dvec2(1.0)) * 0.5 * glm::dvec2(pose.screen);
            const vec3 screen = cam.WorldToScreenPoint(p);
            // The rounding of the world point itself grows on the screen as the point nears the eye.
            const double pixelTolerance = 2e-3 * (1.0 + 1.0 / std::abs(clip.w));
            EXPECT_NEAR(screen.x, pixel.x, pixelTolerance) << Str(p);
            EXPECT_NEAR(screen.y, pixel.y, pixelTolerance) << Str(p);
            // The relative part covers the far point, where 1500 allows 0.0016; the fixed part
            // keeps the allowance from vanishing close to the eye.
            EXPECT_NEAR(screen.z, clip.w, 1e-6 * clip.w + 1e-4) << "depth is the distance along the view " << Str(p);
            const bool insideDepthRange = screen.z >= cam.nearClip && screen.z <= cam.farClip;
            // Ndc depth runs from -1 to 1 between the clip planes. The two points added above make
            // both sides of this comparison false, one before the near plane and one past the far
            // plane.
            EXPECT_EQ(insideDepthRange, ndc.z >= -1.0f && ndc.z <= 1.0f) << Str(p);
        }
        // The view matrix is rigid even on a scaled rig: lengths survive it.
        const glm::mat4 view = cam.ViewMatrix();
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(glm::length(vec3(view[axis])), 1.0f, 1e-5f);
        Remove();
    }
}

TEST_F(CameraPoses, TheRayThroughAPointsScreenPositionPassesThroughThePoint) {
    for (const Pose& pose : Poses()) {
        SCOPED_TRACE(pose.what);
        Camera& cam = Place(pose);
        for (const vec3& p : PointsInFrontOf(cam)) {
            const mk::Ray ray = cam.ScreenPointToRay(cam.WorldToScreenPoint(p));
            EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
            // Projects the point onto the ray, which gives a distance only because the direction
            // has length 1. GetPoint(along) is then the closest point on the ray, so a ray that
            // misses shows up as a gap to p.
            const float along = glm::dot(p - ray.origin, ray.direction);
            EXPECT_GT(along, -1e-4f) << "the point is ahead of the ray's start " << Str(p);
            ExpectNear(ray.GetPoint(along), p, 1e-3f, "closest point on the ray " + Str(p));
            // The start is on the near plane for rays off the centre too, so its depth is compared
            // and not its distance from the eye.
            EXPECT_NEAR(cam.WorldToScreenPoint(ray.origin).z, cam.nearClip, 1e-5f);
        }
        Remove();
    }
}

}  // namespace
