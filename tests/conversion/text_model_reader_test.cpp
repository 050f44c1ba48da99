/*
 * Checks the text model reader from recognising the first line to reading whole models, by
 * comparing triangles, announced counts and failure messages with expected ones. Most tests build
 * a text, from literals or from TextModel and TextTriangle, and hand it to the fixture, which
 * writes it to a temporary file and reads it back through OpenModelSource. Read collects what a
 * good model gives, and Failure turns a broken one into its message. Rich and ExpectRich are a
 * pair: the first sets unusual values and the second expects exactly those, so a change to one
 * needs the same change in the other.
 */
#include "detail/text_model_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "errors.h"
#include "model_kind.h"
#include "text_model.h"

namespace fs = std::filesystem;
using testing::ElementsAre;

namespace {

// What one reading gave: each count passed to the callback, in order, and the triangles. The
// counts are kept as a list because a version 3 model can announce more than once.
struct ReadModel {
    std::vector<std::uint32_t> announced;
    std::vector<TModTriangle> triangles;
};

class TextModelReaderTest : public testing::Test {
protected:
    // Declared before model, whose initial value is built from it; members are initialised in the
    // order of their declaration.
    fs::path folder = FreshTempFolder("text-model");
    fs::path model = folder / "model.txt";

    void TearDown() override { fs::remove_all(folder); }

    // Writes text to the model file and reads until ReadTriangle returns false. A failure leaves
    // as an exception, which Failure relies on. The file is declared before the source made from
    // it, so it is destroyed after it.
    ReadModel Read(std::string_view text) {
        WriteFileText(model, text);
        ReadModel result;
        InputFile file(model.string());
        const auto source = OpenModelSource(
            file, [&](std::uint32_t triangles) { result.announced.push_back(triangles); });
        // One triangle object serves all the reads, so a field the reader left untouched would
        // carry over from the triangle before. The tests of absent range lines depend on this to
        // show that the value is really reset.
        for (TModTriangle triangle; source->ReadTriangle(triangle);)
            result.triangles.push_back(triangle);
        return result;
    }

    // The message of the text model's failure, "" when it reads.
    std::string Failure(std::string_view text) {
        // Only ETextModelError becomes a message. An exception of another type passes through and
        // fails the test, so a broken model must be reported with the right type as well as the
        // right words.
        try {
            Read(text);
        } catch (const ETextModelError& error) {
            return error.what();
        }
        return "";
    }
};

// Values that a shortest decimal text gives back exactly; the name is longer
// than a binary record holds and has blanks.
TriangleSpec Rich() {
    // Changes only some fields and leaves the others at the defaults of TriangleSpec. ExpectRich
    // checks a few of those too, such as the 0.8 of the red diffuse part beside the 0.5 set for
    // blue.
    TriangleSpec spec;
    spec.xyz[0][0] = 1.29758f;
    spec.xyz[1][2] = -4.76837e-08f;
    spec.xyz[2][1] = 1e+06f;
    spec.normal[1][0] = 0.707107f;
    spec.uv[2][0] = 0.25f;
    spec.uv[2][1] = 0.9375f;
    spec.diffuse[2] = 0.5f;
    spec.ambient[0] = 0.25f;
    spec.specular[1] = 1.0f;
    spec.texName = "objects/big tank_2.png";
    spec.rangeValue = 42.5f;
    return spec;
}

// Compares floats exactly, without a tolerance, so a value that is off by its last bit fails. The
// range value is a parameter because it depends on the version and on whether the triangle has its
// range lines.
void ExpectRich(const TModTriangle& t, float rangeValue) {
    EXPECT_EQ(t.Vertices[0].X, 1.29758f);
    EXPECT_EQ(t.Vertices[1].Z, -4.76837e-08f);
    EXPECT_EQ(t.Vertices[2].Y, 1e+06f);
    EXPECT_EQ(t.Vertices[1].NX, 0.707107f);
    // A default that Rich does not touch, next to the changed NX: it shows that the parts of one
    // normal are not mixed up.
    EXPECT_EQ(t.Vertices[1].NZ, -1.0f);
    EXPECT_EQ(t.Vertices[2].U, 0.25f);
    EXPECT_EQ(t.Vertices[2].V, 0.9375f);
    EXPECT_EQ(t.Diffuse.B, 0.5f);
    EXPECT_EQ(t.Diffuse.R, 0.8f);
    EXPECT_EQ(t.Ambient.R, 0.25f);
    EXPECT_EQ(t.Specular.G, 1.0f);
    EXPECT_EQ(t.TexName, "objects/big tank_2.png");
    EXPECT_EQ(t.RangeValue, rangeValue);
}

}  // namespace

