#include "detail/model_source.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "detail/model_reader.h"
#include "detail/text_model_reader.h"
#include "model_kind.h"

namespace {

class BinaryModelSource : public ModelSource {
public:
    BinaryModelSource(InputFile& file, std::string_view start, const TriangleAnnouncement& announce)
        : reader_(file, start) {
        trianglesLeft_ = reader_.ReadHeader().TriangleCount;
        announce(trianglesLeft_);
    }

    bool ReadTriangle(TModTriangle& triangle) override {
        if (trianglesLeft_ == 0) return false;
        reader_.ReadTriangle(triangle);
        --trianglesLeft_;
        return true;
    }

private:
    ModelReader reader_;
    std::uint32_t trianglesLeft_ = 0;
};

// Parsing a text model costs more than converting its triangles, so a
// thread of its own reads it a few batches ahead of the caller. What the
// caller sees stays as if it read the model itself: the same triangles,
// announcements made on the caller's thread before the triangle that followed
// them, and the first failure in file order, where it occurred.
class ReadAheadTextSource : public ModelSource {
public:
    ReadAheadTextSource(InputFile& file, std::string_view start,
                        const TriangleAnnouncement& announce)
        : announce_(announce),
          // The head is read here: its announcements come before any triangle.
          reader_(file, start, [this](std::uint32_t triangles) { Announced(triangles); }) {
        // A process limit or a lack of memory can refuse a thread; the caller's
        // thread then reads the model itself.
        try {
            thread_ = std::thread([this] { Produce(); });
        } catch (const std::system_error&) {
        }
    }

    ~ReadAheadTextSource() override {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    bool ReadTriangle(TModTriangle& triangle) override {
        if (!thread_.joinable()) return reader_.ReadTriangle(triangle);
        for (;;) {
            if (current_) {
                AnnounceUpTo(next_);
                if (next_ < current_->count) {
                    std::swap(triangle, current_->triangles[next_++]);
                    return true;
                }
                if (current_->error) std::rethrow_exception(current_->error);
                if (current_->last) return false;
                Recycle();
            }
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !ready_.empty(); });
            current_ = std::move(ready_.front());
            ready_.pop_front();
            next_ = 0;
            announced_ = 0;
            changed_.notify_all();
        }
    }

private:
    static constexpr std::size_t kBatchSize = 512;
    static constexpr std::size_t kBatchesAhead = 4;

    struct Batch {
        std::vector<TModTriangle> triangles = std::vector<TModTriangle>(kBatchSize);
        std::size_t count = 0;
        // Made while reading the triangle at the index, after the one before.
        std::vector<std::pair<std::size_t, std::uint32_t>> announcements;
        std::exception_ptr error;
        bool last = false;
    };

    // On the reading thread once it runs, the head's on the caller's.
    void Announced(std::uint32_t triangles) {
        if (filling_)
            filling_->announcements.emplace_back(filling_->count, triangles);
        else
            announce_(triangles);
    }

    void AnnounceUpTo(std::size_t index) {
        const auto& announcements = current_->announcements;
        for (; announced_ < announcements.size() && announcements[announced_].first <= index;
             ++announced_)
            announce_(announcements[announced_].second);
    }

    void Recycle() {
        current_->count = 0;
        current_->announcements.clear();
        std::lock_guard lock(mutex_);
        spare_.push_back(std::move(current_));
    }

    void Produce() {
        for (bool last = false; !last;) {
            std::unique_ptr<Batch> batch;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || ready_.size() < kBatchesAhead; });
                if (stopping_) return;
                if (!spare_.empty()) {
                    batch = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            if (!batch) batch = std::make_unique<Batch>();
            filling_ = batch.get();
            try {
                while (batch->count < kBatchSize &&
                       reader_.ReadTriangle(batch->triangles[batch->count]))
                    ++batch->count;
                batch->last = batch->count < kBatchSize;
            } catch (...) {
                batch->error = std::current_exception();
                batch->last = true;
            }
            filling_ = nullptr;
            last = batch->last;
            {
                std::lock_guard lock(mutex_);
                ready_.push_back(std::move(batch));
            }
            changed_.notify_all();
        }
    }

    // Before the reader, which announces as it is made.
    TriangleAnnouncement announce_;
    Batch* filling_ = nullptr;  // the reading thread's
    TextModelReader reader_;

    // The caller's.
    std::unique_ptr<Batch> current_;
    std::size_t next_ = 0, announced_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Batch>> ready_, spare_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace

std::string ReadModelProbe(InputFile& file) {
    std::string probe(kModelKindProbeSize, '\0');
    std::size_t size = 0;
    while (size < probe.size()) {
        const std::size_t count = file.ReadSome(
            reinterpret_cast<unsigned char*>(probe.data() + size), probe.size() - size);
        if (count == 0) break;
        size += count;
    }
    probe.resize(size);
    return probe;
}

std::unique_ptr<ModelSource> OpenModelSource(InputFile& file,
                                             const TriangleAnnouncement& announce) {
    const std::string probe = ReadModelProbe(file);
    if (StartsTextModel(probe)) return std::make_unique<ReadAheadTextSource>(file, probe, announce);
    return std::make_unique<BinaryModelSource>(file, probe, announce);
}
