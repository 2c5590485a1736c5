// The clipboard actions: copy the selection to the pasteboard or into a data block (from which the editor opens a
// new session), cut it (copy on all channels, then delete) or delete it. The copying, the audio-edit info and the
// deletion with its markup and view updates are the base's services. Cut writes the pasteboard first: when that
// fails nothing is deleted.

#pragma once

#include "CAudioEditAction.h"

class CData;

class CAudioEditActionCopy : public CAudioEditAction {
public:
    // The selection on its own channels.
    explicit CAudioEditActionCopy(SAudioEditActionContext* context);
    ~CAudioEditActionCopy() override;
};

class CAudioEditActionCopyToData : public CAudioEditAction {
public:
    // The caller's block, filled when the action finishes; never owned.
    CAudioEditActionCopyToData(CData* data, SAudioEditActionContext* context);
    ~CAudioEditActionCopyToData() override;
};

class CAudioEditActionCut : public CAudioEditAction {
public:
    // The selection on all channels.
    explicit CAudioEditActionCut(SAudioEditActionContext* context);
    ~CAudioEditActionCut() override;
};

class CAudioEditActionDelete : public CAudioEditAction {
public:
    explicit CAudioEditActionDelete(SAudioEditActionContext* context);
    ~CAudioEditActionDelete() override;
};
