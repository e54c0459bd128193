// Where the show's files are read from.
//
// `--data DIR` names it outright and must be a directory. Without it the working directory is used,
// as the show always has, when it holds show data; when it does not (a user starting the program from
// anywhere else), the data directory the build made beside the program, then the data installed with
// it (share/brindle/data under the program's prefix), are tried before giving up.
#pragma once

#include <string>
#include <vector>

// True when `dir` looks like a show data directory: it has the camera key file or the "Data" folder.
bool HoldsShowData(const std::string& dir);

// The folder of the running program, from /proc/self/exe; empty when it cannot be read.
std::string ExecutableDir();

struct DataDirChoice {
  std::string dir;                    // where the show reads its files and writes Error.txt
  std::vector<std::string> searched;  // every directory looked at, in order (for the summary line)
};

// Picks the data directory. `given` is the --data value (empty: not given). False with a one-line
// reason when --data names something that is not a directory.
bool ChooseDataDir(const std::string& given, const std::string& executableDir, DataDirChoice* out,
                   std::string* error);
