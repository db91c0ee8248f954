// Whole-file reads and atomic writes over the POSIX calls, names as bytes.
#include "imageio/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const uint8_t* data, size_t size, int& err) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Length of the UTF-8 sequence starting at s (1..4), or 0 when it is not one.
size_t Utf8Length(const unsigned char* s, size_t left) {
    const unsigned char c = s[0];
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || n > left) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((s[i] & 0xC0) != 0x80) return 0;
    return n;
}

}  // namespace

std::string ErrnoText(int err) {
    std::string text = std::strerror(err);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

bool ReadWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes, std::string& error) {
    bytes.clear();
    // Non-blocking: a pipe without a writer must not hold the program up
    // before it can be seen to be a pipe.
    Fd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int e = errno;
        error = e == ENOENT ? "no such file" : ErrnoText(e);
        return false;
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) {
        error = ErrnoText(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "is a directory";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {  // a device or a pipe could block or never end
        error = "not a regular file";
        return false;
    }
    // The size is only a hint: files of /proc say 0 and hold text.
    bytes.reserve(std::min<size_t>(static_cast<size_t>(std::max<off_t>(st.st_size, 0)), maxBytes));
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read: " + ErrnoText(errno);
            return false;
        }
        if (n == 0) break;
        if (bytes.size() + size_t(n) > maxBytes) {
            error = "larger than " + std::to_string(maxBytes) + " bytes";
            bytes.clear();
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    if (bytes.empty()) {
        error = "empty file";
        return false;
    }
    return true;
}

bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size, std::string& error) {
    std::string target = path;
    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        error = "is a directory";
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        // Nothing to rename over a device; a pipe without a reader fails
        // rather than waits for one.
        Fd fd(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        int e = fd.get() < 0 ? errno : 0;
        if (!e) {
            fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
            WriteAll(fd.get(), data, size, e);
        }
        if (e) {
            error = ErrnoText(e);
            return false;
        }
        return true;
    }
    // A file the user may not write stays so, though renaming over it would work.
    if (exists && access(path.c_str(), W_OK) != 0) {
        error = ErrnoText(errno);
        return false;
    }
    // A symbolic link keeps pointing where it did: the file it names is replaced.
    if (exists) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    std::string temporary = folder + "/.ninelight-XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    Fd fd(mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        error = ErrnoText(errno);
        return false;
    }
    temporary = name.data();
    // The permissions a new file would get, or those of the file replaced.
    mode_t mode = 0666;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    int e = 0;
    if (fchmod(fd.get(), mode) != 0) e = errno;
    if (!e) WriteAll(fd.get(), data, size, e);
    if (!e && fsync(fd.get()) != 0) e = errno;
    if (!e && close(fd.release()) != 0) e = errno;
    if (!e && rename(temporary.c_str(), target.c_str()) != 0) e = errno;
    if (e) {
        unlink(temporary.c_str());
        error = ErrnoText(e);
        return false;
    }
    return true;
}

bool IdentifyFile(const std::string& path, FileIdentity& id) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return true;
}

std::string PrintableName(const std::string& name) {
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(name.data());
    for (size_t i = 0; i < name.size();) {
        const size_t n = Utf8Length(s + i, name.size() - i);
        if (n == 0 || (n == 1 && (s[i] < 0x20 || s[i] == 0x7F)) || (n == 2 && s[i] == 0xC2 && s[i + 1] < 0xA0)) {
            char hex[8];
            for (size_t k = 0; k < std::max<size_t>(n, 1); ++k) {
                std::snprintf(hex, sizeof hex, "\\x%02X", s[i + k]);
                out += hex;
            }
            i += std::max<size_t>(n, 1);
            continue;
        }
        out.append(name, i, n);
        i += n;
    }
    return out;
}
