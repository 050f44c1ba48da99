#pragma once

#include <iosfwd>
#include <string>

#include "command_line.h"
#include "progress_display.h"

// The OBJ path of model in outDir: the model's file name with its extension
// changed to ".obj" (host path rules); outDir empty is the current folder.
std::string OutputObjPath(const std::string& model, const std::string& outDir);

// The same with the extension of kind: ".obj", ".glb" or ".gltf".
std::string OutputPath(const std::string& model, const std::string& outDir, OutputKind kind);

// True for a MODEL argument that names an OBJ file to convert back: its name
// ends in ".obj", in any letter case.
bool IsObjFile(const std::string& model);

// Converts every model of options in order and returns the exit status.
// Each failure is one line "velmora-cli: MODEL: MESSAGE" on err and the batch
// goes on; a model with nothing in range gets the warning on err (unless
// quiet) and is no failure. Unless quiet, one summary line goes to out when
// there is more than one model.
int ConvertModels(const CliOptions& options, ProgressDisplay& progress, std::ostream& out,
                  std::ostream& err);
