#pragma once
// The PDF device kind: present as hooks only. Opening and writing report that
// the feature was removed; closing a PDF channel does nothing. And the page
// background image that PDF output would use.
#include "runtime/core/string_value.h"

// Records and returns 148 (FEATUREREMOVED) with the detail "Pdf_DevInit".
ResultCode Pdf_DevInit(StringValue device_string);
// Records and returns 148 (FEATUREREMOVED) with the detail "Pdf_DevPrint".
ResultCode Pdf_DevPrint(StringValue text);
// Looks for the page background of a template in the document folders: "pdf_<db>_<base>.png",
// "pdf_<base>.png", then any "pdf_*.png" whose "@" characters stand for one character each of
// "pdf_<base>.png". 0 with the path in environment group 9, entry 3; 0xFFFF when none is found.
ResultCode find_pdf_background(StringValue template_name);
