#pragma once

#include "MVKit/MVEnum.h"

// The section of a feature's help document that the help drawer shows for what is selected. Items
// and feature models carry it as a plain value until the help drawer reads it.
MV_ENUM(QVHelpTopic, QVHelpTopicOverview, QVHelpTopicPreset, QVHelpTopicTool, QVHelpTopicMask, QVHelpTopicCurvesWidget,
        QVHelpTopicColorPicker, QVHelpTopicHealWidget, QVHelpTopicPatchWidget, QVHelpTopicPhotoDrawer,
        QVHelpTopicObjectTransform, QVHelpTopicLinearWidget, QVHelpTopicMirrorWidget, QVHelpTopicRadialWidget,
        QVHelpTopicReshape, QVHelpTopicBloat, QVHelpTopicContour);
