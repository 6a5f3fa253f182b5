#pragma once

class QVPaintCodeModule;

// The drawing class of the main menu's thirty tool icons: line art stroked in the colour and at the line
// width it is given ("draw<IconName>WithFrame:color:lineWidth:"), fitted to the frame.
// Never instantiated; it keeps no state. Its operations are reached by selector through
// QVPaintCodeLoader.
class QVMainMenuToolIcons {
public:
    QVMainMenuToolIcons() = delete;

    static const QVPaintCodeModule& paintCodeModule();
};
