#include "platform/content_reading.h"

#ifndef _WIN32
#include <dirent.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <string_view>
#include <system_error>

#include "platform/content_stream.h"  // the library's parts, complete
#include "platform/data_asset.h"

namespace mk::content_detail {

namespace {

bool IsContentFileName(std::string_view name) { return name.size() > 5 && name.ends_with(".json"); }

#ifndef _WIN32
// The folder `dir`/`under` and every folder below it, `under` the path so far ("" or
// "towers/"). The entries' own types come with the listing, so nothing is asked of the file
// system per file but for a link or an entry of unknown type: a link counts as the file it
// leads to and is not followed into a folder. False once a folder cannot be read, which ends
// the listing there.
bool ListFolder(const std::string& dir, const std::string& under, ContentListing& out) {
    DIR* folder = ::opendir((dir + under).c_str());
    if (!folder) return false;
    bool ok = true;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            const std::string full = dir + under + std::string(name);
            struct stat own {}, target {};
            if (::lstat(full.c_str(), &own) != 0) continue;
            const bool link = S_ISLNK(own.st_mode);
            if (link && ::stat(full.c_str(), &target) != 0) continue;  // a link to nothing
            const mode_t mode = link ? target.st_mode : own.st_mode;
            type = S_ISREG(mode) ? DT_REG : (S_ISDIR(mode) && !link) ? DT_DIR : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            if (!ListFolder(dir, under + std::string(name) + "/", out)) {
                ok = false;
                break;
            }
        } else if (type == DT_REG && IsContentFileName(name)) {
            out.insert(under + std::string(name));
        }
    }
    ::closedir(folder);
    return ok;
}
#endif

}  // namespace

ContentListing ListContent(const std::filesystem::path& dir) {
    ContentListing out;
#ifndef _WIN32
    std::string root = dir.string();
    if (root.empty()) root = ".";
    if (root.back() != '/') root += '/';
    ListFolder(root, "", out);
#else
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file(ec) || !IsContentFileName(it->path().filename().string())) continue;
        out.insert(it->path().lexically_relative(dir).generic_string());
    }
#endif
    return out;
}

bool ReadText(const std::filesystem::path& file, std::string& text, std::string& why, size_t atMost) {
    // Plain POSIX calls: a stream would allocate and fill its own buffer for every small file.
    text.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = "the file cannot be read";
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        text.reserve(std::min(static_cast<size_t>(info.st_size), atMost));
    // A block at a time until the end (the size on disk may not be known: a pipe).
    char block[16384];
    bool ok = true;
    while (text.size() < atMost) {
        const ssize_t n = ::read(fd, block, std::min(sizeof block, atMost - text.size()));
        if (n > 0) {
            text.append(block, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (!ok) why = "the file cannot be read";
    return ok;
}

namespace {

// Follows the parse only as far as the top level's "scene" string, then stops it.
class SceneNameFinder : public nlohmann::json_sax<json> {
public:
    std::optional<std::string> name;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t& s) override {
        if (depth_ == 1 && atSceneKey_) {
            name = s;
            return false;  // found: the rest need not be parsed
        }
        return Value();
    }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(); }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(); }
    bool end_array() override { return Close(); }
    bool key(string_t& k) override {
        atSceneKey_ = depth_ == 1 && k == "scene";
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool Value() {
        atSceneKey_ = false;
        return true;
    }
    bool Open() {
        atSceneKey_ = false;
        ++depth_;
        return true;
    }
    bool Close() {
        --depth_;
        return true;
    }
    int depth_ = 0;
    bool atSceneKey_ = false;
};

// Every string in a document whose path part (before any '#') is a listed file.
void CollectReferences(const json& j, const ContentListing& listing, std::vector<std::string>& out) {
    if (j.is_string()) {
        const std::string_view s = j.get_ref<const std::string&>();
        const std::string_view path = s.substr(0, s.find('#'));
        if (path.size() > 5 && path.ends_with(".json"))
            if (const auto listed = listing.find(path); listed != listing.end()) out.push_back(*listed);
    } else if (j.is_structured()) {
        for (const json& v : j) CollectReferences(v, listing, out);
    }
}

}  // namespace

std::optional<std::string> SceneNameOf(const std::string& text) {
    SceneNameFinder finder;
    json::sax_parse(text, &finder);
    return finder.name;
}

void ReadProgress::Queued() {
    std::lock_guard lock(mutex_);
    ++now_.known;
}

void ReadProgress::Read() {
    {
        std::lock_guard lock(mutex_);
        ++now_.read;
    }
    changed_.notify_all();
}

void ReadProgress::Ended() {
    {
        std::lock_guard lock(mutex_);
        now_.ended = true;
    }
    changed_.notify_all();
}

ReadProgress::Now ReadProgress::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

ReadProgress::Now ReadProgress::WaitFor(int files) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return now_.read >= files || now_.ended; });
    return now_;
}

ReadProgress::Now ReadProgress::WaitForEnd() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return now_.ended; });
    return now_;
}

ReadPart ReadContentPart(const PartRequest& request, ReadProgress& progress) {
    // A library of its own, with no engine: it parses, classifies and resolves into its own
    // files and problems. Bases read earlier are left for the game thread to resolve.
    ContentLibrary::Impl part;
    ReadPart out;
    part.problems = &out.problems;
    part.readEarlier = &request.earlier;

    std::deque<std::string> queue;
    std::set<std::string> queued;
    auto want = [&](const std::string& path) {
        if (request.earlier.count(path) || !queued.insert(path).second) return;
        queue.push_back(path);
        progress.Queued();
    };
    if (request.everything)
        for (const std::string& path : request.listing) want(path);
    for (const std::string& path : request.roots) want(path);

    std::string text, why;  // one buffer for every file: its capacity is kept from file to file
    while (!queue.empty() && !progress.stopped()) {
        const std::string path = queue.front();
        queue.pop_front();
        if (!ReadText(request.dir / path, text, why)) {
            out.problems.push_back({path, "", why});
        } else {
            part.ParseText(path, text);
            const File& f = part.files[path];
            if (!f.broken) {
                std::vector<std::string> refs;
                CollectReferences(f.doc, request.listing, refs);
                for (const std::string& ref : refs) want(ref);
            }
        }
        progress.Read();
    }
    part.ResolveVariants();
    out.files = std::move(part.files);
    return out;
}

}  // namespace mk::content_detail
