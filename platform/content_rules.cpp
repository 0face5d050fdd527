/*
 * Walks the built object trees of template and scene files and calls each component type's own
 * content check, if it has one. Both public entry points share one walk and differ only in the
 * file filter they hand it. What the checks report goes through ContentCheck, which places it in a
 * file and appends it to the caller's problem list.
 */
#include "platform/content_rules.h"

#include <algorithm>
#include <exception>
#include <set>
#include <string>

#include "platform/component.h"
#include "platform/reflect.h"
#include "platform/scene_object.h"

namespace mk {

void ContentCheck::Problem(const std::string& subPointer, std::string message) {
    ContentProblem p = content.ProblemAt(file, pointer + subPointer, std::move(message));
    // A part a variant takes from its base is placed in the base's file; say which template
    // it breaks, since the base itself may be fine.
    if (p.file != file) p.message += " (in '" + file + "')";
    // A problem equal to one already in the list is dropped, whoever put it there.
    if (std::find(problems.begin(), problems.end(), p) == problems.end()) problems.push_back(std::move(p));
}

namespace {

void CheckObject(const ContentLibrary& content, const std::string& path, const SceneObject& object,
                 std::vector<ContentProblem>& problems) {
    // Only this object's own components are skipped when it comes from another file; its children
    // are still visited below.
    if (object.contentFile() == path) {
        const auto& components = object.components();
        for (size_t i = 0; i < components.size(); ++i) {
            const Component& c = *components[i];
            const TypeInfo& type = c.type();
            if (!type.checkContent) continue;
            // The index is the component's position on the object: with an object pointer of
            // "/template", i = 1 gives "/template/components/1".
            ContentCheck check{content, path, object.contentPointer() + "/components/" + std::to_string(i), problems};
            try {
                type.checkContent(c, check);
            } catch (const std::exception& e) {
                // A check that throws becomes a problem at the component itself, and the walk goes
                // on with the next one.
                check.Problem("", "the content rule of '" + type.name + "' failed: " + e.what());
            }
        }
    }
    for (const Transform* child : object.transform().children()) CheckObject(content, path, child->object(), problems);
}

void CheckRulesOf(const ContentLibrary& content, std::vector<ContentProblem>& problems,
                  const std::set<std::string>* only) {
    // Taken before any check runs, so a problem one file's checks add does not keep files built on
    // it from being checked.
    std::set<std::string> broken;
    for (const auto& p : problems) broken.insert(p.file);
    // Files outside `only` are not looked up: a look-up would complete a shell.
    auto run = [&](const std::string& path, auto root) {
        if (only && !only->count(path)) return;
        const SceneObject* object = root(path);
        if (!object) return;
        for (const std::string& source : content.SourceFiles(path))
            if (broken.count(source)) return;
        CheckObject(content, path, *object, problems);
    };
    for (const std::string& path : content.TemplatePaths())
        run(path, [&](const std::string& p) { return content.Template(p); });
    for (const std::string& path : content.ScenePaths())
        run(path, [&](const std::string& p) { return content.SceneRoot(p); });
}

}  // namespace

void CheckContentRules(const ContentLibrary& content, std::vector<ContentProblem>& problems) {
    CheckRulesOf(content, problems, nullptr);
}

void CheckContentRules(const ContentLibrary& content, std::vector<ContentProblem>& problems,
                       const std::set<std::string>& only) {
    // An empty set checks nothing, unlike the null above, which lifts the filter.
    CheckRulesOf(content, problems, &only);
}

}  // namespace mk