TEST(StartsTextModel, ByTheFirstLineAndItsEndOnly) {
    // The first line counts only with its line end, LF or CR LF; a CR alone is not enough. Case, a
    // leading blank and a trailing blank all matter. The last case gives its length, 4 zero bytes
    // and 21 characters, because a view made from the bare literal would end at the first zero
    // byte.
    const struct {
        std::string_view bytes;
        bool text;
    } cases[] = {
        {"# Colobot text model\n", true},
        {"# Colobot text model\r\n", true},
        {"# Colobot text model\nversion", true},
        {"# Colobot text model", false},
        {"# Colobot text model\r", false},
        {"# Colobot text model \n", false},
        {"# colobot text model\n", false},
        {" # Colobot text model\n", false},
        {"", false},
        {std::string_view("\0\0\0\0# Colobot text model\n", 25), false},
    };
    for (const auto& c : cases) EXPECT_EQ(StartsTextModel(c.bytes), c.text) << c.bytes;
}

TEST_F(TextModelReaderTest, IsTextModelLooksAtTheFileNotItsName) {
    // The extensions are swapped on purpose: the text model is named .mod and the binary one .txt,
    // so a decision by name would get both wrong.
    const fs::path text = folder / "ant.mod", binary = folder / "ant.txt";
    WriteFileText(text, TextModel(3, {}));
    WriteFileBytes(binary, ModelImage({TriangleSpec{}}));
    EXPECT_TRUE(IsTextModel(text.string()));
    EXPECT_FALSE(IsTextModel(binary.string()));
    // A missing file is an error of its own and not simply "no text model".
    EXPECT_THROW(IsTextModel((folder / "missing.txt").string()), EInOutError);
}

TEST_F(TextModelReaderTest, ReadsEachVersionWithEitherLineEnd) {
    // Three versions with two line ends make six readings of the same two triangles, a plain one
    // and a rich one.
    for (const int version : {1, 2, 3}) {
        for (const std::string_view lineEnd : {"\n", "\r\n"}) {
            SCOPED_TRACE(Cat(
                {"version ", std::to_string(version), lineEnd.size() == 2 ? ", CR LF" : ", LF"}));
            // Text after the announced triangles is not read.
            const ReadModel read =
                Read(TextModel(version, {TriangleSpec{}, Rich()}, lineEnd) + "p1 broken\n");
            // The count is announced once and before the broken line could matter: reading ends
            // after the second triangle, so the "p1 broken" that follows raises no error.
            EXPECT_THAT(read.announced, ElementsAre(2u));
            ASSERT_EQ(read.triangles.size(), 2u);
            EXPECT_EQ(read.triangles[0].Vertices[1].X, 1.0f);
            EXPECT_EQ(read.triangles[0].Vertices[2].V, 1.0f);
            EXPECT_EQ(read.triangles[0].Ambient.G, 0.2f);
            EXPECT_EQ(read.triangles[0].TexName, "tex.bmp");
            // The range value is that of "min" in version 1 only.
            ExpectRich(read.triangles[1], version == 1 ? 42.5f : 0.0f);
        }
    }
}

