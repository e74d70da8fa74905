#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "model/PhotoPipeline.h"

namespace convert {

/// What one command line asks for.
struct Options {
    enum class Mode { Photo, Generate, Help };
    Mode mode = Mode::Photo;
    std::string photo;
    int cells = 0;  // cells across (crop and scale), or 0 with --block
    int block = 0;  // pixels per cell side without scaling, or 0 with --cells
    int colors = 50;
    bool hasCrop = false;
    model::PixelRect crop;
    std::string outDir;  // empty: the current folder (photo) or the writable folder's pictureData (generate)
    std::string name;    // empty: the photo's file stem
    bool grey = false;
    bool preview = true;
    std::string generateFolder;
};

inline constexpr int kMaxCells = 100;    // the board's limit across and down
inline constexpr int kMaxColors = 256;   // palette numbers stay readable up to three digits
inline constexpr int kImportSide = 768;  // the photo import's crop square

/// Reads the arguments (without the program name). False with a one-line reason for a bad command line.
bool parseArguments(const std::vector<std::string>& args, Options& options, std::string& error);

/// Runs the command: the summary goes to out, a failure is one line on err. Returns the exit code (0 done,
/// 1 failed, 2 bad command line). Nothing is written unless the conversion succeeded, and the picture's files
/// appear together or not at all.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// The usage text.
std::string usage();

}  // namespace convert
