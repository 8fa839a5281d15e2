#pragma once

#include <QString>

enum class Environment { development, production };

// "Environment.development" / "Environment.production".
QString environmentToString(Environment environment);

// Process-wide build environment flag. The main entry sets production before
// the log opens, so the log threshold is fixed from it.
class AppConfig {
public:
    static AppConfig &instance();

    Environment environment() const { return m_environment; }
    void setEnvironment(Environment environment) { m_environment = environment; }

private:
    AppConfig() = default;
    Environment m_environment = Environment::development;
};
