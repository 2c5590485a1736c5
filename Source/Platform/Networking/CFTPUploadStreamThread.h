// One FTP upload as a background job on its own thread: a buffer, a dictionary (as its binary property list) or
// a file's whole content. It reports as the HTTP job does: 'Str1' progress, 'Str2' on failure, then 'Thr2'. A
// password (given or in the URL) asks for TLS where the server offers it, and neither the password nor a URL
// holding credentials is ever logged. A user name or password holding a line break or a NUL is refused before
// anything is sent ('Core' 'Parm' logged, 'Str2').

#pragma once

#include "CThreadX.h"

class CData;
class CDictionaryX;
class CFileX;
struct CFTPUploadStreamThreadInternals;

class CFTPUploadStreamThread : public CThreadX {
public:
    CFTPUploadStreamThread(const CString& url, const CString& userName, const CString& password, const CData& data,
                           UInt32 flags, CEventHandler* handler, const CString& statusText);
    CFTPUploadStreamThread(const CString& url, const CString& userName, const CString& password,
                           const CDictionaryX& dictionary, UInt32 flags, CEventHandler* handler,
                           const CString& statusText);
    // The content is read now.
    CFTPUploadStreamThread(const CString& url, const CString& userName, const CString& password, CFileX& file,
                           UInt32 flags, CEventHandler* handler, const CString& statusText);
    ~CFTPUploadStreamThread() override;

    // "ftp://" goes in front of a text that does not begin with it.
    static CString getUploadURL(const CString& url);

    UInt64 doWork() override;

private:
    CFTPUploadStreamThreadInternals* mInternals;
};
