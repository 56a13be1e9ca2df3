#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliCommon.h"
#include "engine/profiles/ProfileDiscovery.h"
#include "engine/profiles/ProfileSearch.h"

namespace {

bool WriteOut(const std::string& out) {
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0;
}

// Every profile below root, listed or not: user, name, directory and a note (empty for a listed
// profile, "profile not listed in profiles.ini" for an orphan).
int SearchBelow(const std::string& root) {
    CTerminalProgress progress("looking for profiles");
    const ProfileSearchResult result = SearchProfiles({root}, &progress);
    progress.Clear();
    if (!result.error.empty()) {
        return Fail(result.error);
    }
    std::string out;
    for (const FoundProfile& profile : result.profiles) {
        out += LineField(profile.user) + '\t' + LineField(profile.name) + '\t' +
               LineField(profile.directory) + '\t' + LineField(profile.note) + '\n';
    }
    if (!WriteOut(out)) {
        return Fail("cannot write to standard output");
    }
    return kExitOk;
}

}  // namespace

// One line per profile: user, profile name and profile directory, separated by tabs, users in
// the order of the user box and each user's profiles in the order of the profile box. With
// --root, every profile found below the folder, with a fourth column for orphans.
int RunProfiles(CliArgs args) {
    constexpr std::string_view kUsage = "profiles [--users-root DIR | --root DIR]";
    std::string usersRoot;
    if (args.size() == 2 && std::string_view(args[0]) == "--root") {
        if (std::string_view(args[1]).empty()) {
            return UsageError("--root needs a folder", kUsage);
        }
        return SearchBelow(args[1]);
    }
    if (args.size() == 2 && std::string_view(args[0]) == "--users-root") {
        usersRoot = args[1];
        if (usersRoot.empty()) {
            return UsageError("--users-root needs a folder", kUsage);
        }
    } else if (!args.empty()) {
        return UsageError("unexpected arguments", kUsage);
    } else {
        usersRoot = UsersRootFolder();
        if (usersRoot.empty()) {
            return Fail("cannot find the users folder: HOME is not set");
        }
    }
    std::vector<std::string> users;
    if (!ListUserFolders(usersRoot, users)) {
        return Fail(OpenErrorText(usersRoot, errno));
    }
    std::string out;
    for (const std::string& user : users) {
        for (const ThunderbirdProfile& profile : LoadUserProfiles(usersRoot, user)) {
            out += LineField(user) + '\t' + LineField(profile.name) + '\t' +
                   LineField(profile.directory) + '\n';
        }
    }
    if (!WriteOut(out)) {
        return Fail("cannot write to standard output");
    }
    return kExitOk;
}
