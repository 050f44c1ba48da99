#pragma once

// The window as designed, in client pixels at 96 dots per inch; each front
// end scales it to its screen.

struct DesignRect {
    int left, top, width, height;
};

struct ControlDesign {
    const char* text;
    DesignRect rect;
};

inline constexpr const char* kWindowCaption =
    "velmora - Colobot model file to Wavefront obj converter";
inline constexpr int kClientWidth = 409;
inline constexpr int kClientHeight = 73;
// Where the design put it, not centred.
inline constexpr int kWindowLeft = 213;
inline constexpr int kWindowTop = 200;
// "MS Sans Serif" 8 points: 11 pixels high at 96 dots per inch.
inline constexpr const char* kFontFamily = "MS Sans Serif";
inline constexpr int kFontPixels = 11;
// Where the designed font is missing, a wider substitute is made smaller, down
// to this size, until each label's text fits the width the design gives it.
inline constexpr int kSmallestFontPixels = 7;

// In creation order, which is also the order of the Tab key.
inline constexpr ControlDesign kMakerLabel{"velmora by Quillex", {0, 60, 409, 13}};
inline constexpr ControlDesign kRangeFromLabel{"Convert only triangles with range from",
                                               {96, 32, 176, 13}};
inline constexpr ControlDesign kRangeToLabel{"to", {336, 32, 9, 13}};
inline constexpr ControlDesign kConvertButton{"Convert.", {8, 8, 75, 25}};
// The bar shows no text: its text is its name for screen readers.
inline constexpr ControlDesign kProgressBar{"Conversion progress", {96, 8, 305, 16}};
inline constexpr ControlDesign kInfoButton{"Info.", {8, 40, 75, 25}};
// Their texts are the boxes' first contents.
inline constexpr ControlDesign kLowerRangeBox{"0", {280, 32, 49, 21}};
inline constexpr ControlDesign kUpperRangeBox{"100", {352, 32, 49, 21}};
// The names screen readers announce for the boxes.
inline constexpr const char* kLowerRangeName = "Lowest range value";
inline constexpr const char* kUpperRangeName = "Highest range value";
