// What the settings window warns of a folder chosen for the recordings: one
// that already holds the person's other files, and one that a sync client
// (OneDrive, which Known Folder Move puts under Documents and the Desktop)
// copies off the computer. A warning, not a refusal: the folder may still be
// chosen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gt {

// Whether a file's name is one this program writes in a recordings folder:
// its recordings ("<user> YYYY-MM-DD HH-MM-SS.mkv"), journals, summaries,
// reports, pages and exports, with what a cut or an atomic write may leave
// after such a name; and the files Windows' Explorer keeps in any folder.
bool isProgramFileName(std::string_view name);

// The sync folders the environment names (OneDrive, OneDriveConsumer,
// OneDriveCommercial), each set one once.
std::vector<std::string> oneDriveFolders();

// Whether path is root or lies inside it, as Windows compares paths (ASCII
// letter case, "\" or "/", a separator at the end).
bool insideFolder(std::string_view path, std::string_view root);

// What the system tells of the folder and the folders above it: one of them
// is a cloud sync root or a placeholder (the attributes a cloud files client
// sets: recall on open or on data access, pinned, unpinned, or a cloud
// reparse tag). The folder need not exist yet: its nearest existing parent
// is asked. Always false outside Windows.
bool cloudSyncedFolder(const std::string& folder);

// Whether a file's attributes and reparse tag (0 when it has none) are a
// cloud files client's: Windows' values, so that they can be checked here.
bool cloudAttributes(uint32_t attributes, uint32_t reparseTag);

// The facts the warnings are made from.
struct FolderFacts {
  std::vector<std::string> others;     // a few of the files that are not this program's
  std::optional<std::string> oneDrive;  // the OneDrive folder it lies in
  bool cloud = false;                  // cloudSyncedFolder
};
FolderFacts folderFacts(const std::string& folder);

// The warnings, in Portuguese, one paragraph each; empty when there is none.
std::string folderWarningText(const FolderFacts& facts);

}  // namespace gt
