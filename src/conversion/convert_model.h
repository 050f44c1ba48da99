#pragma once

#include <cstdint>
#include <string>

// What a conversion reports to its caller while it runs. A caller may start
// another conversion from inside ProcessMessages.
class ConversionProgress {
public:
    virtual ~ConversionProgress() = default;
    // Twice the header's triangle count, as a signed 32-bit value; a progress
    // bar refuses a negative one with ThrowIfProgressMaximumInvalid.
    virtual void SetMaximum(std::int32_t maximum) = 0;
    // One triangle converted, or one face written.
    virtual void Step() = 0;
    // A chance to handle pending user input.
    virtual void ProcessMessages() = 0;
    // Another chance while the output files are written, before each piece
    // of about a megabyte; none unless overridden.
    virtual void ProcessMessagesWhileSaving() {}
};

// Throws EInvalidOperation "TProgressBar property out of range" for a negative maximum.
void ThrowIfProgressMaximumInvalid(std::int32_t maximum);

// Progress that shows nothing; its maximum is checked as a progress bar would.
class SilentProgress : public ConversionProgress {
public:
    void SetMaximum(std::int32_t maximum) override { ThrowIfProgressMaximumInvalid(maximum); }
    void Step() override {}
    void ProcessMessages() override {}
};

// Converts the triangles of the model whose range value lies in
// [lowerBound, upperBound] into an OBJ file and its MTL library; returns how
// many were converted. Nothing is written when that is 0. Throws EInOutError,
// EFCreateError, EWriteError, EInvalidOp, and whatever progress throws.
std::uint32_t ConvertModel(const std::string& modelPath, const std::string& objPath,
                           const std::string& mtlPath, float lowerBound, float upperBound,
                           ConversionProgress& progress);
