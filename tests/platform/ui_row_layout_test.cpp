// A row of UI elements packs its shown children left to right with no gaps where hidden ones
// are, and a centred row stays centred as children come and go.
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"
#include "platform/ui_rect.h"
#include "platform/ui_row_layout.h"

namespace {

using mk::vec2;

TEST(UIRowLayoutTest, PacksShownChildrenAndCentresTheRow) {
    mk::Engine engine;
    mk::SceneObject* canvasObject = engine.CreateObject("canvas");
    canvasObject->AddComponent<mk::Canvas>();
    canvasObject->AddComponent<mk::UIRect>()->Stretch();
    mk::SceneObject* rowObject = engine.CreateObject("row", canvasObject);
    mk::UIRect* row = rowObject->AddComponent<mk::UIRect>();  // centred on the canvas
    row->sizeDelta = vec2(1000, 200);
    rowObject->AddComponent<mk::UIRowLayout>()->spacing = 10;
    std::vector<mk::SceneObject*> items;
    for (float width : {100.0f, 60.0f, 100.0f}) {
        items.push_back(engine.CreateObject("item", rowObject));
        items.back()->AddComponent<mk::UIRect>()->sizeDelta = vec2(width, 150);
    }
    struct Case {
        std::vector<bool> shown;
        float rowWidth;
    };
    for (const Case& c : {Case{{true, true, true}, 280}, Case{{true, false, true}, 210}, Case{{false, true, false}, 60}}) {
        for (size_t i = 0; i < items.size(); ++i) items[i]->SetActive(c.shown[i]);
        engine.Frame();
        const mk::PixelRect r = row->canvasRect();
        EXPECT_FLOAT_EQ(r.width(), c.rowWidth);
        EXPECT_FLOAT_EQ(r.center().x, 540.0f);  // 1080 wide reference canvas
        float left = r.min.x;
        for (size_t i = 0; i < items.size(); ++i) {
            if (!c.shown[i]) continue;
            const mk::PixelRect item = items[i]->GetComponent<mk::UIRect>()->canvasRect();
            EXPECT_FLOAT_EQ(item.min.x, left) << "item " << i;
            left = item.max.x + 10;
        }
    }
}

}  // namespace
