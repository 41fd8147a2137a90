// The installer's string table and dialog texts.
//
// Texts are printf-style templates; FormatText fills them in order, so a text
// from the table is never used as a format string of the C library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vel {

enum TextId : int {
    kTextBadFields = 3,
    kTextScriptCopy = 4,
    kTextOneInstance = 5,
    kTextTempDelete = 16,
    kTextBadDirectory = 17,
    kTextCannotCreate = 19,
    kTextBadFile = 21,
    kTextNoFiles = 22,
    kTextCannotCopy = 23,
    kTextCopying = 24,
    kTextBadGroupItem = 25,
    kTextGroupFailed = 26,
    kTextCreatingGroup = 28,
    kTextBadWindowsFile = 29,
    kTextTargetIntro = 32,
    kTextSpaceNeeded = 34,
    kTextSpaceShort = 35,
    kTextInstallDisk = 40,
};

struct TextEntry {
    int id;
    std::string_view text;
};

inline constexpr TextEntry kStringTable[] = {
    {kTextBadFields,
     "Unable to access required fields in\nINSTALL.INF file.\n\nPlease verify that the file is "
     "correct."},
    {kTextScriptCopy,
     "Unable to copy INSTALL.INF to Windows' temporary directory.\n\nPlease verify that the file "
     "exists and that there is sufficient room on the temporary drive."},
    {kTextOneInstance, "Only one instance of this program is allowed."},
    {kTextTempDelete, "Unable to delete temporary file."},
    {kTextBadDirectory, "Error in INSTALL.INF, section [DIRECTORIES], with entry #%ld."},
    {kTextCannotCreate,
     "Unable to create \"%s\".\n\nPlease check that the directory name you entered is correct."},
    {kTextBadFile, "Error in INSTALL.INF, section [FILES], with entry #%ld."},
    {kTextNoFiles, "INSTALL.INF is missing the [Files] section."},
    {kTextCannotCopy,
     "Unable to copy \"%s\".\n\nPlease check that the directory name you entered is correct."},
    {kTextCopying, "Kopieren..   :"},
    {kTextBadGroupItem, "Error in INSTALL.INF, section [PM Group],\nwith entry #%ld."},
    {kTextGroupFailed, "Unable to create Program Manager group."},
    {kTextCreatingGroup, "Creating PM Group:"},
    {kTextBadWindowsFile, "Error in INSTALL.INF, section [Windows Files], with entry #%ld."},
    {kTextTargetIntro,
     "Das Programm legt folgendes Verzeichnis an und installiert das Programm   %s."},
    {kTextSpaceNeeded,
     "%s braucht mindestens    %ld Kb freien Platten speicher.                                  ."},
    {kTextSpaceShort,
     "%s braucht minimum   %ld Kb um die Installation korrekt zu beenden, es sind leider nur   "
     "%ld Kb vorhanden.\n\n                                                              ."},
    {kTextInstallDisk, "Installationsdiskette "},
};

// Shown when no partner for the group can be reached.
inline constexpr std::string_view kTextNoProgramManager =
    "Unable to establish link with Program Manager.";

// Dialog texts.
inline constexpr std::string_view kDlgTargetHint =
    "Wenn Sie das Progr. in einem anderen Verzeichnis installieren wollen, geben Sie den Namen "
    "ein.";
inline constexpr std::string_view kDlgDiskNeeded = "Install needs the following disk:";
inline constexpr std::string_view kDlgDiskHint =
    "If the files on this disk can be found at a different location, for example, on another "
    "drive, type a new path to the file below.";
inline constexpr std::string_view kDlgGroupIntro =
    "Das Programm wird nun eine Programmgruppe erzeugen.";
inline constexpr std::string_view kDlgGroupHint =
    "Wenn Sie das Icon in einer anderen Gruppe positionieren wollen, geben Sie deren Namen ein.";
inline constexpr std::string_view kDlgGroupQuestion = "Wollen Sie diese Programmgruppe so nennen?";
inline constexpr std::string_view kDlgSuccess =
    "Die Installation des Programmes ist erfolgreich beendet.";
inline constexpr std::string_view kDlgFailure = "Die Dateien wurden nicht richtig installiert.";
inline constexpr std::string_view kDlgFailureHint =
    "Beseitigen Sie die Ursache oder rufen Ihren Händler an.";
inline constexpr std::string_view kButtonOk = "OK";
inline constexpr std::string_view kButtonCancel = "Cancel";
inline constexpr std::string_view kButtonYes = "&Yes";
inline constexpr std::string_view kButtonNo = "&No";

// DDE execute strings of the group; the desktop entries express them.
inline constexpr std::string_view kDdeCreateGroup = "[CreateGroup(%s)]";
inline constexpr std::string_view kDdeAddItem = "[AddItem(%s, %s, %s, %s)]";

// Edit fields of dialogs 100 and 120 take at most this many characters.
inline constexpr size_t kEditLimit = 250;

std::string_view LoadText(int id);

// Fills %s, %d and %ld in order with the given texts; "%%" is a percent sign.
std::string FormatText(std::string_view format, const std::vector<std::string>& args);

}  // namespace vel
