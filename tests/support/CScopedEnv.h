#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets an environment variable for the life of a test, then puts back what was there.
class CScopedEnv
{
public:
    CScopedEnv(const char* name, const std::string& value) : m_strName(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~CScopedEnv()
    {
        if (m_old)
            ::setenv(m_strName.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_strName.c_str());
    }
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string m_strName;
    std::optional<std::string> m_old;
};
