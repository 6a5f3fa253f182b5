#pragma once

#include <string>

// Texts of the export screens, from the default string table.
// "Saving…" while photos or a video are being saved.
std::string qv_exportTitleSaving();
// "Saved" once one photo is saved.
std::string qv_exportTitleSaved();
// "All saved!" once everything is saved.
std::string qv_exportTitleAllSaved();
// Titles of the session toolbar's buttons: "Save All" and "Delete All" with nothing selected,
// "Save" and "Delete" for a selection.
std::string qv_exportTitleSaveAll();
std::string qv_exportTitleSave();
std::string qv_exportTitleDeleteAll();
std::string qv_exportTitleDelete();
