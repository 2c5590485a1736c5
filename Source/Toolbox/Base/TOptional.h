// An optional value whose access asserts that a value is present.

#pragma once

#include "Assertions.h"

#include <optional>
#include <utility>

template <typename T> class TOptional {
public:
    TOptional() {}
    TOptional(const T& value) : mValue(value) {}
    TOptional(T&& value) : mValue(std::move(value)) {}

    bool hasValue() const { return mValue.has_value(); }
    // Reading an empty std::optional through * is undefined, so the assertion comes first; both
    // operators come through here.
    const T& getValue() const { AssertFailUnless(mValue.has_value()); return *mValue; }
    T& getValue() { AssertFailUnless(mValue.has_value()); return *mValue; }
    // The result may refer to defaultValue itself, so a temporary passed here must not be used
    // past the end of the full expression.
    const T& getValue(const T& defaultValue) const { return mValue.has_value() ? *mValue : defaultValue; }

    const T& operator*() const { return getValue(); }
    T& operator*() { return getValue(); }
    const T* operator->() const { return &getValue(); }
    T* operator->() { return &getValue(); }

    // Two empty optionals are equal, and an empty one differs from any value.
    bool operator==(const TOptional& other) const { return mValue == other.mValue; }

    void setValue(const T& value) { mValue = value; }
    void removeValue() { mValue.reset(); }

private:
    std::optional<T> mValue;
};
