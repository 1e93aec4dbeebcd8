#include "shell/mapped_file_source.h"

#include <csetjmp>
#include <cstring>

#include "base/test_hooks.h"

namespace {

// A view of a file the system can no longer page in (a stick pulled out, a
// network share gone) raises EXCEPTION_IN_PAGE_ERROR on the first touch of a
// page it lacks. Without __try in this compiler, a vectored handler catches
// it for the thread copying from a view and sends that thread, once the
// exception is dispatched, to a jump back into its copy, which then fails.
struct CopyGuard {
    std::jmp_buf resume;
};

// The CopyGuard of the thread while it copies from a view, or null.
DWORD gGuardSlot = TLS_OUT_OF_INDEXES;

[[noreturn]] void leaveCopy()
{
    std::longjmp(static_cast<CopyGuard*>(TlsGetValue(gGuardSlot))->resume, 1);
}

LONG CALLBACK onPageError(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (record.ExceptionCode != EXCEPTION_IN_PAGE_ERROR || (record.ExceptionFlags & EXCEPTION_NONCONTINUABLE) ||
        !TlsGetValue(gGuardSlot))
        return EXCEPTION_CONTINUE_SEARCH;
    // Not a jump from inside the dispatcher: the thread goes on as if it had
    // called leaveCopy, on a 16-byte aligned stack below the faulting frame.
    CONTEXT& context = *exception->ContextRecord;
    context.Esp = ((context.Esp - 64) & ~DWORD(15)) - 4;
    context.Eip = DWORD(reinterpret_cast<uintptr_t>(&leaveCopy));
    return EXCEPTION_CONTINUE_EXECUTION;
}

bool watchPageErrors()
{
    gGuardSlot = TlsAlloc();
    return gGuardSlot != TLS_OUT_OF_INDEXES && AddVectoredExceptionHandler(1, onPageError) != nullptr;
}

// The views' pages are touched in here only. Nothing in here owns anything
// that the jump back could leave behind.
bool guardedCopy(uint8_t* to, const uint8_t* from, uint32_t size)
{
    CopyGuard guard;
    TlsSetValue(gGuardSlot, &guard);
    if (setjmp(guard.resume) != 0) {
        TlsSetValue(gGuardSlot, nullptr);
        return false;
    }
    (void)testHook(TestHook::MappedRead);
    std::memcpy(to, from, size);
    TlsSetValue(gGuardSlot, nullptr);
    return true;
}

} // namespace

MappedFileSource::MappedFileSource(HANDLE mapping, uint64_t size) : mapping_(mapping), size_(size)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    granularity_ = system.dwAllocationGranularity;
    // Once for the run, before any read.
    static const bool watching = watchPageErrors();
    (void)watching;
}

bool MappedFileSource::read(uint32_t offset, uint32_t size, uint8_t* to)
{
    return read(uint64_t(offset), size, to);
}

bool MappedFileSource::read(uint64_t offset, uint32_t size, uint8_t* to)
{
    if (size == 0)
        return true;
    // A view starts on the allocation granularity.
    const uint64_t start = offset / granularity_ * granularity_;
    const uint32_t lead = uint32_t(offset - start);
    void* view = MapViewOfFile(mapping_, FILE_MAP_READ, DWORD(start >> 32), DWORD(start), lead + size);
    if (!view)
        return false;
    const bool copied = guardedCopy(to, static_cast<const uint8_t*>(view) + lead, size);
    UnmapViewOfFile(view);
    return copied;
}
