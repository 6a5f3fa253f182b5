#pragma once

#include <optional>
#include <string>

#include "app/menu/model/QVMenuItem.h"

// A row showing a picture of the bundle, centred, with `verticalPadding` points kept above and
// below it. The row sizes itself to the picture (its height is 0).
class QVMenuImageItem : public QVMenuItem {
    PF_CLASS(QVMenuImageItem, QVMenuItem)
public:
    PF_PROPERTY(std::optional<std::string>, imageName, ImageName)

    QVMenuImageItem() { setHeight(0); }

    // Subclasses may work the padding out rather than read it.
    virtual double verticalPadding() const { return verticalPadding_; }
    void setVerticalPadding(double padding) { changeValue("verticalPadding", [&] { verticalPadding_ = padding; }); }

    std::string cellClassName() const override { return "QVMenuImageCell"; }

    static void describe(pf::ClassDescription<QVMenuImageItem>& d) {
        d.field(
            "verticalPadding", [](const QVMenuImageItem& item) { return item.verticalPadding(); },
            [](QVMenuImageItem& item, double padding) { item.setVerticalPadding(padding); });
    }

private:
    double verticalPadding_ = 0;
};
