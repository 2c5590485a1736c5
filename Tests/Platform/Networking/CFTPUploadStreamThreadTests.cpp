#include "CData.h"
#include "CFTPUploadStreamThread.h"
#include "CFileX.h"
#include "TransferEvents.h"

#include "../Events/EventTestSupport.h"
#include "../Files/FilesTestSupport.h"
#include "SLogRecorder.h"
#include "LoopbackSockets.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace EventTestSupport;
using namespace FilesTestSupport;

// An FTP server on 127.0.0.1 that takes one upload in passive mode and records the commands and the bytes. It
// offers no TLS, so a client that asks for it must go on without.
class CLocalFTPServer {
public:
    CLocalFTPServer()
    {
        mListener = sListenOnLoopback(mPort, 2);
        mThread = std::thread([this] { serve(); });
    }
    ~CLocalFTPServer()
    {
        mIsStopping = true;
        mThread.join();
        ::close(mListener);
    }

    unsigned short getPort() const { return mPort; }
    std::string getURL(const std::string& path) const { return "ftp://127.0.0.1:" + std::to_string(mPort) + path; }
    std::vector<std::string> getCommands()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mCommands;
    }
    std::string getUpload()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mUpload;
    }

private:
    bool waitFor(int descriptor) { return sWaitFor(descriptor, POLLIN, mIsStopping); }

    void send(int connection, const std::string& line)
    {
        std::string text = line + "\r\n";
        (void) !::send(connection, text.data(), text.size(), MSG_NOSIGNAL);
    }

    bool readLine(int connection, std::string& buffer, std::string& line)
    {
        size_t end;
        while ((end = buffer.find("\r\n")) == std::string::npos) {
            char bytes[512];
            ssize_t count = waitFor(connection) ? ::recv(connection, bytes, sizeof(bytes), 0) : 0;
            if (count <= 0)
                return false;
            buffer.append(bytes, (size_t) count);
        }
        line = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        return true;
    }

    std::string receiveAll(int listener)
    {
        if (!waitFor(listener))
            return "";
        int data = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        std::string bytes;
        char buffer[4096];
        ssize_t count;
        while (waitFor(data) && ((count = ::recv(data, buffer, sizeof(buffer), 0)) > 0))
            bytes.append(buffer, (size_t) count);
        ::close(data);
        return bytes;
    }

    void serve()
    {
        if (!waitFor(mListener))
            return;
        int connection = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        send(connection, "220 ready");
        std::string buffer, line;
        int dataListener = -1;
        while (readLine(connection, buffer, line)) {
            {
                std::lock_guard<std::mutex> lock(mLock);
                mCommands.push_back(line);
            }
            std::string verb = line.substr(0, line.find(' '));
            if (verb == "USER")
                send(connection, "331 password please");
            else if (verb == "PASS")
                send(connection, "230 logged in");
            else if (verb == "PWD")
                send(connection, "257 \"/\"");
            else if ((verb == "CWD") || (verb == "TYPE"))
                send(connection, "250 fine");
            else if (verb == "EPSV") {
                unsigned short port = 0;
                dataListener = sListenOnLoopback(port, 2);
                send(connection, "229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)");
            } else if (verb == "STOR") {
                send(connection, "150 go ahead");
                std::string upload = receiveAll(dataListener);
                {
                    std::lock_guard<std::mutex> lock(mLock);
                    mUpload = upload;
                }
                send(connection, "226 stored");
            } else if (verb == "QUIT") {
                send(connection, "221 bye");
                break;
            } else
                send(connection, "500 not here");
        }
        if (dataListener >= 0)
            ::close(dataListener);
        ::close(connection);
    }

    int mListener;
    unsigned short mPort = 0;
    std::atomic<bool> mIsStopping{false};
    std::mutex mLock;
    std::vector<std::string> mCommands;
    std::string mUpload;
    std::thread mThread;
};

class CFTPUploadStreamThreadTests : public testing::Test {
protected:
    std::string runUntilEnded(CThreadX& job)
    {
        mHandler.mAction = [this](const CEvent& event) {
            if (event.getKind() == kTransferProgressKind) {
                UInt32 showsProgress = 0;
                event.getParameter(kShowProgressParameter, 'magn', 4, &showsProgress);
                Float32 fraction = -1;
                if (showsProgress == 1)
                    event.getParameter(CThreadX::kProgressParameter, 'sing', 4, &fraction);
                mFractions.push_back(fraction);
            }
            if (event.getKind() == CThreadX::kEndedKind)
                mMain.getLoop().quit();
        };
        EXPECT_EQ(job.start(), kNoError);
        SWatchdog watchdog(mMain.getLoop());
        EXPECT_TRUE(mMain.getLoop().run());
        return mHandler.takeKinds();
    }

    SMainLoopScope mMain;
    SRecordingHandler mHandler;
    std::vector<Float32> mFractions;
};

