/*
 * Checks how a preferences store keeps values per application ID in memory, moves them to binary
 * property list files on synchronisation, and copes with damaged, blocked or leftover files. The
 * tests use the real file system, in the folder below XDG_CONFIG_HOME. Loaded domains are shared
 * by the whole process, so the fixture drops them and empties the folder before a test starts.
 * Within a test a change is typically set, synchronised and forgotten, so that the next read has
 * to come from the file.
 */
#include "CApplicationInfo.h"
#include "CPreferencesStore.h"
#include "CPropertyList.h"
#include "CPropertyListArray.h"
#include "CPropertyListObject.h"
#include "SEnvironmentScope.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace Host;

namespace {

// Lets unique_ptr give back one reference instead of calling delete. It skips the deleter for
// null, so neither overload checks.
struct SReleaser {
    void operator()(const CPropertyListObject* object) const { object->release(); }
    void operator()(const CText* text) const { text->release(); }
};

using SOwnedObject = std::unique_ptr<const CPropertyListObject, SReleaser>;
using SOwnedText = std::unique_ptr<const CText, SReleaser>;

// Callers write *sText(key) inside a call, which holds because the temporary lives until the end
// of the full expression; a reference kept longer would dangle.
SOwnedText sText(const std::string& utf8)
{
    return SOwnedText(CText::createWithBytes(utf8.data(), utf8.size(), kTextEncodingUTF8));
}

std::vector<std::string>& sWarnings()
{
    static std::vector<std::string> sMessages;
    return sMessages;
}

void sRecordWarning(const std::string& message)
{
    sWarnings().push_back(message);
}

std::string sReadFile(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void sWriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    // The stream creates a file but no folders, so these come first. The temporary stream closes
    // at the end of its statement, so the next call can read the bytes.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Gives -1 both for a missing key and for a value that is not a number, so tests that use it must
// not store -1.
int64_t sGetInteger(const std::string& key, const std::string& applicationID)
{
    SOwnedObject value(CPreferencesStore::copyValue(*sText(key), applicationID));
    const CPropertyListNumber* number = (value != nullptr) ? value->getAs<CPropertyListNumber>() : nullptr;

    return (number != nullptr) ? number->getSInt64() : -1;
}

void sSetInteger(const std::string& key, int64_t value, const std::string& applicationID)
{
    SOwnedObject number(CPropertyListNumber::createSInt64(value));
    CPreferencesStore::setValue(*sText(key), number.get(), applicationID);
}

class CPreferencesStoreTests : public testing::Test {
protected:
    void SetUp() override
    {
        CPreferencesStore::forgetDomains();
        CPreferencesStore::setWarningProc(sRecordWarning);
        sWarnings().clear();
        // A missing folder is no error here. Everything under it is lost, so XDG_CONFIG_HOME must
        // be set before the run and name a place that is free for tests.
        std::filesystem::remove_all(getFolder());
    }
    void TearDown() override { CPreferencesStore::forgetDomains(); }

    static std::filesystem::path getFolder()
            { return std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Sonarium"; }
};

} // namespace

TEST_F(CPreferencesStoreTests, DomainFilesLiveInTheConfigurationFolder)
{
    EXPECT_EQ(CPreferencesStore::getCurrentApplicationID(), CApplicationInfo::getIdentifier());
    EXPECT_FALSE(CPreferencesStore::getCurrentApplicationID().empty());
    EXPECT_EQ(CPreferencesStore::getDomainPath(""),
            (getFolder() / (CPreferencesStore::getCurrentApplicationID() + ".plist")).string());
    EXPECT_EQ(CPreferencesStore::getDomainPath("other.app"), (getFolder() / "other.app.plist").string());
    // An ID becomes a file name, so one that holds a slash, or is just one or two dots, gets the
    // empty path.
    for (const char* invalid : {"a/b", ".", "..", "../x"})
        EXPECT_EQ(CPreferencesStore::getDomainPath(invalid), "") << invalid;
}

TEST_F(CPreferencesStoreTests, ChangesReachTheFileOnlyWhenSynchronised)
{
    EXPECT_EQ(sGetInteger("count", ""), -1);
    sSetInteger("count", 7, "");
    EXPECT_EQ(sGetInteger("count", ""), 7);
    EXPECT_FALSE(std::filesystem::exists(CPreferencesStore::getDomainPath("")));

    // Forgetting throws the pending 7 away without saving it, so the next read finds no file and
    // gives -1.
    CPreferencesStore::forgetDomains();
    EXPECT_EQ(sGetInteger("count", ""), -1);

    sSetInteger("count", 8, "");
    unsigned long writes = CPreferencesStore::getWriteCount();
    EXPECT_TRUE(CPreferencesStore::synchronize(""));
    EXPECT_EQ(CPreferencesStore::getWriteCount(), writes + 1);
    EXPECT_EQ(sReadFile(CPreferencesStore::getDomainPath("")).substr(0, 8), "bplist00");
    CPreferencesStore::forgetDomains();
    EXPECT_EQ(sGetInteger("count", ""), 8);

    // Nothing pending: nothing written.
    EXPECT_TRUE(CPreferencesStore::synchronize(""));
    EXPECT_EQ(CPreferencesStore::getWriteCount(), writes + 1);
    EXPECT_TRUE(sWarnings().empty());
}

// A new account has no configuration folder yet: the first write makes it, private as the XDG rules ask.
TEST_F(CPreferencesStoreTests, TheFirstWriteMakesTheMissingConfigurationFolder)
{
    std::filesystem::path account = std::filesystem::path(std::getenv("TMPDIR")) / "new account";
    std::filesystem::remove_all(account);
    std::filesystem::path config = account / ".config";
    {
        SEnvironmentScope scope({{"XDG_CONFIG_HOME", config.c_str()}});
        sSetInteger("count", 9, "");
        ASSERT_TRUE(CPreferencesStore::synchronize(""));
        std::string path = CPreferencesStore::getDomainPath("");
        EXPECT_EQ(path.substr(0, config.string().size()), config.string());
        EXPECT_EQ(sReadFile(path).substr(0, 8), "bplist00");
        CPreferencesStore::forgetDomains();
        EXPECT_EQ(sGetInteger("count", ""), 9);
        for (const std::filesystem::path& made : {account, config, config / "Sonarium"}) {
            struct stat status;
            ASSERT_EQ(::stat(made.c_str(), &status), 0) << made;
            // The mask drops the file type but keeps the set-ID and sticky bits, so those must be
            // clear too. All three folders were missing, so their modes come from the store.
            EXPECT_EQ(status.st_mode & 07777, 0700u) << made;
        }
        CPreferencesStore::forgetDomains();
    }
    EXPECT_TRUE(sWarnings().empty());
    std::filesystem::remove_all(account);
}

TEST_F(CPreferencesStoreTests, RemovingAKeyAndKeepingDomainsApart)
{
    sSetInteger("shared", 1, "");
    sSetInteger("shared", 2, "other.app");
    EXPECT_TRUE(CPreferencesStore::synchronize(""));
    EXPECT_TRUE(CPreferencesStore::synchronize("other.app"));
    CPreferencesStore::forgetDomains();
    EXPECT_EQ(sGetInteger("shared", ""), 1);
    EXPECT_EQ(sGetInteger("shared", "other.app"), 2);

    // A null value removes the key. The removal is a pending change too and reaches the file with
    // the next synchronize.
    CPreferencesStore::setValue(*sText("shared"), nullptr, "");
    EXPECT_TRUE(CPreferencesStore::synchronize(""));
    CPreferencesStore::forgetDomains();
    EXPECT_EQ(sGetInteger("shared", ""), -1);
    EXPECT_EQ(sGetInteger("shared", "other.app"), 2);
}

TEST_F(CPreferencesStoreTests, SynchronisingWithoutChangesReadsWhatOthersWrote)
{
    sSetInteger("value", 1, "other.app");
    EXPECT_TRUE(CPreferencesStore::synchronize("other.app"));
    std::string first = sReadFile(CPreferencesStore::getDomainPath("other.app"));
    sSetInteger("value", 2, "other.app");
    EXPECT_TRUE(CPreferencesStore::synchronize("other.app"));
    std::string second = sReadFile(CPreferencesStore::getDomainPath("other.app"));

    // Another process puts the first state back.
    sWriteFile(CPreferencesStore::getDomainPath("other.app"), first);
    // The file says 1 again, but reads stay with the loaded 2 until the domain is synchronised.
    EXPECT_EQ(sGetInteger("value", "other.app"), 2);
    // Nothing is pending at this point, so synchronising takes over the file's state.
    EXPECT_TRUE(CPreferencesStore::synchronize("other.app"));
    EXPECT_EQ(sGetInteger("value", "other.app"), 1);
    // Had both snapshots been equal, putting the first one back would have proved nothing.
    EXPECT_NE(first, second);
}

TEST_F(CPreferencesStoreTests, ReplacingLeavesNoTemporaryFiles)
{
    // A new number each round keeps a change pending, so the file is created once and replaced
    // twice.
    for (int i = 0; i < 3; i++) {
        sSetInteger("round", i, "");
        EXPECT_TRUE(CPreferencesStore::synchronize(""));
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(getFolder()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{CPreferencesStore::getCurrentApplicationID() + ".plist"});
    EXPECT_EQ(std::filesystem::status(getFolder()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

// Writers killed during a write leave their temporaries; the next write removes those of its own file and nothing
// else: not another domain's, not a name of another form, not a link or a folder, not one a live writer holds.
TEST_F(CPreferencesStoreTests, StaleTemporariesAreRemovedAtTheNextWrite)
{
    std::string path = CPreferencesStore::getDomainPath("");
    std::string other = CPreferencesStore::getDomainPath("other.app");
    for (const std::string& stale : {path + ".a1B2c3", path + ".ZZZZZZ", path + ".000000"})
        sWriteFile(stale, std::string(1000, 's'));
    // Each name is spared for its own reason: another domain, five or seven characters instead of
    // six, a hyphen, an X before the dot, a link, a folder or a lock. The link's target has a
    // hyphen, so its own name does not match, while link01, folder and inuse1 do have the
    // removable form.
    std::vector<std::string> kept = {other + ".a1B2c3", path + ".a1B2c", path + ".a1B2c3d", path + ".a1-2c3",
            path + "X.a1B2c3", path + ".link01", path + ".folder", path + ".inuse1", path + ".tgt-01"};
    for (const std::string& name : {other + ".a1B2c3", path + ".a1B2c", path + ".a1B2c3d", path + ".a1-2c3",
            path + "X.a1B2c3", path + ".tgt-01", path + ".inuse1"})
        sWriteFile(name, "keep");
    std::filesystem::create_symlink(path + ".tgt-01", path + ".link01");
    std::filesystem::create_directory(path + ".folder");
    // Only the superuser can give a file to someone else.
    if (::getuid() == 0) {
        // The name has the removable form, so only the foreign owner can save the file.
        sWriteFile(path + ".theirs", "keep");
        ASSERT_EQ(::chown((path + ".theirs").c_str(), 65534, 65534), 0);
        kept.push_back(path + ".theirs");
    }
    // flock ties a lock to the open file description, so it stands against another open of the
    // same file even within one process. A failed open gives -1, which the assertion on flock
    // catches.
    int writer = ::open((path + ".inuse1").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    sSetInteger("round", 1, "");
    // The lock must still be held here; closing the descriptor first would make inuse1 look
    // abandoned.
    EXPECT_TRUE(CPreferencesStore::synchronize(""));
    ::close(writer);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(getFolder()))
        names.push_back(entry.path().string());
    kept.push_back(path);
    // Directory iteration has no fixed order, so both lists are sorted. Their equality shows that
    // the three stale files are gone and that nothing else is.
    std::sort(names.begin(), names.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names, kept);
    EXPECT_EQ(sGetInteger("round", ""), 1);
}

TEST_F(CPreferencesStoreTests, DamagedFilesAreSetAsideWithAWarning)
{
    struct SCase {
        const char* mName;
        std::string mBytes;
    };
    // An array is a valid property list but no domain.
    SOwnedObject array(CPropertyListArray::create());
    std::vector<uint8_t> arrayBytes;
    ASSERT_TRUE(CPropertyList::createData(*array, CPropertyList::kFormatBinary, arrayBytes));
    // The middle case has the right signature but only 11 bytes, too few for the 32-byte trailer
    // of a binary list.
    const SCase cases[] = {
            {"garbage", "not a property list at all"},
            {"truncated binary", "bplist00\xd1\x01\x02"},
            {"array", std::string(arrayBytes.begin(), arrayBytes.end())},
    };
    std::string path = CPreferencesStore::getDomainPath("");
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        // Each case repeats the fixture's preparation, because a .corrupt file from the previous
        // one would take the name expected here.
        CPreferencesStore::forgetDomains();
        sWarnings().clear();
        std::filesystem::remove_all(getFolder());
        sWriteFile(path, testCase.mBytes);

        // This read loads the domain, and the warning and the renaming happen then, not at
        // synchronisation.
        EXPECT_EQ(sGetInteger("count", ""), -1);
        ASSERT_EQ(sWarnings().size(), 1u);
        EXPECT_NE(sWarnings()[0].find("damaged"), std::string::npos);
        EXPECT_NE(sWarnings()[0].find(path + ".corrupt"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(sReadFile(path + ".corrupt"), testCase.mBytes);

        // The domain starts afresh and is written anew, beside the damaged copy.
        sSetInteger("count", 3, "");
        EXPECT_TRUE(CPreferencesStore::synchronize(""));
        EXPECT_EQ(sReadFile(path + ".corrupt"), testCase.mBytes);
    }

    // A second damaged file does not replace the first one set aside.
    CPreferencesStore::forgetDomains();
    // The last round left its .corrupt file in place, so the copy set aside now gets a name ending
    // in 2.
    sWriteFile(path, "damaged again");
    EXPECT_EQ(sGetInteger("count", ""), -1);
    EXPECT_EQ(sReadFile(path + ".corrupt2"), "damaged again");
}

TEST_F(CPreferencesStoreTests, AnUnreadableFileIsNeverOverwritten)
{
    // A folder where the file should be cannot be read as one, even by a privileged user.
    std::string path = CPreferencesStore::getDomainPath("");
    std::filesystem::create_directories(path);

    EXPECT_EQ(sGetInteger("count", ""), -1);
    ASSERT_EQ(sWarnings().size(), 1u);
    EXPECT_NE(sWarnings()[0].find("could not be read"), std::string::npos);
    sSetInteger("count", 4, "");
    EXPECT_EQ(sGetInteger("count", ""), 4);
    // The new value works in memory, but writing is refused, as it would replace contents the
    // store has not seen.
    EXPECT_FALSE(CPreferencesStore::synchronize(""));
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(CPreferencesStoreTests, ADomainWithoutAFileNameStaysInMemory)
{
    // This ID has an empty path, so the value lives in memory, synchronising fails, and not even
    // the configuration folder is made.
    sSetInteger("count", 5, "a/b");
    EXPECT_EQ(sGetInteger("count", "a/b"), 5);
    EXPECT_FALSE(CPreferencesStore::synchronize("a/b"));
    EXPECT_FALSE(std::filesystem::exists(getFolder()));
}

TEST_F(CPreferencesStoreTests, ContainersAreStoredAsCopies)
{
    CPropertyListArray* array = CPropertyListArray::create();
    SOwnedObject owned(array);
    SOwnedObject first(CPropertyListNumber::createSInt64(1));
    array->appendObject(*first);
    CPreferencesStore::setValue(*sText("list"), array, "");
    // Grows the caller's array after it was stored; the stored one must keep its single item.
    array->appendObject(*first);

    SOwnedObject stored(CPreferencesStore::copyValue(*sText("list"), ""));
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored.get(), array);
    EXPECT_EQ(stored->getAs<CPropertyListArray>()->getCount(), 1u);

    // An array of plain pointers cannot be stored, and changes nothing.
    SOwnedObject pointers(CPropertyListArray::create(CPropertyListArray::kStoragePointers));
    CPreferencesStore::setValue(*sText("list"), pointers.get(), "");
    SOwnedObject unchanged(CPreferencesStore::copyValue(*sText("list"), ""));
    EXPECT_EQ(unchanged->getAs<CPropertyListArray>()->getCount(), 1u);
}
