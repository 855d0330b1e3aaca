// Linked into every program of the ThreadSanitizer build, nowhere else.
//
// Qt starts a child process with clone(CLONE_VM | CLONE_VFORK): until it
// execs, the child runs in the parent's memory and on the calling thread's
// thread-local storage. The sanitizer's clone handling takes every clone for
// a fork and runs its after-fork code in the child as well, on the parent's
// own bookkeeping of the calling thread. Once the child has exec'd, that
// thread's counts of ignored calls are off: started from Qt they come out at
// -1, and the sanitizer stops seeing the thread's locks, allocations and
// thread starts (a mutex that both threads hold is then reported as a race);
// started from our own code they come out at +1, and the thread is not
// checked at all any more (a real race goes unreported).
//
// Here such a clone leaves out CLONE_VM: the child runs on a copy of the
// parent's memory, as after fork(), and the parent still waits until it has
// exec'd or ended (CLONE_VFORK). The child only sets up its descriptors and
// execs, and reports a failed exec through a pipe, so it needs nothing from
// the shared memory.
#include <dlfcn.h>
#include <sched.h>

#include <cstdarg>

extern "C" __attribute__((visibility("default"))) int clone(int (*fn)(void*), void* stack, int flags,
                                                            void* arg, ...) {
    // The three optional arguments, as the sanitizer's own clone takes them.
    va_list more;
    va_start(more, arg);
    void* parentTid = va_arg(more, void*);
    void* tls = va_arg(more, void*);
    void* childTid = va_arg(more, void*);
    va_end(more);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    // The next clone is the sanitizer's, which then calls the C library's.
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK)) flags &= ~CLONE_VM;
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
