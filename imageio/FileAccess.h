// Whole files by their name as the system spells it (bytes in any encoding,
// never decoded on the way), with the reasons a user needs when it fails.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a regular file whole, never blocking on a pipe or a device. False
// with a reason: "no such file", "permission denied", "is a directory", "not
// a regular file", "too many levels of symbolic links", "empty file", "larger
// than N bytes", or the system's own words.
bool ReadWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes, std::string& error);

// Writes the file through a temporary file in the same folder renamed into
// place, so a failed write leaves what was there untouched, and a name that
// is a hard link of another file gets a file of its own. Symbolic links are
// followed. A device that exists (/dev/null, /dev/full) is written in place.
// False with the system's reason ("no space left on device").
bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size, std::string& error);

// A file itself, whatever its name: device and inode, links followed.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
    bool operator<(const FileIdentity& o) const { return device != o.device ? device < o.device : inode < o.inode; }
};
// False when there is no such file.
bool IdentifyFile(const std::string& path, FileIdentity& id);

// An errno value as a reason, in lower case ("permission denied").
std::string ErrnoText(int err);

// A file name fit for a terminal: control characters and bytes that are not
// UTF-8 shown as \xHH, everything else as it is.
std::string PrintableName(const std::string& name);
