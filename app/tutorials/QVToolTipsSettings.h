#pragma once

#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

class QVStorageManager;

// The user's switch for tool tips, one node of the settings tree: while `disabled` no tip shows.
class QVToolTipsSettings : public pf::Model {
    PF_CLASS(QVToolTipsSettings, pf::Model)
public:
    PF_PROPERTY(bool, disabled, Disabled, false)

    // Makes every tip showable again: removes the stored state of every tip ("ToolTips" keys).
    static void resetAllToolTips(QVStorageManager& storage);
};
