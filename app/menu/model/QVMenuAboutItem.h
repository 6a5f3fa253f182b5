#pragma once

#include <string>

#include "app/menu/model/QVMenuDescriptionItem.h"

// A description row about the application: once its file is read, every "@QUARVEL_VERSION@" in
// its text becomes the application's short version ("0.1.0"); a text without it is unchanged.
class QVMenuAboutItem : public QVMenuDescriptionItem {
    PF_CLASS(QVMenuAboutItem, QVMenuDescriptionItem)
public:
    static constexpr const char* VersionPlaceholder = "@QUARVEL_VERSION@";

    static std::string quarvelVersion();
    pf::Status didLoad() override;
};
