// The base of view controllers that present alerts and errors as sheets on their view's window and own the
// notification observers they register (all removed when the controller goes). A view that is in no window
// (no parent) shows no sheet.

#pragma once

#include "AlertService.h"

#include <functional>
#include <memory>
#include <vector>

class CDictionary;
class CNotificationCenter;
class QWidget;

class SheetPresentingViewController {
public:
    using ModalResponseProc = std::function<void(int modalResponse)>;
    using NotificationProc = std::function<void(const CString& name, const void* senderRef, const CDictionary& info)>;

    SheetPresentingViewController();
    SheetPresentingViewController(const SheetPresentingViewController&) = delete;
    SheetPresentingViewController& operator=(const SheetPresentingViewController&) = delete;
    virtual ~SheetPresentingViewController();

    QWidget* getView() const { return mView; }
    // Not owned: the view lives in its window.
    void setView(QWidget* view) { mView = view; }

    // Empty texts when none are given; the completion gets 1000 + the clicked button's index.
    void presentAlertSheet(SAlertRequest::EStyle style, const TOptional<CString>& messageText,
                           const TOptional<CString>& informativeText, const std::vector<CString>& buttonTitles,
                           ModalResponseProc completion);
    // The error's text in an alert with one button; the completion (replacing an earlier one) runs when it ends.
    void presentError(const CString& errorText, std::function<void()> completion);
    // Observes the name (from that sender, or any when null) on the center until the controller goes.
    void addNotificationObserver(CNotificationCenter& center, const CString& name, const void* senderRef,
                                 NotificationProc proc);
    size_t getNotificationObserverCount() const { return mNotificationObservers.size(); }

private:
    struct SObserver;

    bool isInWindow() const;

    QWidget* mView = nullptr;
    std::function<void()> mPresentErrorCompletionProc;
    std::vector<std::unique_ptr<SObserver>> mNotificationObservers;
};
