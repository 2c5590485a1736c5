// Two actions that run a range of the working file through a plug-in and put the result in its place: apply gain
// (the built-in gain plug-in on the range's channels, with the gain confirmed in its sheet and kept in the
// preference "applyGainSettings") and apply plug-in (any plug-in instance the session made, on every channel,
// through its settings window when it has one). A plug-in whose output is longer or shorter than the range (a
// tail) replaces the range with all it wrote, and the duration change is reported.

#pragma once

#include "CAudioEditAction.h"

class CAudioPlugin;
struct CAudioEditActionApplyGainInternals;
struct CAudioEditActionApplyPluginInternals;

class CAudioEditActionApplyGain : public CAudioEditAction {
public:
    // Range kind 1 (the selection on its channels) or 2 (the entire content).
    CAudioEditActionApplyGain(UInt32 rangeKind, SAudioEditActionContext* context);
    ~CAudioEditActionApplyGain() override;

private:
    CAudioEditActionApplyGainInternals* mInternals;
};

class CAudioEditActionApplyPlugin : public CAudioEditAction {
public:
    // Takes the plug-in; range kind 1 or 2.
    CAudioEditActionApplyPlugin(CAudioPlugin* plugin, UInt32 rangeKind, SAudioEditActionContext* context);
    ~CAudioEditActionApplyPlugin() override;

private:
    CAudioEditActionApplyPluginInternals* mInternals;
};
