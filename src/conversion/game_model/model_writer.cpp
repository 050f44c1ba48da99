/*
 * Writes triangles as a text or a binary model, both formatted into a buffer that drains into an
 * OutputFile. The constructors write the head, including the triangle count, before any triangle
 * is known, so the caller must add exactly that many. Save comes last and puts the file in place.
 */
#include "detail/model_writer.h"

#include <bit>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "detail/line_writing.h"
#include "detail/output_sink.h"
#include "detail/text_buffer.h"
#include "failure_text.h"
#include "number_text.h"
#include "shortest_text.h"

namespace {

constexpr std::string_view kTextModelHead = "# Colobot text model\n\n### HEAD\nversion ";

// Room for a vertex line: keywords, eight numbers, blanks, LF.
constexpr std::size_t kVertexLineRoom = 32 + 10 * (kShortestTextRoom + 1);
// Twelve numbers, each with its blank; "mat", three keywords of four characters and the LF take 16
// of the other 32.
constexpr std::size_t kMaterialLineRoom = 32 + 12 * (kShortestTextRoom + 1);

// The game writes numbers as C's "%g" does, non-numbers "nan", "-nan", "inf".
char* WriteModelNumber(char* out, float value) {
    if (std::isfinite(value)) return WriteShortestText(out, value);
    // signbit also sees the sign of a NaN, which a comparison with zero would miss.
    if (std::signbit(value)) *out++ = '-';
    return WriteText(out, std::isnan(value) ? "nan" : "inf");
}

// Puts a blank before each number, so a keyword needs none after it. The returned end lets calls
// chain along one line, where later keywords such as " n" bring their own leading blank.
char* WriteNumbers(char* out, std::string_view keyword, std::initializer_list<float> values) {
    out = WriteText(out, keyword);
    for (float value : values) {
        *out++ = ' ';
        out = WriteModelNumber(out, value);
    }
    return out;
}

class TextModelWriter : public ModelWriter {
public:
    TextModelWriter(const std::string& path, const InputFile& source, ConversionProgress& progress,
                    std::uint32_t triangleCount, bool withRanges)
        : file_(path, source), text_(OutputSink(file_, progress)), withRanges_(withRanges) {
        // Set before the head is appended, so that a failure while writing the head is reported at
        // once too.
        file_.FailWritesAtOnce();
        text_.Append(kTextModelHead);
        text_.Append(withRanges ? "1" : "2");
        text_.Append("\ntotal_triangles ");
        text_.Append(IntegerText(triangleCount));
        text_.Append("\n\n### TRIANGLES\n");
    }

    void AddTriangle(const TModTriangle& t) override {
        static constexpr std::string_view kCorners[3] = {"p1 c", "p2 c", "p3 c"};
        for (int i = 0; i < 3; ++i) {
            const TModVertex& v = t.Vertices[i];
            // Reserve gives raw room that is not checked while it is filled; Commit then takes the
            // end actually reached. A longer line format needs a larger room constant.
            char* out = WriteNumbers(text_.Reserve(kVertexLineRoom), kCorners[i], {v.X, v.Y, v.Z});
            out = WriteNumbers(out, " n", {v.NX, v.NY, v.NZ});
            out = WriteNumbers(out, " t1", {v.U, v.V});
            out = WriteNumbers(out, " t2", {v.U2, v.V2});
            *out++ = '\n';
            text_.Commit(out);
        }
        char* out = text_.Reserve(kMaterialLineRoom);
        out = WriteText(out, "mat");
        for (auto [keyword, color] : {std::pair{" dif", &t.Diffuse}, std::pair{" amb", &t.Ambient},
                                      std::pair{" spc", &t.Specular}})
            out = WriteNumbers(out, keyword, {color->R, color->G, color->B, color->A});
        *out++ = '\n';
        text_.Commit(out);
        text_.Append("tex1 ");
        // Appended rather than written into reserved room, because a text model's name has no
        // length limit here.
        text_.Append(t.TexName);
        text_.Append("\ntex2 ");
        // The two lines together carry SecondTexture: 7 gives "dirty07.png" and "var_tex2 N", 1
        // gives an empty name and "var_tex2 Y", 0 an empty name and "var_tex2 N". The zero is
        // added because the text reader accepts only two digits.
        if (t.SecondTexture >= 2) {
            const std::string number = IntegerText(t.SecondTexture);
            text_.Append("dirty");
            text_.Append(number.size() < 2 ? "0" + number : number);
            text_.Append(".png");
        }
        text_.Append(t.SecondTexture == 1 ? "\nvar_tex2 Y\n" : "\nvar_tex2 N\n");
        if (withRanges_) {
            // Two short lines share one reservation: they hold two numbers where a vertex line
            // holds ten.
            out = WriteNumbers(text_.Reserve(kVertexLineRoom), "min", {t.RangeValue});
            out = WriteNumbers(WriteText(out, "\n"), "max", {t.RangeMax});
            *out++ = '\n';
            text_.Commit(out);
        }
        text_.Append("state ");
        text_.Append(IntegerText(t.State));
        text_.Append("\n\n");
    }

    void Save() override {
        // The buffer's last part must reach the file before Commit puts it in the path's place.
        text_.Flush();
        file_.Commit();
    }

private:
    // Declared before the buffer, whose sink is built on it: members are initialised in this order
    // and destroyed in reverse.
    OutputFile file_;
    TextBuffer text_;
    bool withRanges_;
};

class BinaryModelWriter : public ModelWriter {
public:
    BinaryModelWriter(const std::string& path, const InputFile& source,
                      ConversionProgress& progress, std::uint32_t triangleCount)
        : file_(path, source), bytes_(OutputSink(file_, progress)) {
        file_.FailWritesAtOnce();
        unsigned char header[kHeaderSize];
        EncodeHeader(triangleCount, header);
        Put(header, kHeaderSize);
    }

    void AddTriangle(const TModTriangle& triangle) override {
        // Checked before anything is encoded, since EncodeTriangle would silently cut the name.
        // Sixteen bytes still pass, seventeen throw, and no part of the refused record enters the
        // buffer.
        if (triangle.TexName.size() > kMaxTexNameSize)
            throw std::runtime_error(std::string("Texture name ")
                                         .append(QuotedName(triangle.TexName))
                                         .append(" longer than ")
                                         .append(std::to_string(kMaxTexNameSize))
                                         .append(" bytes, which a binary model cannot hold"));
        unsigned char record[kTriangleSize];
        EncodeTriangle(triangle, record);
        Put(record, kTriangleSize);
    }

    void Save() override {
        bytes_.Flush();
        file_.Commit();
    }

private:
    // The text buffer serves as a plain byte buffer here: the bytes are copied as they are, zeros
    // included.
    void Put(const unsigned char* bytes, std::size_t size) {
        char* out = bytes_.Reserve(size);
        std::memcpy(out, bytes, size);
        bytes_.Commit(out + size);
    }

    OutputFile file_;
    TextBuffer bytes_;
};

}  // namespace

std::unique_ptr<ModelWriter> MakeModelWriter(ModelFormat format, const std::string& path,
                                             const InputFile& source, ConversionProgress& progress,
                                             std::uint32_t triangleCount, bool withRanges) {
    // withRanges has no effect on a binary model, whose records have the range fields in any case.
    if (format == ModelFormat::Binary)
        return std::make_unique<BinaryModelWriter>(path, source, progress, triangleCount);
    return std::make_unique<TextModelWriter>(path, source, progress, triangleCount, withRanges);
}
