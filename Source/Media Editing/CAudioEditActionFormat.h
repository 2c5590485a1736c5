// The actions that change the working file's format as a whole. Add/remove channels and resample build a new
// working file from the current one through a pipeline (a mixer for stereo to mono, else the converter that the
// connection inserts) and make it the context's when it is complete; the old one stays with the undo state.
// Change sample rate relabels the file, keeping every sample and every stored time's sample position. Each asks
// for the new format on its own sheet, over a copy of the working file's description shown as integer AIFF; an
// unchanged value changes nothing. Each ends with the sample-rate-changed flag, on which the session moves the
// stored times to the new rate and keeps the selected channels the new file has.

#pragma once

#include "CAudioEditAction.h"

struct CAudioEditActionAddRemoveChannelsInternals;
struct CAudioEditActionChangeSampleRateInternals;
struct CAudioEditActionResampleInternals;

class CAudioEditActionAddRemoveChannels : public CAudioEditAction {
public:
    explicit CAudioEditActionAddRemoveChannels(SAudioEditActionContext* context);
    ~CAudioEditActionAddRemoveChannels() override;

private:
    CAudioEditActionAddRemoveChannelsInternals* mInternals;
};

class CAudioEditActionChangeSampleRate : public CAudioEditAction {
public:
    explicit CAudioEditActionChangeSampleRate(SAudioEditActionContext* context);
    ~CAudioEditActionChangeSampleRate() override;

private:
    CAudioEditActionChangeSampleRateInternals* mInternals;
};

class CAudioEditActionResample : public CAudioEditAction {
public:
    explicit CAudioEditActionResample(SAudioEditActionContext* context);
    ~CAudioEditActionResample() override;

private:
    CAudioEditActionResampleInternals* mInternals;
};
