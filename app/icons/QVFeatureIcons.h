#pragma once

class QVPaintCodeModule;

// The drawing class of the feature toolbars' and option cells' icons: line art stroked in the colour and at
// the line width it is given ("draw<IconName>WithFrame:color:lineWidth:"), fitted to the frame and
// stretched with it in each direction on its own.
// Never instantiated; it keeps no state. Its operations are reached by selector through
// QVPaintCodeLoader.
class QVFeatureIcons {
public:
    QVFeatureIcons() = delete;

    static const QVPaintCodeModule& paintCodeModule();
};
