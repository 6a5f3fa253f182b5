#pragma once

#include <optional>

#include "app/feature/model/QVHelpTopic.h"

// Anything that can name the help topic of what the user works with. Objects that do not adopt it
// name none.
class QVHelpTopicProvider {
public:
    virtual ~QVHelpTopicProvider() = default;
    virtual std::optional<QVHelpTopic> helpTopic() const = 0;
};
