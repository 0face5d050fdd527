#include "platform/content_stream.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "platform/content_build.h"
#include "platform/content_reading.h"

namespace mk::content_detail {

namespace {

// The reading thread's share of a part's progress; the building on the game thread is the rest.
constexpr float kReadShare = 0.4f;

// A preparation that is over before it began: the scene is there, or it cannot be.
class SettledPreparation : public ScenePreparation {
public:
    explicit SettledPreparation(std::string failure) : failure_(std::move(failure)) {}
    float Advance() override { return 1.0f; }
    void Finish() override {}
    bool finished() const override { return true; }
    std::string failure() const override { return failure_; }

private:
    std::string failure_;
};

}  // namespace

// One part: read on its own thread, then built on the game thread a slice a frame. A part
// whose load is finished at once (a start, validation) is read on the game thread itself:
// a thread it would only wait for costs its start and a wake-up and saves nothing.
class StagedReading::PartLoad : public ScenePreparation {
public:
    PartLoad(StagedReading& owner, PartRequest request)
        : owner_(owner), request_(std::move(request)), everything_(request_.everything) {}
    ~PartLoad() override {
        progress_.Stop();
        if (reader_.joinable()) reader_.join();
    }
    PartLoad(const PartLoad&) = delete;
    PartLoad& operator=(const PartLoad&) = delete;

    float Advance() override {
        if (finished_) return 1.0f;
        const ContentLibrary::StagedOptions& o = owner_.options_;
        if (!build_) {
            if (!reading_) {
                // The thread reads only `request_` (left alone from here on) and writes only
                // `part_` and `progress_`; the game thread reads `part_` after joining it.
                reading_ = true;
                reader_ = std::thread([this] { Read(); });
            }
            ReadProgress::Now now;
            if (o.realTime) {
                now = progress_.now();
                if (!now.ended) return kReadShare * Fraction(now.read, now.known);
            } else {
                // A fixed share a frame: the bar shows the share, not whatever the thread has
                // got to meanwhile, so the frames are the same on every run.
                filesDue_ += o.filesPerFrame;
                now = progress_.WaitFor(filesDue_);
                if (filesDue_ < now.known) return kReadShare * Fraction(filesDue_, now.known);
                now = progress_.WaitForEnd();  // the last files and the variants
                if (filesDue_ < now.known) return kReadShare * Fraction(filesDue_, now.known);
            }
            Collect();
        }
        if (o.realTime) {
            using Clock = std::chrono::steady_clock;
            const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(o.sliceSeconds));
            build_->Step([&](size_t) { return Clock::now() < deadline; });
        } else {
            size_t units = 0;
            build_->Step([&](size_t work) { return (units += work) < static_cast<size_t>(o.unitsPerFrame); });
        }
        if (build_->done()) Complete();
        return kReadShare + (1.0f - kReadShare) * build_->progress();
    }

    void Finish() override {
        if (finished_) return;
        if (!build_) {
            if (!reading_) {
                reading_ = true;
                Read();
            }
            Collect();
        }
        build_->Step([](size_t) { return true; });
        Complete();
    }

    bool finished() const override { return finished_; }
    std::string failure() const override { return failure_; }

private:
    static float Fraction(int done, int total) {
        return total > 0 ? std::min(1.0f, static_cast<float>(done) / static_cast<float>(total)) : 0.0f;
    }

    void Read() {
        try {
            part_ = ReadContentPart(request_, progress_);
        } catch (const std::exception& e) {
            part_.problems.push_back({request_.dir.string(), "", std::string("reading failed: ") + e.what()});
        }
        progress_.Ended();
    }

    // Game thread: waits for the reader, then takes its files and problems into the library.
    void Collect() {
        if (reader_.joinable()) reader_.join();
        ContentLibrary::Impl& lib = owner_.lib_;
        const size_t before = lib.problems->size();
        for (ContentProblem& p : part_.problems)
            if (lib.seen.insert(p).second) lib.problems->push_back(std::move(p));
        std::vector<std::string> paths;
        for (const auto& [path, f] : part_.files) paths.push_back(path);
        lib.files.merge(part_.files);
        BuildOptions options;
        options.runContentRules = true;
        options.registerScenesDespiteProblems = false;
        options.deferTemplates = !everything_;
        build_ = std::make_unique<BuildSteps>(lib, std::move(paths), options, before);
    }

