// Sealing and checking a package folder, with a signer and a verifier of the test's own.
#include "PackageSeal.h"
#include "FileDigest.h"
#include "TTempFolder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/time.h>

namespace fs = std::filesystem;

namespace {

// Signs with "signed:" and the text's SHA-256; verifies exactly that.
class TFakeSignatures final : public TSigner, public TSignatureVerifier {
public:
    // The signature is "signed:" followed by the text's hex SHA-256, and the requested key is
    // reported back as the one used.
    TSignatureMade Sign(const QByteArray &text, const QString &key) override {
        return {"signed:" + DigestBytes(text).toLatin1(), key, {}};
    }
    TSignatureCheck Verify(const QByteArray &text, const QByteArray &signature) override {
        // Any change to the list's bytes changes its digest, so Verify fails with "the signature
        // does not match", the reason the edited-list case expects.
        if (signature == "signed:" + DigestBytes(text).toLatin1())
            return {true,
                    QStringLiteral("Bench Tester <bench@example.org>"),
                    QStringLiteral("FPR1"),
                    {}};
        return {false, {}, QStringLiteral("FPR1"), QStringLiteral("the signature does not match")};
    }
};

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string ReadAll(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Four files in two folders; morbel holds an ini of its own beside its image, and Outside is a
// folder beyond the package for links to point into.
class PackageSealTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteTextFile(Root() / "readme.txt", "Instructions\n");
        WriteTextFile(Root() / "orbelflash.ini", "[default]\n");
        fs::create_directories(Root() / "morbel");
        WriteTextFile(Root() / "morbel/orbelflash.ini", "[default]\nMajorVersion=1\n");
        WriteImageFile(Root() / "morbel/a.img", {1, 2, 3, 4, 5, 4096});
    }
    const fs::path &Root() const { return Folder.Path(); }
    // With sign true the fake signer signs with key "FPR1"; with false a null signer gives an
    // unsigned seal.
    TSealMade Seal(bool sign = true) {
        return SealPackage(Root(), sign ? &Keys : nullptr, QStringLiteral("FPR1"));
    }
    TSealCheck Check() { return CheckSeal(Root(), &Keys); }

    TTempFolder Folder;
    TTempFolder Outside;
    TFakeSignatures Keys;
};

TEST_F(PackageSealTest, SealsEveryFileAndChecksIt) {
    const TSealMade made = Seal();
    ASSERT_TRUE(made.Errors.isEmpty()) << made.Errors.join(u'\n').toStdString();
    // Four files: readme.txt, the two orbelflash.ini files and morbel/a.img.
    EXPECT_EQ(made.Files, 4);
    EXPECT_TRUE(made.Signed);
    const std::string sums = ReadAll(Root() / "SHA256SUMS");
    // Sorted by path, the seal's own files left out.
    std::vector<std::string> paths;
    // Each line is 64 hex digits, two spaces and the path, so the path starts at offset 66;
    // trimmed drops the final newline so split yields no empty last entry.
    for (const QByteArray &line : QByteArray::fromStdString(sums).trimmed().split('\n'))
        paths.push_back(line.mid(66).toStdString());
    // Byte order puts "morbel/" before "orbelflash.ini" before "readme.txt", and neither
    // SHA256SUMS nor its signature is listed.
    EXPECT_EQ(paths, (std::vector<std::string>{"morbel/a.img", "morbel/orbelflash.ini",
                                               "orbelflash.ini", "readme.txt"}));

    const TSealCheck check = Check();
    EXPECT_EQ(check.State, TSealCheck::TState::Intact) << check.Faults.join(u'\n').toStdString();
    EXPECT_EQ(check.Summary(), QStringLiteral("Package sealed: 4 files checked; signed by Bench "
                                              "Tester <bench@example.org> (FPR1)"));
    // The check's Digest is the SHA-256 of the list's bytes exactly as written.
    EXPECT_EQ(check.Digest, DigestBytes(QByteArray::fromStdString(sums)));
    // A sealed, signed, intact package gives no refusal even when a seal is required.
    EXPECT_TRUE(check.Refusal(true).isEmpty());

    // The second seal writes the same list.
    ASSERT_TRUE(Seal().Errors.isEmpty());
    // The list from the first seal is not listed again, so resealing unchanged files gives a
    // byte-identical list.
    EXPECT_EQ(ReadAll(Root() / "SHA256SUMS"), sums);
}

