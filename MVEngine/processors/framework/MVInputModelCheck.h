#pragma once

#include "MVEngine/processors/framework/MVImageProcessor.h"

// Whether the processor's setInputModel takes the model without raising: exactly the class's keys,
// each value (the null marker for an empty value) of its key's kind and inside its range. The error
// says which key is refused and why. Models read back from storage are checked here first.
pf::Status MVCheckInputModel(const MVImageProcessor& processor, const pf::Dictionary& model);
