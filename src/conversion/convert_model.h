#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion_progress.h"
#include "texture_naming.h"

// How the output is written.
struct ConversionOptions {
    // The window's output (false) or LosslessWriter's, for editing.
    bool lossless = false;
    // velmora-cli's failures: more triangles than the formats hold said in
    // words, and a failed write at once with the system's text (always so for
    // the lossless output). The window's are "TProgressBar property out of
    // range" and "Stream write error" once the model is read.
    bool failuresInWords = false;
};

// Converts the triangles of the model, binary or text (model_kind.h), whose
// range value lies in [lowerBound, upperBound] into an OBJ file and its MTL
// library; returns how many were converted. Nothing is written when that is 0.
// Throws EInOutError, ETextModelError for a text model that breaks its form,
// EFCreateError, EWriteError, EInvalidOp, EInvalidOperation "TProgressBar
// property out of range" when twice the triangle count is negative as a
// signed 32-bit value, and whatever progress throws.
std::uint32_t ConvertModel(const std::string& modelPath, const std::string& objPath,
                           const std::string& mtlPath, float lowerBound, float upperBound,
                           ConversionProgress& progress);

// The same, with the MTL file's texture lines named by textureNaming instead
// of "./textures/NAME.tga", and written as options say: with
// failuresInWords, EInvalidOperation "Too many triangles: N; at most
// 1,073,741,823" for a count of 2^30 or more and EWriteError with the
// system's text as soon as a write fails.
std::uint32_t ConvertModel(const std::string& modelPath, const std::string& objPath,
                           const std::string& mtlPath, float lowerBound, float upperBound,
                           ConversionProgress& progress, TextureNaming& textureNaming,
                           const ConversionOptions& options = {});

// The two forms of a glTF 2.0 file: ".glb", one file holding its buffer and
// images, or ".gltf" text with its buffer in "NAME.bin" beside it.
enum class GltfForm { Binary, Text };

// Converts the triangles of the model whose range value lies in [lowerBound,
// upperBound] into a glTF 2.0 file (gltf/detail/gltf_writer.h); returns how
// many were converted. Nothing is written when that is 0. Textures are named
// by textureNaming; a ".glb" holds the images it gives the bytes of. Throws
// what ConvertModel throws with failuresInWords, but for its MTL file, and
// std::runtime_error for a ".glb" past 4 GiB.
std::uint32_t ConvertModelToGltf(const std::string& modelPath, const std::string& gltfPath,
                                 GltfForm form, float lowerBound, float upperBound,
                                 ConversionProgress& progress, TextureNaming& textureNaming);

// The two kinds of the game's model files.
enum class ModelFormat { Text, Binary };

// Converts a Wavefront OBJ file and its MTL libraries (detail/obj_reader.h)
// into a Colobot model of the format at modelPath; returns how many triangles
// it holds. Nothing is written when that is 0. textureExtension replaces each
// texture name's extension; empty keeps it. Throws EInOutError,
// ETextModelError for a broken OBJ or MTL file, EFCreateError, EWriteError,
// std::runtime_error for a texture name a binary model cannot hold,
// EInvalidOperation "Too many triangles: N; at most 1,073,741,823" for a
// count of 2^30 or more, EWriteError with the system's text as soon as a
// write fails, and whatever progress throws.
std::uint32_t ConvertObjToModel(const std::string& objPath, const std::string& modelPath,
                                ModelFormat format, const std::string& textureExtension,
                                ConversionProgress& progress);

// The same; warnings gets a line for each thing the model was made without
// that the OBJ seemed to ask for (no failure: the model is written).
std::uint32_t ConvertObjToModel(const std::string& objPath, const std::string& modelPath,
                                ModelFormat format, const std::string& textureExtension,
                                ConversionProgress& progress, std::vector<std::string>& warnings);
