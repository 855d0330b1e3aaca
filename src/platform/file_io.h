// Files as Fennick uses them: whole reads with a size limit, and writes that
// replace a file only once the new content is complete on disk. Errors come
// back as text that names the file and the cause.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fennick {

struct IoError {
    std::string text;  // e.g. "/x/fq.cfg: No space left on device"
};

// Reads the whole file, refusing one larger than maxSize bytes.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path, std::uint64_t maxSize,
                                                       IoError* error = nullptr);
// Reads at most count bytes from the start of the file.
std::optional<std::vector<std::uint8_t>> ReadFilePrefix(const std::string& path, std::uint64_t count,
                                                        IoError* error = nullptr);
// Writes data to a temporary file beside path, flushes it and renames it into
// place; on any failure the old file stays as it was.
bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> data, IoError* error = nullptr);

std::optional<std::uint64_t> FileSize(const std::string& path);
bool FileExists(const std::string& path);
bool RemoveFile(const std::string& path);

// Joins a folder and a name with the system's separator.
std::string JoinPath(const std::string& folder, const std::string& name);
// The folder that holds the running executable.
std::string ExecutableFolder();
// The file name of the running executable, without its folder.
std::string ExecutableName();
// Free bytes on the file system that holds path.
std::optional<std::uint64_t> FreeDiskBytes(const std::string& path);

}  // namespace fennick
