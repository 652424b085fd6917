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

// The main window: colours, keypads and the function key codes.
constexpr const char kTillColours[] =
    "#FFFFFF,#0000FF,#00FF00,#FF0000,#FFFF00,#E0E0FF,#E0FFE0,#E0A0A0,#C0C0C0,#FFE0E0,#000000";
constexpr const char kFunctionKeys[] = "/#8, <<, >>,nul,pg-,pg+,OFF,adm,prn,cta";
constexpr const char kNumericKeys[] = "/#9,7,8,9,4,5,6,1,2,3,0,<<,C";
constexpr const char kFunctionCodes[] = "PRV,NXT,DEL,PGP,PGN,OFF,ADM,PRN,CTA";
constexpr const char kScreenSizeFile[] = "config.txt";
constexpr const char kArticleFile[] = "articulos";
constexpr const char kCaptionField[] = "REFERENCIA";
// The VAT rate of the current article, as the shop's dictionary names it.
constexpr const char kArticleVat[] = "IVA{articulos}";
constexpr unsigned short kFirstArticleButton = 3650;
constexpr unsigned short kFirstFunctionKey = 3000;
constexpr unsigned short kFirstNumericKey = 3600;

// Bits of _USER03, the till's state flags.
namespace till_flag {
constexpr unsigned short welcome_pending = 1;
constexpr unsigned short rebuild_pages = 2;
constexpr unsigned short showing_line = 4;
constexpr unsigned short ticket_numbered = 8;
constexpr unsigned short period_closing = 32;
}  // namespace till_flag

// Environment groups of the article pages: the page list, and the article code of each button.
constexpr unsigned short kPageListGroup = 10;
constexpr unsigned short kButtonCodeGroup = 5;

// The ticket: its lines list, the amount pop-up's keypad, and the ticket file's field the till sums.
constexpr unsigned short kTicketListId = 2990;
constexpr const char kAmountKeys[] = "/#9,7,8,9,4,5,6,1,2,3,0,.,C";
constexpr const char kTicketAmountField[] = "IMPORTE";
// The register log of closed tickets.
constexpr const char kRegisterDevice[] = "tpregistry.log /LP=0";
constexpr const char kRegisterTemplate[] = "TPREGISTRY.PDC";
constexpr const char kRegisterLog[] = "tpregistry.log";
// Numbers of the program parameters the till reads that the runtime has no name for.
constexpr unsigned short kParamDocsets = 18;   // DOCSETS$
constexpr unsigned short kParamCond = 74;      // COND$
constexpr unsigned short kParamDocname = 92;   // DOCNAME$
constexpr unsigned short kParamWrExp = 109;    // WR_EXP$
// The article maintenance window and its options.
constexpr const char kArticleMaintenance[] = "TPMAIN,2,80,23,1,8";
constexpr unsigned short kArticleMaintenanceOptions = 102;
constexpr const char kHistoryTemplate[] = "TPHISTOR.PDC";
constexpr const char kRegisterFooter[] = "TPREG_FOOT.PDC";
constexpr const char kCashFile[] = "caja";
// The statements that fill the closing's record of "caja" (a SET$ parameter of the till's block).
constexpr unsigned short kParamClosingRecord = 12;  // SET$
