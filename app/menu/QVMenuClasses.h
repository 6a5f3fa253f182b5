#pragma once

// Enters the settings menu's model, item and cell classes in the class registry (menu files name their
// rows' classes, which are looked up there and nowhere else) and registers the transformers the
// files need. Running it again changes nothing.
void QVMenuRegisterClasses();
