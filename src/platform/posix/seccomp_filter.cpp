// The editor's system-call allow-list, call by call with the arguments it
// passes, and the calls that end it; and the filter of the process that
// waits for it outside its namespaces.
//
// The list is what strace -f showed the real editor making after its filter
// was loaded (--session, --predict, --measure and --sandbox-report on every
// fixture in tests/data, the whole test suite), each call with the arguments
// seen; a call that appears nowhere there is refused, and a call allowed only
// for a library's rarer path says which. Paths are not the filter's to limit
// (it cannot read them): Landlock and the private root are. The PNG and WebP
// decoders (libpng with zlib, libwebp with its demuxer) and the colour
// conversion (lcms2) needed nothing new: under the filter they read the
// picture through stdio and take memory, as libjpeg does
// (tests/codec/png_webp_locked_test decodes every such fixture locked down).

#include "platform/posix/seccomp_filter.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

namespace pixcinch::native {
namespace {

// One allowed call: any arguments when `alternatives` is empty, else the call
// matches when every comparison of one alternative holds.
struct Allowed {
    const char* name;
    const char* condition;  // as --sandbox-report names it; empty: any arguments
    std::vector<std::vector<scmp_arg_cmp>> alternatives;
};

scmp_arg_cmp Equal(unsigned argument, scmp_datum_t value) {
    return {argument, SCMP_CMP_EQ, value, 0};
}

// The bits outside `free` must equal `value`.
scmp_arg_cmp Masked(unsigned argument, scmp_datum_t free, scmp_datum_t value) {
    return {argument, SCMP_CMP_MASKED_EQ, ~free, value};
}

// glibc's pthread_create (2.36, clone since clone3 gets ENOSYS): a thread
// sharing everything, its TLS set, its tid written and cleared at its end.
constexpr scmp_datum_t kThreadFlags = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND |
                                      CLONE_THREAD | CLONE_SYSVSEM | CLONE_SETTLS |
                                      CLONE_PARENT_SETTID | CLONE_CHILD_CLEARTID;

std::vector<Allowed> AllowList() {
    const scmp_datum_t self = scmp_datum_t(getpid());
    return {
        // The pipes, the picture and the file being written. writev: libstdc++'s
        // filebuf writes an answer longer than 1 KiB with its buffer in one call.
        {"read", "", {}},
        {"write", "", {}},
        {"writev", "", {}},
        {"lseek", "", {}},  // libjpeg's source rewinds; ftell on the output
        {"close", "", {}},
        // fstat (glibc: newfstatat with AT_EMPTY_PATH) on open files, stat and
        // lstat of the picture, the work file and its temporary.
        {"newfstatat", "", {}},
        {"fsync", "", {}},      // the output reaches the disk before its rename
        {"ftruncate", "", {}},  // a write started again empties its temporary first
        // fdopen and fdopendir read the open mode; fdopendir marks the folder's
        // descriptor close-on-exec. Nothing else: no owner, signal, lease or
        // notification (those end the process, below), no O_ASYNC.
        {"fcntl",
         "F_GETFL, F_SETFD FD_CLOEXEC",
         {{Equal(1, F_GETFL)}, {Equal(1, F_SETFD), Equal(2, FD_CLOEXEC)}}},
        {"getdents64", "", {}},  // the work folder's scratch files are listed
        // Opening, making, renaming and removing files, where Landlock allows.
        {"openat", "", {}},
        {"rename", "", {}},  // the finished temporary takes the work file's name
        {"unlink", "", {}},  // a failed or left-over temporary is removed
        // Memory. Never executable: mapped anonymously, private, readable and
        // writable or not at all (malloc's arenas, MAP_NORESERVE; thread
        // stacks, MAP_STACK). No file is mapped, nothing shared or fixed.
        {"brk", "", {}},
        {"munmap", "", {}},
        {"mmap",
         "anonymous, private, not executable",
         {{Masked(2, PROT_READ | PROT_WRITE, 0),
           Masked(3, MAP_NORESERVE | MAP_STACK, MAP_PRIVATE | MAP_ANONYMOUS)}}},
        {"mprotect",
         "read/write only",
         {{Masked(2, PROT_READ | PROT_WRITE, 0)}}},  // arena growth, stack guards
        // Freed arena memory and thread stacks given back (MADV_DONTNEED); big
        // blocks marked for huge pages (MADV_HUGEPAGE, glibc.malloc.hugetlb=1).
        {"madvise",
         "MADV_DONTNEED, MADV_HUGEPAGE",
         {{Equal(2, MADV_DONTNEED)}, {Equal(2, MADV_HUGEPAGE)}}},
        // Threads: the codec's workers.
        {"clone", "threads only, glibc's flags", {{Equal(0, kThreadFlags)}}},
        // Locks and joins: wait and wake, private or shared, with or without a
        // deadline. No PI, requeue or wake-op, the futex code's riskier paths.
        {"futex",
         "FUTEX_WAIT, FUTEX_WAKE, FUTEX_WAIT_BITSET",
         {{Masked(1, FUTEX_PRIVATE_FLAG | FUTEX_CLOCK_REALTIME, FUTEX_WAIT)},
          {Masked(1, FUTEX_PRIVATE_FLAG | FUTEX_CLOCK_REALTIME, FUTEX_WAKE)},
          {Masked(1, FUTEX_PRIVATE_FLAG | FUTEX_CLOCK_REALTIME, FUTEX_WAIT_BITSET)}}},
        {"set_robust_list", "", {}},  // each new thread
        {"rseq", "", {}},             // each new thread
        // How many workers: glibc's get_nprocs falls back to the affinity mask
        // when /sys and /proc are closed to it. Its own only. dav1d (AVIF)
        // counts its threads with pthread_getaffinity_np, which names the
        // calling thread by its id: the main thread's is the process id (a
        // worker thread's is refused, and dav1d then decodes on one thread).
        {"sched_getaffinity", "own only", {{Equal(0, 0)}, {Equal(0, self)}}},
        // A clock without a vDSO (some virtual machines) is read by the call.
        {"clock_gettime", "", {}},
        // std::random_device (the temporary's name) where the CPU has no RDRAND.
        {"getrandom", "", {}},
        // abort() and a crash in a thread signal the process itself: glibc's
        // raise is getpid, gettid, tgkill.
        {"getpid", "", {}},
        {"gettid", "", {}},
        {"tgkill", "own process only", {{Equal(0, self)}}},
        // isatty() on standard output decides stdio's buffering; no other
        // terminal control (TIOCSTI would type into the user's terminal).
        {"ioctl", "TCGETS only", {{Equal(1, TCGETS)}}},
        // The lock-down reads itself back for --sandbox-report. (dav1d's
        // workers name themselves with PR_SET_NAME: refused, and they run on.)
        {"prctl",
         "PR_GET_SECCOMP, PR_GET_NO_NEW_PRIVS",
         {{Equal(0, PR_GET_SECCOMP)}, {Equal(0, PR_GET_NO_NEW_PRIVS)}}},
        // Signals to itself (glibc's thread-set-id handler, installed with the
        // first thread), and the end.
        {"rt_sigaction", "", {}},
        {"rt_sigprocmask", "", {}},
        {"rt_sigreturn", "", {}},
        {"exit", "", {}},
        {"exit_group", "", {}},
    };
}

// Calls no picture needs and every attack wants: the process ends, so a
// probing exploit learns nothing from an error code. Changing a file's
// permissions or owner is here: Landlock does not govern it, and the editor
// creates its files with their mode.
const char* const kFatal[] = {
    "execve",
    "execveat",
    "ptrace",
    "process_vm_readv",
    "process_vm_writev",
    "socket",
    "socketpair",
    "connect",
    "bind",
    "listen",
    "accept",
    "accept4",
    "sendto",
    "sendmsg",
    "mount",
    "umount2",
    "pivot_root",
    "chroot",
    "keyctl",
    "add_key",
    "request_key",
    "bpf",
    "perf_event_open",
    "unshare",
    "setns",
    "fork",
    "vfork",
    "kexec_load",
    "init_module",
    "finit_module",
    "delete_module",
    "userfaultfd",
    "io_uring_setup",
    "kill",
    "tkill",
    "rt_sigqueueinfo",
    "rt_tgsigqueueinfo",
    "pidfd_open",
    "pidfd_send_signal",
    "pidfd_getfd",
    "chmod",
    "fchmod",
    "fchmodat",
    "fchmodat2",
    "chown",
    "fchown",
    "fchownat",
    "lchown",
    "open_tree",
    "move_mount",
    "fsopen",
    "fsmount",
    "mount_setattr",
    "setxattr",
    "fsetxattr",
    "lsetxattr",
    "setxattrat",
    "utimensat",
    "utimes",
    "utime",
    "futimesat",
    "name_to_handle_at",
    "open_by_handle_at",
};

// fcntl commands that would make the kernel signal another process (a pipe's
// owner gets SIGIO, or any signal F_SETSIG names) or watch other files.
const int kFatalFcntl[] = {F_SETOWN, F_SETOWN_EX, F_SETSIG, F_SETLEASE, F_NOTIFY};

struct ContextRelease {
    void operator()(void* context) const { seccomp_release(context); }
};

std::string Reason(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(-error);
}

int Resolve(const char* name) {
    return seccomp_syscall_resolve_name(name);
}

std::string AddAllowed(scmp_filter_ctx context, const Allowed& allowed) {
    const int call = Resolve(allowed.name);
    if (call == __NR_SCMP_ERROR)
        return {};  // a call this architecture lacks needs no rule
    int error = 0;
    if (allowed.alternatives.empty())
        error = seccomp_rule_add(context, SCMP_ACT_ALLOW, call, 0);
    for (const auto& comparisons : allowed.alternatives) {
        error = seccomp_rule_add_array(context, SCMP_ACT_ALLOW, call, unsigned(comparisons.size()),
                                       comparisons.data());
        if (error < 0)
            break;
    }
    return error < 0 ? Reason(allowed.name, error) : std::string();
}

int AddEndings(scmp_filter_ctx context) {
    int failed = 0;
    for (const int command : kFatalFcntl)
        failed |= seccomp_rule_add(context, SCMP_ACT_KILL_PROCESS, SCMP_SYS(fcntl), 1,
                                   SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(command)));
    failed |= seccomp_rule_add(context, SCMP_ACT_KILL_PROCESS, SCMP_SYS(fcntl), 2,
                               SCMP_A1(SCMP_CMP_EQ, F_SETFL),
                               SCMP_A2(SCMP_CMP_MASKED_EQ, O_ASYNC, O_ASYNC));
    // Processes, never; a thread with other flags is no thread of glibc's.
    failed |= seccomp_rule_add(context, SCMP_ACT_KILL_PROCESS, SCMP_SYS(clone), 1,
                               SCMP_A0(SCMP_CMP_NE, kThreadFlags));
    // glibc starts threads with clone3, whose flags sit in memory the filter
    // cannot read: ENOSYS makes it use clone.
    failed |= seccomp_rule_add(context, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
    // Executable memory ends the process: new machine code is an attack.
    failed |= seccomp_rule_add(context, SCMP_ACT_KILL_PROCESS, SCMP_SYS(mmap), 1,
                               SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, PROT_EXEC));
    failed |= seccomp_rule_add(context, SCMP_ACT_KILL_PROCESS, SCMP_SYS(mprotect), 1,
                               SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, PROT_EXEC));
    return failed;
}

