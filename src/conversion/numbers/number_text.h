#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Number text of one single: rounded on its exact value to four significant
// digits but never past the sixth decimal, halfway away from zero; six decimals
// below 9999.5 ("123.500000"), exponent form from there up ("1.235E4");
// "0.000000" for anything that rounds to zero; "INF", "-INF", "NAN".
// The decimal point is always ".". Throws EInvalidOp for a signalling NaN.
std::string FloatToObjStr(float value);

// The same text written to out, which has room for kMaxFloatTextSize chars;
// returns the end of the text.
inline constexpr std::size_t kMaxFloatTextSize = 12;
char* WriteFloatText(char* out, float value);

// True for a NaN whose quiet bit is clear: using it is an invalid operation.
bool IsSignallingNan(float value);

// Decimal digits, "-" before negative values.
std::string IntegerText(std::int64_t value);

// The same text written to out (room for 20 chars); returns the end.
char* WriteIntegerText(char* out, std::int64_t value);
