/*
 * Drives the FTP, HTTP and link calls against servers on the loopback interface, a temporary
 * folder and a fake desktop. The fixtures open a session first and then a connection on it, and
 * each test calls through that connection. Results are judged from outside the client: by what the
 * server holds, what is left in the folder, and which links the desktop was asked to launch.
 * Failure tests also check that no partial file or data stays behind.
 */
#include "platform/files/temp_folder.h"
#include "platform/host/transfer.h"
#include "platform/net/internet.h"
#include "platform/net/loopback_servers.h"
#include "platform/shell/fake_desktop.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace velto {
namespace {

using testing::FtpServer;
using testing::HttpAnswer;
using testing::HttpServer;
using testing::TempFolder;

// Shared by the callback and the tests because note_progress makes no use of its Param. It
// outlives a single test, so the fixture's SetUp clears it.
std::vector<std::pair<int32_t, int32_t>>& progress_seen()
{
    static std::vector<std::pair<int32_t, int32_t>> seen;
    return seen;
}

void note_progress(Param, int32_t kind, int32_t bytes)
{
    progress_seen().emplace_back(kind, bytes);
}

// Adds up the reports of one kind. How many calls a transfer makes isn't fixed, so tests compare
// the sum and not the single reports.
int64_t progress_total(int32_t kind)
{
    int64_t total = 0;
    for (auto [seen_kind, bytes] : progress_seen())
        total += seen_kind == kind ? bytes : 0;
    return total;
}

class FtpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before the session opens, so no report of an earlier test is counted.
        progress_seen().clear();
        ASSERT_EQ(INOpenInternet(&session, note_progress, nullptr), 0);
        ASSERT_EQ(INConnectFtp(&session, &ftp, server.address(), "mario", "segreto"), 0);
    }
    void TearDown() override
    {
        // The connection is closed before the session it was opened on.
        INCloseInternet(&ftp);
        INCloseInternet(&session);
    }

    // Declared first and so destroyed last. Its destructor joins the server thread, which stays in
    // serve() until the client's connection ends.
    FtpServer server{"mario", "segreto"};
    InternetSession session;
    FtpConnection ftp;
    TempFolder folder;
};

