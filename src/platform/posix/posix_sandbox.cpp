// The editor's lock-down on Linux, layer by layer, each read back from the
// kernel once applied. The order matters: descriptors and limits while every
// call is still allowed, and the list of program files while /proc is there;
// the namespaces and the private root next (they need mounts, and the
// process that leaves for the PID namespace takes the limits with it);
// no_new_privs before Landlock and the filter (both need it), the filter
// last, since it refuses the calls that set the others.

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/platform/sandbox.h"
#include "platform/posix/landlock_rules.h"
#include "platform/posix/namespaces.h"
#include "platform/posix/resource_limits.h"
#include "platform/posix/seccomp_filter.h"

extern char** environ;

namespace pixcinch::native {
namespace {

SandboxLayer Layer(std::string name, bool active, std::string state) {
    return {std::move(name), active, std::move(state)};
}

// Whether the root folder is now refused: Landlock has no call that says
// whether it is in force, so it is tried.
bool RootRefused() {
    const int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EACCES;
}

// What the launcher handed down: no display, no session bus, no login.
SandboxLayer EnvironmentLayer() {
    int count = 0;
    std::string leaked;
    for (char** variable = environ; variable && *variable; ++variable) {
        ++count;
        const std::string_view text = *variable;
        for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=",
                                 "XAUTHORITY=", "SSH_AUTH_SOCK="}) {
            if (text.substr(0, std::strlen(name)) == name)
                leaked +=
                    (leaked.empty() ? "" : ", ") + std::string(text.substr(0, text.find('=')));
        }
    }
    if (!leaked.empty())
        return Layer("environment", false, "off (inherited " + leaked + ")");
    return Layer("environment", true, "minimal (" + std::to_string(count) + " variables)");
}

// Whether the machine's own folders are gone from sight, read back.
bool MachineHidden() {
    struct stat status {};
    for (const char* path : {"/etc", "/proc", "/home", "/usr/bin"}) {
        if (::stat(path, &status) == 0 || errno != ENOENT)
            return false;
    }
    return true;
}

std::vector<SandboxLayer> NamespaceLayers(const NamespaceOutcome& outcome) {
    std::vector<SandboxLayer> layers;
    const bool entered = !outcome.namespaces.empty();
    layers.push_back(Layer(
        "namespaces", entered,
        entered ? outcome.namespaces : "off (" + outcome.reason + "; the other layers hold)"));
    const PrivateRootOutcome& root = outcome.root;
    const bool hidden = entered && root.reason.empty() && MachineHidden();
    std::string state = "off (" +
                        (!entered              ? std::string("no mount namespace")
                         : root.reason.empty() ? "the machine's folders still show"
                                               : root.reason) +
                        ")";
    if (hidden)
        state = std::to_string(root.programFiles) + " program files, " +
                std::to_string(root.pictures) + " picture" + (root.pictures == 1 ? "" : "s") +
                (root.folder ? ", the work folder" : "");
    layers.push_back(Layer("private_root", hidden, state));
    return layers;
}

}  // namespace

std::vector<SandboxLayer> LockDown(const SandboxPolicy& policy) {
    std::vector<SandboxLayer> layers;
    const int inherited = CloseInheritedDescriptors();
    layers.push_back(Layer("inherited_fds", true,
                           "closed (" + std::to_string(inherited) + " beyond the pipes)"));
    const std::string limited = LimitResources();
    layers.push_back(Layer("limits", limited.empty(),
                           limited.empty() ? DescribeLimits() : "partly (" + limited + ")"));
    const PrivateView view{ProgramFiles(), policy.readableFiles, policy.writableFolder,
                           policy.folderReadOnly};
    const NamespaceOutcome namespaces = EnterNamespaces(view);
    for (SandboxLayer& layer : NamespaceLayers(namespaces))
        layers.push_back(std::move(layer));
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    const LandlockOutcome landlock = RestrictFileAccess(
        view.programFiles, policy.readableFiles, policy.writableFolder, policy.folderReadOnly);
    const std::string filter = InstallSeccompFilter();

    const bool noNewPrivs = prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1;
    layers.push_back(Layer("no_new_privs", noNewPrivs, noNewPrivs ? "on" : "off"));
    const bool filtered = prctl(PR_GET_SECCOMP, 0, 0, 0, 0) == 2;
    layers.push_back(Layer(
        "seccomp", filtered,
        filtered ? "on (" + std::to_string(AllowedSystemCalls().size()) + " system calls allowed)"
                 : "off (" + filter + ")"));
    const bool confined = landlock.reason.empty() && RootRefused();
    layers.push_back(Layer(
        "landlock", confined,
        confined ? "abi " + std::to_string(landlock.abi) + " (" + landlock.holds + ")"
                 : "off (" + (landlock.reason.empty() ? "not in force" : landlock.reason) + ")"));
    layers.push_back(EnvironmentLayer());
    return layers;
}

}  // namespace pixcinch::native
