#pragma once

#include <cstdint>

// What a conversion reports to its caller while it runs. A caller may start
// another conversion from inside ProcessMessages and ProcessMessagesWhileSaving.
class ConversionProgress {
public:
    virtual ~ConversionProgress() = default;
    // Twice the triangles announced so far: called again as each further mesh
    // of a text model adds its own. Never negative.
    virtual void SetMaximum(std::int32_t maximum) = 0;
    // One triangle converted, or one face written.
    virtual void Step() = 0;
    // One face written: a Step unless overridden, for callers that count the
    // two apart.
    virtual void FaceStep() { Step(); }
    // A chance to handle pending user input, after each step.
    virtual void ProcessMessages() = 0;
    // Another chance before each piece of about a megabyte that the calling
    // thread writes to an output file; none unless overridden.
    virtual void ProcessMessagesWhileSaving() {}
};

// Progress that shows nothing.
class SilentProgress : public ConversionProgress {
public:
    void SetMaximum(std::int32_t) override {}
    void Step() override {}
    void ProcessMessages() override {}
};
