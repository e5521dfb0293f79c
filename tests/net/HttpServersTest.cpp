// The HTTP and encoder outputs of a running zebd against real servers: byte for byte on a plain socket, nginx
// with TLS and authentication, and Icecast with a listener who must see the title.

#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <csignal>

#include "platform/qt/QtLoop.h"
#include "platform/qt/QtNetwork.h"
#include "platform/simulated/TestEnvironment.h"
#include "status/PublicLook.h"
#include "tests/net/Sockets.h"
#include "tests/net/Station.h"
#include "text/OneLine.h"
#include "text/Sha256.h"

namespace zeb {
namespace {

class HttpServersTest : public Station {
 protected:
  HttpServersTest() { AddService(1, control, "<ZEB_NOW_ITEMNAME>", "now.txt"); }

  void Set(const std::string& key, const std::string& name, const std::string& data) {
    std::vector<std::string> command{"settings", "set", key, name, data};
    const bool number = name.find("Port") != std::string::npos || name == "EncoderType1" ||
                        name == "HTTPAuthenticate1" || name == "UseTLS1" || name == "RetrySeconds";
    if (number) command.emplace_back("--number");
    const Finished set = Zebctl(command);
    ASSERT_EQ(set.status, 0) << set.error;
  }
  void SetHttp(const std::string& name, const std::string& data) { Set("Service1\\HTTPRequest", name, data); }
  void SetEncoder(const std::string& name, const std::string& data) { Set("Service1\\Encoder", name, data); }

  void Play(const std::string& title) {
    const Finished sent = Send({"SET_CURRENT_ITEM IType=7 ITitle=\"" + title + "\" AName1=\"Zoë\""});
    ASSERT_EQ(sent.status, 0) << sent.error;
  }
  // What a listener's program finds there: "" when all is right. Meanwhile `feed` is called again and again.
  static std::string Look(
      const PublicPlace& place, const std::function<void()>& feed = [] {}) {
    static int count = 1;
    static char name[] = "test";
    static char* arguments[] = {name, nullptr};
    static const QCoreApplication application(count, arguments);
    TestEnvironment simulated;
    QtLoop loop;
    QtNetwork network(loop);
    Environment environment = {
        loop, simulated.hive, simulated.files, network, simulated.person, simulated.carts, "", ""};
    const Epoch epoch;
    std::optional<std::string> seen;
    const Timer feeding = loop.Every(std::chrono::milliseconds(20), feed);
    loop.Start("look", [&] {
      seen = LookAt(
          environment, [&place] { return &place; }, epoch.Now());
      loop.Quit(0);
    });
    loop.Run();
    return seen.value_or("nothing");
  }
  static std::string Golden(const std::string& name) {
    return ReadFile(std::string(ZEB_TEST_DATA) + "/outputs/golden/" + name);
  }
  static std::string Replaced(std::string text, const std::string& what, const std::string& by) {
    const std::size_t at = text.find(what);
    return at == std::string::npos ? text : text.replace(at, what.size(), by);
  }
  // Tries until a server that has just been started takes connections.
  static Socket AwaitServer(int port) {
    for (int tries = 0; tries < 200; ++tries) {
      Socket made = Socket::Connect(port);
      if (made.Valid()) return made;
      ::poll(nullptr, 0, 50);  // its start tells us nothing to wait for
    }
    return Socket();
  }
  void StartNginx(int port, const std::string& socketOptions, const std::string& location) {
    std::filesystem::create_directories(folder / "htdocs");
    WriteFile(Path("htdocs/now"), "thanks\n");
    WriteFile(Path("htpasswd"), "radio:{PLAIN}geheim\n");
    const std::string certificates = std::string(ZEB_TEST_DATA) + "/qt/certificates/localhost.";
    WriteFile(Path("nginx.conf"),
              "user root root;\ndaemon off;\nmaster_process off;\npid nginx.pid;\nerror_log error.log;\n"
              "events {}\nhttp {\n log_format short '$remote_user $status $request';\n"
              " access_log " +
                  Path("access.log") +
                  " short;\n client_body_temp_path body;\n proxy_temp_path proxy;\n"
                  " fastcgi_temp_path fastcgi;\n uwsgi_temp_path uwsgi;\n scgi_temp_path scgi;\n"
                  " ssl_certificate " +
                  certificates + "pem;\n ssl_certificate_key " + certificates +
                  "key;\n"
                  " server {\n  listen 127.0.0.1:" +
                  std::to_string(port) + socketOptions + ";\n  root " + Path("htdocs") +
                  ";\n  location / { " + location + " }\n }\n}\n");
    nginx = std::make_unique<Process>(std::vector<std::string>{"/usr/sbin/nginx", "-p", Path(""), "-e",
                                                               Path("error.log"), "-c", Path("nginx.conf")});
    ASSERT_TRUE(AwaitServer(port).Valid()) << ReadFile(Path("error.log"));
  }

