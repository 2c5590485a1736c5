// The editor window of the edit benchmarks: it shows nothing and confirms every sheet in its call, so that an
// action runs from its factory to its end on the main loop alone.

#pragma once

#include "CAudioEditActionUI.h"

class SConfirmingEditUI : public CAudioEditActionUIInterface {
public:
    void showProgressSheet(SAudioEditActionUIInfo*, const SAudioEditActionProgressUIInfo&) override {}
    void hideProgressSheet(SAudioEditActionUIInfo*) override {}
    void showAlert(SAudioEditActionUIInfo*, const CString&, const CString&, const CString&) override {}
    void showSheet(SAudioEditActionUIInfo*, const CString&, FAudioEditActionCompletionProc completion,
                   void* userData) override
    {
        completion(userData, 0);
    }
    void updateViews(SAudioEditActionUIInfo*, EAudioEditViewUpdate, const CTimeInfo*, const CTimeInfo*,
                     CEditMediaFile*) override {}
};
