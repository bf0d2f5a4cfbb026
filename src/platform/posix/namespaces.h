#pragma once

// The editor's second wall on Linux, where the system lets a user make
// namespaces: its own user, mount, PID, IPC, network, UTS and cgroup
// namespaces, and in them a root of its own (private_root.h). It sees no
// other process, no network, none of the machine's files but its program
// files, its pictures and its work folder, and holds no capability.
//
// A PID namespace takes a new process. The one the launcher started stays
// outside, as small as can be: it closes its copies of the pipes, drops its
// capabilities, locks itself with a filter that allows only waiting, and ends
// as the editor inside ended (the same exit code, or the same signal), so the
// launcher sees the pid and the end it always saw. Killing it kills the
// editor inside (PR_SET_PDEATHSIG).

#include <string>

#include "platform/posix/private_root.h"

namespace pixcinch::native {

struct NamespaceOutcome {
    std::string namespaces;  // "user, mount, pid, ..." as read back; empty: none
    std::string reason;      // why there are none
    PrivateRootOutcome root;
};

// Enters the namespaces and the private root. Returns only in the editor
// inside (or, where namespaces cannot be made, in the process as it was).
NamespaceOutcome EnterNamespaces(const PrivateView& view);

}  // namespace pixcinch::native
