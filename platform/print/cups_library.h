#pragma once
// libcups, loaded when the first print job or printer list is asked for instead of when the program
// starts: programs that never print do not pay for loading it and the twenty-odd libraries behind
// it (TLS, Kerberos, Avahi). The functions platform/print calls are reached through one table.
#include <cups/cups.h>

#define TALLYRA_CUPS_FUNCTIONS(X)                                                                    \
  X(cupsGetNamedDest) X(cupsGetDests2) X(cupsFreeDests) X(cupsFindDestDefault) X(cupsGetOption)      \
  X(cupsCopyDestInfo) X(cupsFreeDestInfo) X(cupsGetDestMediaDefault) X(cupsCreateJob)               \
  X(cupsStartDocument) X(cupsWriteRequestData) X(cupsFinishDocument) X(cupsCancelJob2)             \
  X(cupsLastError) X(cupsLastErrorString) X(cupsServer) X(cupsEncryption) X(ippPort) X(ippGetString) \
  X(ippGetResolution) X(httpConnect2) X(httpClose) X(pwgMediaForPWG) \
  X(pwgMediaForLegacy)

struct CupsLibrary {
#define TALLYRA_CUPS_POINTER(name) decltype(&::name) name;
  TALLYRA_CUPS_FUNCTIONS(TALLYRA_CUPS_POINTER)
#undef TALLYRA_CUPS_POINTER
};

// The loaded library's functions; nullptr (with a line on stderr, once) when libcups cannot be
// loaded or lacks one of them.
const CupsLibrary* cups_library();