TEST_F(CFTPUploadStreamThreadTests, UploadsTheBytesAskingForTLSFirst)
{
    CLocalFTPServer server;
    SLogRecorder recorder;
    std::string bytes(70000, 'u');
    CFTPUploadStreamThread job(CString(server.getURL("/in/list.plist").c_str()), CString("uploader"),
            CString("an0ther-secret"), CData(bytes.data(), (UInt32) bytes.size()), CThreadX::kFlagPostEvents,
            &mHandler, CString());
    std::string kinds = runUntilEnded(job);
    EXPECT_EQ(kinds.find("Str2"), std::string::npos) << kinds;
    EXPECT_EQ(kinds.substr(kinds.size() - 4), "Thr2");
    EXPECT_EQ(server.getUpload(), bytes);

    // "Connecting...", then fractions up to the whole.
    ASSERT_GE(mFractions.size(), 2u);
    EXPECT_EQ(mFractions[0], -1);
    EXPECT_FLOAT_EQ(mFractions.back(), 1.0f);

    std::vector<std::string> commands = server.getCommands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0].substr(0, 5), "AUTH ");
    EXPECT_NE(std::find(commands.begin(), commands.end(), "USER uploader"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "STOR list.plist"), commands.end());
    EXPECT_TRUE(SLogRecorder::getErrors().empty());
}

TEST_F(CFTPUploadStreamThreadTests, UploadsAFileReadAtConstruction)
{
    CLocalFTPServer server;
    std::string folder = makeTestFolder("UploadsAFileReadAtConstruction");
    writeFile(folder + "/take.txt", "file content");
    CFileX file(makeFileURL(folder + "/take.txt"), 0);
    CFTPUploadStreamThread job(CString(server.getURL("/take.txt").c_str()), CString(), CString(), file,
            CThreadX::kFlagPostEvents, &mHandler, CString("Sending"));
    writeFile(folder + "/take.txt", "changed later");
    std::string kinds = runUntilEnded(job);
    EXPECT_EQ(kinds.find("Str2"), std::string::npos) << kinds;
    EXPECT_EQ(server.getUpload(), "file content");
    // Without a password, nothing asks for TLS.
    std::vector<std::string> commands = server.getCommands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0], "USER anonymous");
}

TEST_F(CFTPUploadStreamThreadTests, APasswordInTheURLAsksForTLS)
{
    CLocalFTPServer server;
    std::string url = "ftp://uploader:s3cret-word@127.0.0.1:" + std::to_string(server.getPort()) + "/in/list.plist";
    CFTPUploadStreamThread job(CString(url.c_str()), CString(), CString(), CData(CString("bytes").getData()),
            CThreadX::kFlagPostEvents, &mHandler, CString());
    std::string kinds = runUntilEnded(job);
    EXPECT_EQ(kinds.find("Str2"), std::string::npos) << kinds;
    EXPECT_EQ(server.getUpload(), "bytes");
    std::vector<std::string> commands = server.getCommands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0].substr(0, 5), "AUTH ");
    EXPECT_NE(std::find(commands.begin(), commands.end(), "USER uploader"), commands.end());
}

// A user name or password that would end its command and send one of its own: refused, logged without the
// names, and nothing reaches the server.
TEST_F(CFTPUploadStreamThreadTests, NamesThatWouldSendCommandsAreRefusedUnsent)
{
    static const UInt16 sUnitsWithNUL[] = {'u', 's', 'e', 'r', 0, 'x'};
    struct SCase {
        const char* mURLCredentials;
        CString mUserName;
        CString mPassword;
    } cases[] = {
            {"", CString("user\r\nDELE /important"), CString()},
            {"", CString("uploader"), CString("an0ther\r\nDELE /important")},
            {"", CString(sUnitsWithNUL, 6, CString::kEncodingUTF16Native), CString("an0ther-secret")},
            {"user%0D%0ADELE%20%2Fimportant@", CString(), CString()},
    };
    for (const SCase& testCase : cases) {
        CLocalFTPServer server;
        SLogRecorder recorder;
        std::string url = std::string("ftp://") + testCase.mURLCredentials + "127.0.0.1:" +
                std::to_string(server.getPort()) + "/in/list.plist";
        CFTPUploadStreamThread job(CString(url.c_str()), testCase.mUserName, testCase.mPassword,
                CData(CString("bytes").getData()), CThreadX::kFlagPostEvents, &mHandler, CString());
        EXPECT_EQ(runUntilEnded(job), "Str1 Str2 Thr2") << url;
        EXPECT_TRUE(server.getCommands().empty()) << url;
        EXPECT_EQ(SLogRecorder::countErrors("when uploading FTP"), 1u);
        for (const std::string& line : SLogRecorder::getErrors())
            EXPECT_EQ(line.find("DELE"), std::string::npos) << line;
    }
}

TEST_F(CFTPUploadStreamThreadTests, AFailedUploadLogsNoCredentials)
{
    unsigned short closedPort;
    {
        CLocalFTPServer gone;
        closedPort = gone.getPort();
    }
    SLogRecorder recorder;
    std::string url = "ftp://uploader:s3cret-word@127.0.0.1:" + std::to_string(closedPort) + "/in/list.plist";
    CFTPUploadStreamThread job(CString(url.c_str()), CString("uploader"), CString("an0ther-secret"),
            CData(CString("bytes").getData()), CThreadX::kFlagPostEvents | 0x10, &mHandler, CString());
    // Logged even when quiet.
    EXPECT_EQ(runUntilEnded(job), "Str1 Str2 Thr2");
    EXPECT_EQ(SLogRecorder::countErrors("when uploading FTP"), 1u);
    for (const std::string& line : SLogRecorder::getErrors()) {
        EXPECT_EQ(line.find("s3cret-word"), std::string::npos) << line;
        EXPECT_EQ(line.find("an0ther-secret"), std::string::npos) << line;
        EXPECT_EQ(line.find("uploader"), std::string::npos) << line;
    }
}

} // namespace
