#include "detail/obj_writer.h"

#include "detail/line_writing.h"
#include "detail/output_sink.h"
#include "errors.h"
#include "file_names.h"
#include "number_text.h"

namespace {

// A material use and a face line: "usemtl m", 20 digits and CR LF within
// 32; six indices of at most 20 digits, each with the '/', ' ' or CR after
// it; 8 more for "f " and the LF, with room to spare.
constexpr std::size_t kFaceRoom = 32 + 6 * 21 + 8;

// "usemtl m<d>" and "f a/a b/b c/c" with a = 3d + 1, b = a + 1, c = a + 2;
// d and the next index count up with the faces.
char* WriteFace(char* out, DecimalCounter& material, DecimalCounter& index) {
    out = WriteKeyword(out, "usemtl m");
    out = WriteLineEnd(WriteText(out, material.Text()));
    material.Increment();
    out = WriteKeyword(out, "f ");
    for (int corner = 0; corner < 3; ++corner) {
        if (corner > 0) *out++ = ' ';
        out = WriteText(out, index.Text());
        *out++ = '/';
        out = WriteText(out, index.Text());
        index.Increment();
    }
    return WriteLineEnd(out);
}

}  // namespace

// Double arithmetic gives the same single as extended precision for every non-NaN v.
float OneMinus(float v) {
    if (IsSignallingNan(v)) throw EInvalidOp();
    return static_cast<float>(1.0 - static_cast<double>(v));
}

void AddVertexLines(std::span<const TModVertex, 3> vertices, TextBuffer& obj,
                    NumberTextCache& textureNumbers) {
    for (const TModVertex& vertex : vertices) {
        char* out = WriteKeyword(obj.Reserve(2 * kNumberLineRoom), "v ");
        out = WriteFloatText(out, vertex.X);
        *out++ = ' ';
        out = WriteFloatText(out, vertex.Y);
        *out++ = ' ';
        out = WriteLineEnd(WriteFloatText(out, vertex.Z));
        out = WriteKeyword(out, "vt ");
        out = textureNumbers.Write(out, vertex.U);
        *out++ = ' ';
        obj.Commit(WriteLineEnd(textureNumbers.Write(out, OneMinus(vertex.V))));
    }
}

ObjWriter::ObjWriter(const std::string& objPath, const std::string& mtlPath,
                     const InputFile& openModel, ConversionProgress& progress)
    : file_(objPath, openModel),
      text_(OutputSink(file_, progress)),
      textureNumbers_(std::make_unique<NumberTextCache>()),
      vertexTexts_(VertexLines{&text_, textureNumbers_.get()}) {
    text_.AppendLine(kObjHeader);
    text_.Append("mtllib ");
    text_.AppendLine(ExtractFileName(mtlPath));
    text_.AppendLine("s off");
    text_.AppendLine("o colobot_obj");
}

void ObjWriter::AddTriangle(const TModTriangle& triangle) {
    // Checked here so that the failure comes at this triangle, as it would
    // if the lines were made on this thread.
    for (const TModVertex& v : triangle.Vertices)
        for (float value : {v.X, v.Y, v.Z, v.U, v.V})
            if (IsSignallingNan(value)) throw EInvalidOp();
    const auto& v = triangle.Vertices;
    vertexTexts_.Add({v[0], v[1], v[2]});
}

void ObjWriter::AddFace() {
    FinishVertices();
    text_.Commit(WriteFace(text_.Reserve(kFaceRoom), faceMaterial_, faceIndex_));
}

void ObjWriter::Save() {
    FinishVertices();
    text_.Flush();
    file_.Commit();
}

void ObjWriter::FinishVertices() {
    if (verticesFinished_) return;
    vertexTexts_.Finish();
    verticesFinished_ = true;
}
