#pragma once

#include <string>

// Texts of the export screens, from the default string table.
// "Saving…" while photos or a video are being saved.
std::string qv_exportTitleSaving();
// "All saved!" once everything is saved.
std::string qv_exportTitleAllSaved();
