#pragma once

// Enters the intro's, the tutorials' and the tool tips' classes (their screens, the menu's intro and
// tutorials rows, the catalog's boxes, signals, contexts, models); safe to call again.
void QVTutorialsRegisterClasses();
