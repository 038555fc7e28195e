// One environment variable set for this process and those it starts, for as long as the guard
// lives: a test that fails half-way must not leave its bench or state folder to the next one.
#pragma once

#include <QByteArray>

#include <optional>

class TEnvironmentGuard {
public:
    TEnvironmentGuard(const char *name, const QByteArray &value)
        : Name(name),
          Earlier(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                  : std::nullopt) {
        qputenv(Name, value);
    }
    // Gives the variable back the value it had, or none.
    ~TEnvironmentGuard() {
        if (Earlier)
            qputenv(Name, *Earlier);
        else
            qunsetenv(Name);
    }
    TEnvironmentGuard(const TEnvironmentGuard &) = delete;
    TEnvironmentGuard &operator=(const TEnvironmentGuard &) = delete;

private:
    const char *Name;
    std::optional<QByteArray> Earlier;
};
