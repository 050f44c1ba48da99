#pragma once

#include <string_view>
#include <thread>

#include "conversion_progress.h"
#include "detail/text_buffer.h"
#include "file_system.h"

// A TextBuffer sink that writes each piece to file, first offering progress a
// chance to handle messages when the piece comes from the thread that made
// the sink: messages are handled on that thread only (the caller's), while a
// text thread may write pieces too.
inline TextBuffer::Sink OutputSink(OutputFile& file, ConversionProgress& progress) {
    return [&file, &progress, owner = std::this_thread::get_id()](std::string_view piece) {
        if (std::this_thread::get_id() == owner) progress.ProcessMessagesWhileSaving();
        file.Write(piece);
    };
}
