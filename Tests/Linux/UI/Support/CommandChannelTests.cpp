/*
 * Exercises the command channel from both ends over real Unix sockets. The listening channel lives
 * on the test's event loop, the client runs on a second thread, and each request that arrives is
 * appended to mTaken. Nothing is answered unless the loop runs, so waiting has to go through
 * QTest::qWaitFor. A temporary XDG_RUNTIME_DIR keeps each test's socket to itself. Other tests
 * read command lines, feed the decoder bytes without a socket, or start two real programs at once.
 */
#include "CommandChannel.h"
#include "CommandRequest.h"
#include "ProgramRunner.h"
#include "SCommandRequests.h"
#include "SEnvironmentScope.h"
#include "SLogRecorder.h"
#include "STemporaryFolder.h"
#include "UITestPrograms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Names the channel's folder inside the runtime folder; client and channel have to use the same
// one to meet.
const std::string kIdentifier = "org.sonarium.tests.channel";

// The program's arguments after its name, as the program entry reads them.
bool sParse(const std::vector<std::string>& arguments, SCommandRequest& request, std::string& message)
{
    std::vector<std::string> words = {"Sonarium"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of words, which must not change from here on. No null
    // pointer ends the list, so the count alone bounds it.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    return CommandRequest::parseArguments(static_cast<int>(argv.size()), argv.data(), request, message);
}

// Without a command the request just opens the files.
SCommandRequest sRequest(std::optional<std::string> command, std::vector<std::string> paths)
{
    SCommandRequest request;
    request.mCommand = std::move(command);
    request.mPaths = std::move(paths);
    return request;
}

// Leaves the command unset, since a request may carry a service or a command but not both.
SCommandRequest sServiceRequest(std::string service, std::vector<std::string> paths)
{
    SCommandRequest request;
    request.mService = std::move(service);
    request.mPaths = std::move(paths);
    return request;
}

// Stands in for the lookup of the peer's user: whatever the connection, the answer differs from
// the user running the test.
uid_t sAnotherUser(int)
{
    return getuid() + 1;
}

// A connection of the test's own that sends what it is given, bypassing the client's checks.
struct SRawClient {
    // Keeps the outcome of connecting for the test to check. The path and its closing zero have to
    // fit into sun_path, which is 108 bytes on Linux.
    explicit SRawClient(const std::string& path)
    {
        mDescriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        mIsConnected = connect(mDescriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~SRawClient() { close(mDescriptor); }
    // The object owns its descriptor; a copy would close it a second time.
    SRawClient(const SRawClient&) = delete;
    SRawClient& operator=(const SRawClient&) = delete;

    // Whether the peer took all of it.
    bool send(const std::string& bytes) const
    {
        // One call may take only part of the bytes, so the loop goes on from where the last one
        // stopped.
        for (size_t sent = 0; sent < bytes.size();) {
            // MSG_NOSIGNAL turns a connection closed by the peer into an error result. Without it
            // SIGPIPE would end the whole test program.
            ssize_t count = ::send(mDescriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                return false;
            sent += static_cast<size_t>(count);
        }
        return true;
    }

    // -1 stands for no descriptor. A test that closes the connection itself sets it back, so that
    // the destructor can't close a number that has since been reused.
    int mDescriptor = -1;
    bool mIsConnected = false;
};

// Holds what the two ends share: the temporary runtime folder, the environment pointing to it, and
// the requests taken. A channel made here refers to the fixture and must be gone before it.
class CommandChannelTests : public testing::Test {
protected:
    // The replaced lookup is shared by the whole process, so it is taken back even when a test
    // stops early.
    void TearDown() override { CommandRequest::setPeerUserIDProcForTesting(nullptr); }

    std::unique_ptr<CommandChannel> makeChannel()
    {
        return std::make_unique<CommandChannel>(kIdentifier,
                                                [this](const SCommandRequest& request) { mTaken.push_back(request); });
    }

    // The client blocks until the instance answers, and the instance is this loop: the client runs aside.
    CommandRequest::EDelivery deliver(const SCommandRequest& request, std::string* outMessage = nullptr)
    {
        // The only variable both threads touch at the same time. The result and the message are
        // read after the join, when the client has finished writing them.
        std::atomic<bool> isDone = false;
        CommandRequest::EDelivery delivery = CommandRequest::EDelivery::kUnavailable;
        std::string message;
        std::thread client([&] {
            delivery = CommandRequest::deliver(request, kIdentifier, false, message);
            isDone = true;
        });
        // Joining straight away would hang: the client waits for an answer that only this thread's
        // event loop can give.
        EXPECT_TRUE(QTest::qWaitFor([&] { return isDone.load(); }, 60000));
        client.join();
        if (outMessage != nullptr)
            *outMessage = message;
        return delivery;
    }

    // Where the channel puts its folder: the runtime folder with the identifier below it.
    std::string folder() const { return mRuntime.mPath + "/" + kIdentifier; }

    // Declared before the environment, which takes its path, and so also removed after the
    // environment's scope has ended.
    STemporaryFolder mRuntime{"CommandChannel"};
    SEnvironmentScope mEnvironment{{"XDG_RUNTIME_DIR", mRuntime.mPath.c_str()}};
    std::vector<SCommandRequest> mTaken;
};

TEST_F(CommandChannelTests, ARunningInstanceTakesOpenedFilesAndCommands)
{
    auto channel = makeChannel();
    ASSERT_TRUE(channel->start());
    EXPECT_EQ(channel->getSocketPath(), folder() + "/command");

    SCommandRequest edit = sRequest("Edit", {"/sounds/b.wav"});
    edit.mParameterText = "text";
    // The length is given because the data begins with a zero byte, where a plain C string would
    // end.
    edit.mParameterData = std::string("\0\x01\xff", 3);
    EXPECT_EQ(deliver(sRequest(std::nullopt, {"/sounds/a.wav"})), CommandRequest::EDelivery::kDelivered);
    EXPECT_EQ(deliver(edit), CommandRequest::EDelivery::kDelivered);
    // A request without files or command is valid too and has to reach the instance.
    EXPECT_EQ(deliver(SCommandRequest()), CommandRequest::EDelivery::kDelivered);
    EXPECT_EQ(mTaken, (std::vector<SCommandRequest>{sRequest(std::nullopt, {"/sounds/a.wav"}), edit, {}}));

    struct stat status;
    // lstat looks at the entry itself, so a link in its place would not pass for what it points
    // to. The mask 07777 keeps all permission bits, so the modes have to match exactly.
    ASSERT_EQ(lstat(folder().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700U);
    ASSERT_EQ(lstat(channel->getSocketPath().c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0600U);
}

TEST_F(CommandChannelTests, NoInstanceIsToldAndTheSocketGoesWithTheChannel)
{
    EXPECT_EQ(deliver(sRequest(std::nullopt, {"/a.wav"})), CommandRequest::EDelivery::kNoInstance);
    auto channel = makeChannel();
    ASSERT_TRUE(channel->start());
    // The path is copied, since the channel is gone by the time the file is looked for.
    std::string path = channel->getSocketPath();
    channel.reset();
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(deliver(sRequest(std::nullopt, {"/a.wav"})), CommandRequest::EDelivery::kNoInstance);
}

TEST_F(CommandChannelTests, AnotherUserIsRefusedAtBothEnds)
{
    auto channel = makeChannel();
    ASSERT_TRUE(channel->start());
    // Both ends run in this process, so from here on each takes the other for a foreign user. The
    // channel is already listening.
    CommandRequest::setPeerUserIDProcForTesting(sAnotherUser);

    // The instance drops a foreign connection unanswered, whatever it sends.
    SRawClient foreign(channel->getSocketPath());
    ASSERT_TRUE(foreign.mIsConnected);
    // The result is left unchecked: whether the bytes are still accepted depends on how soon the
    // other end closes.
    foreign.send(CommandRequest::encode(sRequest(std::nullopt, {"/a.wav"})));
    char answer = 0;
    bool isAnswered = false;
    // recv gives -1 while nothing has come, 1 for an answer byte and 0 once the peer has closed.
    // Waiting ends at the close, and a byte seen on the way is remembered.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        ssize_t count = recv(foreign.mDescriptor, &answer, 1, MSG_DONTWAIT);
        isAnswered = isAnswered || (count == 1);
        return count == 0;
    }));
    EXPECT_FALSE(isAnswered);
    // And a client sends nothing to an instance of another user.
    std::string message;
    EXPECT_EQ(deliver(sRequest(std::nullopt, {"/a.wav"}), &message), CommandRequest::EDelivery::kUnavailable);
    EXPECT_EQ(message, "the command channel is held by another user");
    EXPECT_TRUE(mTaken.empty());
}

TEST_F(CommandChannelTests, AStaleSocketIsReplacedAndALiveOneIsNot)
{
    std::string message;
    // Makes the folder ahead of the channel, so that the stale socket has a place to be bound in.
    ASSERT_TRUE(CommandRequest::prepareFolder(folder(), message)) << message;
    std::string path = folder() + "/command";
    {
        // A socket file its instance left when it ended without removing it: nobody listens.
        int stale = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // Closing a bound Unix socket leaves its file behind, and connecting to that file is then
        // refused.
        close(stale);
    }
    auto channel = makeChannel();
    ASSERT_TRUE(channel->start());
    EXPECT_EQ(deliver(sRequest(std::nullopt, {"/a.wav"})), CommandRequest::EDelivery::kDelivered);

    // Starts recording after the first channel is up, so the error counted belongs to the second.
    SLogRecorder log;
    auto second = makeChannel();
    EXPECT_FALSE(second->start());
    EXPECT_EQ(log.countErrors("another instance listens on " + path), 1U);
    // The channel that failed to start must not take the first one's socket file with it. The
    // delivery that follows proves that the file is still in use.
    second.reset();
    EXPECT_EQ(deliver(sRequest(std::nullopt, {"/b.wav"})), CommandRequest::EDelivery::kDelivered);
    EXPECT_EQ(mTaken.size(), 2U);
}

TEST_F(CommandChannelTests, AnUnsafeFolderGivesNoChannel)
{
    STemporaryFolder target("CommandChannelTarget");
    // The target has the mode a good folder needs, so being reached through a link is its only
    // flaw.
    chmod(target.mPath.c_str(), 0700);
    struct SCase {
        const char* name;
        std::function<void(const std::string& folder)> make;
    };
    const std::vector<SCase> cases = {
        {"open to others", [](const std::string& path) {
             // The mode passed to mkdir is cut by the umask, while chmod sets exactly 0755
             // wherever the test runs.
             mkdir(path.c_str(), 0700);
             chmod(path.c_str(), 0755);
         }},
        {"a link", [&](const std::string& path) { symlink(target.mPath.c_str(), path.c_str()); }},
        {"a file", [](const std::string& path) { std::ofstream(path) << "x"; }},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Clears what the case before left. For a link this removes the link and not the folder
        // behind it.
        std::filesystem::remove_all(folder());
        testCase.make(folder());
        SLogRecorder log;
        auto channel = makeChannel();
        EXPECT_FALSE(channel->start());
        EXPECT_FALSE(channel->isListening());
        EXPECT_EQ(log.getErrors().size(), 1U);
        std::string message;
        EXPECT_EQ(deliver(sRequest(std::nullopt, {"/a.wav"}), &message), CommandRequest::EDelivery::kUnavailable);
        EXPECT_EQ(message, "the command channel folder " + folder() + " is not a folder of this user's with mode 0700");
        // Neither the channel nor the client may have written anything through the link.
        EXPECT_TRUE(std::filesystem::is_empty(target.mPath));
    }
    struct stat status;
    // The last case left a plain file at this path. It has to be there still, neither replaced nor
    // removed.
    ASSERT_EQ(lstat(folder().c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
}

TEST_F(CommandChannelTests, SilentGarbageAndHugeSendersBlockNothingAndStoreNothing)
{
    auto channel = makeChannel();
    ASSERT_TRUE(channel->start());
    const std::string path = channel->getSocketPath();
    std::string whole = CommandRequest::encode(sRequest("Edit", {"/a.wav"}));

    // Connects and sends nothing for the rest of the test, so a channel that waited for it would
    // answer nobody else.
    SRawClient silent(path);
    SRawClient garbage(path);
    garbage.send("GET / HTTP/1.0\r\n\r\n");
    SRawClient cut(path);
    // The end record takes 8 bytes, a tag and a length of 4 each. Without the last 3 the message
    // stays incomplete when the connection closes.
    cut.send(whole.substr(0, whole.size() - 3));
    close(cut.mDescriptor);
    cut.mDescriptor = -1;
    SRawClient huge(path);
    std::atomic<bool> isHugeDone = false;
    // Starts as true, so that only a send that really failed can make the later check pass.
    bool isHugeTaken = true;
    // Needs a thread of its own, because a blocking send stops once the socket's buffer is full
    // and this thread has to run the loop that deals with it.
    std::thread hugeSender([&] {
        // A record that says it holds 100 MB, and then the bytes.
        std::string header = std::string("SNC1file") + std::string("\x05\xf5\xe1\x00", 4);
        // The length bytes 05 F5 E1 00 are 100000000 with the highest byte first, as many as the x
        // characters that follow.
        isHugeTaken = huge.send(header) && huge.send(std::string(100 * 1000 * 1000, 'x'));
        isHugeDone = true;
    });
    ASSERT_TRUE(silent.mIsConnected && garbage.mIsConnected && huge.mIsConnected);

    // The good request has to get through while the silent connection is open and the huge one may
    // still be sending.
    EXPECT_EQ(deliver(sRequest(std::nullopt, {"/b.wav"})), CommandRequest::EDelivery::kDelivered);
    EXPECT_TRUE(QTest::qWaitFor([&] { return isHugeDone.load(); }, 60000));
    hugeSender.join();
    // The channel has to hang up before taking the announced bytes, which the sender notices as a
    // failed send.
    EXPECT_FALSE(isHugeTaken);
    EXPECT_EQ(mTaken, (std::vector<SCommandRequest>{sRequest(std::nullopt, {"/b.wav"})}));
}

TEST_F(CommandChannelTests, OddNamesArriveAsTheSameAbsoluteBytes)
{
    STemporaryFolder working("CommandChannelWorking");
    std::string previous = std::filesystem::current_path();
    // The working folder belongs to the whole process, and relative names are completed from it
    // during parsing.
    ASSERT_EQ(chdir(working.mPath.c_str()), 0);
    SCommandRequest request;
    std::string message;
    bool isParsed = sParse({"--command", "Rapid Convert", "rel/a b.wav", "line\nbreak.wav", "bad\xff\xfe utf8.wav",
                            "/abs/c.wav"},
                           request, message);
    // Asked from the system rather than taken from the temporary folder's path, which may lead
    // through a link and then read differently.
    std::string here = std::filesystem::current_path();
    // Goes back before the parse is judged, so that a failure there can't leave the process in a
    // folder about to be deleted.
    ASSERT_EQ(chdir(previous.c_str()), 0);
    ASSERT_TRUE(isParsed) << message;
    // Spaces, a line break and bytes that are no valid UTF-8 have to survive unchanged. Only the
    // relative names get the folder put in front.
    EXPECT_EQ(request.mPaths, (std::vector<std::string>{here + "/rel/a b.wav", here + "/line\nbreak.wav",
                                                        here + "/bad\xff\xfe utf8.wav", "/abs/c.wav"}));

    auto channel = makeChannel();
    ASSERT_TRUE(channel->start());
    EXPECT_EQ(deliver(request), CommandRequest::EDelivery::kDelivered);
    EXPECT_EQ(mTaken, (std::vector<SCommandRequest>{request}));
}

TEST_F(CommandChannelTests, ARequestTheInstanceWouldRefuseIsNotSent)
{
    auto channel = makeChannel();
    ASSERT_TRUE(channel->start());
    std::string message;
    // The path is 5001 bytes long. The client itself has to turn it down, so the running instance
    // learns nothing of it.
    EXPECT_EQ(deliver(sRequest(std::nullopt, {"/" + std::string(5000, 'x')}), &message),
              CommandRequest::EDelivery::kUnavailable);
    EXPECT_EQ(message, "the request cannot be sent: a name is too long or empty, or there are too many files");
    EXPECT_TRUE(mTaken.empty());
}

TEST_F(CommandChannelTests, TheCommandLineIsRead)
{
    struct SCase {
        std::vector<std::string> words;
        // Empty for a good line.
        std::string message;
        SCommandRequest request;
    };
    SCommandRequest withParameter = sRequest("Rapid Convert With Options", {"/a.wav", "/b.wav"});
    // A parameter from the command line fills both fields, the text and the data, with the same
    // bytes.
    withParameter.mParameterText = "Preset 1";
    withParameter.mParameterData = "Preset 1";
    const std::string here = std::filesystem::current_path();
    const std::vector<SCase> cases = {
        {{}, "", {}},
        {{"/a.wav"}, "", sRequest(std::nullopt, {"/a.wav"})},
        {{"--command", "Edit"}, "", sRequest("Edit", {})},
        {{"--command", "Rapid Convert With Options", "--parameter", "Preset 1", "/a.wav", "/b.wav"}, "",
         withParameter},
        {{"--parameter", "Preset 1", "--command", "Rapid Convert With Options", "/a.wav", "/b.wav"}, "",
         withParameter},
        {{"--service", "edit", "/a.wav", "/b.wav"}, "", sServiceRequest("edit", {"/a.wav", "/b.wav"})},
        {{"--service", "importToDatabase"}, "", sServiceRequest("importToDatabase", {})},
        // Options are read before the first file only: after it, a word is a file, here a relative one.
        {{"/a.wav", "--service", "/b.wav"}, "", sRequest(std::nullopt, {"/a.wav", here + "/--service", "/b.wav"})},
        {{"--command"}, "--command needs a command", {}},
        {{"--command", "Edit", "--parameter"}, "--parameter needs a parameter", {}},
        {{"--parameter", "P", "/a.wav"}, "--parameter goes with --command", {}},
        {{"--command", "Edit", "--command", "Edit"}, "--command is given twice", {}},
        {{"--service"}, "--service needs a service name", {}},
        {{"--service", "edit", "--command", "Edit", "/a.wav"}, "--service and --command cannot go together", {}},
        {{"--command", "Edit", "--service", "edit", "/a.wav"}, "--service and --command cannot go together", {}},
        {{"--service", "rapidConvert", "--parameter", "P", "/a.wav"},
         "--parameter does not go with --service: services take no parameter",
         {}},
        {{"--service", "edit", "--service", "edit"}, "--service is given twice", {}},
        {{"/a.wav", ""}, "an empty file name", {}},
    };
    // A line counts as good exactly when its expected message is empty. The request is compared
    // for good lines only, so the bad cases leave theirs blank.
    for (const SCase& testCase : cases) {
        SCommandRequest request;
        std::string message;
        bool isValid = sParse(testCase.words, request, message);
        SCOPED_TRACE(testing::PrintToString(testCase.words));
        EXPECT_EQ(isValid, testCase.message.empty());
        EXPECT_EQ(message, testCase.message);
        if (isValid) {
            EXPECT_EQ(request, testCase.request);
        }
    }
}

TEST_F(CommandChannelTests, TheDecoderTakesWholeMessagesInAnyPiecesAndRefusesTheRest)
{
    SCommandRequest request = sRequest("Rapid Convert Use Settings", {"/a.wav", "/b\n.wav"});
    // Ten bytes: eight characters, a zero and FF. The length keeps the zero from ending the
    // string.
    request.mParameterData = std::string("bplist00\0\xff", 10);
    std::string whole = CommandRequest::encode(request);
    // Two messages back to back have to come out as two requests, so the decoder must find where
    // the first one ends.
    EXPECT_EQ(sDecodeAll(whole + whole), (std::vector<SCommandRequest>{request, request}));

    // Builds one record: a tag of 4 characters, the payload's length in 4 bytes with the highest
    // first, then the payload. "a.wav" gets the length 00 00 00 05.
    auto record = [](const char* tag, const std::string& payload) {
        std::string bytes(tag, 4);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>((payload.size() >> shift) & 0xFF));
        return bytes + payload;
    };
    const std::string end = record("end ", "");
    struct SCase {
        const char* name;
        std::string bytes;
    };
    // The bytes are put together by hand, because these are messages a client would not send. The
    // path with a zero byte is given its length of 4, as it would otherwise stop after "/a".
    const std::vector<SCase> refused = {
        {"another magic", "SNC2" + end},
        {"a relative path", "SNC1" + record("file", "a.wav") + end},
        {"a path with a zero byte", "SNC1" + record("file", std::string("/a\0b", 4)) + end},
        {"an empty path", "SNC1" + record("file", "") + end},
        {"two commands", "SNC1" + record("comd", "Edit") + record("comd", "Edit") + end},
        {"two services", "SNC1" + record("serv", "edit") + record("serv", "edit") + end},
        {"a service with a command", "SNC1" + record("serv", "edit") + record("comd", "Edit") + end},
        {"a service with a parameter text", "SNC1" + record("serv", "rapidConvert") + record("ptxt", "P") + end},
        {"a service with parameter data", "SNC1" + record("serv", "rapidConvert") + record("pdat", "P") + end},
        {"a service name over the bound", "SNC1" + record("serv", std::string(5000, 'x')) + end},
        {"a parameter without a command", "SNC1" + record("ptxt", "P") + end},
        {"an unknown record", "SNC1" + record("what", "P") + end},
        {"bytes after the end", "SNC1" + end + "x"},
        {"an end with a payload", "SNC1" + record("end ", "x")},
        {"a record over the bound", "SNC1" + record("pdat", std::string(CommandRequest::kMaximumRecordSize + 1, 'x'))},
    };
    for (const SCase& testCase : refused) {
        SCOPED_TRACE(testCase.name);
        // A decoder keeps its state from one call to the next, so each case needs a fresh one.
        CommandRequest::CDecoder decoder;
        EXPECT_EQ(decoder.add(testCase.bytes.data(), testCase.bytes.size()),
                  CommandRequest::CDecoder::EState::kRefused);
    }
    // A message over the whole bound, however it is cut into records.
    CommandRequest::CDecoder decoder;
    // A record of 4009 bytes: the 8 of tag and length and a path of 4001.
    std::string piece = record("file", "/" + std::string(4000, 'x'));
    // The magic alone starts a message but doesn't complete one, so the loop below begins in the
    // incomplete state.
    CommandRequest::CDecoder::EState state = decoder.add("SNC1", 4);
    // Ends at the first state other than incomplete, or once the records add up to more than the
    // bound. A decoder without a limit would leave the loop still incomplete and fail the check.
    for (size_t total = 0; (state == CommandRequest::CDecoder::EState::kIncomplete) &&
                           (total <= CommandRequest::kMaximumMessageSize);
         total += piece.size())
        state = decoder.add(piece.data(), piece.size());
    EXPECT_EQ(state, CommandRequest::CDecoder::EState::kRefused);
}

TEST_F(CommandChannelTests, AServiceRequestTravelsWithOddNamesAsTheSameBytes)
{
    SCommandRequest request = sServiceRequest("rapidConvertShowSettings",
                                              {"/sounds/line\nbreak.wav", "/sounds/bad\xff\xfe utf8.wav", "/a b.wav"});
    std::string whole = CommandRequest::encode(request);
    // The bytes are checked through the decoder first and through a real channel afterwards, so a
    // failure shows which of the two changed them.
    EXPECT_EQ(sDecodeAll(whole + whole), (std::vector<SCommandRequest>{request, request}));

    auto channel = makeChannel();
    ASSERT_TRUE(channel->start());
    EXPECT_EQ(deliver(request), CommandRequest::EDelivery::kDelivered);
    EXPECT_EQ(mTaken, (std::vector<SCommandRequest>{request}));
}

TEST_F(CommandChannelTests, ProgramsStartedTogetherFindOneInstance)
{
    std::string record = mRuntime.mPath + "/record";
    // The started programs read both variables. With a count of 2, the one that becomes the
    // instance ends after recording its own request and the other's.
    SEnvironmentScope instance{{"SONARIUM_TEST_RECORD", record.c_str()}, {"SONARIUM_TEST_COUNT", "2"}};
    // -1 marks a program that has not reported back, so it can't be mistaken for a good exit.
    int statuses[2] = {-1, -1};
    std::atomic<int> done = 0;
    // Each program runs from its own thread, as the call returns only with its exit status.
    // Neither waits for the other to start.
    std::thread first([&] {
        statuses[0] = sRunProgram({SONARIUM_COMMAND_CHANNEL_INSTANCE, "/first.wav"});
        done++;
    });
    std::thread second([&] {
        statuses[1] = sRunProgram({SONARIUM_COMMAND_CHANNEL_INSTANCE, "--command", "Edit", "/second.wav"});
        done++;
    });
    // Twice the minute after which an instance gives up by itself, so a lost request shows as exit
    // status 3 and not as a timeout here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load() == 2; }, 120000));
    first.join();
    second.join();
    // Both have to end well: the one that handed its request over as well as the one that
    // listened.
    EXPECT_EQ(statuses[0], 0);
    EXPECT_EQ(statuses[1], 0);
    std::vector<SCommandRequest> requests = sReadRecordedRequests(record);
    ASSERT_EQ(requests.size(), 2U);
    // Which program becomes the instance, and so records first, is left to chance; the order is
    // not compared.
    EXPECT_THAT(requests, testing::UnorderedElementsAre(sRequest(std::nullopt, {"/first.wav"}),
                                                        sRequest("Edit", {"/second.wav"})));
}

} // namespace
