// Writing the new picture beside its target and renaming it into place.

#include "core/codec/shrink/atomic_file.h"

#include <cstdio>
#include <random>

#include "core/platform/native_files.h"

namespace pixcinch::jpeg {
namespace {

// The folder part of the path, with its separator ("" for a bare name).
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of(native::PathSeparators());
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of(native::PathSeparators());
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Each failure here leaves `stream_` null and `temporary_` empty, so the destructor has nothing to
// close or remove and Commit refuses to run.
AtomicFile::AtomicFile(const std::string& target) : target_(target) {
    if (native::KindAt(target) == native::PathKind::Folder) {
        Fail("the output path is a folder");
        return;
    }
    // The temporary file shares the target's folder, because a rename can replace a file in one
    // step only within one file system.
    const std::string folder = FolderOf(target);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", unsigned(random()));
        const std::string candidate = folder + "." + NameOf(target) + "." + suffix + ".tmp";
        native::NewFile created = native::CreateNewFile(candidate, target);
        // Only a taken name is worth another random suffix; any other failure would repeat, so it
        // ends the attempts at once.
        if (created.nameTaken) {
            continue;
        }
        if (!created.file) {
            Fail(created.reason);
            return;
        }
        // Recorded only once the file exists, so the destructor cannot remove a file that
        // something else created under a candidate name.
        temporary_ = candidate;
        stream_ = created.file.release();
        return;
    }
    Fail("cannot find a free temporary name in " + (folder.empty() ? "." : folder));
}

AtomicFile::~AtomicFile() {
    // Closed before it is removed, since Windows can refuse to delete a file that is still open.
    if (stream_ != nullptr) {
        std::fclose(stream_);
    }
    if (!committed_ && !temporary_.empty()) {
        native::RemoveQuietly(temporary_);
    }
}

bool AtomicFile::Fail(const std::string& what) {
    error_ = what;
    return false;
}

bool AtomicFile::Restart() {
    if (const Status emptied = native::Truncate(stream_); !emptied) {
        return Fail("cannot rewrite the temporary file: " + emptied.reason());
    }
    return true;
}

long AtomicFile::Size() {
    std::fflush(stream_);
    return std::ftell(stream_);
}

bool AtomicFile::Commit() {
    if (stream_ == nullptr) {
        return Fail("the new file was not created");
    }
    if (const Status flushed = native::FlushToDisk(stream_); !flushed) {
        return Fail("cannot write the new file to disk: " + flushed.reason());
    }
    const int closed = std::fclose(stream_);
    // fclose gives up the stream even when it fails, so the pointer is cleared before the result
    // is tested; otherwise the destructor would close it twice.
    stream_ = nullptr;
    if (closed != 0) {
        return Fail("cannot write the new file");
    }
    if (const Status moved = native::RenameOver(temporary_, target_); !moved) {
        return Fail("cannot put the new file in place: " + moved.reason());
    }
    // Set last, so a failure at any earlier step leaves the temporary file for the destructor to
    // remove.
    committed_ = true;
    return true;
}

}  // namespace pixcinch::jpeg