    void Complete() {
        finished_ = true;
        const size_t found = build_->problemsFound();
        if (found > 0) failure_ = "its content has " + std::to_string(found) + " problem(s)";
        owner_.PartDone(found);
    }

    StagedReading& owner_;
    const PartRequest request_;
    ReadProgress progress_;
    ReadPart part_;
    std::thread reader_;
    std::unique_ptr<BuildSteps> build_;
    int filesDue_ = 0;
    bool everything_ = false;  // validation: every template built in full
    bool reading_ = false;     // the reading has begun (on the thread or here)
    bool finished_ = false;
    std::string failure_;
};

StagedReading::StagedReading(ContentLibrary::Impl& lib, const std::filesystem::path& dir,
                             ContentLibrary::StagedOptions options)
    : lib_(lib), dir_(dir), options_(std::move(options)) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        lib_.problems->push_back({dir.string(), "", "the content folder does not exist"});
        broken_ = true;
        return;
    }
    listing_ = ListContent(dir);
    for (const std::string& path : listing_) {
        if (!path.starts_with("scenes/")) continue;
        // A scene file gives its name near its start: the start is read, and the whole file
        // only when the name is not in it (the parse of the start stops at the name, so a name
        // found there is the one the whole file gives).
        constexpr size_t kNameWithin = 4096;
        std::string text, why;
        if (!ReadText(dir / path, text, why, kNameWithin)) continue;  // reading its part says why
        std::optional<std::string> name = SceneNameOf(text);
        if (!name && text.size() == kNameWithin && ReadText(dir / path, text, why)) name = SceneNameOf(text);
        if (!name || sceneFiles_.count(*name)) continue;  // building both files says it twice
        sceneFiles_[*name] = path;
        lib_.engine->AnnounceScene(*name, [this](const std::string& scene) { return Prepare(scene); });
    }
}

StagedReading::~StagedReading() = default;

std::vector<std::string> StagedReading::AnnouncedNames() const {
    std::vector<std::string> out;
    for (const auto& [name, path] : sceneFiles_) out.push_back(name);
    return out;
}

std::shared_ptr<StagedReading::PartLoad> StagedReading::Start(std::vector<std::string> roots, bool everything) {
    PartRequest request;
    request.dir = dir_;
    request.listing = listing_;
    for (const auto& [path, f] : lib_.files) request.earlier.insert(path);
    request.roots = std::move(roots);
    request.everything = everything;
    current_ = std::make_shared<PartLoad>(*this, std::move(request));
    return current_;
}

void StagedReading::PartDone(size_t problemsFound) {
    if (problemsFound == 0) return;
    broken_ = true;
    if (options_.onProblems) options_.onProblems();
}

std::shared_ptr<ScenePreparation> StagedReading::Prepare(const std::string& scene) {
    const char* kBroken = "the content has problems (listed where they were found)";
    if (!broken_ && current_ && !current_->finished()) current_->Finish();  // one part at a time
    if (broken_) return std::make_shared<SettledPreparation>(kBroken);
    if (lib_.engine->IsSceneReady(scene)) return std::make_shared<SettledPreparation>("");
    auto it = sceneFiles_.find(scene);
    if (it == sceneFiles_.end()) return nullptr;
    return Start({it->second}, false);
}

void StagedReading::ReadEverythingNow() {
    if (current_ && !current_->finished()) current_->Finish();
    if (broken_) return;
    Start({}, true)->Finish();
    // Templates earlier parts left in part.
    while (!lib_.shells.empty()) lib_.CompleteLate(*lib_.shells.begin()->second);
}

void StagedReading::LateProblems(const std::string& path, size_t found) {
    lib_.engine->log().Error("content '" + path + "' has " + std::to_string(found) +
                             " problem(s), found when the game first used it (listed where they were found)");
    broken_ = true;
    if (options_.onProblems) options_.onProblems();
}

}  // namespace mk::content_detail
