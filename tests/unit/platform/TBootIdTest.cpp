// The boot id: read from the kernel, or from the file VELMORA_BOOT_ID_FILE names; whatever else
// is found there is refused with a reason, never taken for an id, and a FIFO never waits.
#include "TBootId.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct TCase {
    const char *Name;
    const char *Text; // nullptr: no file; "FIFO": a named pipe without a writer
    const char *Id;   // "" when refused
    const char *Reason;
};

void PrintTo(const TCase &c, std::ostream *os) {
    *os << c.Name;
}

const std::vector<TCase> Cases = {
    {"the kernel's form", "0b9f4c1e-52d3-4f0e-9d51-5f4a6c1f2a77\n",
     "0b9f4c1e-52d3-4f0e-9d51-5f4a6c1f2a77", ""},
    {"without a line end", "boot-2", "boot-2", ""},
    {"missing", nullptr, "", "No such file or directory"},
    {"a FIFO", "FIFO", "", "is not a regular file"},
    {"empty", "", "", "holds no boot id"},
    {"two words", "one two\n", "", "holds no boot id"},
    {"control characters", "a\x1b[2Jb\n", "", "holds no boot id"},
    {"far too long",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
     "", "holds no boot id"},
};

class BootIdFiles : public testing::TestWithParam<TCase> {};

TEST_P(BootIdFiles, ReadOrRefusedWithAReason) {
    const TCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("boot_id"));
    if (c.Text && std::string(c.Text) == "FIFO") {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (c.Text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.Text);
    }
    for (const bool named : {false, true}) {
        TBootIdReading reading;
        if (named) {
            ::setenv(TSystemBootId::Variable, QFile::encodeName(path).constData(), 1);
            reading = TSystemBootId().Read();
            ::unsetenv(TSystemBootId::Variable);
        } else {
            reading = ReadBootIdFile(path);
        }
        EXPECT_EQ(reading.Id.toStdString(), c.Id);
        EXPECT_EQ(reading.Error.isEmpty(), std::string(c.Reason).empty())
            << reading.Error.toStdString();
        EXPECT_TRUE(reading.Error.contains(QString::fromLatin1(c.Reason)))
            << reading.Error.toStdString();
        if (!reading.Error.isEmpty()) {
            EXPECT_TRUE(reading.Error.contains(path)) << reading.Error.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BootId, BootIdFiles, testing::ValuesIn(Cases));

// Unset or empty, the kernel's own id is read, as the kernel writes it.
TEST(BootId, TheKernelsWhenNoFileIsNamed) {
    QFile kernel(QString::fromLatin1(TSystemBootId::SystemFile));
    ASSERT_TRUE(kernel.open(QIODevice::ReadOnly));
    const QString id = QString::fromLatin1(kernel.readAll().trimmed());
    ::unsetenv(TSystemBootId::Variable);
    EXPECT_EQ(TSystemBootId().Read().Id, id);
    ::setenv(TSystemBootId::Variable, "", 1);
    EXPECT_EQ(TSystemBootId().Read().Id, id);
    ::unsetenv(TSystemBootId::Variable);
    EXPECT_FALSE(id.isEmpty());
}

} // namespace
