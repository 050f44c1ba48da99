#include "detail/vertex_text_worker.h"

#include <system_error>

#include "detail/obj_writer.h"
#include "errors.h"
#include "number_text.h"

namespace {

constexpr std::size_t kBatchTriangles = 2048;
// Bounds the memory held in batches: the worker keeps up or the reader waits.
constexpr std::size_t kMaxQueuedBatches = 8;

void ThrowIfSignallingNan(const TModVertex (&vertices)[3]) {
    for (const TModVertex& v : vertices)
        for (float value : {v.X, v.Y, v.Z, v.U, v.V})
            if (IsSignallingNan(value)) throw EInvalidOp();
}

}  // namespace

VertexTextWorker::VertexTextWorker(TextBuffer& obj)
    : obj_(obj),
      textureNumbers_(std::make_unique<NumberTextCache>()),
      useThread_(std::thread::hardware_concurrency() >= 2) {}

VertexTextWorker::~VertexTextWorker() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        queue_.clear();
    }
    changed_.notify_all();
    thread_.join();
}

void VertexTextWorker::Add(const TModVertex (&vertices)[3]) {
    // Checked here so that the failure comes at this triangle, as it would
    // if the lines were made on this thread.
    ThrowIfSignallingNan(vertices);
    if (!useThread_) return AddVertexLines(vertices, obj_, *textureNumbers_);
    filling_.push_back({vertices[0], vertices[1], vertices[2]});
    if (filling_.size() < kBatchTriangles) return;
    // Small models never need the thread.
    if (!thread_.joinable() && !StartThread()) {
        useThread_ = false;
        return WriteHere(filling_);
    }
    HandOver();
}

void VertexTextWorker::Finish() {
    if (!thread_.joinable()) return WriteHere(filling_);
    if (!filling_.empty()) HandOver();
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
    if (error_) std::rethrow_exception(error_);
}

bool VertexTextWorker::StartThread() {
    // A process limit or a lack of memory can refuse a thread; the caller's
    // thread then does the work, as a single core's does.
    try {
        thread_ = std::thread([this] { Run(); });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void VertexTextWorker::WriteHere(Batch& batch) {
    for (const auto& vertices : batch) AddVertexLines(vertices, obj_, *textureNumbers_);
    batch.clear();
}

void VertexTextWorker::HandOver() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kMaxQueuedBatches || error_; });
    if (error_) std::rethrow_exception(error_);
    queue_.push_back(std::move(filling_));
    if (spare_.empty()) {
        filling_ = Batch();
        filling_.reserve(kBatchTriangles);
    } else {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    changed_.notify_all();
}

void VertexTextWorker::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
        if (queue_.empty()) return;
        Batch batch = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        try {
            WriteHere(batch);
        } catch (...) {
            lock.lock();
            error_ = std::current_exception();
            changed_.notify_all();
            return;
        }
        lock.lock();
        spare_.push_back(std::move(batch));
        changed_.notify_all();
    }
}
