// The SHA256SUMS format as sha256sum writes and reads it.
#include "SealList.h"

#include <gtest/gtest.h>

namespace {

const QString A(64, QLatin1Char('a'));
const QString B(64, QLatin1Char('b'));

// Lines are sorted by byte value: 'R' (0x52) sorts before 'a' (0x61), so ReleaseNotes.txt comes
// first, then "a b.ini", then "morbel/a.img".
TEST(SealList, WritesSortedSha256sumLines) {
    EXPECT_EQ(SealList::Write({{"morbel/a.img", A}, {"ReleaseNotes.txt", B}, {"a b.ini", A}}),
              QByteArray(B.toLatin1() + "  ReleaseNotes.txt\n" + A.toLatin1() + "  a b.ini\n" +
                         A.toLatin1() + "  morbel/a.img\n"));
}

// Read accepts uppercase hex and the " *" binary marker, returning the hash in lowercase and the
// path without the marker.
TEST(SealList, ReadsWhatItWritesAndBinaryMarkers) {
    const SealList::TRead read =
        SealList::Read(A.toLatin1() + "  x.ini\n" + B.toUpper().toLatin1() + " *dune/y.img\n");
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    EXPECT_EQ(read.Entries, (std::vector<SealList::TEntry>{{"x.ini", A}, {"dune/y.img", B}}));
}

TEST(SealList, RefusesLinesThatAreNoEntry) {
    const QByteArray hash = A.toLatin1();
    const struct {
        QByteArray Text;
        const char *Error;
    } cases[] = {
        {hash + " x.ini\n", "line 1 is not a sha256sum line"},
        {hash.left(63) + "  x.ini\n", "line 1 is not a sha256sum line"},
        {hash + "  x.ini\n\n" + hash + "  y.ini\n", "line 2 is empty"},
        {hash + "  ../x.ini\n", "line 1 names ../x.ini: it is not a path inside the package"},
        {hash + "  /etc/passwd\n", "line 1 names /etc/passwd: it is not a path inside"},
        {hash + "  a//x.ini\n", "line 1 names a//x.ini: it is not a path inside"},
        {hash + "  ./x.ini\n", "line 1 names ./x.ini: it is not a path inside"},
        {hash + "  a\\x.ini\n", "its name holds a backslash"},
        {hash + "  x.ini\n" + hash + "  x.ini\n", "line 2 lists x.ini a second time"},
        {"\\" + hash + "  x\\ny.ini\n", "line 1 is not a sha256sum line"},
    };
    for (const auto &c : cases) {
        const SealList::TRead read = SealList::Read(c.Text);
        EXPECT_TRUE(read.Error.contains(QLatin1String(c.Error)))
            << c.Text.toStdString() << " -> " << read.Error.toStdString();
        EXPECT_TRUE(read.Entries.empty() || !read.Error.isEmpty());
    }
}

// Spaces and valid UTF-8 such as "ü" can be listed; a line feed, carriage return, backslash or a
// byte like 0xff that is not valid UTF-8 cannot.
TEST(SealList, NamesThatCannotBeWritten) {
    EXPECT_FALSE(SealList::PathRefusal("dune/a b-ü.img"));
    EXPECT_TRUE(SealList::PathRefusal("a\nb.img"));
    EXPECT_TRUE(SealList::PathRefusal("a\rb.img"));
    EXPECT_TRUE(SealList::PathRefusal("a\\b.img"));
    EXPECT_TRUE(SealList::PathRefusal("a\xff.img"));
}

} // namespace
