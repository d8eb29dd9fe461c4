#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qorvex::test {

// Sets or removes environment variables for the life of the object and puts the old values back
// afterwards. The environment belongs to the whole process: use it only in tests that start no
// threads of their own while it is in effect.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    ScopedEnv& set(const std::string& name, const std::string& value);
    ScopedEnv& unset(const std::string& name);

private:
    void remember(const std::string& name);
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace qorvex::test
