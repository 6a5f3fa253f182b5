#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/menu/model/QVMenuModel.h"
#include "platform/foundation/Result.h"
#include "platform/ui/containers/TableView.h"

namespace pf {
class Class;
}

// The table data source of one settings-menu screen: the model's sections are the table's
// sections and their items, generated headers, separators and footers included, its rows. Every
// row's cell is of the class its item names, dequeued under that class's name, without the
// table's own selection highlight. It keeps no state besides the model and reads the model's lists
// on every call, so it always shows their current state.
class QVMenuDataSource : public pf::TableViewDataSource {
public:
    // A missing model fails a parameter assertion.
    explicit QVMenuDataSource(std::shared_ptr<QVMenuModel> model);

    const std::shared_ptr<QVMenuModel>& model() const { return model_; }
    void setModel(std::shared_ptr<QVMenuModel> model);

    // The cell class of every item, each once, in the order the items come. A name that is no
    // registered menu cell class is an error ("Given cell class must be a subclass of QVMenuCell");
    // an item of the abstract base raises the abstract-method assertion.
    pf::Result<std::vector<const pf::Class*>> cellClassesForModel() const;
    // Registers every cell class of the model with the table under its class name.
    pf::Status registerCellClasses(pf::TableView& table) const;

    long numberOfSections(pf::TableView&) override;
    long numberOfRowsInSection(pf::TableView&, long section) override;
    std::shared_ptr<pf::TableViewCell> cellForRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override;

    // A path outside the model fails a parameter assertion.
    std::shared_ptr<QVMenuItem> itemAtIndexPath(pf::IndexPath path) const;
    // The row holding exactly this item object (not an equal one); none when no row holds it.
    std::optional<pf::IndexPath> indexPathForItem(const QVMenuItem& item) const;

private:
    std::shared_ptr<QVMenuModel> model_;
};
