// The content loader on mutated copies of the shipped content. An input is one file: its path
// under content/ on the first line, its text after it. It is loaded with the shipped files it
// refers to, directly or through others, and whatever it holds must come back as problems
// naming a file, never bring the loader down.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "flow/game_types.h"
#include "fuzz/fuzz_target.h"
#include "platform/content.h"
#include "platform/engine.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace mk::fuzz {

namespace {

struct Shipped {
    std::map<std::string, std::string> texts;              // path under content/ -> text
    std::map<std::string, std::set<std::string>> closure;  // path -> itself and every file it reaches
};

// The shipped files a string names: "path.json" or "path.json#id".
void CollectReferences(const json& node, const std::map<std::string, std::string>& texts, std::set<std::string>& out) {
    if (node.is_string()) {
        const std::string& s = node.get_ref<const std::string&>();
        const std::string path = s.substr(0, s.find('#'));
        if (texts.contains(path)) out.insert(path);
    } else if (node.is_structured()) {
        for (const auto& child : node) CollectReferences(child, texts, out);
    }
}

const Shipped& ShippedContent() {
    static const Shipped shipped = [] {
        Shipped s;
        const fs::path dir = MK_CONTENT_DIR;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().extension() == ".json") {
                std::ifstream in(entry.path(), std::ios::binary);
                std::ostringstream text;
                text << in.rdbuf();
                s.texts[fs::relative(entry.path(), dir).generic_string()] = text.str();
            }
        std::map<std::string, std::set<std::string>> direct;
        for (const auto& [path, text] : s.texts)
            CollectReferences(json::parse(text, nullptr, false), s.texts, direct[path]);
        for (const auto& [path, text] : s.texts) {
            std::set<std::string>& reached = s.closure[path];
            std::vector<std::string> todo{path};
            while (!todo.empty()) {
                const std::string next = todo.back();
                todo.pop_back();
                if (!reached.insert(next).second) continue;
                for (const auto& ref : direct[next]) todo.push_back(ref);
            }
        }
        return s;
    }();
    return shipped;
}

std::vector<std::string> Seeds() {
    game::RegisterGameTypes();
    std::vector<std::string> seeds;
    for (const auto& [path, text] : ShippedContent().texts) seeds.push_back(path + "\n" + text);
    return seeds;
}

std::string Run(const std::string& input) {
    const size_t end = input.find('\n');
    // A file always has a name under content/; a mutation that erased it gets one.
    std::string path = input.substr(0, end);
    if (path.empty()) path = "fuzzed.json";
    const std::string text = end == std::string::npos ? "" : input.substr(end + 1);
    const Shipped& shipped = ShippedContent();

    std::map<std::string, std::string> files;
    if (const auto it = shipped.closure.find(path); it != shipped.closure.end())
        for (const auto& other : it->second) files[other] = shipped.texts.at(other);
    files[path] = text;

    Engine engine;
    std::vector<ContentProblem> problems;
    auto library = ContentLibrary::LoadFiles(engine, files, problems);
    for (const auto& problem : problems)
        if (problem.file.empty() || problem.message.empty()) Fail("a content problem without its file or sentence: " + problem.ToString());
    return problems.empty() ? "loaded" : "problems";
}

// Every node of the document down to kWalkDepth, with its depth. A document nested deeper is
// left to the text mutations: copying or writing it out would run out of stack here.
constexpr int kWalkDepth = 700;

bool Nodes(json& node, int depth, std::vector<std::pair<json*, int>>& out) {
    out.emplace_back(&node, depth);
    if (!node.is_structured()) return true;
    if (depth >= kWalkDepth) return false;
    for (auto& child : node)
        if (!Nodes(child, depth + 1, out)) return false;
    return true;
}

