// The grid of a still tree's leaves answers what the walk down the tree does: every leaf whose
// box a box touches, each once, for crowds of boxes of many shapes and boxes asked anywhere
// (inside one cell, across many, beyond the grid, flat, touching only at a face).
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/physics_box_grid.h"
#include "platform/physics_solids.h"

namespace {

using mk::detail::BoxGrid;
using mk::detail::VisitTouching;

struct GridCase {
    std::string name;
    int boxes;
    float region;          // the boxes' centres lie in a square this wide (x, z)
    float smallest, largest;  // half sizes
    bool flatInZ;          // every box at z = 0 with no depth
    bool withHuge;         // one box larger than everything (a ground plane's)
    unsigned seed;
};

// GoogleTest finds this overload by argument-dependent lookup and prints a failing case by its
// name instead of dumping its bytes.
void PrintTo(const GridCase& c, std::ostream* out) { *out << c.name; }

class BoxGridAgainstTree : public ::testing::TestWithParam<GridCase> {};

TEST_P(BoxGridAgainstTree, MeetsWhatTheWalkMeetsOnce) {
    const GridCase& c = GetParam();
    std::mt19937 random(c.seed);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };

    btDbvt tree;
    // Sized before the first insert and never grown, because the tree keeps pointers into it; a
    // reallocation would leave every leaf's data dangling. The extra slot is for the huge box,
    // whose id is c.boxes.
    std::vector<int> ids(static_cast<size_t>(c.boxes) + 1);
    auto add = [&](const btVector3& low, const btVector3& high, int id) {
        ids[static_cast<size_t>(id)] = id;
        tree.insert(btDbvtVolume::FromMM(low, high), &ids[static_cast<size_t>(id)]);
    };
    for (int i = 0; i < c.boxes; ++i) {
        const btVector3 centre(uniform(0, c.region), uniform(0, 3), c.flatInZ ? 0 : uniform(0, c.region));
        btVector3 half(uniform(c.smallest, c.largest), uniform(c.smallest, c.largest), uniform(c.smallest, c.largest));
        // The centre's z is 0 too, so all the leaves lie in one plane and together have no extent
        // along z.
        if (c.flatInZ) half.setZ(0);
        add(centre - half, centre + half, i);
    }
    // Enormous but still finite, so Build has to accept it. Its top is at y = 0, where the other
    // boxes' centres begin.
    if (c.withHuge) add(btVector3(-1e18f, -1e18f, -1e18f), btVector3(1e18f, 0, 1e18f), c.boxes);

    BoxGrid grid;
    // Scratch space lent to Build and to each tree walk, so they need not allocate their own.
    std::vector<const btDbvtNode*> stack;
    ASSERT_TRUE(grid.Build(tree, stack));

    size_t met = 0, askedAcross = 0;
    for (int q = 0; q < 3000; ++q) {
        // Small boxes as a missile's or an enemy's, large ones, boxes beyond the grid, and
        // boxes that touch a leaf exactly at its face.
        btVector3 centre(uniform(-0.2f * c.region, 1.2f * c.region), uniform(-1, 4),
                         uniform(-0.2f * c.region, 1.2f * c.region));
        // The size class goes by q % 3: up to 0.6, up to 4, or up to the whole region, each as the
        // largest half size per axis.
        const float reach = q % 3 == 0 ? uniform(0.05f, 0.6f) : q % 3 == 1 ? uniform(0.5f, 4) : uniform(3, c.region);
        btVector3 half(uniform(0, reach), uniform(0, reach), uniform(0, reach));
        btDbvtVolume box = btDbvtVolume::FromMM(centre - half, centre + half);
        if (q % 7 == 0 && c.boxes > 0) {
            // Face to face with some leaf along x.
            std::vector<const btDbvtNode*> leaves;
            // Twice as far out as the huge box, so this walk gathers every leaf, the ground's
            // included.
            VisitTouching(tree, btDbvtVolume::FromMM(btVector3(-2e18f, -2e18f, -2e18f), btVector3(2e18f, 2e18f, 2e18f)),
                          stack, [&](const btDbvtNode* n) {
                              leaves.push_back(n);
                              return true;
                          });
            const btDbvtVolume& other = leaves[static_cast<size_t>(q) % leaves.size()]->volume;
            // The box begins exactly at the leaf's largest x and has its y and z range, so they
            // share a face and no volume. A leaf ending at x = 5 gives a box from 5 to 6.
            box = btDbvtVolume::FromMM(btVector3(other.Maxs().x(), other.Mins().y(), other.Mins().z()),
                                       btVector3(other.Maxs().x() + 1, other.Maxs().y(), other.Maxs().z()));
        }
        ASSERT_TRUE(grid.Answers(box));
        std::vector<const void*> walked, gridded;
        VisitTouching(tree, box, stack, [&](const btDbvtNode* n) {
            walked.push_back(n->data);
            return true;
        });
        // True means that no callback ended the visit early.
        EXPECT_TRUE(grid.Visit(box, [&](const btDbvtNode* n) {
            gridded.push_back(n->data);
            return true;
        }));
        // The two may meet leaves in different orders, so only the sets are compared. Sorting
        // keeps duplicates, so a leaf the grid hands over twice still fails.
        std::sort(walked.begin(), walked.end());
        std::sort(gridded.begin(), gridded.end());
        ASSERT_EQ(gridded, walked) << "box " << q;
        met += walked.size();
        askedAcross += walked.size() > 1;
    }
    // Two empty lists also compare equal, so these floors make sure the queries met something:
    // more than one leaf per query on average, and over 100 queries with several leaves.
    EXPECT_GT(met, 3000u);
    EXPECT_GT(askedAcross, 100u);
}

