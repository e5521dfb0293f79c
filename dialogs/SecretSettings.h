// SecretSettings: which settings are passwords and the like, and texts without them: for what leaves the
// station (the support file) or lies about (a printed sheet, a list on the screen).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/SettingsTree.h"
#include "platform/SettingsHive.h"

namespace zeb {

inline constexpr char kMasked[] = "***";

// By the name as it is stored ("FTPPassword2", "Output1.Token3"): what the tables of outputs mark as secret,
// and every name that looks like one, also of outputs that this build does not have.
bool IsSecretSetting(std::string_view name);

// Passwords in addresses ("ftp://user:***@host"), values of parameters and headers that are named like
// secrets ("token=***", "Authorization: ***").
std::string WithoutSecrets(std::string_view text);

// The value as it may be shown. An empty one stays empty: that none is set is no secret.
SettingsData Masked(const SettingsValue& value);

// A tree as it may be shown; the secrets that were in it are added to `words`.
SettingsTree MaskSecrets(SettingsTree tree, std::vector<std::string>& words);
// The text with each of the words replaced, wherever it stands. Words of less than four bytes stay: they are
// in every text.
std::string HideWords(std::string text, const std::vector<std::string>& words);

}  // namespace zeb
