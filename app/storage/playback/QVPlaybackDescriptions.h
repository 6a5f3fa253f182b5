#pragma once

#include <optional>
#include <string>
#include <string_view>

// The texts announced when in-feature steps are undone or redone, from the default strings table
// (keys are the English texts). Formats fill their "%@" with the argument.

// The default table's text for `key` (the key itself without a table).
std::string qv_localizedPlaybackText(std::string_view key);
// "%@" in `format` replaced by `argument` (the first one only).
std::string qv_fillPlaybackFormat(const std::string& format, const std::string& argument);

std::string qv_undoDescriptionForAction(const std::optional<std::string>& action);
std::string qv_redoDescriptionForAction(const std::optional<std::string>& action);
std::optional<std::string> qv_changeDescriptionForAction(const std::optional<std::string>& action);
std::string qv_descriptionForDualMaskDeletion(const std::optional<std::string>& maskName);

std::string qv_objectAdding();
std::string qv_objectCopying();
std::string qv_objectCloning();
std::string qv_objectDeletion();
std::string qv_objectMovement();
std::string qv_objectReplacement();
std::string qv_objectTransformation();
std::string qv_objectZOrderChange();
std::string qv_textObjectAdding();
std::string qv_textObjectCloning();
std::string qv_textObjectDeletion();
std::string qv_textObjectFontChange();
std::string qv_textObjectMovement();
std::string qv_textObjectTransformation();
