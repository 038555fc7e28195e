/*
 * Records a new firmware version for one bench device by editing the file's text line by line and
 * replacing the whole file. WriteBenchFirmware resolves links and takes TBenchLock. It reads and
 * checks the text through the locked descriptor, and SetFirmwareLine rewrites or inserts the
 * firmware= line. It then writes a temporary file beside the target, syncs it, renames it over the
 * target and syncs the folder. The lock is held from read to rename so that two concurrent
 * write-backs cannot both start from the old text.
 */
#include "BenchWriteBack.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Sim {
namespace {

// Nothing is dropped: "a\nb\n" splits into "a", "b" and an empty last piece, and joining with '\n'
// gives "a\nb\n" back; a '\r' stays on its line.
std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == text.npos ? text.npos : end - start));
        if (end == text.npos)
            return lines;
        start = end + 1;
    }
}

std::string SystemError(const std::string &what) {
    return what + " (" + std::strerror(errno) + ")";
}

bool WriteAll(int fd, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as a failure, so the loop cannot spin forever.
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// An exclusive flock on the bench file. The file is replaced by a rename, so the lock is only
// good on the file that the path still names once the lock is held; otherwise it is taken again
// on the new file.
struct TBenchLock {
    int Descriptor = -1;
    std::string Error;

    explicit TBenchLock(const std::string &target) {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            Descriptor = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
            if (Descriptor < 0) {
                Error = SystemError("cannot open " + target);
                return;
            }
            int locked = 0;
            // flock blocks until the lock is free; only an interruption by a signal is retried.
            while ((locked = ::flock(Descriptor, LOCK_EX)) != 0 && errno == EINTR) {
            }
            struct stat held {};
            struct stat named {};
            if (locked != 0 || ::fstat(Descriptor, &held) != 0) {
                Error = SystemError("cannot lock " + target);
                Release();
                return;
            }
            // If another process renamed a new file into place while this one waited, the lock
            // sits on the replaced file. The loop then opens the new file and tries again, up to
            // 1000 times.
            if (::stat(target.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
                named.st_ino == held.st_ino)
                return;
            Release();
        }
        Error = "cannot lock " + target + " (it is replaced again and again)";
    }
    // Closing the descriptor also releases the flock.
    ~TBenchLock() { Release(); }
    TBenchLock(const TBenchLock &) = delete;
    TBenchLock &operator=(const TBenchLock &) = delete;

    void Release() {
        if (Descriptor >= 0)
            ::close(Descriptor);
        Descriptor = -1;
    }
};

} // namespace

bool SetFirmwareLine(std::string &text, bool tamo, uint32_t card,
                     const TFirmwareVersion &firmware) {
    // Parsed without a path and without checking its fault, which WriteBenchFirmware does first.
    // The line indexes refer to this same text that SplitLines splits.
    const TBench bench = ParseBench({}, text);
    const TBenchDevice *device = nullptr;
    for (const TBenchDevice &candidate : bench.Devices) {
        if (IsTamoDriver(candidate.Driver) == tamo && candidate.Card == card) {
            device = &candidate;
            break;
        }
    }
    if (device == nullptr)
        return false;

    std::vector<std::string> lines = SplitLines(text);
    const std::string firmwareLine = "firmware=" + firmware.Text();
    if (device->FirmwareLine) {
        std::string &line = lines[*device->FirmwareLine];
        // Keep the line's indentation and its line ending.
        const size_t indent = line.find_first_not_of(" \t");
        const bool crlf = !line.empty() && line.back() == '\r';
        // Example: "  firmware=1.0\r" keeps its two spaces and its '\r' around the new value.
        line = line.substr(0, indent) + firmwareLine + (crlf ? "\r" : "");
    } else {
        const std::string &anchor = lines[device->LastKeyLine];
        const bool crlf = !anchor.empty() && anchor.back() == '\r';
        // The new line takes its ending from the section's last key line, so a CRLF file stays
        // CRLF.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(device->LastKeyLine) + 1,
                     firmwareLine + (crlf ? "\r" : ""));
    }
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += '\n';
        joined += lines[i];
    }
    text = std::move(joined);
    return true;
}

std::string WriteBenchFirmware(const std::string &path, bool tamo, uint32_t card,
                               const TFirmwareVersion &firmware) {
    // Replace the file a link points to, not the link.
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return SystemError("cannot find " + path);
    const std::string target = resolved;

    // Read, change and rename under the bench's lock, so that a process programming another
    // device of the bench at the same time cannot write back a text without this change.
    const TBenchLock lock(target);
    if (!lock.Error.empty())
        return lock.Error;
    std::string text;
    // The descriptor was opened just now, so the read starts at the beginning of the file.
    if (const int error = ReadWholeDescriptor(lock.Descriptor, text); error != 0)
        return "cannot read " + path + " (" + std::strerror(error) + ")";
    // A bench that no longer parses is left as it is, and its fault is returned.
    if (const TBench current = ParseBench(path, text); !current.Fault.empty())
        return current.Fault;
    if (!SetFirmwareLine(text, tamo, card, firmware))
        return "card " + std::to_string(card) + " is no longer in " + path;

    struct stat status {};
    // Keeps the permission bits of the replaced file, falling back to 0644 when its stat fails;
    // fchmod below applies them to the temporary file.
    const mode_t mode = ::stat(target.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0644;
    const size_t slash = target.rfind('/');
    // The temporary file is created in the target's own folder so the rename stays within one file
    // system and replaces the file atomically.
    std::string temp = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return SystemError("cannot create a temporary file beside " + path);
    // Syncing before the rename keeps the new name from pointing at data not yet on disk.
    const bool written = WriteAll(fd, text) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    const std::string writeFault = written ? std::string() : SystemError("cannot write " + temp);
    if (::close(fd) != 0 && written) {
        ::unlink(temp.c_str());
        return SystemError("cannot write " + temp);
    }
    if (!written) {
        ::unlink(temp.c_str());
        return writeFault;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        // The message is built before unlink can change errno.
        const std::string fault = SystemError("cannot replace " + path);
        ::unlink(temp.c_str());
        return fault;
    }
    // The new name is on the disk only once the folder is.
    const std::string folder = slash == 0 ? std::string("/") : target.substr(0, slash);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0 || ::fsync(folderFd) != 0) {
        const std::string fault = SystemError("cannot write " + folder);
        if (folderFd >= 0)
            ::close(folderFd);
        return fault;
    }
    ::close(folderFd);
    return {};
}

} // namespace Sim
