// Writing a file: through a buffered stream or a plain descriptor. Copies of a writer share one state. A writer
// that goes while still open can remove its file, so that an abandoned output leaves nothing half written.

#pragma once

#include "SError.h"

class CFile;
struct CFileWriterInternals;

class CFileWriter {
public:
    explicit CFileWriter(const CFile& file);
    CFileWriter(const CFileWriter& other);
    ~CFileWriter();
    CFileWriter& operator=(const CFileWriter& other) = delete;

    const CFile& getFile() const;

    // Opening an open writer in the same form rewinds it. Buffered: append or create afresh. Unbuffered: append
    // to an existing file under an exclusive lock, or create a file that must not exist yet. A locked file is
    // refused. removeIfOpenAtEnd is kept even when opening fails.
    SError open(bool append, bool buffered, bool removeIfOpenAtEnd);
    // Whence 0 from the start (also for unknown values), 1 from the current position, 2 from the end.
    SError setPos(UInt32 whence, SInt64 offset);
    // Writes every byte, or fails.
    SError write(const void* bytes, UInt64 length);
    // 0 after a failure.
    UInt64 getPos();
    SError setSize(UInt64 size);
    // A stream's bytes reach the system; a descriptor's reach the disk with the file's size, its times not
    // necessarily (they are not worth a journal commit of their own).
    SError flush();
    // Closed whatever happens, and the file then stays whatever removeIfOpenAtEnd says; the error is that of
    // writing back what a stream still buffers (a full disk, a lost network folder), or the system's.
    SError close();

private:
    CFileWriterInternals* mInternals;
};
