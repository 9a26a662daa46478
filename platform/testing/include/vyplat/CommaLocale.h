#pragma once
// Test support: the whole process in a locale whose decimal point is a comma,
// as the program's toolkit sets it from LANG or LC_ALL when it starts, for as
// long as the guard lives. tools/install-deps.sh generates the locale.
#include <clocale>
#include <string>

namespace vyplat_testing {

class CommaLocale {
public:
    CommaLocale() : m_saved(std::setlocale(LC_ALL, nullptr))
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
            if (std::setlocale(LC_ALL, name)) {
                m_active = *std::localeconv()->decimal_point == ',';
                break;
            }
    }
    ~CommaLocale() { std::setlocale(LC_ALL, m_saved.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // False when the locale is not installed: a test asserts it.
    bool active() const { return m_active; }

private:
    std::string m_saved;
    bool m_active = false;
};

} // namespace vyplat_testing
