// The status line's record that a window controller changes: the phase's name (none at first), the text (empty at
// first) and the progress (0 to 1; -1 for an indeterminate one; 0 at first). Observers hear every change of the
// key they observe, at once. Main thread only: its observers update views.

#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class Status {
public:
    enum EKey { kKeyPhase, kKeyText, kKeyProgress };

    static constexpr float kIndeterminateProgress = -1.0F;

    static std::shared_ptr<Status> status() { return std::make_shared<Status>(); }

    const std::optional<std::string>& getPhase() const { return mPhase; }
    void setPhase(const std::optional<std::string>& phase);
    const std::string& getText() const { return mText; }
    void setText(const std::string& text);
    float getProgress() const { return mProgress; }
    void setProgress(float progress);

    using Observer = std::function<void(const Status& status)>;
    // A token for removeObserver.
    int addObserver(EKey key, Observer observer);
    void removeObserver(int token);

private:
    void notify(EKey key);

    std::optional<std::string> mPhase;
    std::string mText;
    float mProgress = 0.0F;
    std::map<int, std::pair<EKey, Observer>> mObservers;
    int mNextToken = 1;
};