  std::unique_ptr<Process> nginx;
};

TEST_F(HttpServersTest, SendsTheGoldenRequestOnARealSocket) {
  const Socket server = Socket::Listen();
  SetHttp("NumberOutputs", "1");
  SetHttp("ServerPort1", std::to_string(server.Port()));
  SetHttp("URL1", "/now");
  SetHttp("SimpleTextFormat1", "?t=<ZEB_NOW_ITEMNAME>&a=<ZEB_NOW_ARTISTS>");
  Start();
  Play("Song & Dance");
  const Socket client = server.Accept();
  ASSERT_TRUE(client.Valid());
  std::string request;
  ASSERT_TRUE(client.ReceiveUntil(request, "\r\n\r\n"));
  client.Send("HTTP/1.1 500 Out of order\r\n\r\n");
  EXPECT_TRUE(zebd->WaitForError("answered 'HTTP/1.1 500 Out of order'"));
  EXPECT_FALSE(client.Receive(request, 20000));  // the connection is closed, and nothing more was sent
  EXPECT_EQ(request, Replaced(Golden("http-get.request"), "Host: 127.0.0.1",
                              "Host: 127.0.0.1:" + std::to_string(server.Port())));
}

TEST_F(HttpServersTest, NginxTakesRequestsOverTlsFromThoseWhoTrustItsCertificate) {
  const int port = FreePortPair();
  StartNginx(port, " ssl", "");
  SetHttp("NumberOutputs", "1");
  SetHttp("ServerName1", "localhost");
  SetHttp("ServerPort1", std::to_string(port));
  SetHttp("URL1", "/now");
  SetHttp("SimpleTextFormat1", "?t=<ZEB_NOW_ITEMNAME>");
  SetHttp("UseTLS1", "1");
  Start();
  Play("Unseen");
  EXPECT_TRUE(zebd->WaitForError("HTTP 1: ")) << zebd->error;
  zebd->Signal(SIGTERM);
  EXPECT_EQ(zebd->Wait(), 0);
  EXPECT_EQ(ReadFile(Path("access.log")).find("Unseen"), std::string::npos);

  Set("", "TrustedCaFile", std::string(ZEB_TEST_DATA) + "/qt/certificates/localhost.pem");
  Start();
  Play("Über alles");
  EXPECT_EQ(AwaitPage("access.log", "%9Cber"), "- 200 GET /now?t=%C3%9Cber+alles HTTP/1.1\n") << zebd->error;
}

TEST_F(HttpServersTest, NginxThatIsRestartedGetsTheRequestThatItMissed) {
  const int port = FreePortPair();
  SetHttp("NumberOutputs", "1");
  SetHttp("URL1", "/now");
  SetHttp("ServerPort1", std::to_string(port));
  SetHttp("SimpleTextFormat1", "?t=<ZEB_NOW_ITEMNAME>");
  Set("", "RetrySeconds", "1");
  StartNginx(port, "", "");
  Start();
  nginx.reset();
  Play("Missed");
  EXPECT_TRUE(zebd->WaitForError("HTTP 1: ")) << zebd->error;
  StartNginx(port, "", "");
  EXPECT_TRUE(zebd->WaitForError("HTTP 1 works again")) << zebd->error;
  EXPECT_NE(ReadFile(Path("access.log")).find("/now?t=Missed"), std::string::npos);
}

TEST_F(HttpServersTest, NginxLetsInWhoHasThePassword) {
  const int port = FreePortPair();
  StartNginx(port, "", "auth_basic radio; auth_basic_user_file htpasswd;");
  SetHttp("NumberOutputs", "2");
  for (const std::string k : {"1", "2"}) {
    ASSERT_EQ(Zebctl({"settings", "set", "Service1\\HTTPRequest", "ServerPort" + k, std::to_string(port),
                      "--number"})
                  .status,
              0);
    ASSERT_EQ(
        Zebctl({"settings", "set", "Service1\\HTTPRequest", "HTTPAuthenticate" + k, "1", "--number"}).status,
        0);
    SetHttp("URL" + k, "/now");
    SetHttp("SimpleTextFormat" + k, "?" + k);
    SetHttp("HTTPUsername" + k, "radio");
    SetHttp("HTTPPassword" + k, k == "1" ? "geheim" : "wrong");
  }
  Start();
  Play("One");
  EXPECT_TRUE(zebd->WaitForError("HTTP 2: 127.0.0.1:" + std::to_string(port) + " answered 'HTTP/1.1 401"));
  const std::string log = ReadFile(Path("access.log"));
  // They go out side by side.
  EXPECT_NE(log.find("radio 200 GET /now?1 HTTP/1.1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("radio 401 GET /now?2 HTTP/1.1\n"), std::string::npos) << log;
}

// What zebd has published is what the public gets, as zebd itself would see it; and it does look.
TEST_F(HttpServersTest, ThePublicSeesThePageThroughNginx) {
  const int port = FreePortPair();
  ASSERT_NO_FATAL_FAILURE(StartNginx(port, "", "gzip on; gzip_min_length 1; gzip_types *;"));
  const std::string url = "http://127.0.0.1:" + std::to_string(port);
  Set("Service1\\File", "Output1.DestinationFileName1", Path("htdocs/page.txt"));
  Set("Service1\\File", "Output1.VerifyURL1", url + "/page.txt");
  Start();
  Play("Blåbær");
  EXPECT_TRUE(zebd->WaitForError("updated 1 file")) << zebd->error;
  const std::string page = ReadFile(Path("htdocs/page.txt"));
  PublicPlace place{PublicPlace::Kind::kPage, url + "/page.txt", Sha256Text(page), page};
  EXPECT_EQ(Look(place), "");
  place.url = url + "/now";
  EXPECT_EQ(Look(place), "'" + url + "/now' shows 'thanks', published was '" + OneLine(page) + "'");
  place = {PublicPlace::Kind::kTitle, url + "/page.txt", "", "Blåbær"};
  EXPECT_EQ(Look(place), "");
  place.url = url + "/none";
  EXPECT_EQ(Look(place), "'" + url + "/none' answers 'HTTP/1.1 404 Not Found'");
  const auto looks = [this] {
    const std::string log = ReadFile(Path("access.log"));
    std::size_t count = 0;
    for (std::size_t at = 0; (at = log.find("200 GET /page.txt", at)) != std::string::npos; ++at) ++count;
    return count;
  };
  for (int tries = 0; tries < 200 && looks() < 3; ++tries) ::poll(nullptr, 0, 50);  // nginx writes it
  EXPECT_EQ(looks(), 3U);  // two of these and zebd's own
  nginx.reset();
  EXPECT_NE(Look(place), "");
}

class IcecastTest : public HttpServersTest {
 protected:
  IcecastTest() {
    // Icecast will not run as root, and what it becomes must reach its folder.
    const std::string owner =
        ::geteuid() == 0 ? "<changeowner><user>nobody</user><group>nogroup</group></changeowner>" : "";
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    std::filesystem::create_directories(folder / "log");
    std::filesystem::permissions(folder / "log", std::filesystem::perms(0777));
    const auto mount = [](const std::string& name) {
      return "<mount type='normal'><mount-name>" + name + "</mount-name><charset>UTF-8</charset></mount>";
    };
    WriteFile(
        Path("icecast.xml"),
        "<icecast><hostname>localhost</hostname><limits><clients>20</clients><sources>5</sources>"
        "<burst-size>0</burst-size></limits><authentication><source-password>hackme</source-password>"
        "<admin-user>admin</admin-user><admin-password>admin</admin-password></authentication>"
        "<listen-socket><port>" +
            std::to_string(port) +
            "</port><bind-address>127.0.0.1</bind-address>"
            "<shoutcast-mount>/live.mp3</shoutcast-mount></listen-socket>" +
            mount("/live.mp3") + mount("/new.mp3") +
            "<fileserve>0</fileserve><paths><basedir>/usr/share/icecast2</basedir><logdir>" + Path("log") +
            "</logdir><webroot>/usr/share/icecast2/web</webroot>"
            "<adminroot>/usr/share/icecast2/admin</adminroot></paths><logging><accesslog>access.log</"
            "accesslog>"
            "<errorlog>error.log</errorlog><loglevel>4</loglevel></logging><security><chroot>0</chroot>" +
            owner + "</security></icecast>");
    icecast =
        std::make_unique<Process>(std::vector<std::string>{"/usr/bin/icecast2", "-c", Path("icecast.xml")});
    EXPECT_TRUE(AwaitServer(port).Valid()) << icecast->error << ReadFile(Path("log/error.log"));
    SetEncoder("NumberOutputs", "1");
    SetEncoder("EncoderType1", "2");
    SetEncoder("SHOUTCastServerPort1", std::to_string(port));
    SetEncoder("SHOUTCastServerPassword1", "hackme");
    SetEncoder("SimpleTextFormat1", "####TEXT:<ZEB_NOW_ITEMNAME> - <ZEB_NOW_ARTISTS>");
  }

  // A source as SHOUTcast encoders speak, on the port above.
  void StreamToLive() {
    source = AwaitServer(port + 1);
    std::string answer;
    ASSERT_TRUE(source.Send("hackme\r\n"));
    ASSERT_TRUE(source.ReceiveUntil(answer, "OK2")) << answer << ReadFile(Path("log/error.log"));
    ASSERT_TRUE(source.Send("icy-name:Test\r\ncontent-type:audio/mpeg\r\n\r\n"));
  }
  void StreamTo(const std::string& mount, const std::string& type = "audio/mpeg") {
    source = AwaitServer(port);
    std::string answer;
    ASSERT_TRUE(source.Send("SOURCE " + mount +
                            " HTTP/1.0\r\nAuthorization: Basic c291cmNlOmhhY2ttZQ==\r\n"
                            "Content-Type: " +
                            type + "\r\n\r\n"));
    ASSERT_TRUE(source.ReceiveUntil(answer, "200 OK")) << answer;
  }
  // The server answers once audio comes.
  void Listen(const std::string& mount) {
    listener = Socket::Connect(port);
    listener.Send("GET " + mount + " HTTP/1.0\r\nIcy-MetaData: 1\r\n\r\n");
    for (int tries = 0; tries < 1000 && heard.find("icy-metaint") == std::string::npos; ++tries) {
      Stream();
      listener.Receive(heard, 20);
    }
    ASSERT_NE(heard.find("icy-metaint"), std::string::npos) << heard;
  }
  // A little silence.
  void Stream() const {
    std::string frame(417, '\0');
    frame.replace(0, 4, "\xff\xfb\x90\x64", 4);
    std::string frames;
    for (int i = 0; i < 10; ++i) frames += frame;
    source.Send(frames);
  }
  // Streams on until the condition holds.
  bool StreamUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      Stream();
      listener.Receive(heard, 20);
    }
    return false;
  }
  // Whether the listener is told `title`.
  bool Hears(const std::string& title) {
    return StreamUntil([&] { return heard.find("StreamTitle='" + title + "'") != std::string::npos; });
  }

  int port = FreePortPair();
  std::unique_ptr<Process> icecast;
  Socket source, listener;
  std::string heard;
};

TEST_F(IcecastTest, AListenerSeesTheTitleAsSentToShoutcastServers) {
  ASSERT_NO_FATAL_FAILURE(StreamToLive());
  ASSERT_NO_FATAL_FAILURE(Listen("/live.mp3"));
  Start();
  Play("Blåbær på Ærø");
  EXPECT_TRUE(Hears("Blåbær på Ærø - Zoë")) << zebd->error << ReadFile(Path("log/access.log"));
  EXPECT_EQ(zebd->error.find("Encoder 1:"), std::string::npos) << zebd->error;
}

TEST_F(IcecastTest, AListenerOfAMountPointSeesTheTitleWhole) {
  SetEncoder("IcecastMount1", "/new.mp3");
  ASSERT_NO_FATAL_FAILURE(StreamTo("/new.mp3"));
  ASSERT_NO_FATAL_FAILURE(Listen("/new.mp3"));
  Start();
  Play("Łódź & 100% #1 + žluťoučký");
  EXPECT_TRUE(Hears("Łódź & 100% #1 + žluťoučký - Zoë")) << zebd->error << ReadFile(Path("log/access.log"));
}

TEST_F(IcecastTest, WhatListenersAreSentIsComparedWithWhatWasSent) {
  SetEncoder("IcecastMount1", "/new.mp3");
  ASSERT_NO_FATAL_FAILURE(StreamTo("/new.mp3"));
  ASSERT_NO_FATAL_FAILURE(Listen("/new.mp3"));
  Start();
  Play("Łódź");
  ASSERT_TRUE(Hears("Łódź - Zoë")) << zebd->error;
  const PublicPlace place{PublicPlace::Kind::kStream,
                          "http://127.0.0.1:" + std::to_string(port) + "/new.mp3",
                          "",
                          "Łódź - Zoë",
                          CharacterSet::kUtf8,
                          true};
  EXPECT_EQ(Look(place, [this] { Stream(); }), "");
}

// A title that came before the stream, or while its server was away, is there as soon as the stream is.
TEST_F(IcecastTest, ATitleIsTriedUntilTheSourceIsThere) {
  SetEncoder("IcecastMount1", "/new.mp3");
  Set("", "RetrySeconds", "1");
  Start();
  Play("Early");
  EXPECT_TRUE(zebd->WaitForError("did not take the title: 400 - Source does not exist")) << zebd->error;
  ASSERT_NO_FATAL_FAILURE(StreamTo("/new.mp3"));
  ASSERT_NO_FATAL_FAILURE(Listen("/new.mp3"));
  EXPECT_TRUE(Hears("Early - Zoë")) << zebd->error << ReadFile(Path("log/access.log"));
}

TEST_F(IcecastTest, AServerThatIsRestartedGetsTheTitleThatItMissed) {
  SetEncoder("IcecastMount1", "/new.mp3");
  Set("", "RetrySeconds", "1");
  Start();
  icecast.reset();
  Play("Missed");
  EXPECT_TRUE(zebd->WaitForError("Encoder 1: ")) << zebd->error;
  icecast =
      std::make_unique<Process>(std::vector<std::string>{"/usr/bin/icecast2", "-c", Path("icecast.xml")});
  ASSERT_NO_FATAL_FAILURE(StreamTo("/new.mp3"));
  ASSERT_NO_FATAL_FAILURE(Listen("/new.mp3"));
  EXPECT_TRUE(Hears("Missed - Zoë")) << zebd->error << ReadFile(Path("log/access.log"));
}

// Between two songs nothing else would tell that the title is gone.
TEST_F(IcecastTest, AServerThatIsRestartedBetweenTwoSongsGetsThePresentTitle) {
  SetEncoder("IcecastMount1", "/new.mp3");
  Set("Service1\\Encoder", "IcecastCheckSeconds1", "1");
  Set("", "RetrySeconds", "1");
  ASSERT_NO_FATAL_FAILURE(StreamTo("/new.mp3"));
  ASSERT_NO_FATAL_FAILURE(Listen("/new.mp3"));
  Start();
  Play("Still on");
  ASSERT_TRUE(Hears("Still on - Zoë")) << zebd->error;
  ASSERT_TRUE(StreamUntil([this] {
    return ReadFile(Path("log/access.log")).find("GET /status-json.xsl ") != std::string::npos;
  }));
  icecast.reset();
  heard.clear();
  icecast =
      std::make_unique<Process>(std::vector<std::string>{"/usr/bin/icecast2", "-c", Path("icecast.xml")});
  ASSERT_NO_FATAL_FAILURE(StreamTo("/new.mp3"));
  ASSERT_NO_FATAL_FAILURE(Listen("/new.mp3"));
  EXPECT_TRUE(Hears("Still on - Zoë")) << zebd->error << ReadFile(Path("log/access.log"));
}

TEST_F(IcecastTest, RefusalsAreTold) {
  const std::string problem = "Encoder 1: 127.0.0.1:" + std::to_string(port) + " did not take the title: ";
  const auto expect = [&](const std::string& words) {
    Start();
    Play("One");
    EXPECT_TRUE(zebd->WaitForError(problem + words)) << zebd->error;
    zebd->Signal(SIGTERM);
    zebd->Wait();
  };
  expect("400 - Source does not exist");
  // Video takes no titles, which the server tells under status 200.
  ASSERT_NO_FATAL_FAILURE(StreamTo("/new.mp3", "audio/webm"));
  source.Send("\x1a\x45\xdf\xa3" + std::string(4000, '\0'));
  SetEncoder("IcecastMount1", "/new.mp3");
  expect("Mountpoint will not accept URL updates");
  SetEncoder("SHOUTCastServerPassword1", "wrong");
  expect("HTTP/1.0 401");
  SetEncoder("IcecastMount1", "");
  expect("HTTP/1.0 401");
}

}  // namespace
}  // namespace zeb
