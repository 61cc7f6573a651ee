// Where a download is received: a private temporary file beside the output
// file, which becomes the output only when the reply succeeded (renamed over
// it, or appended to it for a resumed download). An error page or a broken
// transfer therefore leaves the output as it was. A resumed download whose
// reply continues the output exactly where it ends (partial content from
// that byte) is written straight onto the output's end instead, saving the
// copy, and cut back to its former length when the reply fails; a process
// that ends meanwhile leaves the output longer by a prefix of the range,
// bytes of the file at their place. Where it replaces a file already there,
// the bytes are flushed to the disk first, so that a power cut never leaves
// a good older copy swapped for an unwritten one; a first download is left
// to the system's own write-back, as any file written by a program is, and
// so is a range appended to a partial file: the partial's owner flushes it
// where a resume or its final place relies on it. Used on the network
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zorvel::platform {

class DownloadFile {
public:
    // Makes the temporary file in the output's folder (for a range that may
    // continue the output, once its reply does not). None, with `error`
    // set, when it cannot be made (no such folder, no permission).
    // `appendStart` is where an appending download's range begins.
    static std::unique_ptr<DownloadFile> create(const std::string& outputPath, bool append, int64_t appendStart,
                                                std::string& error);
    // Removes the temporary file unless it was committed, and cuts an output
    // written in place back to its former length.
    ~DownloadFile();
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    // Before the first byte of the reply's body: `continues` tells that the
    // body is partial content from the appending download's start. When the
    // output then ends exactly there, the body goes onto its end.
    void startBody(bool continues);
    // False once a write failed (the error is kept).
    bool write(const char* data, size_t size);
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    uint64_t size() const { return size_; }

    // Makes the received bytes the output file: appended to it when the
    // file was made for appending and the reply was partial content (the
    // rest of the file), else renamed over it (a server that
    // answers a resumed download with the whole body has sent the whole
    // file). False, with `error` set, when that fails (the output is then as
    // it was, or for an append holds at most a partial tail that a resumed
    // download overwrites by its range).
    bool commit(bool partialContent, std::string& error);

private:
    DownloadFile(std::string outputPath, std::string tempTemplate, bool append, int64_t appendStart,
                 bool replaces);
    // Makes the temporary file unless it is there; false (error kept) when
    // it cannot be made.
    bool makeTemp();

    const std::string output_path_;
    // The temporary file's name before mkostemp fills it in, and its name.
    const std::string temp_template_;
    std::string temp_path_;
    int fd_ = -1;
    const bool append_;
    const int64_t append_start_;
    // The output, open while the body is written onto its end.
    int output_fd_ = -1;
    // A file was at the output path when the download began.
    const bool replaces_;
    uint64_t size_ = 0;
    // The end of the last step handed to the disk.
    uint64_t written_back_ = 0;
    bool committed_ = false;
    // The temporary file became the output.
    bool renamed_ = false;
    std::string error_;
};

}  // namespace zorvel::platform
