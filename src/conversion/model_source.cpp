/*
 * Looks at the first bytes of a model file to choose between the text reader and the binary
 * reader, and hands back either one as a ModelSource. The probed bytes have already been taken
 * from the file, so they are passed on to the chosen reader.
 */
#include "model_source.h"

#include "model_kind.h"
#include "model_reader.h"
#include "text_model_reader.h"

namespace {

class BinaryModelSource : public ModelSource {
public:
    BinaryModelSource(InputFile& file, std::string_view start, const TriangleAnnouncement& announce)
        : reader_(file, start) {
        // The header comes first in the file, so it must be read before any triangle; its count
        // also decides when ReadTriangle stops.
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

}  // namespace

std::string ReadModelProbe(InputFile& file) {
    std::string probe(kModelKindProbeSize, '\0');
    std::size_t size = 0;
    // A single ReadSome may deliver fewer bytes than asked, so reading goes on until the probe is
    // full or a call gives nothing. A shorter file yields a shorter probe.
    while (size < probe.size()) {
        const std::size_t count =
            file.ReadSome(reinterpret_cast<unsigned char*>(probe.data() + size), probe.size() - size);
        if (count == 0) break;
        size += count;
    }
    probe.resize(size);
    return probe;
}

std::unique_ptr<ModelSource> OpenModelSource(InputFile& file, const TriangleAnnouncement& announce) {
    const std::string probe = ReadModelProbe(file);
    if (StartsTextModel(probe)) return std::make_unique<TextModelReader>(file, probe, announce);
    return std::make_unique<BinaryModelSource>(file, probe, announce);
}
