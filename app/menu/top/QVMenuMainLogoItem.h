#pragma once

#include "app/menu/model/QVMenuImageItem.h"

// The product logo at the top of the menu's root: an image row whose room above and below the
// picture follows the screen's height (more on taller screens).
class QVMenuMainLogoItem : public QVMenuImageItem {
    PF_CLASS(QVMenuMainLogoItem, QVMenuImageItem)
public:
    double verticalPadding() const override;
};
