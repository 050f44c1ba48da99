#pragma once

#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "detail/line_writing.h"
#include "detail/text_buffer.h"
#include "model_format.h"

// Makes the OBJ's vertex lines on a thread of its own, in the order the
// triangles are given, while the caller goes on reading the model and
// writing materials. Until there is a whole batch of work, on a single-core
// machine, and when no thread can be had, it works on the caller's thread.
class VertexTextWorker {
public:
    // obj belongs to the worker, and its sink may be called from the worker's
    // thread, until Finish returns.
    explicit VertexTextWorker(TextBuffer& obj);
    // Stops the thread without waiting for the rest of the work.
    ~VertexTextWorker();
    VertexTextWorker(const VertexTextWorker&) = delete;
    VertexTextWorker& operator=(const VertexTextWorker&) = delete;

    // Throws EInvalidOp, on the caller's thread, for a signalling NaN.
    void Add(const TModVertex (&vertices)[3]);
    // Returns once every vertex given is in obj; rethrows what the thread threw.
    void Finish();

private:
    using Batch = std::vector<std::array<TModVertex, 3>>;

    bool StartThread();
    void WriteHere(Batch& batch);
    void HandOver();
    void Run();

    TextBuffer& obj_;
    std::unique_ptr<NumberTextCache> textureNumbers_;  // used by one thread at a time
    bool useThread_;
    Batch filling_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> queue_;  // full batches, oldest first
    std::vector<Batch> spare_;
    bool closing_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};
