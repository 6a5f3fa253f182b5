#include "app/menu/screen/QVMenuDataSource.h"

#include <algorithm>

#include "MVKit/MVAssert.h"
#include "app/foundation/localization/QVError.h"
#include "app/menu/cells/QVMenuCell.h"
#include "platform/runtime/ClassRegistry.h"

QVMenuDataSource::QVMenuDataSource(std::shared_ptr<QVMenuModel> model) : model_(std::move(model)) {
    MVParameterAssert(model_);
}

void QVMenuDataSource::setModel(std::shared_ptr<QVMenuModel> model) {
    MVParameterAssert(model);
    model_ = std::move(model);
}

pf::Result<std::vector<const pf::Class*>> QVMenuDataSource::cellClassesForModel() const {
    std::vector<const pf::Class*> classes;
    std::optional<pf::Error> failure;
    model_->enumerateItems([&](const std::shared_ptr<QVMenuItem>& item, bool& stop) {
        const std::string name = item->cellClassName();
        const pf::Class* cls = pf::ClassRegistry::find(name);
        if (!cls || !cls->isSubclassOf(QVMenuCell::staticClass())) {
            failure = pf::Error(QVErrorDomain, QVErrorCodeInvalidType,
                                "Given cell class must be a subclass of QVMenuCell: " + name + " (item " +
                                    item->keyPath() + ")");
            stop = true;
            return;
        }
        if (std::find(classes.begin(), classes.end(), cls) == classes.end()) classes.push_back(cls);
    });
    if (failure) return *failure;
    return classes;
}

pf::Status QVMenuDataSource::registerCellClasses(pf::TableView& table) const {
    auto classes = cellClassesForModel();
    if (!classes) return classes.error();
    for (const pf::Class* cls : *classes) table.registerCellClass(*cls, cls->name());
    return {};
}

long QVMenuDataSource::numberOfSections(pf::TableView&) {
    return static_cast<long>(model_->sections().size());
}

long QVMenuDataSource::numberOfRowsInSection(pf::TableView&, long section) {
    const auto sections = model_->sections();
    MVParameterAssert(section >= 0 && section < static_cast<long>(sections.size()));
    return sections[static_cast<std::size_t>(section)] ? static_cast<long>(sections[static_cast<std::size_t>(section)]->items().size()) : 0;
}

std::shared_ptr<pf::TableViewCell> QVMenuDataSource::cellForRowAtIndexPath(pf::TableView& table, pf::IndexPath path) {
    auto item = itemAtIndexPath(path);
    auto cell = table.dequeueReusableCell(item->cellClassName(), path);
    cell->setSelectionStyle(pf::TableViewCellSelectionStyle::None);
    if (auto menuCell = std::dynamic_pointer_cast<QVMenuCell>(cell)) menuCell->setItem(item);
    return cell;
}

std::shared_ptr<QVMenuItem> QVMenuDataSource::itemAtIndexPath(pf::IndexPath path) const {
    const auto sections = model_->sections();
    MVParameterAssert(path.section >= 0 && path.section < static_cast<long>(sections.size()));
    const auto& section = sections[static_cast<std::size_t>(path.section)];
    MVParameterAssert(section);
    const auto items = section->items();
    MVParameterAssert(path.item >= 0 && path.item < static_cast<long>(items.size()));
    return items[static_cast<std::size_t>(path.item)];
}

std::optional<pf::IndexPath> QVMenuDataSource::indexPathForItem(const QVMenuItem& item) const {
    const auto sections = model_->sections();
    for (std::size_t s = 0; s < sections.size(); ++s) {
        if (!sections[s]) continue;
        const auto items = sections[s]->items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].get() == &item) return pf::IndexPath{static_cast<long>(s), static_cast<long>(i)};
    }
    return std::nullopt;
}
