#pragma once

#include <string>

// The characters of a new text object whose import model carries none: the default strings
// table's text for "Long press to edit" (the key itself when no table has it).
std::string qv_typeFeaturesDefaultText();
