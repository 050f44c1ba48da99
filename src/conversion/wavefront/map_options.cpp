/*
 * Finds the file name in the text of an MTL map line by stepping over the options before it, each
 * with as many arguments as a table gives it.
 */
#include "detail/map_options.h"

#include <cmath>
#include <cstddef>

#include "detail/words.h"
#include "number_reading.h"

namespace {

struct MapOption {
    std::string_view name;
    int arguments;        // always taken
    int optionalNumbers;  // taken while they are numbers
};

constexpr MapOption kMapOptions[] = {
    {"-blendu", 1, 0},  {"-blendv", 1, 0}, {"-boost", 1, 0},  {"-mm", 2, 0},    {"-o", 1, 2},
    {"-s", 1, 2},       {"-t", 1, 2},      {"-texres", 1, 0}, {"-clamp", 1, 0}, {"-bm", 1, 0},
    {"-imfchan", 1, 0}, {"-type", 1, 0},   {"-cc", 1, 0},
};

bool IsNumber(std::string_view word) { return !std::isnan(NearestSingle(word)); }

}  // namespace

std::string_view MapFile(std::string_view rest) {
    for (;;) {
        rest = TrimmedLeft(rest);
        if (rest.empty() || rest.front() != '-') break;
        std::string_view after = rest;
        const std::string_view option = NextWord(after);
        int arguments = 0, optionalNumbers = 0;
        // An option the table lacks keeps zero arguments, so only its own word is skipped.
        for (const MapOption& known : kMapOptions)
            if (known.name == option)
                arguments = known.arguments, optionalNumbers = known.optionalNumbers;
        for (int i = 0; i < arguments; ++i) NextWord(after);
        // Each word is tried on a copy, so one that is no number stays unread: in "-s 1 2 a.png"
        // the 1 and 2 go and a.png starts the name.
        for (int i = 0; i < optionalNumbers; ++i) {
            std::string_view next = after;
            if (!IsNumber(NextWord(next))) break;
            after = next;
        }
        rest = after;
    }
    while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
    return rest;
}
