#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "conversion_progress.h"
#include "detail/batch_worker.h"
#include "detail/line_writing.h"
#include "detail/text_buffer.h"
#include "file_system.h"
#include "model_format.h"

// 1 - v rounded to a single, as "vt" lines hold it. Throws EInvalidOp for a
// signalling NaN.
float OneMinus(float v);

// "v X Y Z" and "vt U 1-V" for each of the three vertices, the texture
// coordinates' texts through textureNumbers. Throws EInvalidOp for a signalling NaN.
void AddVertexLines(std::span<const TModVertex, 3> vertices, TextBuffer& obj,
                    NumberTextCache& textureNumbers);

// Writes the OBJ file as its text is made: the header, the vertex lines of
// each triangle added (made on a thread of their own where one can be had),
// then a material use and a face per triangle.
class ObjWriter {
public:
    // Starts the text with the header, whose mtllib line names mtlPath's file.
    // The progress is offered messages before each piece this thread writes.
    ObjWriter(const std::string& objPath, const std::string& mtlPath, const InputFile& openModel,
              ConversionProgress& progress);

    // Throws EInvalidOp for a signalling NaN among the vertices.
    void AddTriangle(const TModTriangle& triangle);
    // "usemtl m<d>" and "f a/a b/b c/c" with a = 3d + 1, for the next triangle
    // d, counted from 0. The first call waits for the vertex lines of every
    // triangle added, and rethrows what their thread threw.
    void AddFace();
    // Writes the rest and puts the file in place: throws what OutputFile::Commit throws.
    void Save();
    // See OutputFile::FailWritesAtOnce; AddTriangle and AddFace throw then.
    void FailWritesAtOnce() { file_.FailWritesAtOnce(); }

private:
    // Writes a triangle's vertex lines, on whichever thread the worker runs it.
    struct VertexLines {
        TextBuffer* text;
        NumberTextCache* textureNumbers;
        void operator()(std::span<const std::array<TModVertex, 3>> triangles) const {
            for (const auto& vertices : triangles) AddVertexLines(vertices, *text, *textureNumbers);
        }
    };

    void FinishVertices();

    OutputFile file_;
    TextBuffer text_;
    std::unique_ptr<NumberTextCache> textureNumbers_;
    BatchWorker<std::array<TModVertex, 3>, VertexLines> vertexTexts_;  // owns text_ until Finish
    bool verticesFinished_ = false;
    DecimalCounter faceMaterial_{0};
    DecimalCounter faceIndex_{1};
};
