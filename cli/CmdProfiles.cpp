#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliCommon.h"
#include "engine/profiles/ProfileDiscovery.h"

// One line per profile: user, profile name and profile directory, separated by tabs, users in
// the order of the user box and each user's profiles in the order of the profile box.
int RunProfiles(CliArgs args) {
    constexpr std::string_view kUsage = "profiles [--users-root DIR]";
    std::string usersRoot;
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
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        return Fail("cannot write to standard output");
    }
    return kExitOk;
}
