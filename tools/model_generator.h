#pragma once

#include <cstdint>
#include <string>

// Writes a model of triangleCount triangles with values like the game's:
// coordinates of a few metres with two or three decimals, texture coordinates
// in [0, 1], a handful of colours and texture names, range values 0 to 100.
// The same seed gives the same bytes. Streams, so memory stays small.
void WriteSyntheticModel(const std::string& path, std::uint32_t triangleCount, std::uint64_t seed);

// A model shaped like the game's: a rolling surface of triangles in pairs
// over a grid, so that neighbouring triangles share their corners' positions,
// normals and texture coordinates (about half a distinct position per
// triangle, as in the game's own models), with the material changing every
// 32 triangles and numbers of as many digits as the game's. The same seed
// gives the same bytes. With secondUv, the second texture's coordinates are
// the first's, as in many of the game's models; else 0 0.
void WriteMeshModel(const std::string& path, std::uint32_t triangleCount, std::uint64_t seed,
                    bool secondUv = false);

// The same triangles (for the same seed) as a version-1 text model, each
// number as the shortest text that reads back as the same single.
void WriteSyntheticTextModel(const std::string& path, std::uint32_t triangleCount,
                             std::uint64_t seed);
