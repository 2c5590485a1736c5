// The paste actions: the pasteboard's audio-edit info at the selection (replacing it, or written into the selected
// channels while the others keep their audio), before the first or after the last frame, and a data block copied
// by another editor into a new session. Each carries the pasted markup along, selects the pasted audio and updates
// the views. Pasted audio at another rate shows the rate alert and fails; the pasted bytes come from anywhere, so
// their format is checked before any frame is written.

#pragma once

#include "CAudioEditAction.h"

class CData;
struct CAudioEditActionPasteInternals;

class CAudioEditActionPaste : public CAudioEditAction {
public:
    // A selection of some channels and another length than the pasted audio asks the user first (headless:
    // cancelled, "AEA2").
    explicit CAudioEditActionPaste(SAudioEditActionContext* context);
    ~CAudioEditActionPaste() override;

private:
    CAudioEditActionPasteInternals* mInternals;
};

// The three below place the pasted channels where the pasted bitmap names them: a bitmap that does not match the
// count or names a channel the file lacks fails with 'AEAc' 1.
class CAudioEditActionPasteToBeginning : public CAudioEditAction {
public:
    explicit CAudioEditActionPasteToBeginning(SAudioEditActionContext* context);
    ~CAudioEditActionPasteToBeginning() override;
};

class CAudioEditActionPasteToEnd : public CAudioEditAction {
public:
    explicit CAudioEditActionPasteToEnd(SAudioEditActionContext* context);
    ~CAudioEditActionPasteToEnd() override;
};

class CAudioEditActionPasteFromData : public CAudioEditAction {
public:
    // Reads the data at once; the first step runs on a later pass.
    CAudioEditActionPasteFromData(const CData& data, SAudioEditActionContext* context);
    ~CAudioEditActionPasteFromData() override;
};
