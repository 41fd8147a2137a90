// A file that printed output goes to.
//
// Invariant: after a failed write or a failed close, no output of this file
// is left under its final name. A new file (or one replaced) is written under
// a temporary name beside it and renamed when it is closed whole; output
// added to an existing regular file is cut back to the file's old length when
// a write fails. Devices and pipes are written in place.
#pragma once

#include <string>
#include <string_view>

namespace vel::platform {

class OutputFile {
  public:
    enum class Mode { Replace, Append };
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // 0, or the errno of the failure.
    int Open(const std::string& path, Mode mode);
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    // Buffered; a failure (errno) undoes the file's output and closes it.
    int Write(std::string_view bytes);
    // Writes what is buffered and gives the file its final name; errno on
    // failure, after which nothing of this output remains.
    int Close();
    // Drops this output: the temporary file goes, an existing file gets back
    // its old length.
    void Discard();

  private:
    int Flush();
    int Fail(int err);

    int fd_ = -1;
    std::string path_, temp_;  // temp_ empty: written in place
    long long original_ = -1;  // the old length of an appended regular file
    std::string buffer_;
};

}  // namespace vel::platform
