// The progress store's opener on mutated database files: bytes flipped in real store files,
// pages truncated, copied or zeroed, header fields changed. Whatever the file holds, the
// opener must not crash, and it must lose nothing: a file it cannot use stays where it was or
// is moved aside byte for byte, and a store it opens keeps what is written to it.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_target.h"
#include "platform/log.h"
#include "platform/store.h"

namespace fs = std::filesystem;

namespace mk::fuzz {

namespace {

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path ScratchDir() {
    static const fs::path dir = fs::temp_directory_path() / ("mk-store-fuzz-" + std::to_string(getpid()));
    return dir;
}

// A store as the game leaves it, but with enough keys that the table spans many pages.
std::string ManyKeysStore() {
    const fs::path dir = ScratchDir() / "seed";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = StoreFileIn(dir);
    {
        Log log;
        log.SetEcho(false);
        auto store = KeyValueStore::OpenFile(file, log);
        if (!store) return {};
        store->SetInts({{"GameVersion1", 1}, {"Level", 7}, {"LevelsIndex", 7}, {"Coins", 315}});
        store->SetString("LevelsRandomizationOrder", "{\"order\":[4,2,3]}");
        for (int i = 0; i < 600; ++i) {
            store->SetInt("Kind" + std::to_string(i), i * 20);
            store->SetString("Kind" + std::to_string(i) + "Lock", i % 2 == 0 ? "Unlocked" : std::string(200, 'x'));
        }
        for (int i = 0; i < 300; i += 3) store->DeleteKey("Kind" + std::to_string(i));  // pages on the free list
    }
    const std::string bytes = ReadAll(file);
    fs::remove_all(dir);
    return bytes;
}

std::vector<std::string> Seeds() {
    std::vector<std::string> seeds;
    const fs::path dir = fs::path(MK_SOURCE_DIR) / "tests/data/fuzz/seeds/store";
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) seeds.push_back(ReadAll(entry.path()));
    if (std::string many = ManyKeysStore(); !many.empty()) seeds.push_back(std::move(many));
    return seeds;
}

std::vector<fs::path> MovedAside(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("progress.sqlite.corrupt-", 0) == 0 && name.find("-journal") == std::string::npos &&
            name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos)
            files.push_back(entry.path());
    }
    return files;
}

// The bytes the player had must be somewhere: in place, or under the one name it was moved to.
void CheckKept(const fs::path& dir, const fs::path& file, const std::string& input) {
    const auto aside = MovedAside(dir);
    if (aside.size() > 1) Fail("the store file was moved aside more than once");
    if (aside.size() == 1) {
        if (ReadAll(aside.front()) != input) Fail("the file moved aside is not the file that was there");
        return;
    }
    if (!fs::exists(file)) Fail("the store file is gone and was not moved aside");
}

std::string Run(const std::string& input) {
    const fs::path dir = ScratchDir() / "run";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = StoreFileIn(dir);
    WriteAll(file, input);

    Log log;
    log.SetEcho(false);
    auto store = KeyValueStore::OpenFile(file, log);
    if (!store) {
        CheckKept(dir, file, input);
        return "refused";
    }
    const bool movedAside = !MovedAside(dir).empty();
    if (movedAside) CheckKept(dir, file, input);

    for (const auto& entry : store->Entries()) (void)store->HasKey(entry.key);
    (void)store->GetInt("Coins");
    (void)store->GetString("LevelsRandomizationOrder");
    store->SetString("Name", "fuzz");
    store->DeleteKey("Coins");
    const bool wrote = store->SetInts({{"Level", 41}, {"LevelsIndex", 42}});
    store.reset();

    // What was written must be there on the next start.
    if (wrote) {
        auto again = KeyValueStore::OpenFile(file, log);
        if (!again) Fail("a store that took a write cannot be opened again");
        if (again->GetInt("Level") != 41 || again->GetInt("LevelsIndex") != 42)
            Fail("a store lost a write it had committed");
        if (MovedAside(dir).size() > (movedAside ? 1u : 0u)) Fail("a store that took a write was moved aside on the next start");
    }
    return movedAside ? "moved aside" : wrote ? "opened" : "opened, writes refused";
}

uint32_t PageSize(const std::string& db) {
    if (db.size() < 18) return 4096;
    const uint32_t raw = (static_cast<unsigned char>(db[16]) << 8) | static_cast<unsigned char>(db[17]);
    if (raw == 1) return 65536;
    return raw >= 512 && (raw & (raw - 1)) == 0 ? raw : 4096;
}

void PutBigEndian(std::string& db, size_t at, uint64_t value, int bytes) {
    if (at + static_cast<size_t>(bytes) > db.size()) return;
    for (int i = bytes - 1; i >= 0; --i, value >>= 8) db[at + static_cast<size_t>(i)] = static_cast<char>(value & 0xff);
}

// Header fields: offset and width of each, and values at their edges.
struct HeaderField {
    size_t offset;
    int bytes;
};
constexpr HeaderField kHeaderFields[] = {{16, 2}, {18, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1},
                                         {24, 4}, {28, 4}, {32, 4}, {36, 4}, {40, 4}, {44, 4}, {48, 4},
                                         {52, 4}, {56, 4}, {60, 4}, {64, 4}, {68, 4}, {92, 4}, {96, 4}};
constexpr uint64_t kEdgeValues[] = {0, 1, 2, 3, 4, 5, 0x7f, 0x80, 0xff, 0x100, 512, 1024, 4096, 65535, 65536,
                                    0x7fffffff, 0x80000000, 0xffffffff};

void Mutate(std::string& db, Rng& rng) {
    const uint32_t page = PageSize(db);
    const size_t pages = db.size() / page;
    switch (Pick(rng, 7)) {
    case 0: {  // a header field
        const HeaderField& f = kHeaderFields[Pick(rng, std::size(kHeaderFields))];
        PutBigEndian(db, f.offset, kEdgeValues[Pick(rng, std::size(kEdgeValues))], f.bytes);
        break;
    }
    case 1: {  // a page's own header (page 1's starts after the file header)
        if (pages == 0) break;
        const size_t p = Pick(rng, pages);
        const size_t at = p * page + (p == 0 ? 100 : 0) + Pick(rng, 12);
        if (at < db.size()) db[at] = static_cast<char>(Pick(rng, 256));
        break;
    }
    case 2:  // cut at a page boundary, or inside a page
        if (pages > 0) db.resize(Pick(rng, 2) == 0 ? Pick(rng, pages) * page : Pick(rng, db.size()));
        break;
    case 3:  // one page copied over another
        if (pages >= 2) {
            const size_t from = Pick(rng, pages), to = Pick(rng, pages);
            db.replace(to * page, page, db.substr(from * page, page));
        }
        break;
    case 4:  // a page zeroed
        if (pages > 0) db.replace(Pick(rng, pages) * page, page, std::string(page, '\0'));
        break;
    case 5:  // a cell pointer or page number inside a page at an edge value
        if (pages > 0) PutBigEndian(db, Pick(rng, pages) * page + Pick(rng, page / 2) * 2, kEdgeValues[Pick(rng, std::size(kEdgeValues))], Pick(rng, 2) == 0 ? 2 : 4);
        break;
    default:  // pages of garbage at the end
        for (size_t i = 0, n = (1 + Pick(rng, 3)) * page; i < n; ++i) db.push_back(static_cast<char>(Pick(rng, 256)));
        break;
    }
}

}  // namespace

const FuzzTarget kTarget{"store", Seeds, Run, Mutate};

}  // namespace mk::fuzz
