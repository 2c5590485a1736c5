// Hands settings objects their root dictionary and makes new containers of the right kind, so that the same
// code writes a settings tree either into memory or straight into a write archive.

#pragma once

class CArrayX;
class CDictionaryX;
class CReadArchive;
class CWriteArchive;
struct CDocumentContextInternals;

class CDocumentContext {
public:
    // In memory: an empty root, or a copy of the dictionary to any depth.
    CDocumentContext();
    explicit CDocumentContext(const CDictionaryX& dictionary);
    // Over an archive, which belongs to the caller and must outlive the context.
    explicit CDocumentContext(CReadArchive& archive);
    explicit CDocumentContext(CWriteArchive& archive);
    ~CDocumentContext();

    CDocumentContext(const CDocumentContext&) = delete;
    CDocumentContext& operator=(const CDocumentContext&) = delete;

    CDictionaryX* getRootDictionary() const;
    // Containers of the write archive, else in memory (also over a read archive).
    CArrayX createArray() const;
    CDictionaryX createDictionary() const;

private:
    CDocumentContextInternals* mInternals;
};
