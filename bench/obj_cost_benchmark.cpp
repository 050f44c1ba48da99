// Converts OBJ files of about one size back into binary models: ordinary
// ones, and shapes that cost a polygon cutter or a file reader the most.
// Each is set against the ordinary file that gives as many triangles from as
// many bytes: polygons of 1,024 corners crossing themselves, on a line, at
// one point, or a circle with a cluster listed last against convex polygons
// of as many corners; a "NAME.uv2" object whose faces all lie at the one place
// of all the model's against the same faces in a second object of the model;
// one MTL library named again and again under two names against a mesh of
// triangles. Prints each one's median time and its speed against its
// ordinary twin's.
//
// Usage: obj_cost_benchmark [megabytes] [folder] [repetitions]

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "convert_model.h"
#include "timing.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCorners = 1024;

// Lines from make until the file holds at least size bytes.
void WriteUpTo(const fs::path& path, const std::string& head, std::uintmax_t size,
               const std::function<std::string(int)>& make) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << head;
    std::uintmax_t written = head.size();
    for (int i = 0; written < size; ++i) {
        const std::string text = make(i);
        out << text;
        written += text.size();
    }
}

std::string Vertex(double x, double y) {
    return "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
}

// kCorners vertices from corner, then faces over all of them in their order.
void WritePolygons(const fs::path& path, std::uintmax_t size,
                   const std::function<std::string(int)>& corner) {
    std::string head;
    for (int i = 0; i < kCorners; ++i) head += corner(i);
    std::string face = "f";
    for (int i = 1; i <= kCorners; ++i) face += " " + std::to_string(i);
    face += "\n";
    WriteUpTo(path, head, size, [&](int) { return face; });
}

// A grid of squares, each two triangles with their own texture coordinates,
// rows of 200 squares.
void WriteMesh(const fs::path& path, std::uintmax_t size) {
    WriteUpTo(path, "", size, [](int row) {
        std::string text;
        for (int x = 0; x <= 200; ++x)
            text += Vertex(x * 0.25, row * 0.25) + "vt " + std::to_string(x / 200.0) + " 0.5\n";
        if (row == 0) return text;
        for (int x = 0; x < 200; ++x) {
            const int a = -402 + x, b = a + 1, c = -201 + x, d = c + 1;
            const auto corner = [](int i) { return std::to_string(i) + "/" + std::to_string(i); };
            text += "f " + corner(a) + " " + corner(b) + " " + corner(d) + "\nf " + corner(d) +
                    " " + corner(c) + " " + corner(a) + "\n";
        }
        return text;
    });
}

// The model's triangles all at one place, and a second object's faces too:
// with second = "a.uv2" the second texture's, with another name the model's.
void WriteTwoObjectsAtOnePlace(const fs::path& path, std::uintmax_t size,
                               const std::string& second) {
    const std::string head = "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\no a\n";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << head;
    const std::uintmax_t half = size / 2;
    WriteUpTo(path, head, half, [](int) { return std::string("f 1/1 2/1 3/1\n"); });
    std::string text = "o " + second + "\n";
    for (std::uintmax_t written = 0; written < half; written += 14) text += "f 1/1 2/1 3/1\n";
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// The MTL library of 2,000 materials (about 120 KB), named by "mtllib" under
// two names in turn, then a mesh of the rest.
void WriteManyLibraries(const fs::path& path, std::uintmax_t size) {
    std::ofstream mtl(path.parent_path() / "a.mtl", std::ios::binary | std::ios::trunc);
    for (int i = 0; i < 2000; ++i)
        mtl << "newmtl material" << i << "\nKd 0.5 0.5 0.5\nKa 0 0 0\nmap_Kd texture" << i
            << ".png\n";
    mtl.close();
    WriteUpTo(path, "", size * 3 / 4, [](int i) {
        return std::string(i % 2 == 0 ? "mtllib a.mtl\n" : "mtllib ./a.mtl\n");
    });
    std::string rest = "v 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl material7\n";
    while (rest.size() < size / 4) rest += "f 1 2 3\n";
    std::ofstream(path, std::ios::binary | std::ios::app) << rest;
}

}  // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 4;
    const fs::path folder =
        argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "velmora-obj-cost";
    const int repetitions = argc > 3 ? std::atoi(argv[3]) : 5;
    fs::create_directories(folder);
    const auto size = static_cast<std::uintmax_t>(megabytes * (1 << 20));
    const double pi = std::acos(-1.0);

    struct Shape {
        const char* name;
        std::function<void(const fs::path&)> write;
        int reference;  // the ordinary shape it is set against
    };
    const std::vector<Shape> shapes = {
        {"ordinary mesh", [&](const fs::path& p) { WriteMesh(p, size); }, 0},
        {"convex polygons",
         [&](const fs::path& p) {
             WritePolygons(p, size, [&](int i) {
                 const double angle = 2 * pi * i / kCorners;
                 return Vertex(100 * std::cos(angle), 100 * std::sin(angle));
             });
         },
         1},
        {"stars crossing themselves",
         [&](const fs::path& p) {
             WritePolygons(p, size, [&](int i) {
                 const double angle = 2 * pi * (i * 511 % kCorners) / kCorners;
                 return Vertex(100 * std::cos(angle), 100 * std::sin(angle));
             });
         },
         1},
        {"corners on a line",
         [&](const fs::path& p) { WritePolygons(p, size, [](int i) { return Vertex(i, 2 * i); }); },
         1},
        {"corners at one point",
         [&](const fs::path& p) { WritePolygons(p, size, [](int) { return Vertex(3, 4); }); }, 1},
        {"circle, cluster listed last",
         [&](const fs::path& p) {
             WritePolygons(p, size, [&](int i) {
                 const double around = 2 * pi * i / 768;
                 return i < 768 ? Vertex(100 * std::cos(around), 100 * std::sin(around))
                                : Vertex(i * 1e-3, 50);
             });
         },
         1},
        {"two objects at one place",
         [&](const fs::path& p) { WriteTwoObjectsAtOnePlace(p, size, "b"); }, 6},
        {"second texture's object at one place",
         [&](const fs::path& p) { WriteTwoObjectsAtOnePlace(p, size, "a.uv2"); }, 6},
        {"one MTL named 2 ways", [&](const fs::path& p) { WriteManyLibraries(p, size); }, 0},
    };

    SilentProgress progress;
    std::vector<double> speeds;
    std::printf("%-30s %10s %12s %10s %14s\n", "OBJ", "size", "median", "MB/s", "vs ordinary");
    for (const Shape& shape : shapes) {
        const fs::path obj = folder / "shape.obj", model = folder / "shape.mod";
        shape.write(obj);
        const auto convert = [&] {
            ConvertObjToModel(obj.string(), model.string(), ModelFormat::Binary, "png", progress);
        };
        convert();
        Series times;
        for (int i = 0; i < repetitions; ++i) times.Time(convert);
        const double mb = static_cast<double>(fs::file_size(obj)) / (1 << 20);
        speeds.push_back(mb / Median(times.wall));
        std::printf("%-30s %7.2f MB %10.3f s %10.1f %14.2f\n", shape.name, mb, Median(times.wall),
                    speeds.back(),
                    speeds.back() / speeds[static_cast<std::size_t>(shape.reference)]);
    }
    fs::remove_all(folder);
    return 0;
}
