#pragma once

#include <string>

#include "platform/graphics/Color.h"
#include "platform/ui/views/View.h"

// What the share screen's files share: its text in the user's language, its views placed by
// constraints, and its main colour.

// The localized text for the key, or the key when no table has it.
std::string qvExportLocalizedText(const std::string& key);
// Hands the view's placement to constraints; a refusal is logged.
void qvExportUsesConstraints(pf::View& view);
// The main category's colour, or the background colour.
pf::Color qvExportMainColor();
