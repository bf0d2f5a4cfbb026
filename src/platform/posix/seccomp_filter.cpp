// The editor's system-call allow-list, and the calls that end it.

#include "platform/posix/seccomp_filter.h"

#include <errno.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace pixcinch::native {
namespace {

// What glibc, libstdc++ and libjpeg call while a picture is measured,
// decoded, resampled and written; the whole test suite (e2e runs and the
// damaged fixtures included) passes with nothing more. A call missing here
// fails with EPERM, which the editor answers as any failure. Paths are
// Landlock's to limit: the filter cannot read them.
const char* const kAllowed[] = {
    // Files already open, and the pipes.
    "read",
    "write",
    "readv",
    "writev",
    "pread64",
    "pwrite64",
    "lseek",
    "close",
    "fstat",
    "newfstatat",
    "statx",
    "fsync",
    "fdatasync",
    "ftruncate",
    "fcntl",
    "dup",
    "getdents64",
    // Opening, making, renaming and removing files (where Landlock allows).
    "openat",
    "unlinkat",
    "unlink",
    "rename",
    "renameat",
    "renameat2",
    "mkdirat",
    "fchmod",
    "faccessat",
    "faccessat2",
    "readlink",
    "readlinkat",
    "getcwd",
    "umask",
    // Memory, threads and waiting.
    "brk",
    "munmap",
    "mremap",
    "madvise",
    "futex",
    "set_robust_list",
    "get_robust_list",
    "rseq",
    "sched_yield",
    "sched_getaffinity",
    "set_tid_address",
    "membarrier",
    // Time, randomness and the process's own identity.
    "clock_gettime",
    "clock_getres",
    "clock_nanosleep",
    "nanosleep",
    "gettimeofday",
    "getrandom",
    "getpid",
    "gettid",
    "getuid",
    "geteuid",
    "getgid",
    "getegid",
    "sysinfo",
    "uname",
    "getrlimit",
    // Signals to itself, and the end.
    "rt_sigaction",
    "rt_sigprocmask",
    "rt_sigreturn",
    "sigaltstack",
    "exit",
    "exit_group",
};

// Calls no picture needs and every attack wants: the process ends, so a
// probing exploit learns nothing from an error code.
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
};

struct ContextRelease {
    void operator()(void* context) const { seccomp_release(context); }
};

std::string Reason(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(-error);
}

// The calls allowed only with harmless arguments.
int AddConditionalRules(scmp_filter_ctx context) {
    const int allow = SCMP_ACT_ALLOW;
    int failed = 0;
    // Threads, yes; processes, never. glibc starts threads with clone3, whose
    // flags sit in memory the filter cannot read: ENOSYS makes it use clone.
    failed |= seccomp_rule_add(context, allow, SCMP_SYS(clone), 1,
                               SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
    failed |= seccomp_rule_add(context, SCMP_ACT_KILL_PROCESS, SCMP_SYS(clone), 1,
                               SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0));
    failed |= seccomp_rule_add(context, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
    // No new machine code: memory may be mapped and protected, never executable.
    failed |= seccomp_rule_add(context, allow, SCMP_SYS(mmap), 1,
                               SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    failed |= seccomp_rule_add(context, allow, SCMP_SYS(mprotect), 1,
                               SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    // isatty() on the standard streams; no other terminal control (TIOCSTI
    // would type into the user's terminal).
    failed |= seccomp_rule_add(context, allow, SCMP_SYS(ioctl), 1, SCMP_A1(SCMP_CMP_EQ, TCGETS));
    // abort() signals its own thread; no other process.
    failed |= seccomp_rule_add(context, allow, SCMP_SYS(tgkill), 1,
                               SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(getpid())));
    // Reading its own limits and lock, never changing them.
    failed |= seccomp_rule_add(context, allow, SCMP_SYS(prlimit64), 2, SCMP_A0(SCMP_CMP_EQ, 0),
                               SCMP_A2(SCMP_CMP_EQ, 0));
    failed |=
        seccomp_rule_add(context, allow, SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_GET_SECCOMP));
    failed |= seccomp_rule_add(context, allow, SCMP_SYS(prctl), 1,
                               SCMP_A0(SCMP_CMP_EQ, PR_GET_NO_NEW_PRIVS));
    return failed;
}

}  // namespace

std::vector<std::string> AllowedSystemCalls() {
    std::vector<std::string> names(std::begin(kAllowed), std::end(kAllowed));
    for (const char* conditional :
         {"clone (threads only)", "clone3 (answered ENOSYS)", "mmap (not executable)",
          "mprotect (not executable)", "ioctl (TCGETS only)", "tgkill (own process only)",
          "prlimit64 (read own only)", "prctl (PR_GET_SECCOMP, PR_GET_NO_NEW_PRIVS)"})
        names.emplace_back(conditional);
    return names;
}

std::string InstallSeccompFilter() {
    std::unique_ptr<void, ContextRelease> context(seccomp_init(SCMP_ACT_ERRNO(EPERM)));
    if (!context)
        return "libseccomp could not make a filter";
    for (const char* name : kAllowed) {
        const int call = seccomp_syscall_resolve_name(name);
        // A call this kernel's architecture lacks needs no rule.
        if (call == __NR_SCMP_ERROR)
            continue;
        if (const int error = seccomp_rule_add(context.get(), SCMP_ACT_ALLOW, call, 0); error < 0)
            return Reason(name, error);
    }
    for (const char* name : kFatal) {
        const int call = seccomp_syscall_resolve_name(name);
        if (call == __NR_SCMP_ERROR)
            continue;
        if (const int error = seccomp_rule_add(context.get(), SCMP_ACT_KILL_PROCESS, call, 0);
            error < 0)
            return Reason(name, error);
    }
    if (AddConditionalRules(context.get()) != 0)
        return "a conditional rule was refused by libseccomp";
    // Every thread of the process, the ones already running included.
    if (const int error = seccomp_attr_set(context.get(), SCMP_FLTATR_CTL_TSYNC, 1); error < 0)
        return Reason("thread synchronisation", error);
    if (const int error = seccomp_load(context.get()); error < 0)
        return Reason("loading the filter", error);
    return {};
}

}  // namespace pixcinch::native
