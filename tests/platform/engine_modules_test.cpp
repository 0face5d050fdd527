// Finding the engine's modules by type: the first module of that type (or of a type derived
// from it), and none until one is added, however often it was asked for before.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine.h"

namespace {

class EmPlain : public mk::EngineModule {};
class EmBase : public mk::EngineModule {};
class EmDerived : public EmBase {};
class EmNeverAdded : public mk::EngineModule {};

TEST(EngineModules, ALookupFindsTheFirstModuleOfItsTypeOnceOneIsAdded) {
    mk::Engine engine;
    EXPECT_EQ(engine.module<EmPlain>(), nullptr);
    EXPECT_EQ(engine.module<EmBase>(), nullptr);

    EmDerived& derived = engine.AddModule(std::make_unique<EmDerived>());
    EXPECT_EQ(engine.module<EmPlain>(), nullptr);
    EXPECT_EQ(engine.module<EmBase>(), &derived);  // a derived module answers for its base
    EXPECT_EQ(engine.module<EmDerived>(), &derived);

    EmPlain& plain = engine.AddModule(std::make_unique<EmPlain>());
    EmBase& base = engine.AddModule(std::make_unique<EmBase>());
    EXPECT_EQ(engine.module<EmPlain>(), &plain);
    EXPECT_EQ(engine.module<EmBase>(), &derived);  // the first of the type, not the newest
    EXPECT_NE(engine.module<EmBase>(), &base);
    EXPECT_EQ(engine.module<EmNeverAdded>(), nullptr);

    // Another engine has modules of its own.
    mk::Engine other;
    EXPECT_EQ(other.module<EmPlain>(), nullptr);
    EmPlain& otherPlain = other.AddModule(std::make_unique<EmPlain>());
    EXPECT_EQ(other.module<EmPlain>(), &otherPlain);
    EXPECT_EQ(engine.module<EmPlain>(), &plain);
}

}  // namespace
