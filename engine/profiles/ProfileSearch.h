#pragma once

#include <string>
#include <vector>

#include "engine/base/Sinks.h"

// Finding every Thunderbird profile below a folder the user names: a users folder, a home, or
// the root of a mounted disk (an old Windows disk at /media/old). The walk looks for each
// Thunderbird folder's profiles.ini (Windows "Users/*/AppData/Roaming/Thunderbird", Linux
// ".thunderbird", "snap/thunderbird/common/.thunderbird", ".var/app/org.mozilla.Thunderbird/
// .thunderbird") and installs.ini, and for orphan profiles: folders holding Mail/ or ImapMail/
// with prefs.js or .msf index files that no profiles.ini names (a reinstall or a new Thunderbird
// often leaves one behind).
//
// The walk is bounded: at most maxDepth folders below the root, never through a link, never onto
// another file system, never into a profile's own folders. Call SearchProfiles on a worker; it
// reports the share of the root's folders done to progress and ends early (keeping what it found)
// when progress asks to stop. Nothing throws.

// The one value a search takes.
struct ProfileSearchRequest {
    std::string root;
    int maxDepth = 10;  // deep enough for Users/NAME/AppData/Roaming/Thunderbird/Profiles/P/Mail
};

struct FoundProfile {
    enum class Source {
        ProfilesIni,  // named in a profiles.ini
        InstallsIni,  // named only as an install's default in installs.ini
        Orphan,       // named nowhere
    };
    // The user folder it belongs to ("ann" for .../Users/ann/... or .../home/ann/...); the root's
    // own name when the root is that user's folder; empty when the layout names no user.
    std::string user;
    std::string name;       // its Name in profiles.ini; the folder's name otherwise
    std::string directory;  // the profile folder, as the folder tree takes it
    Source source = Source::ProfilesIni;
    bool isDefault = false;  // the profile Thunderbird starts with, for a listed one
    // "profile not listed in profiles.ini" for an orphan, "named only in installs.ini"; empty
    // for a listed profile.
    std::string note;
};

struct ProfileSearchResult {
    // Listed profiles first (each profiles.ini's in the profile box's order, the files in walk
    // order), then those only installs.ini names, then orphans, in walk order.
    std::vector<FoundProfile> profiles;
    bool stopped = false;  // progress asked to stop; profiles holds what was found until then
    std::string error;     // why the root could not be listed; empty when it could
};

// progress may be null.
[[nodiscard]] ProfileSearchResult SearchProfiles(const ProfileSearchRequest& request,
                                                 ProgressSink* progress);
