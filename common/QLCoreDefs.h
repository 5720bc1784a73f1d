// Names and numbers that several deliverables share.
#pragma once
#include <windows.h>

// Every key below lies under the local machine hive; each Properties key extends QLRootKey.
inline const HKEY QLRootHKey = HKEY_LOCAL_MACHINE;
inline constexpr char QLRootKey[] = "Software\\Tallowmere team\\Quillory";
inline constexpr char QLPropertiesKey[] = "Software\\Tallowmere team\\Quillory\\Properties";
// Holds values other routines read, such as MainBinDir, MainWnd and JunctionPoint.
inline constexpr char QLEngineKey[] = "Software\\Tallowmere team\\Quillory\\Properties\\Engine";
inline constexpr char QLClipperKey[] = "Software\\Tallowmere team\\Quillory\\Properties\\Clipper";
inline constexpr char QLNotesKey[] = "Software\\Tallowmere team\\Quillory\\Properties\\WhereIsYourSmile";
inline constexpr char QLBoardsKey[] = "Software\\Tallowmere team\\Quillory\\Properties\\Boards";
inline constexpr char QLFolderKey[] = "Software\\Tallowmere team\\Quillory\\QuillFolder";
inline constexpr char QLCLCommandsKey[] = "Software\\Tallowmere team\\Quillory\\CLCommands";
// The standard per-machine autostart key of Windows, in the same hive.
inline constexpr char QLRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Subkey names under Properties, as the property routines take them.
inline constexpr char QLEngineSubkey[] = "Engine";
// Each subkey name must equal the last part of the matching full path above.
inline constexpr char QLClipperSubkey[] = "Clipper";
inline constexpr char QLNotesSubkey[] = "WhereIsYourSmile";
inline constexpr char QLBoardsSubkey[] = "Boards";

inline constexpr char QLProgramName[] = "Quillory";
inline constexpr char QLMessageCaption[] = "Quillory Vorn";
inline constexpr char QLRunningMutexName[] = "Quillory is Running";
// HelpFileName joins this to MainBinDir with a backslash.
inline constexpr char QLHelpFileName[] = "Quillory.chm";
// The class id that names the folder, both in its junction keys and in the file browser's path.
inline constexpr char QLFolderClsid[] = "{6F3A29D4-81C5-4E0B-9B27-3D5C7E1A4B62}";
