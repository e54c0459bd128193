/*
 * Bridges C++ to the page's BrindleWeb script object, which does the fetching and freeing.
 * StartDataDownload sets a download going, and the caller then polls DataDownloadState, which
 * copies the script's counters and error text into a plain struct.
 */
#include "platform/web/web_files.h"

#include <emscripten.h>

EM_JS(void, brindle_start_download, (const char* baseUrl, const char* dir, int decodeSounds), {
  BrindleWeb.startDownload(UTF8ToString(baseUrl), UTF8ToString(dir), decodeSounds !== 0);
});

EM_JS(double, brindle_download_bytes_done, (), { return BrindleWeb.download.bytesDone; });
EM_JS(double, brindle_download_bytes_total, (), { return BrindleWeb.download.bytesTotal; });
EM_JS(int, brindle_download_finished, (), { return BrindleWeb.download.finished ? 1 : 0; });
EM_JS(int, brindle_download_error_length, (), { return lengthBytesUTF8(BrindleWeb.download.error); });
EM_JS(void, brindle_download_error_copy, (char* out, int capacity), {
  stringToUTF8(BrindleWeb.download.error, out, capacity);
});

EM_JS(void, brindle_drop_data, (const char* dir), { BrindleWeb.dropData(UTF8ToString(dir)); });

namespace web {

void StartDataDownload(const std::string& baseUrl, const std::string& dir, bool decodeSounds) {
  brindle_start_download(baseUrl.c_str(), dir.c_str(), decodeSounds);
}

DataDownload DataDownloadState() {
  DataDownload d;
  d.bytesDone = brindle_download_bytes_done();
  d.bytesTotal = brindle_download_bytes_total();
  d.finished = brindle_download_finished() != 0;
  // The length counts UTF-8 bytes without the terminating zero, which stringToUTF8 writes as well:
  // a 5-byte error needs a buffer of 6, cut back to 5 afterwards so that the string does not end
  // in a stray zero.
  const int length = brindle_download_error_length();
  if (length > 0) {
    d.error.assign(static_cast<size_t>(length) + 1, '\0');
    brindle_download_error_copy(d.error.data(), length + 1);
    d.error.resize(static_cast<size_t>(length));
  }
  return d;
}

void DropDownloadedData(const std::string& dir) { brindle_drop_data(dir.c_str()); }

}  // namespace web
