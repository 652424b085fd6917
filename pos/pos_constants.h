#pragma once
// Fixed start-up values of the till.

constexpr unsigned short kPosStackSize = 512;  // work stack, units of 1,024 bytes
constexpr unsigned short kPosGridColumns = 80;
constexpr unsigned short kPosGridRows = 25;
constexpr const char kPosIdentifier[] = "TP0001";
constexpr const char kPosDescription[] = "Tallyra for Windows";
constexpr unsigned char kPosStartOptions = 2;
constexpr const char kPosMainWindow[] = "TPMAIN,1,0,0,2,5";

// The configuration files; items 2 to 5 are loaded at start, ";1" marks a required one.
constexpr const char kPosConfigurationFiles[] =
    "%APPPATH_DATA%\\%APNAME%CLCUSR.%DATABASE_HOST%.%DATABASE_DBNAME%.DAT,%APNAME%CLCUSR.DAT,"
    "%APPPATH_DATA%\\%APNAME%PARINI.DAT,%APNAME%CLCFIX.DAT;1,QZCLCUSR.DAT,%APPPATH_DATA%\\QZCLCUSR.DAT";
constexpr const char kPosStartupItems[] = {2, 3, 4, 5};
constexpr const char kPosRunStateFile[] = "%APNAME%FSTAT.DAT";
constexpr const char kPosLanguageList[] = "EN,ES,FR,DE,IT";
