// Signing challenges with test-time keys, and the authentication exchange on the wire.
#include "Device.h"
#include "DeviceBytes.h"
#include "SslUtil.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <future>

using namespace ondrel::testsupport;
using quorvel::SignChallenge;

namespace {

bool Verifies(const std::string& publicKeyFile, const std::string& text, const Bytes& signature)
{
    FILE* file = std::fopen(publicKeyFile.c_str(), "rb");
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(file ? PEM_read_PUBKEY(file, nullptr, nullptr, nullptr) : nullptr,
                                                            EVP_PKEY_free);
    if (file) {
        std::fclose(file);
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    return key && context && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1
        && EVP_DigestVerify(context.get(), signature.data(), signature.size(), reinterpret_cast<const unsigned char*>(text.data()),
                            text.size())
        == 1;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One pair of each kind for the whole suite.
class Keys : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE((pairs = std::make_unique<KeyPairs>())->made); }
    static void TearDownTestSuite() { pairs.reset(); }
    static std::string Key(const std::string& level) { return pairs->Key(level); }
    static std::string PublicKey(const std::string& level) { return pairs->PublicKey(level); }

    static inline std::unique_ptr<KeyPairs> pairs;
};

// Signing

TEST_F(Keys, FilesThatHoldNoUsablePrivateKeyGiveNoSignatureWithoutBlocking)
{
    const std::string pem = ReadAll(Key("ADMIN"));
    const std::string fifo = pairs->dir.File("pipe.priv.pem");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<const char*, std::string> cases[] = {
        { "missing", pairs->dir.File("missing.priv.pem") },
        { "garbage", pairs->dir.Write("garbage.pem", BytesOf("-----BEGIN nonsense\n\x01\x02")) },
        { "empty", pairs->dir.Write("empty.pem", {}) },
        { "public key alone", PublicKey("USER") },
        { "directory", pairs->dir.Path().string() },
        { "truncated", pairs->dir.Write("truncated.pem", BytesOf(pem.substr(0, pem.size() / 2))) },
        { "no end line", pairs->dir.Write("noend.pem", BytesOf(pem.substr(0, pem.find("-----END")))) },
        { "damaged base64", pairs->dir.Write("damaged.pem", BytesOf(std::string(pem).replace(pem.find('\n') + 5, 12, "!!!!????****"))) },
        { "binary junk", pairs->dir.Write("junk.pem", { 0x30, 0x82, 0x01, 0x00, 0xff, 0xfe, 0x00, 0x01 }) },
        { "not UTF-8", pairs->dir.Write("utf.pem", BytesOf("-----BEGIN PRIVATE KEY-----\n\xc3\x28\xa0\xa1\n-----END PRIVATE KEY-----\n")) },
        { "named pipe", fifo },
    };
    for (const auto& [what, path] : cases) {
        auto signing = std::async(std::launch::async, [path = path] { return SignChallenge("c", path); });
        const bool returned = signing.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (!returned) {
            ::close(::open(fifo.c_str(), O_WRONLY)); // a writer lets a blocked reader go on
        }
        EXPECT_TRUE(returned) << what << ": waited for a writer of the pipe";
        EXPECT_TRUE(signing.get().empty()) << what;
    }
}

// Signing runs in a child whose controlling terminal is a pseudo-terminal this test
// watches: asking for a pass phrase there would freeze the operator's window.
TEST_F(Keys, EncryptedKeyIsRefusedWithoutAskingTheTerminal)
{
    const std::string keyFile = pairs->dir.File("locked.priv.pem");
    ASSERT_TRUE(WritePemKey(keyFile, "EC", "secret"));
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(SignChallenge("challenge", keyFile).empty() ? 0 : 3);
    }
    std::string shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline && shown.find("pass phrase") == std::string::npos) {
        pollfd watch{ terminal, POLLIN, 0 };
        if (::poll(&watch, 1, 100) > 0) {
            char buffer[256];
            const ssize_t n = ::read(terminal, buffer, sizeof buffer);
            ended = n <= 0; // the child has gone and closed its end
            shown.append(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
        }
    }
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ::close(terminal);
    EXPECT_EQ(shown.find("pass phrase"), std::string::npos) << "the terminal showed: " << shown;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no signature expected, status " << status;
}

// Exchanges with the device

