// Alerts: a message, an informative text, buttons in order (the first is the default) and an optional
// suppression check box. The service that the program installs shows them with QMessageBox; tests install
// scripted doubles. Application-modal runs answer the clicked button's index; window-modal ones (sheets) call their
// completion later with the index. A request from another thread is carried out on the main thread.

#pragma once

#include "CString.h"
#include "TOptional.h"

#include <functional>
#include <vector>

class QWidget;

struct SAlertRequest {
    enum EStyle { kStyleWarning = 0, kStyleInformational = 1, kStyleCritical = 2 };

    EStyle mStyle = kStyleWarning;
    CString mMessageText;
    CString mInformativeText;
    std::vector<CString> mButtonTitles;
    // None: no check box.
    TOptional<CString> mSuppressionButtonTitle;
    // The button Return clicks: questions whose first answer destroys something name a harmless one.
    int mDefaultButtonIndex = 0;
    // The button that Escape and the close box click; -1: they do nothing while there are several buttons.
    int mEscapeButtonIndex = -1;
};

struct SAlertAnswer {
    // 0 for the first button; -1 when the alert ended without a button (its window went).
    int mButtonIndex;
    // The check box was on, not mixed.
    bool mIsSuppressionOn;
};

class AlertService {
public:
    using Completion = std::function<void(const SAlertAnswer& answer)>;

    virtual ~AlertService() = default;

    // Blocks the caller in a modal run of the main loop until a button is clicked.
    virtual SAlertAnswer runAppModal(const SAlertRequest& request) = 0;
    // A sheet on the window; returns at once. A window that already has a sheet drops the request (no call).
    virtual void beginSheet(const SAlertRequest& request, QWidget* window, Completion completion) = 0;

    // The installed service: the QMessageBox one unless another was installed (not owned; nullptr restores it).
    static AlertService& getCurrent();
    static void setCurrent(AlertService* service);

    // What a user may read of a text: each line in the log's report form keeps its words and what was being done,
    // not its time, source file, function and line, and an error that has no words of its own loses its domain
    // and code. The log keeps them all. Every text the QMessageBox binding shows passes through it.
    static CString getUserText(const CString& text);
};

// The QMessageBox binding.
class QtAlertService : public AlertService {
public:
    SAlertAnswer runAppModal(const SAlertRequest& request) override;
    void beginSheet(const SAlertRequest& request, QWidget* window, Completion completion) override;
};
