/*
 * Builds the localized texts for undo, redo and object actions. Each text is looked up by its
 * English key in the default strings table reached through the default injector, and formats are
 * filled only after that lookup. The table is fetched anew on each call, so nothing is cached
 * here.
 */
#include "app/storage/playback/QVPlaybackDescriptions.h"

#include "app/foundation/localization/QVLocalizationTables.h"
#include "platform/runtime/Injector.h"

std::string qv_localizedPlaybackText(std::string_view key) {
    // Without an injector or tables the English key itself is the text, so callers still get
    // something readable.
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    return tables ? (*tables->defaultTable())[key] : std::string(key);
}

std::string qv_fillPlaybackFormat(const std::string& format, const std::string& argument) {
    // "Undo: %@" with "Move text" gives "Undo: Move text". A format without the placeholder comes
    // back unchanged and the argument is dropped; a "%@" inside the argument is not filled again.
    const auto at = format.find("%@");
    if (at == std::string::npos) return format;
    return format.substr(0, at) + argument + format.substr(at + 2);
}

namespace {
// The choice rests on whether the argument is present, not on its length: an empty string still
// takes the format. The format is localized before it is filled, since the filled text would not
// be the table's key.
std::string qvPlaybackFormatOrText(const std::optional<std::string>& argument, const char* format, const char* text) {
    return argument ? qv_fillPlaybackFormat(qv_localizedPlaybackText(format), *argument)
                    : qv_localizedPlaybackText(text);
}
}  // namespace

std::string qv_undoDescriptionForAction(const std::optional<std::string>& action) {
    return qvPlaybackFormatOrText(action, "Undo: %@", "Undo");
}

std::string qv_redoDescriptionForAction(const std::optional<std::string>& action) {
    return qvPlaybackFormatOrText(action, "Redo: %@", "Redo");
}

std::optional<std::string> qv_changeDescriptionForAction(const std::optional<std::string>& action) {
    // Unlike undo and redo there is no plain text to fall back on, so no action gives no
    // description.
    if (!action) return std::nullopt;
    return qv_fillPlaybackFormat(qv_localizedPlaybackText("Change: %@"), *action);
}

std::string qv_descriptionForDualMaskDeletion(const std::optional<std::string>& maskName) {
    return qvPlaybackFormatOrText(maskName, "Delete %@", "Delete");
}

std::string qv_objectAdding() {
    return qv_localizedPlaybackText("Add object");
}
std::string qv_objectCopying() {
    return qv_localizedPlaybackText("Copy object");
}
std::string qv_objectCloning() {
    return qv_localizedPlaybackText("Clone object");
}
std::string qv_objectDeletion() {
    return qv_localizedPlaybackText("Delete object");
}
std::string qv_objectMovement() {
    return qv_localizedPlaybackText("Move object");
}
std::string qv_objectReplacement() {
    return qv_localizedPlaybackText("Replace object");
}
std::string qv_objectTransformation() {
    return qv_localizedPlaybackText("Transform object");
}
std::string qv_objectZOrderChange() {
    return qv_localizedPlaybackText("Change order");
}
std::string qv_textObjectAdding() {
    return qv_localizedPlaybackText("Add text");
}
std::string qv_textObjectCloning() {
    return qv_localizedPlaybackText("Clone text");
}
std::string qv_textObjectDeletion() {
    return qv_localizedPlaybackText("Delete text");
}
std::string qv_textObjectFontChange() {
    return qv_localizedPlaybackText("Change font");
}
std::string qv_textObjectMovement() {
    return qv_localizedPlaybackText("Move text");
}
std::string qv_textObjectTransformation() {
    return qv_localizedPlaybackText("Transform text");
}
