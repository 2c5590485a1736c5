// The status line of the session windows: the phase's name and either a full-width text or a shorter text beside
// a progress bar, following a Status record. Showing a record binds the fields to it; the bar follows the
// record's later progress changes only.

#pragma once

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class Status;

class StatusView : public QWidget {
public:
    // The bar's steps between 0 and a progress of 1.
    static constexpr int kProgressSteps = 1000;

    explicit StatusView(QWidget* parent = nullptr);
    ~StatusView() override;

    void buildView();
    // Empties both texts and hides the progress text and the bar.
    void awakeFromNib();
    void setStatus(const std::shared_ptr<Status>& status);
    const std::shared_ptr<Status>& getStatus() const { return mStatus; }
    void setShowProgressIndicator(bool show);

    QLabel* getPhaseTextField() const { return mPhaseTextField; }
    QLabel* getFullTextTextField() const { return mFullTextTextField; }
    QLabel* getProgressTextTextField() const { return mProgressTextTextField; }
    QProgressBar* getProgressIndicator() const { return mProgressIndicator; }

private:
    void unbind();
    void showProgress();

    std::shared_ptr<Status> mStatus;
    std::vector<int> mObserverTokens;
    QLabel* mPhaseTextField = nullptr;
    QLabel* mFullTextTextField = nullptr;
    QLabel* mProgressTextTextField = nullptr;
    QProgressBar* mProgressIndicator = nullptr;
};
