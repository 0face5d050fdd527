#pragma once
// Reading the content a part at a time (ContentLibrary::OpenDirectory): the scenes announced
// by name, and the preparation that reads a scene's part on a thread of its own and then
// builds it in slices at the ends of frames. Only the content loader's files include this.
//
// Threads. The engine and the library belong to the game thread. A part's reading thread is
// handed a request made on the game thread (the folder, the list of files, the paths read
// earlier: all copies) and writes only the ReadPart it returns and the counters of its
// ReadProgress (atomics, which the game thread reads for the bar). The game thread takes the
// ReadPart only after joining the thread. Everything that makes objects, sets fields, runs
// the content rules or registers scenes runs on the game thread.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/content_internal.h"
#include "platform/content_reading.h"
#include "platform/engine.h"

namespace mk::content_detail {

class StagedReading {
public:
    StagedReading(ContentLibrary::Impl& lib, const std::filesystem::path& dir, ContentLibrary::StagedOptions options);
    ~StagedReading();

    bool Announces(const std::string& scene) const { return sceneFiles_.count(scene) > 0; }
    std::vector<std::string> AnnouncedNames() const;
    // The engine's preparer of every announced scene.
    std::shared_ptr<ScenePreparation> Prepare(const std::string& scene);
    void ReadEverythingNow();
    // A template completed after its part was built found `found` problems: they end the run
    // as a broken part's do (logged, onProblems, no later load).
    void LateProblems(const std::string& path, size_t found);

private:
    class PartLoad;
    std::shared_ptr<PartLoad> Start(std::vector<std::string> roots, bool everything);
    void PartDone(size_t problemsFound);

    ContentLibrary::Impl& lib_;
    std::filesystem::path dir_;
    ContentLibrary::StagedOptions options_;
    ContentListing listing_;
    std::map<std::string, std::string> sceneFiles_;  // announced name -> its file
    std::shared_ptr<PartLoad> current_;              // one part is read at a time
    bool broken_ = false;                            // a part had problems: nothing more loads
};

}  // namespace mk::content_detail
