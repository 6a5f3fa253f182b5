#pragma once

// The application's versions: the build version (what the upgrader records and the feedback mail
// names first) and the short version shown to the user (the about text, the feedback mail).
inline constexpr const char* QVApplicationBuildVersion = "0.1.0";
inline constexpr const char* QVApplicationShortVersion = "0.1.0";
