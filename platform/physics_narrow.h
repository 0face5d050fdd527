#pragma once
// The pair pass's shortcut for pairs of round shapes (spheres and capsules) that are far apart.
//
// The library tests every pair whose boxes overlap on each step where one of the two moved. For a
// sphere or capsule beside another whose contact manifold holds no point, and whose surfaces are
// further apart than the manifold's breaking threshold, that test does nothing: it finds no point
// within the threshold, and the refresh of an empty manifold has nothing to refresh. Such a pair
// stays apart, and its test may be skipped, until the two shapes together have travelled the gap
// it had, less the threshold and a slack for the library's rounding. Each slot keeps the length
// its shape has travelled in all (its odometer: at every step it moved, the larger move of its
// core's two ends, which bounds the move of every point between them), and the pair keeps, in
// the broadphase pair's spare field (m_internalInfo1, which the library only clears when it makes
// a pair and carries along when it moves one), the sum of the two odometers up to which it is
// known to stay apart. Nothing else writes a pair's manifold, so while it is skipped it stays
// empty, as the library's test would have left it.
#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <LinearMath/btTransform.h>

#include <glm/vec3.hpp>

class btCollisionObject;
class btCollisionShape;

namespace mk::detail {

// A sphere's or capsule's core where it stands: the segment between its ends (one point for a
// sphere) and the radius around it.
struct RoundCore {
    glm::dvec3 ends[2]{};
    double radius = 0;
};

// The core of `shape` at `pose`; false when the shape is neither a sphere nor a capsule.
bool RoundCoreOf(const btCollisionShape& shape, const btTransform& pose, RoundCore& out);

// The distance between the two shapes' surfaces (below zero where they overlap).
double RoundGap(const RoundCore& a, const RoundCore& b);

// What a slot knows of how far its shape has gone.
struct Travel {
    bool round = false;  // its shape is a sphere or a capsule
    double odometer = 0;  // beside `round`: the pair pass reads both of every pair it may skip
    RoundCore core;      // where it stood at the last step it moved

    // Before a step, for a body that moved (or whose shape changed) since the last one: its new
    // place. A new shape, a resized one, or one that was not round before adds so much that every
    // pair's known gap is spent.
    void Note(const btCollisionObject& body, bool reshaped);
};

// Whether the pair, tested at an earlier step and found apart with an empty manifold, is
// certainly still apart: the two shapes have not travelled the gap it had since.
bool KnownApart(const btBroadphasePair& pair, const Travel& a, const Travel& b);

// After the library tested the pair: how long it is known to stay apart (or not at all).
void NoteApart(btBroadphasePair& pair, const Travel& a, const Travel& b);

}  // namespace mk::detail
