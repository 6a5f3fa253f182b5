#pragma once

// Enters the intro's and the tutorials' classes (their screens, the menu's intro and tutorials
// rows, the catalog's boxes); safe to call again.
void QVTutorialsRegisterClasses();