INSTANTIATE_TEST_SUITE_P(Crowds, BoxGridAgainstTree,
                         ::testing::Values(GridCase{"TowerRanges", 160, 60, 1.5f, 6, false, false, 1},
                                           GridCase{"SmallBoxes", 400, 40, 0.1f, 0.5f, false, false, 2},
                                           GridCase{"MixedWithGround", 120, 30, 0.2f, 8, false, true, 3},
                                           GridCase{"FlatRow", 50, 30, 0.5f, 2, true, false, 4},
                                           GridCase{"FewLarge", 3, 10, 2, 5, false, false, 5}),
                         [](const auto& info) { return info.param.name; });

// The asked box spans x from 0 to 7 and the last leaf starts at 1.9, so all 20 touch it. The
// callback returns true for visits 1 to 3 and false on the fourth, after which no fifth may come
// and Visit itself returns false.
TEST(BoxGrid, StopsWhereTheVisitSaysSo) {
    btDbvt tree;
    int ids[20];
    for (int i = 0; i < 20; ++i) {
        ids[i] = i;
        tree.insert(btDbvtVolume::FromMM(btVector3(i * 0.1f, 0, 0), btVector3(i * 0.1f + 5, 1, 5)), &ids[i]);
    }
    BoxGrid grid;
    std::vector<const btDbvtNode*> stack;
    ASSERT_TRUE(grid.Build(tree, stack));
    int visits = 0;
    const btDbvtVolume box = btDbvtVolume::FromMM(btVector3(0, 0, 0), btVector3(7, 1, 5));
    EXPECT_FALSE(grid.Visit(box, [&](const btDbvtNode*) { return ++visits < 4; }));
    EXPECT_EQ(visits, 4);
}

TEST(BoxGrid, LeavesWhatIsNotFiniteToTheTree) {
    btDbvt tree;
    int a = 0, b = 1;
    tree.insert(btDbvtVolume::FromMM(btVector3(0, 0, 0), btVector3(1, 1, 1)), &a);
    BoxGrid grid;
    std::vector<const btDbvtNode*> stack;
    ASSERT_TRUE(grid.Build(tree, stack));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(grid.Answers(btDbvtVolume::FromMM(btVector3(0, 0, 0), btVector3(2, 2, 2))));
    // One NaN or infinite coordinate is enough for the grid to decline, even though it was built
    // well; the caller then has to walk the tree.
    EXPECT_FALSE(grid.Answers(btDbvtVolume::FromMM(btVector3(nan, 0, 0), btVector3(2, 2, 2))));
    EXPECT_FALSE(grid.Answers(btDbvtVolume::FromMM(btVector3(0, 0, -inf), btVector3(2, 2, 2))));

    // A single leaf with an infinite side makes Build fail for the whole tree.
    tree.insert(btDbvtVolume::FromMM(btVector3(0, 0, 0), btVector3(inf, 1, 1)), &b);
    EXPECT_FALSE(grid.Build(tree, stack));
    // This same box was answered before the failed Build, so a failure must also retire the
    // earlier grid, which knows nothing of the new leaf.
    EXPECT_FALSE(grid.Answers(btDbvtVolume::FromMM(btVector3(0, 0, 0), btVector3(2, 2, 2))));
}

}  // namespace