// A chain `depth` objects deep put in as the first element of a "children" or "components"
// list, written as text so that no deep document is ever built here.
void DeepenText(std::string& text, Rng& rng) {
    static const char* const kLists[] = {"\"children\": [", "\"components\": [", "\"children\":[", "\"components\":["};
    std::vector<size_t> places;
    for (const char* list : kLists)
        for (size_t at = text.find(list); at != std::string::npos; at = text.find(list, at + 1))
            places.push_back(at + std::strlen(list));
    if (places.empty()) return;
    static const size_t kDepths[] = {100, 257, 1000, 3000, 20000};
    const size_t depth = kDepths[Pick(rng, std::size(kDepths))];
    const size_t at = places[Pick(rng, places.size())];
    std::string chain;
    for (size_t i = 0; i < depth; ++i) chain += "{\"id\":\"deep" + std::to_string(i) + "\",\"children\":[";
    for (size_t i = 0; i < depth; ++i) chain += "]}";
    const size_t next = text.find_first_not_of(" \n\t", at);
    if (next == std::string::npos || text[next] != ']') chain += ",";
    text.insert(at, chain);
}

// Stand-ins for numbers a double cannot hold; put into the text after it is written.
const std::pair<const char*, const char*> kHugeNumbers[] = {
    {"@@1e400@@", "1e400"}, {"@@-1e400@@", "-1e400"}, {"@@1e-400@@", "1e-400"}, {"@@2e19@@", "20000000000000000000"}};

json ExtremeNumber(Rng& rng) {
    static const json kValues[] = {1e300, -1e300, 1e39, -1e39, 3.5e38, 2147483647, 2147483648LL, -2147483648LL,
                                   -2147483649LL, 4294967296LL, 2000000000, INT64_MAX, INT64_MIN, UINT64_MAX,
                                   0, -1, -5, 0.5, 1e-320, 255, 256, 31, 32, -0.0};
    if (Pick(rng, 5) == 0) return kHugeNumbers[Pick(rng, std::size(kHugeNumbers))].first;
    return kValues[Pick(rng, std::size(kValues))];
}

json OtherType(const json& node, Rng& rng) {
    static const json kValues[] = {"", "text", 0, 1.5, true, false, nullptr, json::array(), json::object(),
                                   json::array({1, "a", nullptr}), json::object({{"a", 1}}), "#", ".json"};
    json value;
    do value = kValues[Pick(rng, std::size(kValues))];
    while (value.type() == node.type() && Pick(rng, 4) != 0);
    return value;
}

json BrokenReference(const std::string& s, const std::string& self, Rng& rng) {
    const auto& texts = ShippedContent().texts;
    switch (Pick(rng, 8)) {
    case 0: return s + "x";
    case 1: return "#nope";
    case 2: return "missing.json";
    case 3: return std::next(texts.begin(), static_cast<long>(Pick(rng, texts.size())))->first;  // a file of another kind
    case 4: return self;                                                                           // itself
    case 5: return self + "#" + s.substr(s.find('#') == std::string::npos ? 0 : s.find('#') + 1);
    case 6: return "../" + s;
    default: return s.substr(0, Pick(rng, s.size() + 1));
    }
}

const char* const kKeys[] = {"id", "name", "tag", "layer", "active", "position", "rotation", "scale", "components",
                             "children", "type", "enabled", "scene", "objects", "template", "base", "overrides",
                             "asset", "fields", "target", "component", "method", "argument"};

