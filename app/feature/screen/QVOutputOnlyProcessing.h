#pragma once

// A processor whose processing calls only draw (its output texture, or the framebuffer bound for
// a screen pass) and change nothing else on the way: no selection, no notification, no state its
// screen reads. A feature screen over such a processor with a screen pass draws every frame with
// that pass and renders the full-size output only when a full-size result is asked for.
class QVOutputOnlyProcessing {
public:
    virtual ~QVOutputOnlyProcessing() = default;
};
