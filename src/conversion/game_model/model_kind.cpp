/*
 * Recognises a text model by comparing a file's opening bytes with the marker line and its line
 * end, reading no further than the probe.
 */
#include "model_kind.h"

#include "detail/model_source.h"
#include "file_system.h"

bool StartsTextModel(std::string_view firstBytes) {
    if (!firstBytes.starts_with(kTextModelFirstLine)) return false;
    const std::string_view lineEnd = firstBytes.substr(kTextModelFirstLine.size());
    return lineEnd.starts_with("\n") || lineEnd.starts_with("\r\n");
}

bool IsTextModel(const std::string& path) {
    InputFile file(path);
    return StartsTextModel(ReadModelProbe(file));
}
