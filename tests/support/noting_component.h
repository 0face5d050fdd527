#pragma once
// A test component that notes "object.Type:call" in `Recorder` for every lifecycle call it
// receives; test types derive from it to be told apart by their type names.
#include "platform/component.h"
#include "platform/scene_object.h"
#include "support/call_recorder.h"

namespace mk::testing {

template <CallRecorder& Recorder>
class NotingComponent : public Component {
public:
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnFirstFrame() override { Note("first"); }
    void OnFrame() override { Note("frame"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }

protected:
    void Note(const char* what) { Recorder.Note(object().name() + "." + type().name + ":" + what); }
};

}  // namespace mk::testing
