#include <gtest/gtest.h>

#include "core/clsZEBService.h"
#include "dialogs/SecretSettings.h"
#include "outputs/OutputTable.h"
#include "text/LetterCase.h"

namespace zeb {
namespace {

TEST(SecretSettingsTest, NoTableCanForgetASecret) {
  int secrets = 0;
  const auto look = [&](const SettingList& list) {
    for (const SettingInfo& info : list) {
      const std::string name(info.name);
      // As it is stored: of the service, with the output's number, of a pair.
      for (const std::string& stored : {name, name + "1", name + "12", "Output3." + name + "2"})
        EXPECT_EQ(IsSecretSetting(stored), info.secret) << stored;
      EXPECT_FALSE(!info.secret && LowerCase(name).find("password") != std::string::npos) << name;
      secrets += info.secret;
    }
  };
  look(ServiceSettingList());
  look(CommonOutputSettings());
  for (const OutputTypeInfo& type : kOutputTypes) {
    look(SettingsOf(type.type).own);
    look(SettingsOf(type.type).ofPair);
  }
  EXPECT_GE(secrets, 4);
}

TEST(SecretSettingsTest, NamesThatLookSecretAreTakenForIt) {
  for (const char* name : {"DashboardPassword", "RDSPassword3", "apikey1", "API_Key", "ClientSecret",
                           "Output1.BearerToken2", "AlarmURL", "PASSPHRASE"})
    EXPECT_TRUE(IsSecretSetting(name)) << name;
  for (const char* name : {"FTPUsername1", "FTPPassiveMode1", "ServerPort1", "URL1", "ServiceName", "", "12"})
    EXPECT_FALSE(IsSecretSetting(name)) << name;
}

TEST(SecretSettingsTest, TextsLoseTheirSecretsAndNothingElse) {
  const struct {
    const char *text, *masked;
  } cases[] = {
      {"ftp://user:pa:s@s@host/x", "ftp://user:***@host/x"},
      {"http://host:8000/a@b", "http://host:8000/a@b"},
      {"http://host/?artist=Abba&token=abc123&x=1", "http://host/?artist=Abba&token=***&x=1"},
      {"/admin.cgi?pass=hackme&mode=updinfo", "/admin.cgi?pass=***&mode=updinfo"},
      {"Authorization: Basic dXNlcjpwdw==\r\nHost: a", "Authorization: ***\r\nHost: a"},
      {"{\"api_key\": \"abc def\", \"a\":1}", "{\"api_key\": \"***\", \"a\":1}"},
      {"password=", "password="},
      {"Password: x y", "Password: *** y"},
      {"the password is wrong", "the password is wrong"},
      {"bypass=1 compass=2", "bypass=1 compass=2"},
      {"://", "://"},
      {"a://b:c", "a://b:c"},
      {"token", "token"},
  };
  for (const auto& one : cases) EXPECT_EQ(WithoutSecrets(one.text), one.masked);
}

TEST(SecretSettingsTest, ATreeIsMaskedAndItsSecretsAreKnownElsewhere) {
  std::vector<std::string> words;
  const SettingsTree tree = MaskSecrets({{"\\Web",
                                          {{"FTPPassword1", std::string("geheim")},
                                           {"FTPPassword2", std::string()},
                                           {"FTPPassword3", 1234u},
                                           {"FTPServerName1", std::string("ftp://u:geheim@h")},
                                           {"HTTPPassword1", std::string("abc")}}}},
                                        words);
  const std::vector<SettingsValue>& values = tree[0].values;
  EXPECT_EQ(std::get<std::string>(values[0].data), kMasked);
  EXPECT_EQ(std::get<std::string>(values[1].data), "") << "that none is set is no secret";
  EXPECT_EQ(std::get<std::string>(values[2].data), kMasked);
  EXPECT_EQ(std::get<std::string>(values[3].data), "ftp://u:***@h");
  EXPECT_EQ(words, std::vector<std::string>{"geheim"});
  EXPECT_EQ(HideWords("log on with geheim, geheim!", words), "log on with ***, ***!");
  EXPECT_EQ(HideWords("abc", {"abc", ""}), "abc");
}

}  // namespace
}  // namespace zeb
