#pragma once

#include "app/menu/model/QVMenuModel.h"

// The model of the settings menu's root screen ("QVMenuTop"): the product logo and the rows that
// lead to the intro, out to the social pages and to the store's rating page. Rows of the root
// bind to values by key path on this model.
class QVMenuTopModel : public QVMenuModel {
    PF_CLASS(QVMenuTopModel, QVMenuModel)
public:
    static constexpr const char* ModelName = "QVMenuTop";
};
