// What sfxpack asks of the operating system, in one place. HostPosix.cpp and
// HostWin32.cpp implement it (CMake builds the one for the target), together
// with the host-specific half of HostText.h; the commands use only this.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace sfxpack {
namespace host {

unsigned long ProcessId();
// True when a process of that id is running (or may be: one that cannot be
// asked counts as running).
bool ProcessRuns(unsigned long pid);
bool IsTerminal(FILE* stream);

// Positions past 2 GiB on every host.
bool Seek(FILE* stream, uint64_t position);
int64_t Tell(FILE* stream);

// A read-write file that has no name once opened (Linux) or goes with its
// last handle (Windows), so that not even a killed process leaves it.
FILE* OpenAnonymousFile(const std::filesystem::path& path);

// The codec reads and writes one byte per call; once the process has
// threads, glibc would lock a stream around each. For a stream that only
// one thread at a time touches, that locking is switched off.
void UseFromOneThread(FILE* stream);

// One thing a folder holds: its name as the host spells it, whether it is
// a link, and what it is, links followed (not_found: a link to nothing;
// none, with error: what could not be read, such as a loop of links).
struct FolderEntry {
    std::filesystem::path::string_type name;
    bool isLink = false;
    std::filesystem::file_type type = std::filesystem::file_type::none;
    std::error_code error;
};

// The form of a folder's path under which the host opens every name the
// folder lists as listed. On Windows the plain form would drop a trailing
// dot or blank, and take "c:d" for a drive and "con" for the console; the
// form "\\?\" + full path names the files themselves. Elsewhere the path.
std::filesystem::path ExactPath(const std::filesystem::path& folder);

// A name below a folder, as one more component whatever it holds (the
// path operator / would make "c:d" a path of its own on Windows).
std::filesystem::path Join(const std::filesystem::path& folder, const std::filesystem::path::string_type& name);

// What the folder (an ExactPath) holds, but "." and "..". ec tells when the
// list could not be read to its end; what was read is returned even then.
std::vector<FolderEntry> ListFolder(const std::filesystem::path& exactFolder, std::error_code* ec);

// Interrupts: SIGINT, SIGTERM and SIGHUP; a console's Ctrl-C or Ctrl-Break
// on Windows. CatchInterrupts hands the first one to handler; a signal
// that was ignored from the start (nohup, a background job of a script)
// stays ignored, and a second interrupt takes its default course and ends
// the process. ReleaseInterrupts puts the previous handling back.
using InterruptHandler = void (*)(int signalNumber);
void CatchInterrupts(InterruptHandler handler);
void ReleaseInterrupts();
// The exit status of a process ended by that interrupt: 128 + its number.
int InterruptExitCode(int signalNumber);

}  // namespace host
}  // namespace sfxpack
