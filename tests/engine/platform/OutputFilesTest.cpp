#ifdef _WIN32
#include <windows.h>
// aclapi.h needs the types of windows.h first.
#include <aclapi.h>
#include <sddl.h>
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/Charset.h"
#include "engine/platform/Clock.h"
#include "engine/platform/OutputFiles.h"
#include "engine/platform/Paths.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CTempDir;
using testing_support::ReadFile;

std::span<const std::byte> Bytes(std::string_view text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

TEST(MakeFolder, MakesANewFolderWithItsAccessAndRefusesATakenName) {
    CTempDir dir;
    const std::string mine = (dir.Path() / "mine").string();
    const std::string shared = (dir.Path() / "shared").string();
    ASSERT_TRUE(MakeFolder(mine, FolderAccess::OwnerOnly));
    ASSERT_TRUE(MakeFolder(shared, FolderAccess::Shared));
#ifndef _WIN32  // Windows has ACLs, not modes
    EXPECT_EQ(fs::status(mine).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_NE(fs::status(shared).permissions() & fs::perms::others_read, fs::perms::none);
#endif
    errno = 0;
    EXPECT_FALSE(MakeFolder(mine, FolderAccess::OwnerOnly));
    EXPECT_EQ(errno, EEXIST);
}

#ifdef _WIN32
// The ACL of path: whether it is protected from what the parent grants, and the SIDs it grants
// access to, in order.
struct Grants {
    bool isProtected = false;
    std::vector<std::string> sids;
};

Grants GrantsOf(const fs::path& path) {
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    Grants grants;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &acl, nullptr, &descriptor) != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot read the ACL of " << path.string();
        return grants;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    grants.isProtected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; acl != nullptr && i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (::GetAce(acl, i, &ace) &&
            static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            LPSTR text = nullptr;
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            if (::ConvertSidToStringSidA(&allowed->SidStart, &text)) {
                grants.sids.emplace_back(text);
                ::LocalFree(text);
            }
        }
    }
    ::LocalFree(descriptor);
    return grants;
}

std::string CurrentUserSid() {
    HANDLE token = nullptr;
    ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
    std::vector<unsigned char> user(256);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size);
    ::CloseHandle(token);
    LPSTR text = nullptr;
    ::ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text);
    std::string sid = text != nullptr ? text : "";
    ::LocalFree(text);
    return sid;
}

// An owner-only folder grants its owner alone, and what is made below it inherits that.
TEST(MakeFolder, AnOwnerOnlyFolderHasAProtectedAclForItsUserAlone) {
    CTempDir dir;
    const fs::path mine = dir.Path() / "mine";
    ASSERT_TRUE(MakeFolder(mine.string(), FolderAccess::OwnerOnly));
    const std::string user = CurrentUserSid();
    ASSERT_FALSE(user.empty());
    const Grants folder = GrantsOf(mine);
    EXPECT_NE(std::find(folder.sids.begin(), folder.sids.end(), user), folder.sids.end());
    EXPECT_EQ(std::find(folder.sids.begin(), folder.sids.end(), "S-1-1-0"), folder.sids.end())
        << "Everyone is granted nothing";
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) {
        GTEST_SKIP() << "wine keeps no ACLs: it maps them onto POSIX modes (nothing for "
                        "others), so protection and inheritance exist only on Windows";
    }
    EXPECT_TRUE(folder.isProtected) << "nothing the parent grants is inherited";
    EXPECT_EQ(folder.sids, std::vector<std::string>{user});
    ASSERT_TRUE(MakeFolder((mine / "box").string(), FolderAccess::Shared));
    const fs::path file = dir.Write("mine/box/0.eml", "x");
    EXPECT_EQ(GrantsOf(mine / "box").sids, std::vector<std::string>{user});
    EXPECT_EQ(GrantsOf(file).sids, std::vector<std::string>{user});
}
#endif

