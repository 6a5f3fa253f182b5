#pragma once

// Enters the intro's classes (the intro screens and the menu's intro row); safe to call again.
void QVTutorialsRegisterClasses();
