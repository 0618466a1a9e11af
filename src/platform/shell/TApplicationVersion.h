#pragma once

#include <cstdint>

#include <QString>

// The program's version, set once in the build and compiled in.
struct TApplicationVersion
{
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Release = 0;
    std::uint16_t Build = 0;

    // "major.minor.release.build"
    QString ToString() const;
};

TApplicationVersion GetApplicationVersion();
