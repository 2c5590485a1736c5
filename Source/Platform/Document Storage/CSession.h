// The base of the document sessions behind the session windows: the document's file (held open for reading while
// it exists), per-session settings that the windows keep with the document, the modified flag, and the listener
// that hears when that flag is set. Reading and writing documents are the subclasses' operations.

#pragma once

#include "CEventHandler.h"

class CArrayX;
class CDictionaryX;
class CFileX;
class CString;
struct CSessionInternals;

class CSession : public CEventHandler {
public:
    // The event kind and its parameter ('magn', UInt32 0 or 1) sent to the listener by every setDirty.
    static constexpr OSType kDirtyChangedEventKind = 'Ses1';
    static constexpr OSType kDirtyParameter = 'Ses1';

    // An untitled session, on a copy of the placeholder file.
    CSession();
    explicit CSession(const CFileX& file);
    ~CSession() override;

    bool isDirty() const;
    void setDirty(bool dirty);

    // Not owned; subclasses pass it on to their jobs.
    virtual void setEventHandler(CEventHandler* eventHandler);
    CEventHandler* getEventHandler() const;

    CFileX getFile() const;
    void setFile(const CFileX& file);

    CDictionaryX getSettings() const;
    void setSettings(const CDictionaryX& settings);
    // Copies every key of the source whose text equals none of the excluded strings.
    void setSettingsExcludingKeys(const CDictionaryX& source, const CArrayX& excludedKeys);

    virtual SError readFromFile() = 0;
    virtual SError writeToFile() = 0;
    // Without the dot.
    virtual CString getFileExtension() const = 0;

    // With the extension; "Untitled." and the extension while the file does not exist.
    CString getFileName() const;
    // Without the extension; "Untitled" while the file does not exist.
    virtual CString getName() const;

private:
    CSessionInternals* mInternals;
};
