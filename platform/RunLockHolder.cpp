/*
 * Finds which process holds a flock on one of the run lock files, by parsing /proc/locks.
 * FindRunLockHolder reads the table once and stats each file for its device and inode. It then
 * asks FlockHolderPid, which splits each line into fields and matches FLOCK lines whose
 * MAJOR:MINOR:INODE field names that file. The holder's program name comes from
 * /proc/<pid>/cmdline, or from comm when cmdline gives none. Fields and Number are the parsing
 * helpers.
 */
#include "RunLockHolder.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Splits a line at runs of blanks.
std::vector<std::string_view> Fields(std::string_view line) {
    // Only spaces and tabs separate fields, and empty fields are never produced. For example, "1:
    // FLOCK  ADVISORY" gives "1:", "FLOCK", "ADVISORY".
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start < line.size()) {
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
            ++start;
        size_t end = start;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        if (end > start)
            fields.push_back(line.substr(start, end - start));
        start = end;
    }
    return fields;
}

template <typename T> std::optional<T> Number(std::string_view text, int base) {
    T value{};
    const auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be a number. "12ab" and "" give none, and so does "-5" for an unsigned
    // type.
    if (text.empty() || error != std::errc{} || last != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "MAJOR:MINOR:INODE", the first two in hexadecimal, as the kernel writes them.
bool SameFile(std::string_view field, unsigned major, unsigned minor, uint64_t inode) {
    const size_t first = field.find(':');
    // The second colon is only looked for after the first; no colon, or only one, means no match.
    const size_t second = first == std::string_view::npos ? first : field.find(':', first + 1);
    if (second == std::string_view::npos)
        return false;
    // Example: "00:1a:5678" gives major 0, minor 0x1a = 26 and inode 5678.
    const auto ma = Number<unsigned>(field.substr(0, first), 16);
    const auto mi = Number<unsigned>(field.substr(first + 1, second - first - 1), 16);
    const auto in = Number<uint64_t>(field.substr(second + 1), 10);
    return ma && mi && in && *ma == major && *mi == minor && *in == inode;
}

// The file name of the program the process runs, from its command line, else the short name
// the system keeps (cut at 15 characters).
QString ProgramName(int64_t pid) {
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (commandLine.open(QIODevice::ReadOnly)) {
        // cmdline holds the arguments separated by zero bytes; the first is the program. Up to
        // 4096 bytes are read, and fileName drops the folders, so "/usr/bin/x" gives "x".
        const QByteArray first = commandLine.read(4096).split('\0').value(0);
        const QString name = QFileInfo(QFile::decodeName(first)).fileName();
        // An empty command line falls back to comm.
        if (!name.isEmpty())
            return name;
    }
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    // comm ends in a line feed, which trimmed removes.
    return QString::fromUtf8(comm.read(64)).trimmed();
}

} // namespace

std::optional<int64_t> FlockHolderPid(std::string_view procLocks, unsigned major, unsigned minor,
                                      uint64_t inode) {
    while (!procLocks.empty()) {
        // A last line with no line feed is still read; the rest becomes empty.
        const size_t end = procLocks.find('\n');
        const std::string_view line = procLocks.substr(0, end);
        procLocks = end == std::string_view::npos ? std::string_view{} : procLocks.substr(end + 1);
        // "1: FLOCK  ADVISORY  WRITE 1234 00:1a:5678 0 EOF"; a waiter has "->" after the number.
        const std::vector<std::string_view> fields = Fields(line);
        // A waiter's line reads "1: -> FLOCK ...", so its fields[1] is "->" and it is skipped
        // here. POSIX and OFDLCK lines fail the same test.
        if (fields.size() < 6 || fields[1] != "FLOCK")
            continue;
        const std::optional<int64_t> pid = Number<int64_t>(fields[4], 10);
        // A process id that does not parse, or is 0 or less, is passed over.
        if (pid && *pid > 0 && SameFile(fields[5], major, minor, inode))
            return pid;
    }
    return std::nullopt;
}

std::optional<TRunLockHolder> FindRunLockHolder(const std::vector<std::filesystem::path> &files) {
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return std::nullopt;
    // /proc files have no size; read to the end.
    const QByteArray text = locks.readAll();
    const std::string_view view(text.constData(), std::size_t(text.size()));
    for (const std::filesystem::path &file : files) {
        // stat follows links. A file that is missing or cannot be examined is skipped.
        struct stat status {};
        if (::stat(file.c_str(), &status) != 0)
            continue;
        // st_dev is split with major and minor to compare with the kernel's hex fields. The first
        // file that has a holder decides the result.
        if (const std::optional<int64_t> pid =
                FlockHolderPid(view, major(status.st_dev), minor(status.st_dev), status.st_ino))
            return TRunLockHolder{*pid, ProgramName(*pid)};
    }
    return std::nullopt;
}