void MutateDocument(json& doc, const std::string& self, Rng& rng) {
    std::vector<std::pair<json*, int>> nodes;
    Nodes(doc, 0, nodes);  // the caller made sure the walk reaches the bottom
    auto pickWhere = [&](auto test) -> json* {
        std::vector<json*> fit;
        for (auto& [node, depth] : nodes)
            if (test(*node)) fit.push_back(node);
        return fit.empty() ? nodes[Pick(rng, nodes.size())].first : fit[Pick(rng, fit.size())];
    };
    int deepest = 0;
    for (const auto& [node, depth] : nodes) deepest = std::max(deepest, depth);
    switch (Pick(rng, 7)) {
    case 0:
        *pickWhere([](const json& n) { return n.is_number(); }) = ExtremeNumber(rng);
        break;
    case 1: {
        json* node = nodes[Pick(rng, nodes.size())].first;
        *node = OtherType(*node, rng);
        break;
    }
    case 2: {  // a key or an element dropped
        json* node = pickWhere([](const json& n) { return n.is_structured() && !n.empty(); });
        if (node->is_object() && !node->empty()) node->erase(std::next(node->begin(), static_cast<long>(Pick(rng, node->size()))).key());
        else if (node->is_array() && !node->empty()) node->erase(Pick(rng, node->size()));
        break;
    }
    case 3: {
        json* node = pickWhere([](const json& n) {
            return n.is_string() && (n.get_ref<const std::string&>().find(".json") != std::string::npos ||
                                     n.get_ref<const std::string&>().starts_with("#"));
        });
        *node = BrokenReference(node->is_string() ? node->get<std::string>() : "", self, rng);
        break;
    }
    case 4: {  // nesting deepened: a value wrapped, or an object made its own child many times
        if (deepest >= 300) break;
        static const int kDepths[] = {1, 8, 100, 300};
        const int depth = kDepths[Pick(rng, std::size(kDepths))];
        json* node = pickWhere([](const json& n) { return n.is_object() && n.contains("children"); });
        const bool asChildren = node->is_object() && Pick(rng, 2) == 0;
        json value = *node;
        for (int i = 0; i < depth; ++i) {
            if (asChildren) {
                json child = json::object({{"id", "deep" + std::to_string(i)}, {"children", json::array()}});
                child["children"].push_back(std::move(value));
                value = std::move(child);
            } else {
                value = json::array({std::move(value)});
            }
        }
        *node = std::move(value);
        break;
    }
    case 5: {  // an element or a value copied (ids twice, a list grown)
        json* node = pickWhere([](const json& n) { return n.is_structured() && !n.empty(); });
        if (node->is_array() && !node->empty()) node->push_back((*node)[Pick(rng, node->size())]);
        else if (node->is_object() && !node->empty())
            (*node)[kKeys[Pick(rng, std::size(kKeys))]] = std::next(node->begin(), static_cast<long>(Pick(rng, node->size()))).value();
        break;
    }
    default: {  // a key the loader knows, with a value of any kind
        json* node = pickWhere([](const json& n) { return n.is_object(); });
        if (node->is_object()) (*node)[kKeys[Pick(rng, std::size(kKeys))]] = OtherType(nullptr, rng);
        break;
    }
    }
}

void Mutate(std::string& input, Rng& rng) {
    const size_t end = input.find('\n');
    if (end == std::string::npos) return MutateBytes(input, rng);
    const std::string path = input.substr(0, end);
    if (Pick(rng, 12) == 0) {
        std::string text = input.substr(end + 1);
        DeepenText(text, rng);
        input = path + "\n" + text;
        return;
    }
    json doc = json::parse(input.begin() + static_cast<long>(end) + 1, input.end(), nullptr, false);
    std::vector<std::pair<json*, int>> walk;
    if (doc.is_discarded() || !Nodes(doc, 0, walk)) return MutateBytes(input, rng);
    MutateDocument(doc, path, rng);
    std::string text = doc.dump(Pick(rng, 2) == 0 ? -1 : 1, ' ', false, json::error_handler_t::replace);
    for (const auto& [stand_in, number] : kHugeNumbers)
        for (size_t at; (at = text.find(std::string("\"") + stand_in + "\"")) != std::string::npos;)
            text.replace(at, std::strlen(stand_in) + 2, number);
    input = path + "\n" + text;
}

}  // namespace

const FuzzTarget kTarget{"content", Seeds, Run, Mutate};

}  // namespace mk::fuzz
