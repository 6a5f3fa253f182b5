#pragma once

// The sharers' one-time set-up at launch: registers the sharer kinds and hands the print-ordering
// service its key.
class QVSharersSetup {
public:
    static void setupSharers();
};
