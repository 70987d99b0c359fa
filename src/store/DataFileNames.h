#pragma once

// Names of the data files. The path file lives in the path file's folder; the others in the database folder.
constexpr const char* kPathFileName = "ZCPath.dat";
constexpr const char* kDatabaseFileName = "Zephyrcask10.dat";
constexpr const char* kLogFileName = "ZCLog.dat";
constexpr const char* kSettingsFileName = "ZCSettings.ini";
