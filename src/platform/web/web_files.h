// The show's data in a browser: fetched over HTTP into the in-memory file system, where the show reads
// it with the ordinary file calls. BASE/manifest.json lists the files ({"files": [{"path", "size"}]},
// paths with '/'); pictures and sound are decoded by the browser on the way (see web_platform.js).
#pragma once

#include <string>

namespace web {

// Starts fetching every file of BASE/manifest.json into `dir` (an absolute path of the file system).
// `decodeSounds`: decode the MP3 files too (a show that plays silent needs none).
void StartDataDownload(const std::string& baseUrl, const std::string& dir, bool decodeSounds);

struct DataDownload {
  double bytesDone = 0, bytesTotal = 0;  // by the manifest's sizes
  bool finished = false;                 // every file is stored, decoded, or known to be missing
  std::string error;                     // why nothing could be fetched (no manifest), else empty
};
DataDownload DataDownloadState();

// Frees the downloaded files under `dir` and the pictures and sounds decoded from them; for after the
// show's start-up, which reads everything it needs once.
void DropDownloadedData(const std::string& dir);

}  // namespace web