TEST_F(TextModelReaderTest, Version1RangeLinesAreOptionalPerTriangle) {
    // The three range values differ, so a value taken from a neighbouring triangle would be
    // noticed.
    TriangleSpec first = Rich(), second = Rich(), third = Rich();
    second.rangeValue = 7.5f;
    third.rangeValue = -3.0f;
    // The second triangle without "min" and "max", the others with them.
    const std::string text =
        Cat({"# Colobot text model\n\n### HEAD\nversion 1\ntotal_triangles 3\n\n### TRIANGLES\n",
             TextTriangle(1, first), "\n", WithoutRangeLines(TextTriangle(1, second)), "\n",
             TextTriangle(1, third)});
    // Checks the setup: the second triangle's "min" line must really be gone, or the 0 expected
    // below would not test an absent line.
    ASSERT_EQ(text.find("min 7.5"), std::string::npos);
    const ReadModel read = Read(text);
    ASSERT_EQ(read.triangles.size(), 3u);
    ExpectRich(read.triangles[0], 42.5f);
    // Expects 0 and not 42.5, the value of the triangle read just before into the same object.
    ExpectRich(read.triangles[1], 0.0f);
    ExpectRich(read.triangles[2], -3.0f);

    // A whole model without them, CR LF.
    const ReadModel none = Read(WithoutRangeLines(TextModel(1, {TriangleSpec{}, Rich()}, "\r\n")));
    ASSERT_EQ(none.triangles.size(), 2u);
    ExpectRich(none.triangles[1], 0.0f);
}

// The expected values are bit patterns, because a NaN equals nothing, itself included, and its
// sign would go unnoticed. The sign is the top bit: "nan" gives 0x7FC00000 and "-nan" 0xFFC00000.
// Upper and lower case are both accepted.
TEST_F(TextModelReaderTest, NonFiniteNumbersAsAStreamWritesThem) {
    const struct {
        std::string_view text;
        std::uint32_t bits;
    } cases[] = {
        {"nan", 0x7FC00000u}, {"-nan", 0xFFC00000u}, {"NaN", 0x7FC00000u}, {"-NAN", 0xFFC00000u},
        {"inf", 0x7F800000u}, {"-inf", 0xFF800000u}, {"INF", 0x7F800000u}, {"-Inf", 0xFF800000u},
    };
    for (const auto& c : cases) {
        const std::string_view w = c.text;
        // In the normal, as the game writes it, and in every other kind of number.
        const ReadModel read = Read(Cat(
            {"# Colobot text model\n\n### HEAD\nversion 1\ntotal_triangles 1\n\n### TRIANGLES\n",
             "p1 c 9.09091 0.4 -2 n ",
             w,
             " ",
             w,
             " ",
             w,
             " t1 0.701172 ",
             w,
             " t2 0 0\n",
             "p2 c ",
             w,
             " 0.4 -0.2 n 0 1 -0 t1 0.611523 0.297266 t2 0 0\n",
             "p3 c 9.09091 0.4 0.2 n 0 1 -0 t1 0.591602 0.297266 t2 ",
             w,
             " 0\n",
             "mat dif 1 1 1 0 amb ",
             w,
             " 0.5 0.5 0 spc 0 0 0 0\n",
             "tex1 kid2.png\ntex2 \nvar_tex2 N\nmin ",
             w,
             "\nmax 1e+06\nstate 0\n"}));
        ASSERT_EQ(read.triangles.size(), 1u) << w;
        const TModTriangle& t = read.triangles[0];
        // One field for each place where the text above has w: the three parts of the first
        // normal, a texture coordinate, a position, an ambient part and "min".
        for (const float value : {t.Vertices[0].NX, t.Vertices[0].NY, t.Vertices[0].NZ,
                                  t.Vertices[0].V, t.Vertices[1].X, t.Ambient.R, t.RangeValue})
            EXPECT_EQ(Bits(value), c.bits) << w;
        // Finite numbers beside the replaced ones must still be read from their own places.
        EXPECT_EQ(t.Vertices[0].X, 9.09091f);
        EXPECT_EQ(t.Vertices[1].Y, 0.4f);
        EXPECT_EQ(t.Ambient.G, 0.5f);
    }
}

