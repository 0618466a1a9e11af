/*
 * Checks how requests built on THttpHandle choose a proxy, clean the agent text, encode the
 * address and check TLS certificates. Proxy tests store a user proxy that points at the fixture
 * server and fetch an address where nothing listens. Success, with the server recording a proxied
 * request, shows the proxy was used; hfConnect with no recorded request shows the request went
 * direct. TLS tests make a self-signed certificate with openssl and check it is refused by default
 * and accepted once given as the trusted authority file.
 */
#include "platform/http/THttpHandle.h"

#include <chrono>

#include <gtest/gtest.h>

#include <QProcess>

#include "TFixtureServer.h"
#include "platform/http/THttpDownload.h"
#include "platform/http/TUserProxySettings.h"
#include "support/TScopedUserEnvironment.h"

using namespace std::chrono_literals;

namespace {

// Nothing listens on port 1: a direct request fails at once, one through the fixture server (which
// also answers as a forward proxy) succeeds.
const QString UnreachableURL = QStringLiteral("http://127.0.0.1:1/country/");

class THttpHandleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FServer.Start()) << FServer.ErrorText().toStdString();
        // The server serves this file at "/country/", which is the body the proxied request
        // expects.
        FServer.WriteFile("catalogue/country.json", R"([{"id":"0001","nm":"A"}])");
    }

    void StoreProxy(bool isEnabled)
    {
        // Stores the fixture server's own address and port as the user's proxy, enabled or not.
        ASSERT_TRUE(TUserProxySettings::Write({"127.0.0.1", FServer.Port(), isEnabled}));
    }

    THttpResult Get(bool useProxy, QByteArray& body)
    {
        THttpRequest request;
        request.URL = UnreachableURL;
        request.ConnectTimeout = 3s;
        // The proxy is used only when the request asks for it and the stored setting is enabled,
        // as the tests below show.
        request.UseProxy = useProxy;
        return HttpGet(request, 4096, body);
    }

    TScopedUserEnvironment FEnvironment;
    TFixtureServer FServer;
};

TEST_F(THttpHandleTest, RequestsGoThroughTheUsersProxy)
{
    StoreProxy(true);
    QByteArray body;

    const THttpResult result = Get(true, body);

    ASSERT_EQ(result.Code, S_OK) << result.ErrorText.toStdString();
    EXPECT_EQ(body, R"([{"id":"0001","nm":"A"}])");
    const QJsonObject request = FServer.Requests().value(0);
    // A forward proxy receives the absolute URL as its request target, which is why the full
    // unreachable address is recorded.
    EXPECT_TRUE(request.value("proxied").toBool());
    EXPECT_EQ(request.value("target").toString(), UnreachableURL);
}

TEST_F(THttpHandleTest, DirectRequestsIgnoreTheProxy)
{
    struct TCase
    {
        const char* Name;
        bool IsEnabled;
        bool UseProxy;
    };
    // Each case turns off one of the two conditions; either alone is enough to make the request go
    // direct.
    for (const TCase& c :
         {TCase{"proxy disabled", false, true}, TCase{"request without proxy", true, false}}) {
        SCOPED_TRACE(c.Name);
        StoreProxy(c.IsEnabled);
        QByteArray body;

        const THttpResult result = Get(c.UseProxy, body);

        EXPECT_EQ(result.Failure, THttpFailure::hfConnect);
    }
    // Neither case reached the fixture server.
    EXPECT_TRUE(FServer.Requests().isEmpty());
}

TEST_F(THttpHandleTest, EnvironmentProxyIsNotUsed)
{
    // Both spellings are set, yet the request still goes direct and fails to connect.
    qputenv("http_proxy", FServer.BaseURL().toUtf8());
    qputenv("HTTP_PROXY", FServer.BaseURL().toUtf8());
    QByteArray body;

    const THttpResult result = Get(true, body);

    // Unset before the checks run, so later tests in this process do not see the proxy variables.
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");
    EXPECT_EQ(result.Failure, THttpFailure::hfConnect);
    EXPECT_TRUE(FServer.Requests().isEmpty());
}

TEST_F(THttpHandleTest, AgentTextCannotAddHeaderLines)
{
    THttpRequest request;
    request.URL = FServer.URL("/country/");
    request.Agent = QStringLiteral("Player\r\nX-Injected: 1");
    QByteArray body;

    ASSERT_EQ(HttpGet(request, 4096, body).Code, S_OK);

    const QJsonObject headers = FServer.Requests().value(0).value("headers").toObject();
    // CR and LF are removed, not replaced, so the two parts run together inside one header value.
    EXPECT_EQ(headers.value("user-agent").toString(), "PlayerX-Injected: 1");
    EXPECT_FALSE(headers.contains("x-injected"));
}

// A person's stream address may hold spaces and braces as typed; the request carries them encoded.
TEST_F(THttpHandleTest, SpacesAndBracesInTheAddressAreSentEncoded)
{
    THttpRequest request;
    // Space becomes %20 and the braces become %7B and %7D in the recorded target.
    request.URL = FServer.URL("/country/?name=my stream{1}");
    QByteArray body;

    const THttpResult result = HttpGet(request, 4096, body);

    ASSERT_EQ(result.Code, S_OK) << result.ErrorText.toStdString();
    EXPECT_EQ(FServer.Requests().value(0).value("target").toString(), "/country/?name=my%20stream%7B1%7D");
}

} // namespace

namespace {

// A server with a certificate that no system authority signed: trusted only when named explicitly.
class THttpHandleTlsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QProcess openssl;
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                       "-keyout", FEnvironment.TempDir() + "/key.pem", "-out", Certificate()});
        // Waits up to twenty seconds and requires exit code 0, printing openssl's error output
        // otherwise.
        ASSERT_TRUE(openssl.waitForFinished(20000) && openssl.exitCode() == 0)
            << openssl.readAllStandardError().toStdString();
        // TLS is set up before Start, with the same certificate and key openssl just wrote.
        FServer.UseTls(Certificate(), FEnvironment.TempDir() + "/key.pem");
        ASSERT_TRUE(FServer.Start()) << FServer.ErrorText().toStdString();
        FServer.WriteFile("catalogue/genre.json", "[]");
    }

    QString Certificate() const { return FEnvironment.TempDir() + "/cert.pem"; }

    TScopedUserEnvironment FEnvironment;
    TFixtureServer FServer;
};

TEST_F(THttpHandleTlsTest, UntrustedCertificateIsRefused)
{
    THttpRequest request;
    request.URL = FServer.URL("/genre/");
    QByteArray body;

    const THttpResult result = HttpGet(request, 4096, body);

    // The handshake fails before any HTTP request is sent, so the server records nothing.
    EXPECT_EQ(result.Failure, THttpFailure::hfTransfer) << result.ErrorText.toStdString();
    EXPECT_TRUE(FServer.Requests().isEmpty());
}

TEST_F(THttpHandleTlsTest, TrustedCertificateGivesTheDocument)
{
    THttpRequest request;
    request.URL = FServer.URL("/genre/");
    THttpHandle handle(request);
    QByteArray body;
    // Names the generated certificate as the trusted authority for this handle only.
    curl_easy_setopt(handle.Get(), CURLOPT_CAINFO, Certificate().toUtf8().constData());
    curl_easy_setopt(handle.Get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(
        handle.Get(), CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t, std::size_t count, void* target) {
            static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(count));
            return count;
        });

    ASSERT_EQ(handle.Perform(), CURLE_OK) << handle.ErrorText().toStdString();
    EXPECT_EQ(body, "[]");
}

} // namespace
