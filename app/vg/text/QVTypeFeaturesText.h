#pragma once

#include <string>

// The texts the text features share, from the default strings table (the key itself when no table
// has it).

// The characters of a new text object whose import model carries none: "Long press to edit".
std::string qv_typeFeaturesDefaultText();
// The label of the text keyboards' confirm button: "Done".
std::string qv_typeFeaturesConfirmButtonLabel();
