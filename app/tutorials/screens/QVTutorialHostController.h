#pragma once

// Marks the screens that may host a tutorial and tutorial mode: the main screen, the feature
// screens and the tutorials catalog. A deep link to a tutorial is declined over any other screen.
class QVTutorialHostController {
public:
    virtual ~QVTutorialHostController() = default;
};
