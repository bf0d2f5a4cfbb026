// How the editor's private root is made. Every source is taken first as a
// detached copy of its mount (open_tree), while the machine's tree is still
// in place, and sealed there (read-only, no set-uid, no devices, nothing to
// run). Then an empty tmpfs goes over /tmp, which hides nothing already
// taken; the paths are made in it and the copies attached at them, the work
// folder last, so nothing is ever made inside a real folder. The tmpfs
// becomes the root (pivot_root), the machine's tree is detached from this
// namespace, and the new root is made read-only.

#include "platform/posix/private_root.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <vector>

namespace pixcinch::native {
namespace {

constexpr const char* kBuild = "/tmp";  // where the root is put together

// A passage is a folder a given path goes up out of ("a/b/../c" needs a/b).
enum class Kind { File, EmptyFolder, Folder, Passage };

struct Source {
    Kind kind = Kind::File;
    bool program = false;
    int tree = -1;  // the detached mount; none for an empty folder
};

// The detached mounts, closed once attached or given up.
struct Sources : std::map<std::string, Source> {
    ~Sources() {
        for (const auto& [path, source] : *this)
            if (source.tree >= 0)
                ::close(source.tree);
    }
};

std::string Failed(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// The absolute path with ".", ".." and repeated slashes resolved by the text
// alone, and the folders it goes up out of. In the new root every folder on
// the way is a real folder, so the kernel resolves the given path there to
// that place, where the file it names outside is attached.
std::string Normal(const std::string& path, const std::string& cwd,
                   std::vector<std::string>* passages = nullptr) {
    const std::string whole = path.empty() || path[0] != '/' ? cwd + "/" + path : path;
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= whole.size();) {
        std::size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        const std::string part = whole.substr(start, end - start);
        if (part == "..") {
            if (passages && !parts.empty()) {
                std::string passage;
                for (const std::string& each : parts)
                    passage += "/" + each;
                passages->push_back(passage);
            }
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string normal;
    for (const std::string& part : parts)
        normal += "/" + part;
    return normal.empty() ? "/" : normal;
}

bool Under(const std::string& path, const std::string& folder) {
    return !folder.empty() && (path == folder || path.rfind(folder + "/", 0) == 0);
}

// A detached copy of the mount at `path`, sealed. A folder with mounts
// beneath it may only be taken with them.
int Take(const std::string& path, bool writable) {
    unsigned flags = OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC;
    int tree = open_tree(AT_FDCWD, path.c_str(), flags);
    if (tree < 0 && errno == EINVAL) {
        flags |= AT_RECURSIVE;
        tree = open_tree(AT_FDCWD, path.c_str(), flags);
    }
    if (tree < 0)
        return tree;
    mount_attr seal{};
    seal.attr_set = MOUNT_ATTR_NOSUID | MOUNT_ATTR_NODEV | MOUNT_ATTR_NOEXEC |
                    (writable ? 0 : MOUNT_ATTR_RDONLY);
    if (mount_setattr(tree, "", AT_EMPTY_PATH | (flags & AT_RECURSIVE), &seal, sizeof seal) != 0) {
        const int error = errno;
        ::close(tree);
        errno = error;
        return -1;
    }
    return tree;
}

// Makes `path` inside the build root: its folders, and itself as an empty
// folder or file to attach a mount on.
bool Make(const std::string& path, bool folder) {
    const std::string inside = kBuild + path;
    for (std::size_t slash = inside.find('/', std::strlen(kBuild) + 1); slash != std::string::npos;
         slash = inside.find('/', slash + 1)) {
        if (::mkdir(inside.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    if (folder)
        return ::mkdir(inside.c_str(), 0755) == 0 || errno == EEXIST;
    const int made = ::open(inside.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (made < 0)
        return false;
    ::close(made);
    return true;
}

bool Attach(const Source& source, const std::string& path) {
    if (!Make(path, source.kind != Kind::File))
        return false;
    return source.kind == Kind::EmptyFolder || source.kind == Kind::Passage ||
           move_mount(source.tree, "", AT_FDCWD, (kBuild + path).c_str(),
                      MOVE_MOUNT_F_EMPTY_PATH) == 0;
}

// What the root will hold, by path. A picture that is a folder is shown as an
// empty one: it may be told apart, nothing in it read. What lies in the work
// folder is seen through it.
std::string TakeSources(const PrivateView& view, const std::string& cwd, Sources& sources,
                        std::string& folder) {
    std::vector<std::string> through;
    folder = view.folder.empty() ? std::string() : Normal(view.folder, cwd, &through);
    if (folder == "/")
        return "the work folder is the root";
    auto passages = [&](const std::vector<std::string>& folders) {
        for (const std::string& passage : folders) {
            if (!Under(passage, folder) && !sources.count(passage))
                sources.emplace(passage, Source{Kind::Passage});
        }
    };
    auto add = [&](const std::string& given, bool program) -> std::string {
        std::vector<std::string> through;
        const std::string path = Normal(given, cwd, &through);
        struct stat status {};
        if (path == "/" || Under(path, folder) || sources.count(path) ||
            ::stat(given.c_str(), &status) != 0)
            return {};  // seen through the work folder, or missing and staying so
        passages(through);
        Source source;
        source.program = program;
        if (S_ISDIR(status.st_mode)) {
            if (program)
                return {};
            source.kind = Kind::EmptyFolder;
        } else {
            source.tree = Take(given, false);
            // A program file is mapped already; only a picture must be there.
            if (source.tree < 0)
                return program ? std::string() : Failed("\"" + path + "\" cannot be shown");
        }
        sources.emplace(path, source);
        return {};
    };
    for (const std::string& file : view.programFiles)
        if (std::string error = add(file, true); !error.empty())
            return error;
    for (const std::string& picture : view.pictures)
        if (std::string error = add(picture, false); !error.empty())
            return error;
    if (!folder.empty()) {
        Source source;
        source.kind = Kind::Folder;
        source.tree = Take(view.folder, !view.folderReadOnly);
        passages(through);
        if (source.tree < 0)
            return Failed("the work folder cannot be shown");
        sources.emplace(folder, source);
    }
    return {};
}

std::string Build(const Sources& sources, const std::string& folder, const std::string& cwd) {
    for (const auto& [path, source] : sources) {
        if (source.kind != Kind::Folder && !Attach(source, path))
            return Failed("\"" + path + "\" cannot be attached");
    }
    if (!Under(cwd, folder) && !Make(cwd, true))
        return Failed("the working folder cannot be made");
    if (!folder.empty() && !Attach(sources.at(folder), folder))
        return Failed("the work folder cannot be attached");
    return {};
}

// Before the pivot, a failure takes the half-made root away again: the
// editor keeps the machine's tree, which Landlock still limits.
std::string GiveUp(const std::string& reason, const std::string& cwd) {
    ::umount2(kBuild, MNT_DETACH);
    if (::chdir(cwd.c_str()) != 0 && ::chdir("/") != 0)
        return reason + "; no working folder";
    return reason;
}

std::string Pivot(const std::string& cwd) {
    if (::chdir(kBuild) != 0)
        return GiveUp(Failed("the new root cannot be entered"), cwd);
    // The old root ends up stacked on the new one, and is detached at once.
    if (syscall(SYS_pivot_root, ".", ".") != 0)
        return GiveUp(Failed("pivot_root"), cwd);
    if (::umount2(".", MNT_DETACH) != 0)
        return Failed("the old root cannot be detached");
    if (::chdir("/") != 0)
        return Failed("the new root cannot be entered");
    if (::mount(nullptr, "/", nullptr,
                MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return Failed("the new root cannot be made read-only");
    if (::chdir(cwd.c_str()) != 0)
        return Failed("the working folder cannot be entered");
    return {};
}

PrivateRootOutcome Entered(const Sources& sources, std::string reason) {
    PrivateRootOutcome outcome;
    outcome.reason = std::move(reason);
    for (const auto& [path, source] : sources) {
        outcome.programFiles += source.program;
        outcome.pictures +=
            !source.program && (source.kind == Kind::File || source.kind == Kind::EmptyFolder);
        outcome.folder |= source.kind == Kind::Folder;
    }
    return outcome;
}

}  // namespace

PrivateRootOutcome EnterPrivateRoot(const PrivateView& view) {
    char here[PATH_MAX];
    const std::string cwd = ::getcwd(here, sizeof here) ? Normal(here, "/") : "/";
    // Our mounts must not reach the namespace we came from, nor its ours.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return {Failed("the mounts cannot be made private")};
    Sources sources;
    std::string folder;
    if (std::string error = TakeSources(view, cwd, sources, folder); !error.empty())
        return {error};
    if (::mount("tmpfs", kBuild, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                "mode=0755,size=64k,nr_inodes=4096") != 0)
        return {Failed("no tmpfs for the root")};
    if (std::string error = Build(sources, folder, cwd); !error.empty())
        return {GiveUp(error, cwd)};
    return Entered(sources, Pivot(cwd));
}

}  // namespace pixcinch::native
