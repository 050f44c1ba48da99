#include "detail/model_source.h"

#include <exception>
#include <utility>
#include <vector>

#include "detail/batch_hand_off.h"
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
        // Without a thread the caller's thread reads the model itself.
        handOff_.Start([this] { ReadAhead(); });
    }

    bool ReadTriangle(TModTriangle& triangle) override {
        if (!handOff_.Started()) return reader_.ReadTriangle(triangle);
        for (;;) {
            if (current_) {
                AnnounceUpTo(next_);
                if (next_ < current_->count) {
                    std::swap(triangle, current_->triangles[next_++]);
                    return true;
                }
            }
            // Rethrows the reader's failure once the triangles before it are taken.
            Batch* batch = handOff_.Receive();
            if (!batch) return false;
            current_ = batch;
            next_ = 0;
            announced_ = 0;
        }
    }

private:
    static constexpr std::size_t kBatchSize = 512;
    static constexpr std::size_t kBatchesAhead = 4;

    struct Batch {
        std::vector<TModTriangle> triangles;  // kBatchSize once used
        std::size_t count = 0;
        // Made while reading the triangle at the index, after the one before.
        std::vector<std::pair<std::size_t, std::uint32_t>> announcements;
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

    // The reading thread's: batches until the model ends or fails, the
    // failure after the batch of the triangles read before it.
    void ReadAhead() {
        for (bool last = false; !last;) {
            Batch& batch = handOff_.Filling();
            batch.triangles.resize(kBatchSize);
            batch.count = 0;
            batch.announcements.clear();
            filling_ = &batch;
            std::exception_ptr error;
            try {
                while (batch.count < kBatchSize &&
                       reader_.ReadTriangle(batch.triangles[batch.count]))
                    ++batch.count;
            } catch (...) {
                error = std::current_exception();
            }
            filling_ = nullptr;
            last = batch.count < kBatchSize;
            if (!handOff_.Send()) return;
            if (error) return handOff_.Close(error);
        }
    }

    // Before the reader, which announces as it is made.
    TriangleAnnouncement announce_;
    Batch* filling_ = nullptr;  // the reading thread's
    TextModelReader reader_;

    // The caller's.
    Batch* current_ = nullptr;
    std::size_t next_ = 0, announced_ = 0;

    BatchHandOff<Batch, kBatchesAhead> handOff_;  // last: its thread reads through the above
};

}  // namespace

std::string ReadModelProbe(InputFile& file) {
    std::string probe(kModelKindProbeSize, '\0');
    probe.resize(file.ReadUpTo(reinterpret_cast<unsigned char*>(probe.data()), probe.size()));
    return probe;
}

std::unique_ptr<ModelSource> OpenModelSource(InputFile& file,
                                             const TriangleAnnouncement& announce) {
    const std::string probe = ReadModelProbe(file);
    if (StartsTextModel(probe)) return std::make_unique<ReadAheadTextSource>(file, probe, announce);
    return std::make_unique<BinaryModelSource>(file, probe, announce);
}
