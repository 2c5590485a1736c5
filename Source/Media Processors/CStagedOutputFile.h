// An output file written under a hidden name of its own in its destination folder and given its final name only
// when it is whole, so that a run killed part-way leaves nothing under the final name. A staged file is created
// exclusively and locked for as long as its object lives; the first staging into a folder in a process removes
// the staged files there that no live run holds (with their resource-fork companions).
//
// Creating answers the file system's error; completing passes on the errors of flushing and renaming and leaves
// the staged file to the object, which removes it when it goes unless it was completed.

#pragma once

#include "CFileX.h"

class CFolderX;
struct CStagedOutputFileInternals;

class CStagedOutputFile {
public:
    CStagedOutputFile();
    CStagedOutputFile(const CStagedOutputFile&) = delete;
    CStagedOutputFile& operator=(const CStagedOutputFile&) = delete;
    ~CStagedOutputFile();

    // A new, empty staged file in the folder; one made before by this object goes first.
    SError create(const CFolderX& folder);
    // Where a writer writes; valid after a successful create.
    const CFileX& getFile() const;
    // The staged bytes and any companion reach the disk and take the final file's names, replacing what is there.
    SError complete(const CFileX& finalFile);
    // Removes the staged file, when there is one that was not completed.
    void discard();

    static bool isStagedFileName(const CString& name);

private:
    CStagedOutputFileInternals* mInternals;
};
