#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "file_system.h"
#include "model_format.h"

// Reads a model's records in file order, once, through a fixed-size buffer:
// memory does not depend on what the header promises.
class ModelReader {
public:
    // start: the bytes already read from the file's beginning.
    explicit ModelReader(InputFile& file, std::string_view start = {});

    // Each throws EInOutError "Read beyond end of file" when the file ends
    // before the whole record, or the system's read error.
    TModHeader ReadHeader();
    void ReadTriangle(TModTriangle& triangle);

private:
    // The next size bytes of the file, whole.
    const unsigned char* Take(std::size_t size);

    InputFile& file_;
    std::vector<unsigned char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
};