TEST_F(TextModelReaderTest, CommentsBlankLinesAndBlanksAreIgnored) {
    // LF and CR LF are mixed within one text, tabs and runs of blanks separate words, and the last
    // line has no line end. The bare "tex1" gives an empty name, and "state" may be negative.
    const ReadModel read = Read(
        "# Colobot text model\r\n"
        "# a comment\r\n"
        "### HEAD\n"
        "\t version   2 \n"
        "\n"
        "total_triangles 2\n"
        "###   TRIANGLES\n"
        "p1 c 1 2 3 n 0 0 1 t1 0.5 0.25 t2 0 0\n"
        "  \t \n"
        "p2\tc 4 5 6 n 0 0 1 t1 0 0 t2 0 0  \n"
        "   # p2 c 9 9 9\n"
        "p3 c 7 8 9 n 0 0 1 t1 0 0 t2 0 0\n"
        "mat dif 1 1 1 1 amb 0 0 0 1 spc 0 0 0 1\n"
        "tex1\n"
        "tex2 unused.png\n"
        "var_tex2 Y\n"
        "state -3\n"
        "p1 c 0 0 0 n 0 0 1 t1 0 0 t2 0 0\n"
        "p2 c 0 0 0 n 0 0 1 t1 0 0 t2 0 0\n"
        "p3 c 0 0 0 n 0 0 1 t1 0 0 t2 0 0\n"
        "mat dif 1 1 1 1 amb 0 0 0 1 spc 0 0 0 1\n"
        "tex1  two  blanks \r\n"
        "tex2\n"
        "var_tex2 N\n"
        "state 0");
    ASSERT_EQ(read.triangles.size(), 2u);
    EXPECT_EQ(read.triangles[0].Vertices[0].U, 0.5f);
    // Would be 9 if the indented comment, which looks like a second "p2" line, were read as data.
    EXPECT_EQ(read.triangles[0].Vertices[1].Y, 5.0f);
    EXPECT_EQ(read.triangles[0].Vertices[2].Z, 9.0f);
    EXPECT_EQ(read.triangles[0].TexName, "");
    // The name is the rest of the line after the one blank.
    EXPECT_EQ(read.triangles[1].TexName, " two  blanks ");
}

TEST_F(TextModelReaderTest, Version3MeshesFollowInFileOrder) {
    // Writes count as given, whatever the number of triangles passed, so a mesh can claim
    // triangles that do not follow. The last mesh below claims 5 and has none; it stays unread
    // because "total_meshes" is 3, and the empty mesh is one of those three.
    const auto mesh = [](int count, const std::vector<TriangleSpec>& triangles) {
        std::string text =
            Cat({"### MESH\nmesh part\nposition 1 2 3\nrotation 0 1.5 0\nscale 0 0 0\nparent main\n"
                 "total_triangles ",
                 std::to_string(count), "\n### MESH TRIANGLES\n"});
        for (const TriangleSpec& spec : triangles) text += TextTriangle(3, spec);
        return text;
    };
    TriangleSpec second = Rich(), third;
    third.texName = "third.png";
    // The announced counts are running totals: 1 after the first mesh, no call for the empty one,
    // then 1 + 2 = 3. The unknown section between the head and the first mesh is skipped.
    const ReadModel read =
        Read(Cat({"# Colobot text model\n### HEAD\nversion 3\ntotal_meshes 3\n"
                  "### SOMETHING ELSE\nwhatever 1\n",
                  mesh(1, {TriangleSpec{}}), mesh(0, {}), mesh(2, {second, third}), mesh(5, {})}));
    // The empty mesh leaves the total as it was and announces nothing.
    EXPECT_THAT(read.announced, ElementsAre(1u, 3u));
    ASSERT_EQ(read.triangles.size(), 3u);
    EXPECT_EQ(read.triangles[0].TexName, "tex.bmp");
    ExpectRich(read.triangles[1], 0.0f);
    EXPECT_EQ(read.triangles[2].TexName, "third.png");

    const ReadModel none =
        Read(Cat({"# Colobot text model\n### HEAD\nversion 3\ntotal_meshes 0\n", mesh(1, {})}));
    // Without meshes a count of 0 is still announced, once, and the mesh that follows is ignored.
    EXPECT_THAT(none.announced, ElementsAre(0u));
    EXPECT_TRUE(none.triangles.empty());
}

