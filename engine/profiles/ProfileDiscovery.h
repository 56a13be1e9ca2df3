#pragma once

#include <string>
#include <string_view>
#include <vector>

// Finding the Thunderbird profiles of the machine's users, for the profile page and
// `mailvane-cli profiles`. The users' folders sit side by side in a users root (the parent of the
// logged-on user's home folder); each user's Thunderbird folder holds a profiles.ini that names
// the profiles. All paths are UTF-8 byte strings joined with '/'. Nothing here throws; a folder
// or file that cannot be read yields an empty answer.
//
// The page's calling order: UsersRootFolder() once; ListUserFolders() for the user box; on each
// user choice LoadUserProfiles() for the profile box; the directory of the chosen entry goes to
// the folder tree.

// One entry of the profile box: the name shown and the directory handed to the folder tree.
struct ThunderbirdProfile {
    std::string name;
    // Empty when the section named no Path: there is then nothing to load.
    std::string directory;
    // The profile Thunderbird starts with: the one an [Install...] section names as Default,
    // else one whose own section says Default=1. At most one entry of a list is marked.
    bool isDefault = false;
    friend bool operator==(const ThunderbirdProfile&, const ThunderbirdProfile&) = default;
};

// The users root for a home folder: its parent ("/home/ann" -> "/home", "C:/Users/ann" ->
// "C:/Users"), or "/home" when that parent is "/" (an account such as root). Empty when home is
// empty or not absolute.
[[nodiscard]] std::string UsersRootOfHome(std::string_view home);
// UsersRootOfHome of the logged-on user's home ($HOME, else the password database); empty when
// neither gives one.
[[nodiscard]] std::string UsersRootFolder();

// The user folders in usersRoot: every directory entry (hidden ones too) except "." and "..",
// sorted by name byte for byte. False, with users empty, when usersRoot cannot be listed.
[[nodiscard]] bool ListUserFolders(const std::string& usersRoot, std::vector<std::string>& users);

// The Thunderbird folder of a user, ending with '/'. Tried in order below usersRoot/user:
// "AppData/Roaming/Thunderbird/" (a Windows disk mounted here), ".thunderbird/",
// "snap/thunderbird/common/.thunderbird/", ".var/app/org.mozilla.Thunderbird/.thunderbird/";
// the first that holds a profiles.ini wins, else the first that exists. Empty when none exists.
[[nodiscard]] std::string ThunderbirdFolderOf(const std::string& usersRoot,
                                              const std::string& user);

// The profiles named in thunderbirdDir + "profiles.ini", in the order the profile box shows
// them: the reverse of the file's section order. Every section with a Name key gives one entry
// (its first Name and first Path); sections without Name (General, Install...) give none. A
// value is everything after the first '=', so "Name=team=blue" names "team=blue". A Path is
// joined to thunderbirdDir as written, unless its section says IsRelative=0: then it is used as
// it stands (a '/' is put after thunderbirdDir when it lacks one). Empty when the folder or the
// file is missing or the file names nothing. isDefault marks Thunderbird's default profile.
[[nodiscard]] std::vector<ThunderbirdProfile> LoadProfiles(std::string thunderbirdDir);

// LoadProfiles on the Thunderbird folder of usersRoot/user; empty when the user has none.
[[nodiscard]] std::vector<ThunderbirdProfile> LoadUserProfiles(const std::string& usersRoot,
                                                               const std::string& user);
