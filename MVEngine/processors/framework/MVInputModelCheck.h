#pragma once

#include "MVEngine/processors/framework/MVImageProcessor.h"

// Input models read back from storage (an undo step's settings) go through these two instead of
// setInputModel, which raises on a model it refuses.

// Whether the model has exactly the class's keys, each value (the null marker for an empty value)
// of its key's kind and inside its range. The error says which key is refused and why. A model
// that passes is taken by the setters: each rule a setter enforces on a value is its key's check
// (a validator) or the processor's check of the model as a whole (checkStoredInputModel).
pf::Status MVCheckInputModel(const MVImageProcessor& processor, const pf::Dictionary& model);

// Sets a stored model when the processor takes it whole; otherwise answers why not and leaves the
// processor's model as it was. Never raises for the model's sake.
pf::Status MVSetStoredInputModel(MVImageProcessor& processor, const pf::Dictionary& model);