std::string AddList(scmp_filter_ctx context, const char* const* begin, const char* const* end,
                    uint32_t action) {
    for (const char* const* name = begin; name != end; ++name) {
        const int call = Resolve(*name);
        if (call == __NR_SCMP_ERROR)
            continue;
        if (const int error = seccomp_rule_add(context, action, call, 0); error < 0)
            return Reason(*name, error);
    }
    return {};
}

std::string Load(scmp_filter_ctx context) {
    // Every thread of the process, the ones already running included.
    if (const int error = seccomp_attr_set(context, SCMP_FLTATR_CTL_TSYNC, 1); error < 0)
        return Reason("thread synchronisation", error);
    if (const int error = seccomp_load(context); error < 0)
        return Reason("loading the filter", error);
    return {};
}

}  // namespace

std::vector<std::string> AllowedSystemCalls() {
    std::vector<std::string> names;
    for (const Allowed& allowed : AllowList())
        names.push_back(*allowed.condition
                            ? std::string(allowed.name) + " (" + allowed.condition + ")"
                            : std::string(allowed.name));
    names.emplace_back("clone3 (answered ENOSYS)");
    return names;
}

std::string InstallSeccompFilter() {
    std::unique_ptr<void, ContextRelease> context(seccomp_init(SCMP_ACT_ERRNO(EPERM)));
    if (!context)
        return "libseccomp could not make a filter";
    for (const Allowed& allowed : AllowList()) {
        if (std::string error = AddAllowed(context.get(), allowed); !error.empty())
            return error;
    }
    if (std::string error =
            AddList(context.get(), std::begin(kFatal), std::end(kFatal), SCMP_ACT_KILL_PROCESS);
        !error.empty())
        return error;
    if (AddEndings(context.get()) != 0)
        return "a conditional rule was refused by libseccomp";
    return Load(context.get());
}

std::string InstallWaiterFilter() {
    // Anything but waiting, passing the status on and ending ends it.
    std::unique_ptr<void, ContextRelease> context(seccomp_init(SCMP_ACT_KILL_PROCESS));
    if (!context)
        return "libseccomp could not make a filter";
    int failed = 0;
    for (const char* name :
         {"wait4", "exit_group", "exit", "rt_sigaction", "rt_sigprocmask", "rt_sigreturn"})
        failed |= seccomp_rule_add(context.get(), SCMP_ACT_ALLOW, Resolve(name), 0);
    // Ending by the signal that ended the editor, sent to itself.
    failed |= seccomp_rule_add(context.get(), SCMP_ACT_ALLOW, SCMP_SYS(kill), 1,
                               SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(getpid())));
    if (failed != 0)
        return "a rule was refused by libseccomp";
    return Load(context.get());
}

}  // namespace pixcinch::native
