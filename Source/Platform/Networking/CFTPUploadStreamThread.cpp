#include "CFTPUploadStreamThread.h"

#include "CData.h"
#include "CDictionaryX.h"
#include "CFileX.h"
#include "CLogServices.h"
#include "CNetworkTransfer.h"
#include "TransferEvents.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The whole content, or nothing when it cannot be read (the upload then sends nothing and says so).
CData sReadFile(CFileX& file)
{
    SError error = file.open(CFileX::kOpenModeRead);
    CData data = (error == kNoError) ? file.readData(file.getSize(), &error) : CData();
    (void) file.close();

    return (error == kNoError) ? data : CData();
}

} // namespace

struct CFTPUploadStreamThreadInternals {
    CFTPUploadStreamThreadInternals(CFTPUploadStreamThread& owner, const CString& url, const CString& userName,
                                    const CString& password, const CData& data, const CString& statusText) :
        mData(data), mOwner(owner), mPassword(password),
        mStatusText(statusText.isEmpty() ? CString("Uploading...") : statusText), mURL(url), mUserName(userName),
        mTotal(data.getSize())
    {}

    static void sDidSendBytes(size_t count, void* userData)
    {
        CFTPUploadStreamThreadInternals& internals = *static_cast<CFTPUploadStreamThreadInternals*>(userData);
        internals.mBytesWritten += (UInt32) count;
        postTransferProgress(internals.mOwner, internals.mStatusText,
                (Float32) internals.mBytesWritten / (Float32) internals.mTotal);
    }
    static bool sShouldContinue(void* userData)
    {
        return !static_cast<CFTPUploadStreamThreadInternals*>(userData)->mOwner.shouldStop();
    }

    CData mData;
    CFTPUploadStreamThread& mOwner;
    CString mPassword;
    CString mStatusText;
    CString mURL;
    CString mUserName;
    UInt32 mBytesWritten = 0;
    UInt32 mTotal;
};

CFTPUploadStreamThread::CFTPUploadStreamThread(const CString& url, const CString& userName, const CString& password,
        const CData& data, UInt32 flags, CEventHandler* handler, const CString& statusText) :
    CThreadX(CString("FTP Upload"), flags & ~kFlagStartAtOnce, handler),
    mInternals(new CFTPUploadStreamThreadInternals(*this, url, userName, password, data, statusText))
{
    if ((flags & kFlagStartAtOnce) != 0)
        start();
}

CFTPUploadStreamThread::CFTPUploadStreamThread(const CString& url, const CString& userName, const CString& password,
        const CDictionaryX& dictionary, UInt32 flags, CEventHandler* handler, const CString& statusText) :
    CFTPUploadStreamThread(url, userName, password, dictionary.getBinaryPropertyListData(), flags, handler,
            statusText)
{}

CFTPUploadStreamThread::CFTPUploadStreamThread(const CString& url, const CString& userName, const CString& password,
        CFileX& file, UInt32 flags, CEventHandler* handler, const CString& statusText) :
    CFTPUploadStreamThread(url, userName, password, sReadFile(file), flags, handler, statusText)
{}

CFTPUploadStreamThread::~CFTPUploadStreamThread()
{
    // The body uses the internals.
    stop();
    delete mInternals;
}

CString CFTPUploadStreamThread::getUploadURL(const CString& url)
{
    return url.hasPrefix(CString("ftp://")) ? url : CString("ftp://") + url;
}

// The transfer ends once every byte has been sent and the server has taken the file.
UInt64 CFTPUploadStreamThread::doWork()
{
    // From the body, so that it precedes every other event of the job.
    postTransferConnecting(*this);
    std::unique_ptr<Host::CNetworkTransfer> upload(Host::CNetworkTransfer::createFTPUpload(
            getTransferText(getUploadURL(mInternals->mURL)), getTransferText(mInternals->mUserName),
            getTransferText(mInternals->mPassword)));
    // Names that would end the command they are sent in, and so send commands of their own, are refused unsent.
    if (!upload) {
        LogErrorCode(kParameterError, CString("uploading FTP"));
        postTransferFailed(*this);
        return 0;
    }
    const UInt8* bytes = static_cast<const UInt8*>(mInternals->mData.getBytePtr());
    upload->setBody(std::vector<UInt8>(bytes, bytes + mInternals->mData.getSize()));
    mInternals->mBytesWritten = 0;

    Host::CNetworkTransfer::SCallbacks callbacks;
    callbacks.mDidSendBytes = CFTPUploadStreamThreadInternals::sDidSendBytes;
    callbacks.mShouldContinue = CFTPUploadStreamThreadInternals::sShouldContinue;
    callbacks.mUserData = mInternals;
    Host::CNetworkTransfer::EResult result = upload->perform(callbacks);
    if ((result == Host::CNetworkTransfer::kResultCompleted) || (result == Host::CNetworkTransfer::kResultStopped))
        return 0;

    // Logged even when quiet; the library's fixed text names neither the URL nor the credentials.
    LogErrorCode(makeTransferError(upload->getErrorCode()), CString("uploading FTP"));
    postTransferFailed(*this);

    return 0;
}
