// Shells: a template a run has not used yet is built only as far as others need to see it
// (its root, the root's components and their fields that name nothing inside it), and in full
// when the game first clones it, or when a scene names it as an object (the game may look into
// those before cloning them: the hand's towers, whose reach the range preview reads).
#include <set>

#include "platform/content_internal.h"
#include "platform/content_rules.h"
#include "platform/content_stream.h"
#include "platform/scene_object.h"

namespace mk {

using content_detail::File;
using content_detail::json;

namespace content_detail {

bool RefersInside(const json& value) {
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        return !s.empty() && s[0] == '#';
    }
    if (value.is_structured())
        for (const json& v : value)
            if (RefersInside(v)) return true;
    return false;
}

}  // namespace content_detail

SceneObject* ContentLibrary::Impl::BuildShell(File& f) {
    SceneObject* root = BuildObject(f, *f.treeRoot, "/template", nullptr, true);
    if (!root) return nullptr;
    f.shell = true;
    shells[root] = &f;
    return root;
}

void ContentLibrary::Impl::Complete(File& f) {
    if (!f.shell) return;
    f.shell = false;
    shells.erase(f.root);
    wantedShells.erase(&f);
    // A list of its own: a shell may be completed while another file's fields load (a
    // reference to an object inside it), which holds an entry of the library's list.
    std::vector<PendingFields> outer;
    outer.swap(pending);
    pending = std::move(f.waiting);
    f.waiting.clear();
    BuildChildren(f, *f.treeRoot, "/template", f.root);
    for (size_t i = 0; i < pending.size(); ++i) LoadFields(pending[i]);
    pending.swap(outer);
}

void ContentLibrary::Impl::CompleteLate(File& f) {
    if (!f.shell) return;
    const size_t before = problems->size();
    Complete(f);
    CheckContentRules(*self, *problems, std::set<std::string>{f.path});
    const size_t found = problems->size() - before;
    if (found > 0 && staged) staged->LateProblems(f.path, found);
}

void ContentLibrary::CompleteTemplate(const SceneObject& root) {
    if (impl_->shells.empty()) return;
    const auto it = impl_->shells.find(&root);
    if (it != impl_->shells.end()) impl_->CompleteLate(*it->second);
}

}  // namespace mk
