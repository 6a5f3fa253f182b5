#pragma once

// Enters the intro's classes (the intro screens and the menu's intro row) and the tool tips'
// (signals, contexts, models); safe to call again.
void QVTutorialsRegisterClasses();
