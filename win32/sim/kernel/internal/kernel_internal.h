// Pieces that the kernel-side parts of the simulated machine share: the calling thread's last
// error, the handle table, name comparison and the transcript's quoting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win32/sim/kernel/kernel_api.h"

// The pseudo-handles of the calling process and thread, which the handle functions accept.
HANDLE WINAPI GetCurrentProcess(VOID);
HANDLE WINAPI GetCurrentThread(VOID);

namespace win32sim {
namespace kernel {

// ---- Last error --------------------------------------------------------------------------
void set_last_error(DWORD error);
// Sets the last error and answers FALSE, for the usual failure return.
BOOL fail(DWORD error);

// ---- Names -------------------------------------------------------------------------------
// Folds a to z to upper case, nothing else, as the file system and registry compare names.
std::string fold(const std::string& text);
bool same_name(const std::string& a, const std::string& b);
// Orders names as the registry lists them: by their bytes with A to Z taken as a to z.
bool name_less(const std::string& a, const std::string& b);
// A text in double quotes, for transcript lines (the transcript's one rule: transcript_text.h).
std::string quoted(const std::string& text);
// Records a transcript line for a call: the line, and " error=N" when it failed.
void record_call(const std::string& line, bool succeeded, DWORD error);
// Ends a recorded call: records the line with `error` (0 for success) and answers TRUE, or
// FALSE with the last error set. `clears_last_error` also sets NO_ERROR on success.
BOOL finish_call(const std::string& line, DWORD error, bool clears_last_error = false);
// A caller's string argument, which may be NULL.
std::string text_or_empty(LPCSTR text);

// ---- Handles -----------------------------------------------------------------------------
// Every kernel object behind a HANDLE derives from this.
struct Object {
    enum class Kind { file, find, process, thread };
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;  // closing the last handle destroys the object
    const Kind kind;
};
HANDLE add_handle(std::shared_ptr<Object> object);
// The object of that kind behind the handle, or nullptr.
std::shared_ptr<Object> find_handle(HANDLE handle, Object::Kind kind);
template <typename T>
std::shared_ptr<T> find_handle_as(HANDLE handle, Object::Kind kind) {
    return std::static_pointer_cast<T>(find_handle(handle, kind));
}
// Removes the handle; false when it is not in the table.
bool remove_handle(HANDLE handle, Object::Kind* kind_out);

// ---- Modules -----------------------------------------------------------------------------
// The handle of the program module (GetModuleHandleA(NULL)).
HMODULE program_module();
// True when `module` names the program module (null does, as for FindResourceA).
bool is_program_module(HMODULE module);
// The handle of a system library by the name GetModuleHandleA was given, or null.
HMODULE system_module(const std::string& name);
// NTDLL's NtSetInformationFile, which programs look up at run time: FileBasicInformation (4,
// the attributes at offset 32; 0 leaves them) and FileDispositionInformation (13, one BOOLEAN:
// the entry goes when its last handle closes). Answers an NTSTATUS.
LONG WINAPI NtSetInformationFile(HANDLE hFile, void* pIoStatus, void* pInfo, ULONG nLength,
                                 int nClass);
// NTDLL's NtQueryDirectoryFile for a directory's handle (opened with FILE_LIST_DIRECTORY):
// FileIdBothDirectoryInformation (37) and FileIdFullDirectoryInformation (38), "." and ".."
// first but in a drive's root, each entry's file id the one GetFileInformationByHandle gives
// for it, names in UTF-16; no events or mask. Answers an NTSTATUS.
LONG WINAPI NtQueryDirectoryFile(HANDLE hFile, HANDLE hEvent, void* pApcRoutine, void* pApcContext,
                                 void* pIoStatus, void* pBuffer, ULONG nLength, int nClass,
                                 BOOLEAN bSingleEntry, void* pFileName, BOOLEAN bRestartScan);

// ---- Between parts -----------------------------------------------------------------------
// The current directories of the running simulated processes.
std::vector<std::string> simulated_current_directories();

}  // namespace kernel
}  // namespace win32sim
