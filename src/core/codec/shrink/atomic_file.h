#pragma once

// Writing a file so that the name shows either the old content or the whole
// new one, never half of it: the bytes go to a temporary file beside the
// target, which is flushed to disk and then renamed over it.
//
// A symbolic link at the target is replaced by the new file (rename replaces
// the link itself); the file the link pointed to is never written. This is
// the one behaviour that cannot be turned into "overwrite some other file the
// user did not name".

#include <cstdio>
#include <string>

namespace pixcinch::jpeg {

class AtomicFile {
public:
    // Creates the temporary file; check error() before writing.
    explicit AtomicFile(const std::string& target);
    // Removes the temporary file unless Commit() succeeded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::string& error() const { return error_; }
    std::FILE* stream() const { return stream_; }

    // Empties the temporary file, for a second attempt at the content.
    bool Restart();
    // Bytes written so far (flushes the stream).
    long Size();
    // Flushes, syncs, and renames over the target. False (with error()) when
    // any of it fails; the target is then untouched.
    bool Commit();

private:
    bool Fail(const std::string& what);

    std::string target_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    std::string error_;
    bool committed_ = false;
};

}  // namespace pixcinch::jpeg
