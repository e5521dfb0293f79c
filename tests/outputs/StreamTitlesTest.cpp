// What listeners are sent in a stream: read byte by byte, and compared with what was published.
#include <gtest/gtest.h>

#include "outputs/encoder/StreamTitles.h"
#include "outputs/http/HttpAddress.h"

namespace zeb {
namespace {

std::string Block(const std::string& text) {
  std::string block = text;
  block.resize((block.size() + 15) / 16 * 16);
  return static_cast<char>(block.size() / 16) + block;
}

TEST(StreamTitles, AreReadInWhateverPiecesTheyCome) {
  const std::string stream = "HTTP/1.0 200 OK\r\nIcy-MetaInt: 4\r\n\r\nabcd" +
                             Block("StreamTitle='One';StreamUrl='x';") + "efgh" + std::string(1, '\0') +
                             "ijkl" + Block("StreamTitle='It's';") + "mnop" + Block("StreamUrl='y';");
  for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
    StreamTitles titles;
    std::vector<std::string> seen;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      titles.Take(std::string_view(stream).substr(at, piece));
      if (titles.HasTitle() && (seen.empty() || seen.back() != titles.Title()))
        seen.push_back(titles.Title());
    }
    EXPECT_EQ(seen.back(), "It's") << piece;
    if (piece < 20) {
      EXPECT_EQ(seen.front(), "One") << piece;
    }
    EXPECT_EQ(titles.Problem(), "");
  }
}

struct BadStream {
  std::string bytes, problem;
};

TEST(StreamTitles, AServerWithoutThemIsNamed) {
  const BadStream cases[] = {
      {"HTTP/1.1 404 Not Found\r\n\r\n", "the server answers 'HTTP/1.1 404 Not Found'"},
      {"HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n\r\nsound",
       "the stream has no titles for its listeners"},
      {"HTTP/1.1 200 OK\r\nicy-metaint: -3\r\n\r\n", "the stream has no titles for its listeners"},
      {std::string(20000, 'x'), "the server does not answer as a stream does"},
  };
  for (const BadStream& one : cases) {
    StreamTitles titles;
    titles.Take(one.bytes);
    titles.Take("more");
    EXPECT_EQ(titles.Problem(), one.problem);
    EXPECT_FALSE(titles.HasTitle());
  }
}

struct TitleCase {
  std::string sent;
  CharacterSet set;
  bool mount;
  std::string arrives;  // the server's bytes
  bool same;
  std::string adviceEnd;
};

TEST(StreamTitles, AreComparedAfterTheRoundTripOfTheirCharacterSet) {
  const std::string zoe = "Zo\xC3\xAB";
  const TitleCase cases[] = {
      {"One", CharacterSet::kUtf8, false, "One", true, ""},
      {"One", CharacterSet::kUtf8, false, "Two", false, ""},
      {zoe, CharacterSet::kUtf8, false, zoe, true, ""},
      {zoe, CharacterSet::kIso8859_1, false, "Zo\xEB", true, ""},
      {zoe + " \xE2\x82\xAC", CharacterSet::kIso8859_1, false, "Zo\xEB E", true, ""},  // it has no euro sign
      {zoe + " \xE2\x82\xAC", CharacterSet::kUtf8, true, "Zo\xEB ?", true, ""},
      {zoe, CharacterSet::kUtf8, true, "Zo\xEB", true,
       ""},  // the mount's own set, which players take for what it is
      {zoe, CharacterSet::kUtf8, false, "Zo\xC3\x83\xC2\xAB", false,
       "set the output's CharacterSet to ISO-8859-1"},
      {"Don\xE2\x80\x99t", CharacterSet::kUtf8, false, "Don\xC3\xA2\xC2\x80\xC2\x99t", false,
       "to ISO-8859-1"},
      {"Don\xE2\x80\x99t", CharacterSet::kUtf8, false, "Don\xC3\xA2\xE2\x82\xAC\xE2\x84\xA2t", false,
       "to ISO-8859-1"},
      {zoe, CharacterSet::kWindows1252, true, "Zo\xC3\x83\xC2\xAB", false,
       "set the mount's charset to UTF-8 there"},
      {zoe, CharacterSet::kIso8859_1, false, "Zo\xEF\xBF\xBD", false,
       "set the output's CharacterSet to UTF-8"},
      {zoe, CharacterSet::kWindows1252, false, "Zo?", false,
       "not Windows-1252; set the output's CharacterSet to UTF-8"},
      {zoe, CharacterSet::kIso8859_1, false, "Zoe and Max", false, ""},
  };
  for (const TitleCase& one : cases) {
    const PublicPlace place{PublicPlace::Kind::kStream, "http://x/", "", one.sent, one.set, one.mount};
    const TitleVerdict verdict = CompareTitle(place, one.arrives);
    EXPECT_EQ(verdict.same, one.same) << one.sent << " / " << one.arrives;
    EXPECT_TRUE(one.adviceEnd.empty() ? verdict.advice.empty() : verdict.advice.ends_with(one.adviceEnd))
        << one.arrives << ": " << verdict.advice;
  }
}

struct AddressCase {
  std::string text, host, path;
  int port;  // 0: no address
};

TEST(HttpAddress, IsTakenApart) {
  const AddressCase cases[] = {
      {"http://www.station.fm", "www.station.fm", "/", 80},
      {"HTTPS://www.station.fm/a/b?c=d#e", "www.station.fm", "/a/b?c=d", 443},
      {"http://[::1]:8000/x", "[::1]", "/x", 8000},
      {"http://[::1]/x", "[::1]", "/x", 80},
      {"http://host?x", "host", "/?x", 80},
      {"www.station.fm/now.html", "", "", 0},
      {"ftp://host/", "", "", 0},
      {"http://", "", "", 0},
      {"http://host:0/", "", "", 0},
      {"http://host:65536/", "", "", 0},
      {"http://host:80x/", "", "", 0},
      {"http://me:secret@host/", "", "", 0},
      {"http://host/a b", "", "", 0},
      {"http://host/a\r\nX: y", "", "", 0},
      {"http://host/" + std::string(3000, 'x'), "", "", 0},
  };
  for (const AddressCase& one : cases) {
    const Result<HttpAddress> address = ParseHttpAddress(one.text);
    ASSERT_EQ(address.Ok(), one.port != 0) << one.text;
    if (!address) continue;
    EXPECT_EQ(address.Value().target.host, one.host);
    EXPECT_EQ(address.Value().target.port, one.port);
    EXPECT_EQ(address.Value().path, one.path);
  }
}

}  // namespace
}  // namespace zeb
