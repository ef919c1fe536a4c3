// Bad local input: key files that hold no usable key, and firmware paths that are no
// firmware file. Each gives its clear result, sends nothing, never blocks and leaves the
// link as it was.
#include "ClientTestSupport.h"
#include "FaultTally.h"
#include "SslUtil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace ondrel::testsupport;
using namespace ondrel::faulttest;
using quorvel::Device;
using quorvel::DeviceError;
using quorvel::SignChallenge;
using quorvel::tcp::Message;
using quorvel::tcp::MessageType;

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

// Writes a fresh EC private key as PEM; encrypted with `passphrase` when one is given.
bool WriteEcKey(const std::string& path, const char* passphrase = nullptr)
{
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!key || file == nullptr) {
        return false;
    }
    const EVP_CIPHER* cipher = passphrase ? EVP_aes_256_cbc() : nullptr;
    const int ok = PEM_write_PrivateKey(file, key.get(), cipher, nullptr, 0, nullptr, const_cast<char*>(passphrase));
    std::fclose(file);
    return ok == 1;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs `call` on a thread of its own. False when it has not returned within `limit`; then
// `release` is run so that it can return and the test never hangs.
bool ReturnsWithin(std::chrono::seconds limit, const std::function<void()>& call, const std::function<void()>& release)
{
    std::promise<void> done;
    std::future<void> returned = done.get_future();
    std::thread worker([&] {
        call();
        done.set_value();
    });
    const bool inTime = returned.wait_for(limit) == std::future_status::ready;
    if (!inTime) {
        release();
    }
    worker.join();
    return inTime;
}

// A writer opening the pipe lets a reader blocked in open() go on; closing it gives EOF.
void OpenAndCloseWriter(const std::string& fifo)
{
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd >= 0) {
        ::close(fd);
    }
}

// A device that answers a challenge request and a level query, recording what it gets.
void ServeChallengeThenLevel(ScriptedServer& server)
{
    server.Serve(Script()
                     .SendConnected()
                     .Answer(OkResponse(ZeroTerminated("5c1f0e")))
                     .Answer(OkResponse(ZeroTerminated("GUEST"))));
}

std::vector<MessageType> RequestTypes(ScriptedServer& server, Device& device)
{
    device.Disconnect();
    EXPECT_TRUE(server.WaitPeerClosed());
    std::vector<MessageType> types;
    for (const Message& message : ParseMessages(server.Received())) {
        types.push_back(message.header.id);
    }
    return types;
}

// ---------------------------------------------------------------------------------------
// Key files

TEST(BadKeyFile, EncryptedKeyIsRefusedWithoutAskingTheTerminal)
{
    InjectFault("encrypted key file", [&] {
        TempDir dir;
        const std::string keyFile = dir.File("USER.priv.pem");
        ASSERT_TRUE(WriteEcKey(keyFile, "secret"));

        // Signing runs in a child whose controlling terminal is a pseudo-terminal that this
        // test watches: asking for a pass phrase there would freeze the operator's window.
        int terminal = -1;
        const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::_exit(SignChallenge("challenge", keyFile).empty() ? 0 : 3);
        }
        std::string shown;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() < deadline
            && shown.find("pass phrase") == std::string::npos) {
            pollfd watch { terminal, POLLIN, 0 };
            if (::poll(&watch, 1, 100) > 0) {
                char buffer[256];
                const ssize_t n = ::read(terminal, buffer, sizeof buffer);
                if (n > 0) {
                    shown.append(buffer, static_cast<std::size_t>(n));
                } else {
                    ended = true; // the child has gone and closed its end
                }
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
    });
}

TEST(BadKeyFile, MalformedKeyFailsAuthenticationBeforeAnswerIsSent)
{
    TempDir dir;
    const std::string goodKey = dir.File("good.priv.pem");
    ASSERT_TRUE(WriteEcKey(goodKey));
    const std::string pem = ReadAll(goodKey);
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        { "truncated key", pem.substr(0, pem.size() / 2) },
        { "key without its end line", pem.substr(0, pem.find("-----END")) },
        { "damaged base64", std::string(pem).replace(pem.find('\n') + 5, 12, "!!!!????****") },
        { "binary junk", std::string("\x30\x82\x01\x00\xff\xfe\x00\x01", 8) },
        { "not UTF-8 text", "-----BEGIN PRIVATE KEY-----\n\xc3\x28\xa0\xa1\n-----END PRIVATE KEY-----\n" },
    };
    for (const auto& c : cases) {
        InjectFault(c.what, [&] {
            const std::string keyFile = dir.Write("USER.priv.pem", BytesOf(c.content));
            ScriptedServer server;
            ServeChallengeThenLevel(server);
            Device device;
            ASSERT_CONNECTED(device, server);

            const DeviceError result = device.Authenticate("USER", keyFile);
            EXPECT_EQ(result.code, 1u);
            EXPECT_EQ(result.message, "error creating signature");
            // The link goes on as before.
            std::string level;
            EXPECT_EQ(device.GetCurrentAuthGroup(level).code, 0u);
            EXPECT_EQ(level, "GUEST");
            EXPECT_EQ(RequestTypes(server, device), (std::vector<MessageType> { MessageType::AUTH_REQUEST, MessageType::GET }));
        });
    }
}

TEST(BadKeyFile, KeyPathThatIsAPipeGivesNoSignatureWithoutBlocking)
{
    InjectFault("key path is a named pipe", [&] {
        TempDir dir;
        const std::string fifo = dir.File("USER.priv.pem");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::vector<uint8_t> signature { 1 };
        const bool returned = ReturnsWithin(
            std::chrono::seconds(5), [&] { signature = SignChallenge("challenge", fifo); },
            [&] { OpenAndCloseWriter(fifo); });
        EXPECT_TRUE(returned) << "SignChallenge waited for a writer of the pipe";
        EXPECT_TRUE(signature.empty());
    });
}

// ---------------------------------------------------------------------------------------
// Firmware paths

TEST(BadFirmwarePath, DirectoryOrPipeIsNoFirmwareFileAndNothingIsSent)
{
    TempDir dir;
    const std::string directory = dir.File("update.zpxfw");
    const std::string fifo = dir.File("stream.zpxfw");
    ASSERT_TRUE(std::filesystem::create_directory(directory));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    for (const std::string& path : { directory, fifo }) {
        InjectFault("firmware path " + path, [&] {
            ScriptedServer server;
            server.Serve(Script().SendConnected().Answer(OkResponse(ZeroTerminated("GUEST"))));
            Device device;
            ASSERT_CONNECTED(device, server);

            DeviceError result;
            const bool returned = ReturnsWithin(
                std::chrono::seconds(5), [&] { result = device.UploadFirmware(path); },
                [&] { OpenAndCloseWriter(fifo); });
            EXPECT_TRUE(returned) << "UploadFirmware waited for a writer of the pipe";
            EXPECT_EQ(result.code, 5u);
            EXPECT_EQ(result.message, "Open Firmware File failed");
            std::string level;
            EXPECT_EQ(device.GetCurrentAuthGroup(level).code, 0u);
            EXPECT_EQ(RequestTypes(server, device), std::vector<MessageType> { MessageType::GET });
        });
    }
}

} // namespace