TEST_F(FtpTest, GetsPutsAndDeletesFilesWithProgress)
{
    std::string price_list(70000, 'x');
    server.put("listino.txt", price_list);
    FileSpec local = folder.spec("listino.txt");
    ASSERT_EQ(INFtpGetFile(&ftp, "listino.txt", &local, ftp_transfer_binary, 0), 0);
    // Compared inside EXPECT_TRUE so that a failure doesn't print 70000 characters.
    EXPECT_TRUE(folder.read("listino.txt") == price_list);
    EXPECT_EQ(progress_total(in_progress_received), 70000);
    // The data may pass through a ".part" file, which must be gone once the transfer succeeds.
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/listino.txt.part"));

    folder.write("ordine.txt", "ORD 1\r\nORD 2\r\n");
    FileSpec order = folder.spec("ordine.txt");
    ASSERT_EQ(INFtpPutFile(&ftp, &order, "ordine.txt", ftp_transfer_binary), 0);
    EXPECT_EQ(server.get("ordine.txt"), "ORD 1\r\nORD 2\r\n");
    // Two lines of 7 bytes, CRLF included. Binary mode leaves the line ends as they are.
    EXPECT_EQ(progress_total(in_progress_sent), 14);

    // Starts at 1 so that the 0 below proves the call wrote it.
    Result error = 1;
    ASSERT_EQ(INFtpDeleteFile(&ftp, "ordine.txt", &error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(server.has("ordine.txt"));
}

TEST_F(FtpTest, KeepsAnExistingLocalFileUnlessReplacingIsAsked)
{
    server.put("listino.txt", "nuovo");
    folder.write("listino.txt", "vecchio");
    FileSpec local = folder.spec("listino.txt");
    // With flags of 0 an existing file makes the download fail, and its content stays.
    EXPECT_LT(INFtpGetFile(&ftp, "listino.txt", &local, ftp_transfer_binary, 0), 0);
    EXPECT_EQ(folder.read("listino.txt"), "vecchio");

    // This form takes the folder and the local name apart, so the spec names no file.
    FileSpec into = folder.spec();
    ASSERT_EQ(
        INFtpGetFileInto(&ftp, "listino.txt", &into, "listino.txt", ftp_transfer_binary, in_replace_existing),
        0);
    EXPECT_EQ(folder.read("listino.txt"), "nuovo");
}

TEST_F(FtpTest, AMissingFileFailsWithTheServersAnswerAndLeavesNothing)
{
    FileSpec local = folder.spec("manca.txt");
    EXPECT_LT(INFtpGetFile(&ftp, "manca.txt", &local, ftp_transfer_binary, 0), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    char text[8];
    int32_t number = 0;
    // Read straight after the failed download, before another command can replace the last
    // response.
    ASSERT_EQ(INGetLastResponse(&number, text, sizeof text), 1);
    EXPECT_EQ(number, 550);
    // The server's "550 no such file" is cut to 7 characters plus the terminator, while the number
    // arrives whole.
    EXPECT_STREQ(text, "550 no ");

    Result error = 0;
    EXPECT_LT(INFtpDeleteFile(&ftp, "manca.txt", &error), 0);
    EXPECT_LT(error, 0);
}

TEST(Ftp, AWrongPasswordOrACommandInANameIsRefused)
{
    FtpServer server{"mario", "segreto"};
    InternetSession session;
    FtpConnection ftp;
    ASSERT_EQ(INOpenInternet(&session, nullptr, nullptr), 0);
    EXPECT_LT(INConnectFtp(&session, &ftp, server.address(), "mario", "sbagliata"), 0);
    // A refused login must not leave the password in the connection record.
    EXPECT_TRUE(ftp.password.empty());

    ASSERT_EQ(INConnectFtp(&session, &ftp, server.address(), "mario", "segreto"), 0);
    server.put("a.txt", "a");
    // The server reads commands line by line, so this name, sent as it stands, would make "DELE
    // a.txt" a second command. It is refused before that, and the null error pointer is accepted.
    EXPECT_EQ(INFtpDeleteFile(&ftp, "x\r\nDELE a.txt", nullptr), GEN_ERR_BAD_PARAM);
    EXPECT_TRUE(server.has("a.txt"));
}

class HttpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(INOpenInternet(&session, nullptr, nullptr), 0);
        ASSERT_EQ(INConnectHttp(&session, &http, server.address(), "", ""), 0);
    }

    HttpServer server;
    InternetSession session;
    HttpConnection http;
    TempFolder folder;
};

TEST_F(HttpTest, ABodySentInSmallPiecesArrivesWholeInAFileAndInMemory)
{
    std::string body;
    // The alphabet repeats every 26 bytes and 1000 is no multiple of 26, so a lost or doubled
    // piece shifts the letters and fails the comparison.
    for (int i = 0; i < 40000; ++i)
        body += static_cast<char>('a' + i % 26);
    // The true length is announced, and the body leaves in 40 pieces of 1000 bytes.
    server.route("/disp?art=1", {200, body, std::string::npos, 1000});
    FileSpec file = folder.spec("disp.txt");
    ASSERT_EQ(INHttpGetFile(&http, "/disp?art=1", &file, 0), 0);
    EXPECT_TRUE(folder.read("disp.txt") == body);
    EXPECT_EQ(server.last_request(), "GET /disp?art=1 HTTP/1.0");

    OwnedHandle memory(MHAllocHandle(10));
    // The path has no leading slash and must still reach the same route. The handle starts at 10
    // bytes and has to grow to 40000.
    ASSERT_EQ(INHttpGetMemory(&http, "disp?art=1", memory.get(), 0), 0);
    ASSERT_EQ(MHGetHandleSize(memory.get()), body.size());
    HandleLock lock(memory.get());
    EXPECT_EQ(std::memcmp(lock.get(), body.data(), body.size()), 0);
}

TEST_F(HttpTest, AnErrorStatusOrAShortBodyFailsAndWritesNoFile)
{
    server.route("/errore", {500, "<html>guasto</html>"});
    // Announces 9000 bytes and sends 5000. "/manca" has no route, so the server answers 404.
    server.route("/corto", {200, std::string(5000, 'c'), 9000});
    for (const char* object : {"/errore", "/corto", "/manca"}) {
        SCOPED_TRACE(object);
        FileSpec file = folder.spec("scarico.txt");
        EXPECT_LT(INHttpGetFile(&http, object, &file, 0), 0);
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
        EXPECT_LT(INHttpRequest(&http, object), 0);
        OwnedHandle memory(MHAllocHandle(10));
        EXPECT_LT(INHttpGetMemory(&http, object, memory.get(), 0), 0);
        // The handle held 10 bytes before the call, so failure empties it and doesn't just leave
        // it alone.
        EXPECT_EQ(MHGetHandleSize(memory.get()), 0u) << "nothing of a body cut short";
    }
}

TEST_F(HttpTest, ARequestIsReadBackInPieces)
{
    server.route("/q", {200, "0123456789"});
    ASSERT_EQ(INHttpRequest(&http, "/q"), 0);
    char buffer[4];
    int32_t got = 0;
    std::string read;
    // The end is a result of 0 with a count of 0. With 4 bytes of room, ten digits take at least
    // three reads before that.
    while (INHttpRead(&http, buffer, sizeof buffer, &got) == 0 && got > 0)
        read.append(buffer, static_cast<size_t>(got));
    EXPECT_EQ(read, "0123456789");
    EXPECT_EQ(INHttpRead(&http, buffer, sizeof buffer, nullptr), IN_ERR_NO_COUNT);
}

TEST(Links, OnlyMailAndWebAddressesAreOpened)
{
    LinkSession links;
    ASSERT_EQ(INOpenBrowserSession(&links), 0);
    // With no desktop a link that would be opened says the desktop is not ready.
    struct Case
    {
        const char* text;
        Result result;
    } cases[] = {
        {"MailTo:uffici@example.it", GEN_ERR_NOT_READY},
        {"mailto:", GEN_ERR_NOT_READY},
        {"www.example.it", GEN_ERR_NOT_READY},
        {"https://example.it/listino", GEN_ERR_NOT_READY},
        {"mailto", GEN_ERR_NOT_READY}, // six characters: a web address
        {"file:///etc/passwd", GEN_ERR_BAD_PARAM},
        {"javascript://x", GEN_ERR_BAD_PARAM},
        {"", GEN_ERR_BAD_PARAM},
    };
    // GEN_ERR_NOT_READY means that the address passed the check and only the launch failed,
    // GEN_ERR_BAD_PARAM that it was refused. The scheme's case doesn't matter, a web address may
    // lack a scheme, and an empty recipient passes.
    for (const Case& c : cases)
        EXPECT_EQ(INOpenUrl(&links, c.text), c.result) << c.text;
    INCloseBrowserSession(&links);
}

TEST(Links, AMailLinkNamesOnlyItsRecipient)
{
    test::FakeDesktop desktop;
    LinkSession links;
    ASSERT_EQ(INOpenBrowserSession(&links), 0);
    EXPECT_EQ(INOpenUrl(&links, "MAILTO:ordini+web@example.it"), 0);
    EXPECT_EQ(INOpenUrl(&links, "mailto:a@example.it?attach=/home/u/.ssh/id_rsa&body=x y"), 0);
    EXPECT_EQ(INOpenUrl(&links, "http://example.it/listino?anno=2026"), 0);
    // In a mail link "?", "/", "&" and the space are escaped, so "?attach=" becomes part of the
    // recipient and adds no field. "+", "@" and "=" stay, the scheme turns to lower case, and the
    // web address keeps its query.
    EXPECT_EQ(desktop.launched, (std::vector<std::string>{
                                    "mailto:ordini+web@example.it",
                                    "mailto:a@example.it%3Fattach=%2Fhome%2Fu%2F.ssh%2Fid_rsa%26body=x%20y",
                                    "http://example.it/listino?anno=2026",
                                }));
}

TEST(TransferSize, IsAlwaysTheSameGuess)
{
    int32_t size = 0;
    // No server is running here: the size is a constant, whatever the arguments are.
    EXPECT_EQ(INGetTransferSize(&size, "server", "user", "password", "/path"), 0);
    EXPECT_EQ(size, in_transfer_size);
}

} // namespace
} // namespace velto