// Each case copies the fixture into fresh folders, seals it, damages it and checks it, expecting
// Faults to hold exactly Faults entries with the fault text in both Summary and Refusal(false), so
// damage is refused even when no seal is required.
TEST_F(PackageSealTest, ADamagedPackageNamesEachFault) {
    const struct {
        const char *Name;
        std::function<void(const fs::path &root, const fs::path &outside)> Damage;
        const char *Fault;
        qsizetype Faults = 1;
    } cases[] = {
        {"a changed byte",
         [](const fs::path &root, const fs::path &) {
             std::fstream image(root / "morbel/a.img",
                                std::ios::in | std::ios::out | std::ios::binary);
             // One byte is overwritten at offset 100 while the file keeps its size.
             image.seekp(100);
             image.put('\x7f');
         },
         "morbel/a.img has changed"},
        {"a truncated image",
         [](const fs::path &root, const fs::path &) {
             fs::resize_file(root / "morbel/a.img", 2000);
         },
         "morbel/a.img has changed"},
        {"a missing file",
         [](const fs::path &root, const fs::path &) { fs::remove(root / "morbel/orbelflash.ini"); },
         "morbel/orbelflash.ini is missing"},
        {"an extra unlisted image",
         [](const fs::path &root, const fs::path &) {
             // The uppercase extension still makes it an image the check must account for, and it
             // is reported as unlisted.
             WriteImageFile(root / "morbel/b.IMG", {1, 2, 9, 9, 9, 64});
         },
         "morbel/b.IMG is not listed in SHA256SUMS"},
        {"an unlisted set ini",
         [](const fs::path &root, const fs::path &) {
             WriteTextFile(root / "tamoflash.ini", "[default]\n");
         },
         "tamoflash.ini is not listed in SHA256SUMS"},
        {"a symlink out of the package",
         [](const fs::path &root, const fs::path &outside) {
             // The target has the same bytes as the sealed image, so its hash would match; it is
             // refused only because the link leaves the package.
             fs::copy_file(root / "morbel/a.img", outside / "a.img");
             fs::remove(root / "morbel/a.img");
             fs::create_symlink(outside / "a.img", root / "morbel/a.img");
         },
         "morbel/a.img leads out of the package"},
        {"a FIFO under a listed name",
         [](const fs::path &root, const fs::path &) {
             fs::remove(root / "readme.txt");
             // The listed name now leads to a FIFO, which is reported as not a regular file rather
             // than being read.
             ASSERT_EQ(::mkfifo((root / "readme.txt").c_str(), 0600), 0);
         },
         "readme.txt cannot be read: not a regular file"},
        {"an edited list",
         [](const fs::path &root, const fs::path &) {
             std::string sums = ReadAll(root / "SHA256SUMS");
             // Flipping the first hash digit between '0' and '1' changes the list's bytes, so its
             // signature fails, and the first entry's hash no longer matches morbel/a.img; hence
             // two faults.
             sums[0] = sums[0] == '0' ? '1' : '0';
             WriteTextFile(root / "SHA256SUMS", sums);
         },
         "the signature is refused: the signature does not match", 2},
        {"a FIFO planted as the list",
         [](const fs::path &root, const fs::path &) {
             // With a FIFO in place of the list, the check reports it as not a regular file.
             fs::remove(root / "SHA256SUMS");
             ASSERT_EQ(::mkfifo((root / "SHA256SUMS").c_str(), 0600), 0);
         },
         "SHA256SUMS is not a regular file"},
        {"a signature without its list",
         [](const fs::path &root, const fs::path &) { fs::remove(root / "SHA256SUMS"); },
         "SHA256SUMS.sig is there, but not the SHA256SUMS it signs"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        TTempFolder outside;
        fs::copy(Root(), folder.Path(), fs::copy_options::recursive);
        ASSERT_TRUE(SealPackage(folder.Path(), &Keys, QStringLiteral("FPR1")).Errors.isEmpty());
        c.Damage(folder.Path(), outside.Path());
        const TSealCheck check = CheckSeal(folder.Path(), &Keys);
        EXPECT_EQ(check.State, TSealCheck::TState::Damaged);
        EXPECT_EQ(check.Faults.size(), c.Faults) << check.Faults.join(u'\n').toStdString();
        EXPECT_TRUE(check.Summary().contains(QLatin1String(c.Fault)))
            << check.Summary().toStdString();
        EXPECT_TRUE(check.Refusal(false).contains(QLatin1String(c.Fault)))
            << check.Refusal(false).toStdString();
    }
}

// None of these is expected as a fault: a file that is neither ini nor image, a hidden image, and
// an image in a folder made after sealing that, unlike morbel, holds no ini file.
TEST_F(PackageSealTest, FilesTheCatalogueNeverReadsNeedNoListing) {
    ASSERT_TRUE(Seal().Errors.isEmpty());
    WriteTextFile(Root() / "notes.pdf", "x");
    WriteImageFile(Root() / "morbel/.hidden.img", {1, 2, 3, 4, 5, 64});
    WriteImageFile(Root() / "elsewhere/c.img", {1, 2, 3, 4, 5, 64});
    EXPECT_EQ(Check().State, TSealCheck::TState::Intact);
}

// Each planted entry must make sealing fail with its reason, count no files and write no list.
TEST_F(PackageSealTest, SealingRefusesWhatCannotBeSealed) {
    const struct {
        const char *Name;
        std::function<void(const fs::path &root, const fs::path &outside)> Plant;
        const char *Reason;
    } cases[] = {
        {"a symlink out of the package",
         [](const fs::path &root, const fs::path &outside) {
             WriteTextFile(outside / "x.img", "outside");
             // A file link whose target lies outside the package.
             fs::create_symlink(outside / "x.img", root / "morbel/x.img");
         },
         "morbel/x.img is a link that leads out of the package"},
        {"a FIFO",
         [](const fs::path &root, const fs::path &) {
             ASSERT_EQ(::mkfifo((root / "dune.img").c_str(), 0600), 0);
         },
         "dune.img is a special file"},
        {"a link to a folder",
         [](const fs::path &root, const fs::path &) {
             // A link inside the package that leads to one of its own folders.
             fs::create_directory_symlink(root / "morbel", root / "pcie");
         },
         "pcie is a link to a folder"},
        {"a name with a line break",
         [](const fs::path &root, const fs::path &) { WriteTextFile(root / "a\nb.img", "x"); },
         "a\nb.img cannot be listed in SHA256SUMS: its name holds a line break"},
        {"a name with a backslash",
         [](const fs::path &root, const fs::path &) { WriteTextFile(root / "a\\b.img", "x"); },
         "its name holds a backslash"},
        {"a link planted as the list",
         [](const fs::path &root, const fs::path &outside) {
             WriteTextFile(outside / "victim", "keep");
             // The planted link points at a file outside; sealing must not write through it, which
             // the check of "victim" below confirms.
             fs::create_symlink(outside / "victim", root / "SHA256SUMS");
         },
         "SHA256SUMS is there and is not a regular file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        TTempFolder outside;
        fs::copy(Root(), folder.Path(), fs::copy_options::recursive);
        c.Plant(folder.Path(), outside.Path());
        const TSealMade made = SealPackage(folder.Path(), nullptr, {});
        EXPECT_TRUE(made.Errors.join(u'\n').contains(QLatin1String(c.Reason)))
            << made.Errors.join(u'\n').toStdString();
        EXPECT_EQ(made.Files, 0);
        // SHA256SUMS is either absent or still the planted link, so no list was written.
        EXPECT_TRUE(fs::is_symlink(folder.Path() / "SHA256SUMS") ||
                    !fs::exists(folder.Path() / "SHA256SUMS"));
        // Only the last case creates "victim"; its contents must be unchanged.
        if (fs::exists(outside.Path() / "victim")) {
            EXPECT_EQ(ReadAll(outside.Path() / "victim"), "keep");
        }
    }
}

// With no SHA256SUMS, the state is Unsealed, the summary is empty and nothing is refused unless a
// seal is required.
TEST_F(PackageSealTest, UnsealedAndUnsignedPackagesAreRefusedOnlyWhenASealIsRequired) {
    TSealCheck check = Check();
    EXPECT_EQ(check.State, TSealCheck::TState::Unsealed);
    EXPECT_FALSE(HoldsSeal(Root()));
    EXPECT_TRUE(check.Summary().isEmpty());
    EXPECT_TRUE(check.Refusal(false).isEmpty());
    EXPECT_TRUE(check.Refusal(true).contains(QLatin1String("it is not sealed")));

    ASSERT_TRUE(Seal(true).Errors.isEmpty());
    // Sealing again unsigned takes the old signature away: it signs no longer.
    const TSealMade unsigned_ = Seal(false);
    EXPECT_TRUE(unsigned_.OldSignatureRemoved);
    EXPECT_FALSE(fs::exists(Root() / "SHA256SUMS.sig"));
    check = Check();
    EXPECT_EQ(check.State, TSealCheck::TState::Intact);
    EXPECT_EQ(check.Summary(), QStringLiteral("Package sealed: 4 files checked; not signed"));
    EXPECT_TRUE(check.Refusal(false).isEmpty());
    // An unsigned seal passes when no seal is required and is refused when one is.
    EXPECT_TRUE(check.Refusal(true).contains(QLatin1String("its seal is not signed")));
}

// ChangedSince compares the package now with what the check saw, limited to one set's folder;
// "currentdir" names the root's own files.
TEST_F(PackageSealTest, AFileChangedAfterTheCheckIsNamedForItsSetOnly) {
    ASSERT_TRUE(Seal().Errors.isEmpty());
    const TSealCheck check = Check();
    ASSERT_EQ(check.State, TSealCheck::TState::Intact);
    EXPECT_TRUE(check.ChangedSince(Root(), "morbel").isEmpty());
    // Same size, same content, another modification time: the file was touched after the check.
    const timeval times[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimes((Root() / "morbel/a.img").c_str(), times), 0);
    EXPECT_EQ(check.ChangedSince(Root(), "morbel"),
              QStringLiteral("the package changed during the run (morbel/a.img)"));
    // morbel/a.img lies outside the root's set, so asking about "currentdir" reports nothing.
    EXPECT_TRUE(check.ChangedSince(Root(), "currentdir").isEmpty());
    // An image that has come into the root's set since the check.
    WriteImageFile(Root() / "new.img", {1, 2, 3, 4, 5, 64});
    EXPECT_EQ(check.ChangedSince(Root(), "currentdir"),
              QStringLiteral("the package changed during the run (new.img)"));
    // new.img is removed first so that only the missing orbelflash.ini is named next.
    fs::remove(Root() / "new.img");
    fs::remove(Root() / "orbelflash.ini");
    EXPECT_EQ(check.ChangedSince(Root(), "currentdir"),
              QStringLiteral("the package changed during the run (orbelflash.ini)"));
}

// The callback receives bytes done and bytes in total; returning true lets the check go on.
TEST_F(PackageSealTest, ProgressCoversEveryByteAndCanStopTheCheck) {
    ASSERT_TRUE(Seal().Errors.isEmpty());
    uint64_t lastDone = 0, lastTotal = 0;
    CheckSeal(Root(), &Keys, [&](uint64_t done, uint64_t total) {
        lastDone = done;
        lastTotal = total;
        return true;
    });
    // Total is the sum of the four listed files' sizes, and the last call reports it as done.
    EXPECT_EQ(lastTotal, fs::file_size(Root() / "morbel/a.img") +
                             fs::file_size(Root() / "readme.txt") +
                             fs::file_size(Root() / "orbelflash.ini") +
                             fs::file_size(Root() / "morbel/orbelflash.ini"));
    EXPECT_EQ(lastDone, lastTotal);
    // Returning false stops the check as Cancelled, and a cancelled check is refused even when no
    // seal is required.
    const TSealCheck stopped = CheckSeal(Root(), &Keys, [](uint64_t, uint64_t) { return false; });
    EXPECT_EQ(stopped.State, TSealCheck::TState::Cancelled);
    EXPECT_FALSE(stopped.Refusal(false).isEmpty());
}

} // namespace