TEST_F(TextModelReaderTest, BrokenModelsFailNamingTheLine) {
    // Each case changes the first occurrence of a text in a model of one triangle.
    const struct {
        int version;
        std::string_view from, to, message;
    } cases[] = {
        // 1 first line, 2 blank, 3 ### HEAD, 4 version, 5 total_triangles,
        // 6 ### TRIANGLES, 7-9 p1-p3, 10 mat, 11 tex1, 12 tex2, 13 var_tex2,
        // 14 state
        {2, "### HEAD", "### HEADER", "Line 3: \"### HEAD\" expected"},
        {2, "version 2", "version 4", "Line 4: version 1, 2 or 3 expected"},
        {2, "version 2", "version 0", "Line 4: version 1, 2 or 3 expected"},
        {2, "version 2", "version two", "Line 4: whole number expected after \"version\""},
        {2, "version 2", "version", "Line 4: whole number expected after \"version\""},
        {2, "version 2", "version 2 3", "Line 4: \"3\" not expected"},
        {2, "total_triangles 1", "total_triangles -1",
         "Line 5: whole number expected after \"total_triangles\""},
        {2, "total_triangles 1", "total_triangles 4294967296",
         "Line 5: number after \"total_triangles\" too large"},
        {2, "total_triangles 1", "total_triangles 2",
         "Line 15: \"p1\" expected, but the file ends"},
        {2, "total_triangles 1", "triangles 1", "Line 5: \"total_triangles\" expected"},
        {2, "### TRIANGLES", "p1", "Line 6: \"### TRIANGLES\" expected"},
        {2, "p2 c", "q2 c", "Line 8: \"p2\" expected"},
        {2, "p1 c 0 0 0", "p1 c 0 0", "Line 7: number expected after \"c\""},
        {2, "p1 c 0 0 0", "p1 c 0 0 zero", "Line 7: number expected after \"c\""},
        {2, "p1 c 0 0 0", "p1 c 0 0 0,5", "Line 7: number expected after \"c\""},
        {2, "p1 c 0 0 0", "p1 c 0 0 infinity", "Line 7: number expected after \"c\""},
        {2, "p1 c 0 0 0", "p1 c 0 0 +inf", "Line 7: number expected after \"c\""},
        {2, "p1 c 0 0 0", "p1 c 0 0 --nan", "Line 7: number expected after \"c\""},
        {2, "p1 c 0 0 0", "p1 c 0 0 nan(1)", "Line 7: number expected after \"c\""},
        {2, "p1 c 0 0 0", "p1 c 0 0 na", "Line 7: number expected after \"c\""},
        {2, "p1 c 0 0 0", "p1 c 0 0 -nanx", "Line 7: number expected after \"c\""},
        {2, "p1 c 0 0 0", "p1 c 0 0 1e39", "Line 7: number after \"c\" too large for a single"},
        {2, "p1 c 0 0 0", "p1 c 0 0 -3.5e38", "Line 7: number after \"c\" too large for a single"},
        {2, "p1 c 0 0 0 n", "p1 c 0 0 0 normal", "Line 7: \"n\" expected"},
        {2, "t2 0 0", "t2 0", "Line 7: number expected after \"t2\""},
        {2, "t2 0 0", "t2 0 0 0", "Line 7: \"0\" not expected"},
        {2, "t1 1 0", "t1 1 x", "Line 8: number expected after \"t1\""},
        {2, "amb", "amp", "Line 10: \"amb\" expected"},
        {2, "spc 0 0 0 1", "spc 0 0 0", "Line 10: number expected after \"spc\""},
        {2, "tex1 tex.bmp", "tex1tex.bmp", "Line 11: \"tex1\" expected"},
        {2, "tex2 ", "", "Line 13: \"tex2\" expected"},  // the line left is blank
        {2, "var_tex2 N", "var_tex2 yes", "Line 13: \"Y\" or \"N\" expected after \"var_tex2\""},
        {2, "state 0", "state", "Line 14: whole number expected after \"state\""},
        {2, "state 0\n", "", "Line 14: \"state\" expected, but the file ends"},
        // Version 1: 14 min, 15 max, 16 state.
        {1, "min 0", "min", "Line 14: number expected after \"min\""},
        {1, "max 1e+06", "maximum 1e+06", "Line 15: \"max\" expected"},
        // Both or neither.
        {1, "min 0\n", "", "Line 14: \"min\" expected"},
        {1, "max 1e+06\n", "", "Line 15: \"max\" expected"},
        {1, "var_tex2 N\nmin 0\nmax 1e+06\nstate 0\n", "var_tex2 N\n",
         "Line 14: \"state\" expected, but the file ends"},
        {1, "state 0", "trans_mode 0", "Line 16: \"state\" expected"},
        // Version 3: 10 total_meshes, 11 ### MESH, 12 mesh, 13 position,
        // 14 rotation, 15 scale, 16 parent, 17 total_triangles,
        // 18 ### MESH TRIANGLES, 19-25 as 7-13 above, 26 trans_mode, 27 mark,
        // 28 dbl_side
        {3, "total_meshes 1", "# total_meshes 1", "Line 11: \"total_meshes\" expected"},
        {3, "total_meshes 1", "total_meshes 2",
         "Line 29: \"### MESH\" expected, but the file ends"},
        {3, "total_meshes 1", "total_meshes x",
         "Line 10: whole number expected after \"total_meshes\""},
        {3, "### MESH\n", "", "Line 28: \"### MESH\" expected, but the file ends"},
        {3, "rotation 0 0 0", "rotation 0 0", "Line 14: number expected after \"rotation\""},
        {3, "parent", "parents", "Line 16: \"parent\" expected"},
        {3, "### MESH TRIANGLES", "### TRIANGLES", "Line 18: \"### MESH TRIANGLES\" expected"},
        {3, "trans_mode 0", "state 0", "Line 26: \"trans_mode\" expected"},
        {3, "mark none", "mark", "Line 27: word expected after \"mark\""},
        {3, "dbl_side N", "dbl_side", "Line 28: \"Y\" or \"N\" expected after \"dbl_side\""},
    };
    // The cases are written with LF. Their line ends are converted like those of the model,
    // otherwise a "from" that contains a line end would not be found in the CR LF text.
    const auto withLineEnd = [](std::string_view text, std::string_view lineEnd) {
        std::string result;
        for (const char c : text) c == '\n' ? result += lineEnd : result += c;
        return result;
    };
    for (const auto& c : cases) {
        // The same message is expected for both line ends, so CR LF must count as one line and the
        // CR must not show up in a quoted word.
        for (const std::string_view lineEnd : {"\n", "\r\n"}) {
            std::string text = TextModel(c.version, {TriangleSpec{}}, lineEnd);
            const std::string from = withLineEnd(c.from, lineEnd);
            const std::size_t at = text.find(from);
            // Stops at a case whose "from" is not in the model, which would otherwise test an
            // unchanged text.
            ASSERT_NE(at, std::string::npos) << c.from;
            text.replace(at, from.size(), withLineEnd(c.to, lineEnd));
            EXPECT_EQ(Failure(text), c.message)
                << c.from << " -> " << c.to << (lineEnd.size() == 2 ? ", CR LF" : "");
        }
    }
}

