#pragma once
// What a missile does when it strikes something. Cannon balls and arrows only leave their
// effect and go back to their pool (the enemy struck takes their damage itself); an area
// missile that strikes an enemy hurts every enemy collider in its sphere, once per flight; a
// rock that strikes a tower hurts the towers and the princess in its sphere.
#include "combat/shooting_base.h"

namespace mk::game {

class CannonMissileDetection : public MissilesBaseInfoClass {
    MK_TYPE(CannonMissileDetection)
public:
    void OnCollision(const Collision& collision) override;
};

class ArrowDetection : public MissilesBaseInfoClass {
    MK_TYPE(ArrowDetection)
public:
    void OnCollision(const Collision& collision) override;
};

class AreaMissileDetection : public MissilesBaseInfoClass {
    MK_TYPE(AreaMissileDetection)
public:
    float explosionAreaRadius = 0.0f;

    void OnEnable() override;
    void OnCollision(const Collision& collision) override;

private:
    bool once = false;
    std::vector<Collider*> hits_;  // the last blast's colliders, kept for its storage
};

class RockMissileDetection : public MissilesBaseInfoClass {
    MK_TYPE(RockMissileDetection)
public:
    float explosionAreaRadius = 0.0f;

    void OnCollision(const Collision& collision) override;

private:
    std::vector<Collider*> hits_;  // the last blast's colliders, kept for its storage
};

}  // namespace mk::game
