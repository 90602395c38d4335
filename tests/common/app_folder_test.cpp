// SPDX-License-Identifier: GPL-3.0-or-later
// The user's folders as the environment names them, and what an unset,
// empty or relative setting gives.
#include "common/app_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace qifimport {
namespace {

// Sets or unsets a variable for one test and puts it back afterwards.
class Variable {
  public:
    // Saves the value the variable had at construction. An unset variable leaves saved_ empty, so
    // the destructor unsets it again.
    explicit Variable(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) {
            saved_ = value;
        }
    }
    // Restoring in the destructor puts the variable back even when an ASSERT ends the test early.
    ~Variable() { Set(saved_); }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

    void Set(const std::optional<std::string>& value) const {
#ifdef _WIN32
        // An empty value unsets the variable; "set but empty" is the same to
        // the folder as unset.
        _putenv_s(name_, value ? value->c_str() : "");
#else
        // The last argument 1 replaces a value that is already set.
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
#endif
    }

  private:
    // Not copied, so the name must outlive the object; every test passes a string literal.
    const char* name_;
    std::optional<std::string> saved_;
};

// Checks only that the folder is absolute and exists, since where it is depends on where the test
// binary runs.
TEST(AppFolder, ExecutableFolderHoldsThisTest) {
    const auto folder = ExecutableFolder();
    ASSERT_TRUE(folder.is_absolute()) << folder;
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
}

#ifdef _WIN32

TEST(AppFolder, ProfilesLiveInTheRoamingAppData) {
    const Variable appData("APPDATA");
    // Drive-letter, UNC and forward-slash drive settings give the profile folder under them.
    // Relative, drive-less rooted, malformed UNC, drive-relative, empty and unset settings all
    // give an empty path.
    const struct {
        std::optional<std::string> value;
        std::filesystem::path folder;
    } cases[] = {
        {"C:\\Users\\u\\AppData\\Roaming",
         L"C:\\Users\\u\\AppData\\Roaming\\qifimport\\csv-profiles"},
        {"\\\\server\\home\\u", L"\\\\server\\home\\u\\qifimport\\csv-profiles"},
        {"D:/Profiles/u", L"D:/Profiles/u\\qifimport\\csv-profiles"},
        {"AppData\\Roaming", {}},
        {"\\Users\\u", {}},
        {"\\\\\\x", {}},
        {"C:Roaming", {}},
        {"", {}},
        {std::nullopt, {}},
    };
    // One Variable is set anew for each case; its destructor restores the real APPDATA once, at
    // the end.
    for (const auto& c : cases) {
        appData.Set(c.value);
        EXPECT_EQ(CsvProfileFolder(), c.folder) << c.value.value_or("(unset)");
    }
}

#else

TEST(AppFolder, XdgFoldersFollowTheRules) {
    const Variable config("XDG_CONFIG_HOME");
    const Variable home("HOME");
    // The account's home from the password database is what the cases expect when HOME is unset or
    // relative.
    const struct passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const std::filesystem::path account = user->pw_dir;
    // A relative or empty XDG_CONFIG_HOME gives way to HOME/.config. An absolute XDG_CONFIG_HOME
    // needs no HOME at all.
    const struct {
        std::optional<std::string> config, home;
        std::filesystem::path folder;
    } cases[] = {
        {"/x/config", "/home/u", "/x/config/qifimport/csv-profiles"},
        {"relative/config", "/home/u", "/home/u/.config/qifimport/csv-profiles"},
        {"", "/home/u", "/home/u/.config/qifimport/csv-profiles"},
        {std::nullopt, "/home/u", "/home/u/.config/qifimport/csv-profiles"},
        // Without a usable HOME, the home folder of the user's account.
        {std::nullopt, "relative/u", account / ".config/qifimport/csv-profiles"},
        {std::nullopt, std::nullopt, account / ".config/qifimport/csv-profiles"},
        {"/x/config", std::nullopt, "/x/config/qifimport/csv-profiles"},
    };
    for (const auto& c : cases) {
        config.Set(c.config);
        home.Set(c.home);
        EXPECT_EQ(CsvProfileFolder(), c.folder)
            << c.config.value_or("(unset)") << ", " << c.home.value_or("(unset)");
    }
    home.Set("/home/u");
    // An unset variable falls back to HOME joined with the given relative folder.
    EXPECT_EQ(XdgFolder("QIFIMPORT_NO_SUCH_VARIABLE", ".local/share"), "/home/u/.local/share");
}

TEST(AppFolder, AccountListFolderIsTheTemporaryFolder) {
    const Variable tmpdir("TMPDIR");
    const auto folder = ExecutableFolder();
    // An existing TMPDIR, here the executable's folder, is taken as it is.
    tmpdir.Set(folder.string());
    EXPECT_EQ(AccountListFolder(), folder);
    // A TMPDIR that names no folder falls back to /tmp.
    tmpdir.Set("/qifimport/no/such/folder");
    EXPECT_EQ(AccountListFolder(), "/tmp");
}

#endif

}  // namespace
}  // namespace qifimport
