#pragma once

// Enters the sharer kinds and the sharer list's model classes; running it again changes nothing.
// The sharer list reads class names only among the kinds entered here.
void QVSharersRegisterClasses();