TEST_F(TextModelReaderTest, LinesCrossingPieceBoundariesReadWhole) {
    // The first piece holds the file's first 256 KiB; a padding comment puts
    // the end of the "p1" line (CR LF) at each place around its end.
    constexpr std::size_t kFirstPiece = std::size_t{1} << 18;
    TriangleSpec spec = Rich();
    const std::string head =
        "# Colobot text model\r\n### HEAD\r\nversion "
        "1\r\ntotal_triangles 1\r\n### TRIANGLES\r\n";
    const std::string triangle = TextTriangle(1, spec, "\r\n");
    const std::size_t crOffset = triangle.find('\r');
    // A shift of 0 makes the CR the last byte of the first piece and its LF the first byte of the
    // next. With -1 both still fit in the first piece, and with 1 both come after it.
    for (int shift = -2; shift <= 2; ++shift) {
        // Computed as a signed number because shift can be negative; the CR lands at 262141 to
        // 262145.
        const std::size_t cr = static_cast<std::size_t>(static_cast<long>(kFirstPiece) - 1 + shift);
        // Solves head + 2 + padding + 2 + crOffset = cr for the padding. The offset of the CR is
        // counted from the start of the triangle's text, whose first line is "p1".
        const std::size_t padding = cr - crOffset - head.size() - 4;  // "# " and CR LF around it
        const ReadModel read = Read(Cat({head, "# ", std::string(padding, 'x'), "\r\n", triangle}));
        SCOPED_TRACE(Cat({"CR at ", std::to_string(cr)}));
        ASSERT_EQ(read.triangles.size(), 1u);
        ExpectRich(read.triangles[0], 42.5f);
    }

    // A line longer than a piece, then many lines across later pieces.
    std::vector<TriangleSpec> many(4000);
    // Each triangle carries its index in a coordinate and in its name, so a lost, repeated or
    // swapped one is found at its place.
    for (std::size_t i = 0; i < many.size(); ++i) {
        many[i].xyz[0][0] = static_cast<float>(i);
        many[i].texName = Cat({"t", std::to_string(i)});
    }
    // Exactly the longest name allowed; one byte more fails, as the last test shows.
    many[1].texName = std::string(4096, 'n');
    std::string text = TextModel(2, many);
    // The comment goes between the lines of the third triangle, since "tex1 t2" is first found
    // there; names such as "t20" come later. The reader must skip it in the middle of a record.
    text.insert(text.find("tex1 t2"), Cat({"# ", std::string(600000, 'c'), "\n"}));
    const ReadModel read = Read(text);
    ASSERT_EQ(read.triangles.size(), many.size());
    for (std::size_t i = 0; i < many.size(); ++i) {
        ASSERT_EQ(read.triangles[i].Vertices[0].X, static_cast<float>(i)) << i;
        ASSERT_EQ(read.triangles[i].TexName, many[i].texName) << i;
    }
}

TEST_F(TextModelReaderTest, AnOverlongLineFailsInsteadOfTakingMemory) {
    const std::string head = "# Colobot text model\n### HEAD\nversion 2\ntotal_triangles 1\n";
    // With its "# " the line is two bytes over the limit of 16 MiB. The limit holds for a comment
    // too, although its text would be ignored.
    EXPECT_EQ(Failure(Cat({head, "# ", std::string(std::size_t{16} << 20, 'x'), "\n"})),
              "Line 5: line longer than 16777216 bytes");
}

TEST_F(TextModelReaderTest, TextureNameLongerThanTheLimitFailsNamingItsLine) {
    // The first size is one byte over the limit. The second, 3 MiB, is still far below the limit
    // for a line, so the message must be the one about the name.
    for (const std::size_t size : {std::size_t{4097}, std::size_t{3} << 20}) {
        TriangleSpec spec;
        spec.texName = std::string(size, 'n');
        EXPECT_EQ(Failure(TextModel(2, {spec})), "Line 11: texture name longer than 4096 bytes")
            << size;
    }
}
