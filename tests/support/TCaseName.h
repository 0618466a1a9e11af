#pragma once

#include <string>

#include <gtest/gtest.h>

// Names each case of a parameterised test after its Name field, in CTest and in failure messages:
// INSTANTIATE_TEST_SUITE_P(Prefix, TSuite, testing::Values(...), TCaseName()).
// Give the case type a PrintTo that prints the name too, so a failure does not print raw bytes.
struct TCaseName
{
    template <typename TCase>
    std::string operator()(const testing::TestParamInfo<TCase>& info) const
    {
        return info.param.Name;
    }
};
