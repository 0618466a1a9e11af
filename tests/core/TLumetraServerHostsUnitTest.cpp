#include "core/TLumetraServerHostsUnit.h"

#include <gtest/gtest.h>

namespace {

TEST(TLumetraServerHosts, EnvironmentOverridesOnlyWithAPlainHost)
{
    const std::pair<const char*, const char*> cases[] = {
        {"127.0.0.1:8080", "127.0.0.1:8080"},
        {"localhost", "localhost"},
        {"[::1]:9000", "[::1]:9000"},
        {"  radio.example  ", "radio.example"},
        {"evil.example/path", "catalogue.kolvena.net"},
        {"user@evil.example", "catalogue.kolvena.net"},
        {"http://evil.example", "catalogue.kolvena.net"},
        {"", "catalogue.kolvena.net"},
    };
    for (const auto& [value, expected] : cases) {
        qputenv("KOLVENA_CATALOGUE_HOST", value);
        EXPECT_EQ(TLumetraServerHosts::CatalogueHost(), expected) << value;
    }
    qunsetenv("KOLVENA_CATALOGUE_HOST");
    EXPECT_EQ(TLumetraServerHosts::CatalogueHost(), "catalogue.kolvena.net");
    qputenv("KOLVENA_STREAM_HOST", "127.0.0.1:1");
    EXPECT_EQ(TLumetraServerHosts::StreamHost(), "127.0.0.1:1");
    EXPECT_EQ(TLumetraServerHosts::UpdateHost(), "update.kolvena.net");
    EXPECT_EQ(TLumetraServerHosts::WebHost(), "www.kolvena.net");
}

} // namespace