// Runs Authenticate against a device that answers with `answers`; returns every message the Device sent.
std::vector<Message> Authenticate(const std::string& level, const std::string& keyFile, std::vector<Message> answers, DeviceError& result)
{
    Script script;
    script.SendConnected();
    for (Message& answer : answers) {
        script.Answer(std::move(answer));
    }
    ScriptedServer server;
    server.Serve(script);
    Device device;
    if (device.Connect(server.Host(), server.Port()).failed()) {
        ADD_FAILURE() << "no connection";
        return {};
    }
    result = device.Authenticate(level, keyFile);
    EXPECT_TRUE(device.IsConnected());
    device.Disconnect();
    EXPECT_TRUE(server.WaitPeerClosed());
    return ParseMessages(server.Received());
}

TEST_F(Keys, GuestSendsItsNameAloneAndNothingElse)
{
    DeviceError result;
    const auto sent = Authenticate("GUEST", pairs->dir.File("no-such-key.pem"), { OkResponse() }, result);
    EXPECT_EQ(result.code, DeviceError::OK) << result.message;
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(WireBytes(sent[0]), Concat({ { 33, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0 }, ZeroTerminated("GUEST") }));
}

// The challenge request is bare; the answer is the level's name, its zero and a signature
// over the challenge text (the body's first text, empty when the body is).
TEST_F(Keys, LevelsAnswerWithNameZeroAndSignatureOverTheChallenge)
{
    const struct {
        const char* level;
        const char* keyOf;
        Bytes challengeBody;
        std::string signedText;
    } cases[] = {
        { "USER", "USER", Concat({ ZeroTerminated("challenge-123"), BytesOf("ignored") }), "challenge-123" },
        { "ADMIN", "ADMIN", ZeroTerminated("ec-challenge"), "ec-challenge" },
        { "guest", "ADMIN", ZeroTerminated("xyz"), "xyz" }, // lower case is not the shortcut
        { "USER", "USER", {}, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level + (" over '" + c.signedText + "'"));
        DeviceError result;
        const auto sent = Authenticate(c.level, Key(c.keyOf), { OkResponse(c.challengeBody), OkResponse() }, result);
        EXPECT_EQ(result.code, DeviceError::OK) << result.message;
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(WireBytes(sent[0]), WireBytes(Message(MessageType::AUTH_REQUEST)));
        EXPECT_EQ(sent[1].header.id, MessageType::AUTH_RESPONSE);
        const Bytes name = ZeroTerminated(c.level);
        ASSERT_GT(sent[1].body.size(), name.size());
        EXPECT_EQ(Bytes(sent[1].body.begin(), sent[1].body.begin() + name.size()), name);
        EXPECT_TRUE(Verifies(PublicKey(c.keyOf), c.signedText, Bytes(sent[1].body.begin() + name.size(), sent[1].body.end())));
    }
}

TEST_F(Keys, RefusalsAndUnusableKeysEndTheExchangeWithTheirTexts)
{
    const Bytes locked = Concat({ ZeroTerminated("locked"), BytesOf("x") });
    const struct {
        const char* what;
        std::string keyFile;
        std::vector<Message> answers;
        uint32_t code;
        std::string message;
        std::size_t sent;
    } cases[] = {
        { "missing key",
          pairs->dir.File("USER.missing.pem"),
          { OkResponse(ZeroTerminated("c")) },
          DeviceError::EXCEPTION,
          "error creating signature",
          1 },
        { "encrypted key",
          pairs->dir.File("locked.priv.pem"),
          { OkResponse(ZeroTerminated("c")) },
          DeviceError::EXCEPTION,
          "error creating signature",
          1 },
        { "refused challenge",
          Key("USER"),
          { ErrorResponse(locked) },
          DeviceError::RESPONSE_ERROR,
          "quorvel::Device::RequestValidationlocked\\x00x",
          1 },
        { "refused answer",
          Key("USER"),
          { OkResponse(ZeroTerminated("c")), ErrorResponse(ZeroTerminated("signature does not verify")) },
          DeviceError::RESPONSE_ERROR,
          "Authentification as USER failed.",
          2 },
    };
    ASSERT_TRUE(WritePemKey(pairs->dir.File("locked.priv.pem"), "EC", "secret"));
    for (const auto& c : cases) {
        DeviceError result;
        const auto sent = Authenticate("USER", c.keyFile, c.answers, result);
        EXPECT_EQ(result.code, c.code) << c.what;
        EXPECT_EQ(result.message, c.message) << c.what;
        ASSERT_EQ(sent.size(), c.sent) << c.what; // nothing signed, nothing answered
        EXPECT_EQ(sent[0].header.id, MessageType::AUTH_REQUEST);
    }
}

} // namespace
