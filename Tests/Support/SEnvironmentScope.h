// Sets environment variables for one scope and puts back what was there (unset ones stay unset), so that a test
// that points the user's folders elsewhere leaves the next test the environment it found.

#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct SEnvironmentScope {
    // A null value unsets the variable.
    explicit SEnvironmentScope(std::initializer_list<std::pair<const char*, const char*>> variables)
    {
        for (const auto& [name, value] : variables) {
            const char* previous = std::getenv(name);
            mPrevious.emplace_back(name, (previous != nullptr) ? std::optional<std::string>(previous) : std::nullopt);
            if (value != nullptr)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    ~SEnvironmentScope()
    {
        for (auto it = mPrevious.rbegin(); it != mPrevious.rend(); ++it)
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
    }
    SEnvironmentScope(const SEnvironmentScope&) = delete;
    SEnvironmentScope& operator=(const SEnvironmentScope&) = delete;

    std::vector<std::pair<std::string, std::optional<std::string>>> mPrevious;
};
