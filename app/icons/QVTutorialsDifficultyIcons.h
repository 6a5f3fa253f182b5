#pragma once

class QVPaintCodeModule;

// The drawing class of the tutorials catalog's difficulty icons: three mountains, each filled with a
// gradient rising from its base to its peak, one, two or all three in full colour and the rest
// faint ("draw<IconName>WithFrame:").
// Never instantiated; it keeps no state. Its operations are reached by selector through
// QVPaintCodeLoader.
class QVTutorialsDifficultyIcons {
public:
    QVTutorialsDifficultyIcons() = delete;

    static const QVPaintCodeModule& paintCodeModule();
};
