// The seal through GnuPG with keys made here, and two outside witnesses that must agree with the
// program: sha256sum -c on SHA256SUMS, gpgv on its signature.
#include "PackageSeal.h"
#include "TGpgmeSignatures.h"
#include "TTempFolder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs the command through the shell with all output thrown away and returns std::system's status,
// so every check below treats 0 as success and anything else as refusal.
int Shell(const std::string &command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Single quotes keep paths with spaces, such as "dune/a b.img", as one shell word.
std::string Quoted(const fs::path &path) {
    return "'" + path.string() + "'";
}

// A GnuPG home of the test's own with three keys: the bench's, a stranger's, and one that expired
// long ago; and the bench's public key as the trusted keyring.
class GpgSealTest : public ::testing::Test {
protected:
    // Runs once for the whole suite; setting GNUPGHOME here makes every later gpg, gpgv and
    // gpgconf command, and the GPGME signer and verifier in this process, use this folder alone.
    static void SetUpTestSuite() {
        Home = new TTempFolder;
        ::setenv("GNUPGHOME", Home->Path().c_str(), 1);
        // The empty passphrase with loopback pinentry lets --batch make and use keys without any
        // prompt; the trailing space lets options be appended directly.
        const std::string gpg = "gpg --batch --passphrase '' --pinentry-mode loopback ";
        ASSERT_EQ(Shell(gpg + "--quick-gen-key 'Bench Tester <bench@example.org>' default default "
                              "never"),
                  0);
        ASSERT_EQ(Shell(gpg + "--quick-gen-key 'Stranger <stranger@example.org>' default default "
                              "never"),
                  0);
        // Made and valid for a day in 2020: expired now.
        ASSERT_EQ(Shell(gpg + "--faked-system-time 20200101T000000 --quick-gen-key "
                              "'Old Key <old@example.org>' default default 1d"),
                  0);
        // Only the bench and old public keys go into the trusted keyring, so a stranger's
        // signature is untrusted while the old key is trusted but expired.
        Keyring = Home->Path() / "trusted.gpg";
        ASSERT_EQ(Shell("gpg --batch --yes --export -o " + Quoted(Keyring) +
                        " bench@example.org old@example.org"),
                  0);
    }
    // Stops the gpg-agent that the gpg calls started for this home before the folder under it is
    // deleted.
    static void TearDownTestSuite() {
        Shell("gpgconf --kill gpg-agent");
        delete Home;
        Home = nullptr;
    }

    // Three files in all, two ini files and one image, which is why the summary below says 3
    // files.
    void SetUp() override {
        WriteTextFile(Root() / "orbelflash.ini", "[default]\n");
        fs::create_directories(Root() / "dune");
        WriteTextFile(Root() / "dune/tamoflash.ini", "[default]\n");
        WriteImageFile(Root() / "dune/a b.img", {1, 2, 3, 4, 5, 100000});
    }
    const fs::path &Root() const { return Package.Path(); }
    // Builds a GPGME verifier over the given keyring files and checks the seal of this test's
    // package with it.
    TSealCheck Check(const QStringList &keyrings) {
        TGpgmeVerifier verifier(keyrings);
        return CheckSeal(Root(), &verifier);
    }
    QStringList Trusted() const { return {QString::fromStdString(Keyring.string())}; }
    // gpgv is the outside witness: it sees only the exported keyring, and exit status 0 means it
    // accepts the detached signature over SHA256SUMS.
    bool GpgvAccepts() const {
        return Shell("gpgv --keyring " + Quoted(Keyring) + " " + Quoted(Root() / "SHA256SUMS.sig") +
                     " " + Quoted(Root() / "SHA256SUMS")) == 0;
    }

    // Home and Keyring are shared by every test in the suite; Package is a fresh folder for each
    // test.
    static TTempFolder *Home;
    static fs::path Keyring;
    TTempFolder Package;
};

TTempFolder *GpgSealTest::Home = nullptr;
fs::path GpgSealTest::Keyring;

TEST_F(GpgSealTest, ASignedSealIsAcceptedByTheProgramSha256sumAndGpgv) {
    TGpgmeSigner signer;
    const TSealMade made = SealPackage(Root(), &signer, QStringLiteral("bench@example.org"));
    ASSERT_TRUE(made.Errors.isEmpty()) << made.Errors.join(u'\n').toStdString();
    // A 40-character fingerprint is the hex form of a GnuPG v4 key fingerprint.
    EXPECT_EQ(made.Fingerprint.size(), 40);

    // Run from inside the package because the listed paths are relative; --strict makes any
    // malformed line fail too.
    EXPECT_EQ(Shell("cd " + Quoted(Root()) + " && sha256sum --strict -c SHA256SUMS"), 0);
    EXPECT_TRUE(GpgvAccepts());
    const TSealCheck check = Check(Trusted());
    EXPECT_EQ(check.State, TSealCheck::TState::Intact) << check.Summary().toStdString();
    EXPECT_EQ(check.Summary().toStdString(),
              QStringLiteral("Package sealed: 3 files checked; signed by Bench Tester "
                             "<bench@example.org> (%1)")
                  .arg(made.Fingerprint)
                  .toStdString());

    // A changed byte: all three refuse it.
    std::fstream image(Root() / "dune/a b.img", std::ios::in | std::ios::out | std::ios::binary);
    // Opening with in and out together keeps the file's contents and size, so only one byte at
    // offset 5000 differs and only its hash can show the change.
    image.seekp(5000);
    image.put('\x55');
    image.close();
    EXPECT_NE(Shell("cd " + Quoted(Root()) + " && sha256sum --strict -c SHA256SUMS"), 0);
    // The signature over the list is still good, so the only fault expected is the changed image.
    EXPECT_EQ(Check(Trusted()).Faults.join(u'\n').toStdString(),
              "dune/a b.img has changed: its SHA-256 is not the sealed one");
}

// Each case signs the unsigned list with gpg directly, so the program's verifier is tested on
// signatures it did not make itself.
TEST_F(GpgSealTest, SignaturesThatAreNoSealAreRefusedWithTheReason) {
    const struct {
        const char *Name;
        const char *Signer;
        const char *Time; // when it signs: the expired key signed while it was valid
        // Only a false value is checked: gpgv must refuse the stranger, and for the other cases
        // gpgv's verdict is not asserted.
        bool GpgvAccepts;
        // Picks the keyring list the verifier gets from the trusted one: unchanged, empty, or a
        // path that does not exist.
        QStringList (*Keyrings)(const QStringList &trusted);
        const char *Why;
    } cases[] = {
        {"an untrusted key", "stranger@example.org", "", false,
         [](const QStringList &trusted) { return trusted; }, "which is not among the trusted keys"},
        {"no trusted key at all", "bench@example.org", "", true,
         [](const QStringList &) { return QStringList{}; }, "no key is trusted"},
        {"an expired key", "old@example.org", " --faked-system-time 20200101T060000", true,
         [](const QStringList &trusted) { return trusted; }, "has expired"},
        {"an unreadable keyring", "bench@example.org", "", true,
         [](const QStringList &) { return QStringList{QStringLiteral("/nonexistent/keys.gpg")}; },
         "the trusted keys in /nonexistent/keys.gpg cannot be read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A seal with no signer writes only SHA256SUMS; gpg's --yes then overwrites the signature
        // left by the previous case.
        ASSERT_TRUE(SealPackage(Root(), nullptr, {}).Errors.isEmpty());
        // Signed by gpg itself.
        ASSERT_EQ(Shell(std::string("gpg --batch --yes --passphrase '' --pinentry-mode loopback "
                                    "--local-user ") +
                        c.Signer + c.Time + " --detach-sign -o " +
                        Quoted(Root() / "SHA256SUMS.sig") + " " + Quoted(Root() / "SHA256SUMS")),
                  0);
        if (!c.GpgvAccepts) {
            EXPECT_FALSE(GpgvAccepts());
        }
        const TSealCheck check = Check(c.Keyrings(Trusted()));
        // Whatever the reason, a refused signature makes the whole check Damaged, and the summary
        // must carry that reason.
        EXPECT_EQ(check.State, TSealCheck::TState::Damaged);
        EXPECT_FALSE(check.Signature.Good);
        EXPECT_TRUE(check.Summary().contains(QLatin1String(c.Why)))
            << check.Summary().toStdString();
    }
}

TEST_F(GpgSealTest, SigningNeedsExactlyOneSecretKey) {
    TGpgmeSigner signer;
    // No secret key matches this address, so sealing fails and no SHA256SUMS is left behind.
    TSealMade made = SealPackage(Root(), &signer, QStringLiteral("nobody@example.org"));
    EXPECT_TRUE(made.Errors.join(u'\n').contains(QLatin1String("no secret key of yours is")));
    EXPECT_FALSE(fs::exists(Root() / "SHA256SUMS"));
    // "example.org" matches all three secret keys, so the signer refuses to choose and asks for a
    // fingerprint.
    made = SealPackage(Root(), &signer, QStringLiteral("example.org"));
    EXPECT_TRUE(
        made.Errors.join(u'\n').contains(QLatin1String("secret keys; give the fingerprint")));
}

} // namespace
