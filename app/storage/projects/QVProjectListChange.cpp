/*
 * Turns the step from one project list to the next into at most one removal and one insertion for
 * the observers, by walking both lists once and keeping the entries that match in order.
 */
#include "app/storage/projects/QVProjectListChange.h"

#include "app/storage/projects/QVProject.h"

void qv_replaceProjectList(pf::Object& owner, std::string_view key, std::vector<std::shared_ptr<QVProject>>& list,
                           std::vector<std::shared_ptr<QVProject>> next) {
    pf::IndexSet removed;
    std::vector<std::shared_ptr<QVProject>> kept;
    std::size_t j = 0;
    // From A B C to B C D, index 0 is removed and one entry is inserted at index 2.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (j < next.size() && (list[i] == next[j] || list[i]->isEqual(*next[j]))) {
            kept.push_back(next[j++]);
        } else {
            removed.add(i);
        }
    }
    if (!removed.empty()) owner.changeArray(key, pf::KeyValueChange::Kind::Removal, removed, [&] { list = kept; });
    const std::size_t start = kept.size();
    if (j < next.size())
        owner.changeArray(key, pf::KeyValueChange::Kind::Insertion, pf::IndexSet::range(start, next.size() - j),
                          [&] { list = std::move(next); });
    else
        list = std::move(next);  // the same entries, perhaps other (equal) objects
}
