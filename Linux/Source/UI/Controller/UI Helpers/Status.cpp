/*
 * Stores the phase, text and progress, and calls a key's observers right after its value is
 * stored, even when the value is unchanged.
 */
#include "Status.h"

#include <vector>

void Status::setPhase(const std::optional<std::string>& phase)
{
    mPhase = phase;
    notify(kKeyPhase);
}

void Status::setText(const std::string& text)
{
    mText = text;
    notify(kKeyText);
}

void Status::setProgress(float progress)
{
    mProgress = progress;
    notify(kKeyProgress);
}

int Status::addObserver(EKey key, Observer observer)
{
    mObservers.emplace(mNextToken, std::make_pair(key, std::move(observer)));
    return mNextToken++;
}

void Status::removeObserver(int token)
{
    mObservers.erase(token);
}

void Status::notify(EKey key)
{
    // An observer may remove observers while it runs.
    std::vector<int> tokens;
    for (const auto& [token, observer] : mObservers) {
        if (observer.first == key)
            tokens.push_back(token);
    }
    // Each token is looked up again, so an observer removed earlier in this round is skipped; one
    // added meanwhile waits for the next change.
    for (int token : tokens) {
        auto found = mObservers.find(token);
        if (found != mObservers.end())
            found->second.second(*this);
    }
}