TEST(OutputFile, WritesCopiesAndReplacesOrRefusesATakenName) {
    CTempDir dir;
    const std::string path = (dir.Path() / "0.eml").string();
    OutputFile out;
    ASSERT_TRUE(out.Create(path, CreateMode::New));
    const std::string_view head = "From - a\r\n";
    ASSERT_TRUE(out.Write(Bytes(head).data(), head.size()));
    const fs::path source = dir.Write("source", "0123456789");
    const FileHandle in = OpenFile(source.string(), OpenKind::Raw);
#ifdef _WIN32
    // No kernel copy between two files at an offset: the caller reads and writes instead.
    EXPECT_EQ(out.CopyFrom(in, 3, 4), -1);
    ASSERT_TRUE(out.Write(Bytes("3456").data(), 4));
#else
    EXPECT_EQ(out.CopyFrom(in, 3, 4), 4);
    EXPECT_EQ(out.CopyFrom(in, 10, 4), 0) << "the end of the source";
#endif
    EXPECT_EQ(out.CopyFrom(FileHandle(), 0, 4), -1);
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(ReadFile(path), "From - a\r\n3456");

    errno = 0;
    EXPECT_FALSE(out.Create(path, CreateMode::New));
    EXPECT_EQ(errno, EEXIST);

    ASSERT_TRUE(out.Create(path, CreateMode::Replace));
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_FALSE(out.Write(Bytes(head).data(), head.size())) << "no file is open";

    if (!testing_support::MakeSymlink("elsewhere", dir.Path() / "link.eml")) {
        GTEST_SKIP() << testing_support::kNoSymlinks;
    }
    EXPECT_FALSE(out.Create((dir.Path() / "link.eml").string(), CreateMode::New))
        << "a planted link is never written through";
    EXPECT_FALSE(fs::exists(dir.Path() / "elsewhere"));
}

TEST(RenameNoReplace, MovesAFileButNeverOverAnother) {
    CTempDir dir;
    const fs::path part = dir.Write("1.eml.part", "new");
    const fs::path taken = dir.Write("0.eml", "old");
    EXPECT_FALSE(RenameNoReplace(part.string(), taken.string()));
    EXPECT_EQ(ReadFile(taken), "old");
    EXPECT_TRUE(RenameNoReplace(part.string(), (dir.Path() / "1.eml").string()));
    EXPECT_EQ(ReadFile(dir.Path() / "1.eml"), "new");
    EXPECT_FALSE(fs::exists(part));
}

struct CharsetCase {
    const char* name;
    std::string bytes;
    const char* charset;
    bool converts;
    std::string utf8;
};

const CharsetCase kCharsetCases[] = {
    {"Latin1", "caf\xE9", "iso-8859-1", true, "caf\xC3\xA9"},
    {"Windows1252Quotes", "\x93q\x94", "windows-1252", true, "\xE2\x80\x9Cq\xE2\x80\x9D"},
    {"NameCaseDoesNotMatter", "\xE9", "ISO-8859-1", true, "\xC3\xA9"},
    {"ShiftStateIsFlushed", "\x1B$B$\"\x1B(B", "iso-2022-jp", true, "\xE3\x81\x82"},
    {"UnknownCharset", "abc", "x-no-such-charset", false, ""},
    {"InvalidSequence", "\xFF\xFF", "utf-8", false, ""},
};

class CharsetTable : public testing::TestWithParam<CharsetCase> {};

TEST_P(CharsetTable, ConvertsToUtf8OrSaysItCannot) {
    const CharsetCase& c = GetParam();
    std::string out;
    ASSERT_EQ(ConvertToUtf8(c.bytes, c.charset, InvalidBytes::Fail, out), c.converts);
    if (c.converts) {
        EXPECT_EQ(out, c.utf8);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CharsetTable, testing::ValuesIn(kCharsetCases),
                         testing_support::RowName());

TEST(HomeFolder, IsHomeWhenSetAndTheAccountsHomeOtherwise) {
#ifdef _WIN32
    GTEST_SKIP() << "HOME is POSIX; Windows asks for the known Profile folder";
#else
    const char* saved = std::getenv("HOME");
    const std::string before = saved != nullptr ? saved : "";
    ::setenv("HOME", "/srv/someone", 1);
    EXPECT_EQ(HomeFolder(), "/srv/someone");
    ::setenv("HOME", "", 1);
    EXPECT_FALSE(HomeFolder().empty()) << "the user database knows this account's home";
    if (saved != nullptr) {
        ::setenv("HOME", before.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
#endif
}

TEST(LocalTime, BreaksDownInTheMachinesZone) {
    std::tm local{};
    ASSERT_TRUE(LocalTime(86400 + 3 * 3600 + 4 * 60 + 5, local));  // CTest pins TZ=UTC
    EXPECT_EQ(local.tm_hour, 3);
    EXPECT_EQ(local.tm_min, 4);
    EXPECT_EQ(local.tm_sec, 5);
    EXPECT_EQ(local.tm_mday, 2);
}

}  // namespace
