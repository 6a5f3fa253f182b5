#pragma once

class QVPaintCodeModule;

// The drawing class of the main menu's eight category icons: filled shapes in the icons' own colours
// ("draw<IconName>WithFrame:"), fitted to the frame.
// Never instantiated; it keeps no state. Its operations are reached by selector through
// QVPaintCodeLoader.
class QVMainMenuCategoryIcons {
public:
    QVMainMenuCategoryIcons() = delete;

    static const QVPaintCodeModule& paintCodeModule();
};
