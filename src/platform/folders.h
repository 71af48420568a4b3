#pragma once
// The application's folders and the user's media folders, from the XDG
// environment. Nothing here creates a folder; callers create what they write.
//
// Threads: any (reads the environment and, for the media folders, the
// user-dirs file at each call).
#include <filesystem>

namespace norvale::platform::folders {

// $HOME, else the password database's home, else "/".
std::filesystem::path homeDirectory();
// $XDG_CONFIG_HOME/norvale (else ~/.config/norvale): the defaults store.
std::filesystem::path configDirectory();
// $XDG_DATA_HOME/norvale (else ~/.local/share/norvale): documents.
std::filesystem::path dataDirectory();
// $XDG_CACHE_HOME/norvale (else ~/.cache/norvale).
std::filesystem::path cachesDirectory();
// $TMPDIR, else /tmp.
std::filesystem::path temporaryDirectory();
// The user's videos folder: $XDG_VIDEOS_DIR, else XDG_VIDEOS_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Videos.
std::filesystem::path videosDirectory();
// The user's pictures folder, found the same way (XDG_PICTURES_DIR, ~/Pictures).
std::filesystem::path picturesDirectory();

}  // namespace norvale::platform::folders
