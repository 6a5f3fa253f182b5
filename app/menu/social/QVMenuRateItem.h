#pragma once

#include "app/menu/model/QVMenuNavigationItem.h"

// The row that opens the application's rating page in the store: a category row without a
// target, enabled all the same.
class QVMenuRateItem : public QVMenuCategoryItem {
    PF_CLASS(QVMenuRateItem, QVMenuCategoryItem)
public:
    QVMenuRateItem() { setEnabled(true); }
    std::string cellClassName() const override { return "QVMenuRateCell"; }
    pf::Status didLoad() override {
        setEnabled(true);
        return {};
    }
};
